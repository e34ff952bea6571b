#!/usr/bin/env bash
# ownnetwork.sh PROGRAM [ARGS...]: runs a test program in a network namespace
# of its own with only its loopback up (unshare -n, as root), so the fixed
# loopback addresses and ports it listens on can never meet those of another
# test run on this machine, whatever runs beside it. Where no such namespace
# can be made (not root, no unshare or ip), the program runs as it is.
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && command -v ip >/dev/null \
  && unshare -n true 2>/dev/null; then
  exec unshare -n bash -c 'ip link set lo up || { echo "ownnetwork.sh: loopback cannot be brought up" >&2; exit 1; }
exec "$@"' ownnetwork "$@"
fi
exec "$@"
