#!/usr/bin/env bash
# The terminal of a user who starts the client stays quiet: the updater that
# the client starts fetches the release's recipe from a web server on
# 127.0.0.1:80 (a private network namespace) and finds nothing to do, and the
# client itself starts and shows its sign-in page; neither writes a line to
# the terminal (their debug lines go to the program log).
# Exit 0 passed, 1 failed (also when the namespace cannot be made).
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
say() { echo "[quiet-terminal] $*"; }

if [ "${OXU_IN_NETNS:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
    say "FAIL: this test needs a private network namespace (unshare -n, as root)"
    exit 1
  fi
  OXU_IN_NETNS=1 exec unshare -n bash "$0" "$@"
fi
ip link set lo up || { say "FAIL: loopback cannot be brought up"; exit 1; }
for f in OxuUpdate Oxu; do
  [ -x "$BIN/$f" ] || { say "FAIL: no $f in $BIN"; exit 1; }
done

T=$(mktemp -d /tmp/oxu-quiet.XXXXXX)
SERVER=
cleanup() {
  [ -n "$SERVER" ] && kill "$SERVER" 2>/dev/null && wait "$SERVER" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT
FAILED=0

# A desktop session's environment: a runtime folder of the user's own.
mkdir -p "$T/run" "$T/config" && chmod 700 "$T/run"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$T/run OXU_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/config
unset OXU_PROGRAM_DIR OXU_DEBUG_OUTPUT

RECIPE='<?xml version="1.0" encoding="UTF-8"?>
<Recipe>
  <File Name="Oxu" Version="1.12.0.2" RelativePath="/"/>
</Recipe>'
mkdir -p "$T/www/oxu"
echo "$RECIPE" >"$T/www/oxu/server_recipe.xml"
python3 -m http.server 80 --bind 127.0.0.1 --directory "$T/www" >"$T/http.log" 2>&1 &
SERVER=$!
for _ in $(seq 100); do
  python3 -c 'import socket; socket.create_connection(("127.0.0.1", 80), 1)' 2>/dev/null && break
  sleep 0.1
done

# The updater, from a program folder of its own that is up to date.
P=$T/updater
mkdir -p "$P/update"
cp "$BIN/OxuUpdate" "$P/"
[ -d "$BIN/updatelang" ] && cp -r "$BIN/updatelang" "$P/"
printf '[UpdateServer]\nwebhost=127.0.0.1\nwebpath=/oxu/\n' >"$P/settings.ini"
echo "$RECIPE" >"$P/update/client_recipe.xml"
timeout 60 "$P/OxuUpdate" >"$T/updater.out" 2>&1
grep -q "GET /oxu/server_recipe.xml" "$T/http.log" || { say "FAIL: the updater fetched no recipe"; FAILED=1; }
if [ -s "$T/updater.out" ]; then
  say "FAIL: the updater wrote to the terminal:"; head -5 "$T/updater.out"; FAILED=1
fi

# The client, started from the build's program folder for a few seconds.
timeout 8 "$BIN/Oxu" >"$T/client.out" 2>&1
rc=$?
[ "$rc" -eq 124 ] || { say "FAIL: the client ended by itself ($rc)"; FAILED=1; }
if [ -s "$T/client.out" ]; then
  say "FAIL: the client wrote to the terminal:"; head -5 "$T/client.out"; FAILED=1
fi

[ "$FAILED" -eq 0 ] && say "passed: the updater and the client start wrote nothing to the terminal"
exit "$FAILED"
