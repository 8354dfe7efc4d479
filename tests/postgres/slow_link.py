#!/usr/bin/python3
"""A slow link in front of the test server: relays one TCP client on a free loopback port to the
server's Unix socket, passing the server's answers on at about 1 MB/s in small pieces, as a VPN
or a weak Wi-Fi would. Prints the port, then serves until killed."""
import socket
import sys
import threading
import time

server_socket = sys.argv[1]
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", 0))
listener.listen(4)
print(listener.getsockname()[1], flush=True)


def pipe(source, target, slow):
    try:
        while True:
            data = source.recv(16384 if slow else 65536)
            if not data:
                break
            target.sendall(data)
            if slow:
                time.sleep(0.016)  # 16 KiB every 16 ms: about 1 MB/s
    except OSError:
        pass
    finally:
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


while True:
    client, _ = listener.accept()
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    upstream.connect(server_socket)
    threading.Thread(target=pipe, args=(client, upstream, False), daemon=True).start()
    threading.Thread(target=pipe, args=(upstream, client, True), daemon=True).start()
