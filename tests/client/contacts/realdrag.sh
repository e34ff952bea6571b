#!/bin/bash
# Drags a contact row onto another group with a real pointer (xdotool) under
# a private X server and checks that the demo saw the move and did not crash.
# Usage: realdrag.sh CONTACTS_DEMO OUTPUT_DIR. Exit 77 (skipped) without
# xvfb-run or xdotool; under OXU_NO_SKIP=1 that fails.
set -u
demo=$1
out=$2
# shellcheck source=../../noskip.sh
. "$(dirname "$0")/../../noskip.sh"
for tool in xvfb-run xdotool; do
  command -v "$tool" > /dev/null || skip_or_fail "realdrag: $tool is not installed"
done
mkdir -p "$out"
export DEMO="$demo" OUT="$out"
# A real pointer needs a real window: never the offscreen platform of the unit tests.
export QT_QPA_PLATFORM=xcb
# A real pointer drag depends on timing under load: allow a few attempts.
attempt() {
  rm -f "$OUT/realdrag.out" "$OUT/realdrag.err"
  timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    "$DEMO" "$OUT/realdrag.png" --drag-check > "$OUT/realdrag.out" 2> "$OUT/realdrag.err" &
    pid=$!
    for i in $(seq 1 100); do grep -q release "$OUT/realdrag.out" && break; sleep 0.1; done
    read -r _ px py < <(grep press "$OUT/realdrag.out")
    read -r _ rx ry < <(grep release "$OUT/realdrag.out")
    if [ -z "${px:-}" ] || [ -z "${rx:-}" ]; then kill $pid; wait $pid; exit 1; fi
    xdotool mousemove "$px" "$py"; sleep 0.3
    xdotool mousedown 1; sleep 0.3
    xdotool mousemove $((px + 5)) $((py + 5)); sleep 0.2
    xdotool mousemove "$rx" $((ry - 3)); sleep 0.2
    xdotool mousemove "$rx" "$ry"; sleep 0.3
    xdotool mouseup 1
    wait $pid
  '
  rc=$?
  cat "$out/realdrag.out" 2> /dev/null
  [ $rc -eq 0 ] && grep -qx moved "$out/realdrag.out"
}

for try in 1 2 3; do
  attempt && exit 0
  echo "attempt $try did not move the row"
done
exit 1
