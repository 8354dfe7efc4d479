#!/usr/bin/env bash
# Checks that an executable was built hardened: a position-independent executable, a relocation
# table made read-only at start (full RELRO: GNU_RELRO and BIND_NOW), the stack protector and the
# checked (_FORTIFY_SOURCE) libc calls. Prints what it found; exits 1 when anything is missing.
# Usage: tools/check_hardening.sh build/veltara
set -euo pipefail
exe=${1:?usage: check_hardening.sh EXECUTABLE}
faults=0
check() {
    if eval "$2"; then echo "  $1: yes"; else echo "  $1: MISSING"; faults=1; fi
}
echo "hardening of $exe:"
check "PIE" "readelf -hW '$exe' | grep -q 'Type:.*DYN'"
check "RELRO" "readelf -lW '$exe' | grep -q GNU_RELRO"
check "BIND_NOW" "readelf -dW '$exe' | grep -Eq 'BIND_NOW|FLAGS_1.*NOW'"
check "stack protector" "readelf -sW --dyn-syms '$exe' | grep -q __stack_chk_fail"
check "fortified calls" "readelf -sW --dyn-syms '$exe' | grep -Eq '__[a-z_]+_chk@'"
exit $faults
