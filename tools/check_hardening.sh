#!/usr/bin/env bash
# Checks that an executable was built hardened: a position-independent executable, a relocation
# table made read-only at start (full RELRO: GNU_RELRO and BIND_NOW), the stack protector and the
# checked (_FORTIFY_SOURCE) libc calls. Prints what it found; exits 1 when anything is missing.
# Usage: tools/check_hardening.sh build/veltara
set -euo pipefail
exe=${1:?usage: check_hardening.sh EXECUTABLE}
faults=0
check() {
    if eval "$2" >/dev/null; then echo "  $1: yes"; else echo "  $1: MISSING"; faults=1; fi
}
echo "hardening of $exe:"
check "PIE" "readelf -hW '$exe' | grep 'Type:.*DYN'"
check "RELRO" "readelf -lW '$exe' | grep GNU_RELRO"
check "BIND_NOW" "readelf -dW '$exe' | grep -E 'BIND_NOW|FLAGS_1.*NOW'"
check "stack protector" "readelf -W --dyn-syms '$exe' | grep __stack_chk_fail"
check "fortified calls" "readelf -W --dyn-syms '$exe' | grep -E '__[a-z_]+_chk@'"
exit $faults
