#!/bin/sh
# Runs the hot-key display test inside an X server of its own (Xvfb), so the
# key grabs and the xdotool presses touch no other display. A missing tool
# is a failure, not a skip.
set -u
TEST_BIN=$1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is not installed (scripts/install-deps)"; exit 1; }
done
T=$(mktemp -d)
cleanup() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$T/display" 2>"$T/xvfb.log" &
XVFB_PID=$!
i=0
while [ ! -s "$T/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$T/display" ] || { echo "FAIL: Xvfb did not start"; cat "$T/xvfb.log"; exit 1; }
DISPLAY=:$(cat "$T/display")
export DISPLAY
unset QT_QPA_PLATFORM
"$TEST_BIN"
