#!/usr/bin/env bash
# The local JSON API under wrk (keep-alive, 2 threads, 256 connections, 10 s) against nginx
# serving the same 858-byte document as a static file with the same headers, in one run.
# Prints: requests/s, p99 latency (ms) and errors + timeouts of each, and the ratio ours/nginx.
# Usage: bench/parts/json_api.sh <build folder>
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
server="$build/bench/bench_json_api"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
duration=${JSON_API_BENCH_DURATION:-10s}

for need in "$server" "$nginx" "$(command -v wrk || true)" "$(command -v python3 || true)"; do
    if [ -z "$need" ] || [ ! -x "$need" ]; then
        echo "json_api: missing ${need:-wrk or python3} (make bench installs wrk and nginx-light)" >&2
        exit 1
    fi
done

tmp=$(mktemp -d)
api_pid=""
nginx_pid=""
wrk_pid=""
finish() {
    for pid in $wrk_pid $api_pid $nginx_pid; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $wrk_pid $api_pid $nginx_pid; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 130' INT TERM

# nginx's workers may run as another user: they must be able to read the document.
mkdir -p "$tmp/www"
chmod 755 "$tmp" "$tmp/www"

"$server" "$tmp/www/selected-box.json" >"$tmp/api.out" &
api_pid=$!
for _ in $(seq 100); do
    grep -q '^port ' "$tmp/api.out" 2>/dev/null && break
    kill -0 "$api_pid" 2>/dev/null || break
    sleep 0.1
done
api_port=$(sed -n 's/^port //p' "$tmp/api.out")
[ -n "$api_port" ] || { echo "json_api: the server did not start" >&2; exit 1; }
chmod 644 "$tmp/www/selected-box.json"

nginx_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$tmp/nginx"
cat >"$tmp/nginx/nginx.conf" <<EOF
worker_processes auto;
daemon off;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $tmp/nginx/body;
    proxy_temp_path $tmp/nginx/proxy;
    fastcgi_temp_path $tmp/nginx/fastcgi;
    uwsgi_temp_path $tmp/nginx/uwsgi;
    scgi_temp_path $tmp/nginx/scgi;
    # nginx at its best for one small file: the descriptor cached, the file read into the answer
    # (for 858 bytes sendfile with TCP_CORK costs three more system calls per request), no
    # reconnects
    sendfile off;
    open_file_cache max=16 inactive=60s;
    keepalive_requests 100000000;
    keepalive_timeout 75s;
    server {
        listen 127.0.0.1:$nginx_port;
        location = /api/selected-box {
            alias $tmp/www/selected-box.json;
            types { }
            default_type "application/json; charset=utf-8";
            add_header Access-Control-Allow-Origin "*" always;
        }
    }
}
EOF
"$nginx" -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" -e "$tmp/nginx/error.log" &
nginx_pid=$!

# The body and the content type of an answer, read with bash's own TCP client.
fetch() {
    local reply
    exec 3<>"/dev/tcp/127.0.0.1/$1"
    printf 'GET /api/selected-box HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
    reply=$(cat <&3 | tr -d '\r')
    exec 3<&-
    printf '%s\n' "$reply" | grep -i '^content-type:'
    printf '%s\n' "${reply#*$'\n\n'}"
}
for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$nginx_port") 2>/dev/null && break
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
done
ours=$(fetch "$api_port")
theirs=$(fetch "$nginx_port") || { cat "$tmp/nginx/error.log" >&2; exit 1; }
if [ "${ours,,}" != "${theirs,,}" ]; then
    printf 'json_api: the two servers answer differently:\n%s\n---\n%s\n' "$ours" "$theirs" >&2
    exit 1
fi

# wrk's report → "<prefix>_requests_per_s", "<prefix>_p99_ms", "<prefix>_errors".
measure() {
    local prefix=$1 port=$2
    # in the background, so that a signal stops the run at once
    wrk -t2 -c256 -d"$duration" --latency "http://127.0.0.1:$port/api/selected-box" >"$tmp/$prefix.wrk" &
    wrk_pid=$!
    wait "$wrk_pid"
    wrk_pid=""
    awk -v p="$prefix" '
        function ms(v) {
            if (v ~ /us$/) return v / 1000
            if (v ~ /ms$/) return v + 0
            if (v ~ /m$/) return v * 60000
            if (v ~ /s$/) return v * 1000
            return v
        }
        $1 == "99%" { p99 = ms($2) }
        /^Requests\/sec:/ { rps = $2 }
        /Socket errors:/ { gsub(",", ""); errors += $4 + $6 + $8 + $10 }
        /Non-2xx or 3xx responses:/ { errors += $NF }
        END { printf "%s_requests_per_s %.0f\n%s_p99_ms %.2f\n%s_errors %d\n", p, rps, p, p99, p, errors }
    ' "$tmp/$prefix.wrk"
}
measure json_api "$api_port" >"$tmp/ours.txt"
measure nginx_static "$nginx_port" >"$tmp/nginx.txt"
cat "$tmp/ours.txt" "$tmp/nginx.txt"
awk '$1 ~ /_requests_per_s$/ { r[FILENAME] = $2 }
     END { printf "json_api_vs_nginx_throughput_ratio %.2f\n", r[ARGV[1]] / r[ARGV[2]] }' \
    "$tmp/ours.txt" "$tmp/nginx.txt"
