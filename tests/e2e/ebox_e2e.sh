#!/usr/bin/env bash
# End-to-end run of the telephone box: a real client under Xvfb, signed in to
# the local service, with the box's simulator library driven by eboxctl.
#   - attach: the client starts its e-box service (the box is told to reset
#     its line) and reports itself ready for a line call (state 2);
#   - ring: the external call shows on the session page (the client is in a
#     session, state 3); the box hangs up, and the client ends its line
#     (StopLine, ResetLine) and is idle again;
#   - a client state other than 2 refuses a ring at once;
#   - started again, the client is told to quit while the box's device loop
#     runs: it ends with 0 and says nothing about a running thread.
#
#   ebox_e2e.sh <program folder> [screenshot folder]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.46
TAG=ebox
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_require
[ -x "$BIN/eboxctl" ] && [ -f "$BIN/libQuillon.so" ] || { say "FAIL: the box simulator is not built"; exit 1; }

ID=100461
PASSWORD='b0x$46ok'
e2e_start_service '{
  "accounts": [{"login": "100461", "password": "b0x$46ok", "nickname": "Box Owner"}]
}'
e2e_start_display

export QUILLON_SIM_SOCKET=$T/box.sock QUILLON_SIM_LOG=$T/box.log
box() { "$BIN/eboxctl" -s "$QUILLON_SIM_SOCKET" -t 10 "$@"; }
# box_says COMMAND... EXPECTED: the command's answer line is EXPECTED.
box_says() {
  local expected=${*: -1} got
  got=$(box "${@:1:$#-1}" | tail -n1)
  [ "$got" = "$expected" ] || { fail "eboxctl ${*:1:$#-1}: '$got', expected '$expected'"; return 1; }
}
box_state_is() { [ "$(box state | tail -n1)" = "result state $1" ]; }
# Line calls the box logged since line $1 of its log.
line_calls_since() { tail -n +"$(($1 + 1))" "$T/box.log" | grep '^call ' | tr '\n' ';'; }
log_lines() { wc -l <"$T/box.log" 2>/dev/null || echo 0; }

e2e_open_client 1
wait_for 100 test -S "$QUILLON_SIM_SOCKET" || { fail "the box's control socket did not come up"; exit 1; }
signed_in() { online "$ID" && [[ "$(title_of 1)" == "OXU - "*"($ID)" ]]; }
sign_in 1 "$ID" "$PASSWORD"
wait_for 200 signed_in || { fail "the client did not sign in (title: $(title_of 1))"; shot 1 failed-sign-in; exit 1; }
say "signed in as $ID"

box_says attach "result attach 0"
wait_for 50 grep -qx 'call ResetLine' "$T/box.log" || fail "attach: the line was not reset"
box_says state "result state 2"
box_says get AutoPickupOut "result get AutoPickupOut 2"

# The box hangs up an external call.
box_says ring "result ring 0"
wait_for 50 box_state_is 3 || fail "ring: the client did not enter the session"
sleep 1
shot 1 external-call
mark=$(log_lines)
box_says hangup "result hangup 0"
wait_for 50 box_state_is 2 || fail "box hang-up: the client did not leave the session"
calls=$(line_calls_since "$mark")
[ "$calls" = "call StopLine;call ResetLine;" ] || fail "box hang-up: line calls '$calls'"
shot 1 after-box-hangup

# Not idle: a ring is refused at once and the line ended.
box_says ring "result ring 0"
wait_for 50 box_state_is 3 || fail "third ring: no session"
mark=$(log_lines)
box_says ring "result ring -1"
calls=$(line_calls_since "$mark")
[ "$calls" = "call StopLine;call ResetLine;result ring -1;" ] || [ "$calls" = "call StopLine;call ResetLine;" ] ||
  fail "busy ring: line calls '$calls'"
box_says hangup "result hangup 0"
wait_for 50 box_state_is 2 || fail "last hang-up: still in the session"

e2e_check_client 1 "$PASSWORD"
kill "${CLIENT_PID[1]}" 2>/dev/null
wait "${CLIENT_PID[1]}" 2>/dev/null

# Quit while the device loop runs: a client of its own (not signed in)
# whose box is attached takes the updater's quit request (WM_QUIT) on its
# instance endpoint.
e2e_open_client 2
wait_for 100 box_says attach "result attach 0" || fail "the box did not attach to the new start"
ENDPOINT=$T/client2/run/win-$(printf 'OXU\037instance' | sha1sum | cut -d' ' -f1)
python3 - "$ENDPOINT" <<'PY'
import socket, struct, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(5)
s.connect(sys.argv[1])
s.sendall(struct.pack(">IIQq", 0x4F58574E, 0x12, 0, 0))
s.recv(1)
PY
if wait_for 100 bash -c "! kill -0 ${CLIENT_PID[2]} 2>/dev/null"; then
  wait "${CLIENT_PID[2]}"
  rc=$?
  [ "$rc" = 0 ] || fail "the client ended with $rc"
else
  fail "the client did not quit"
fi
if grep -a -i -q 'QThread' "$T/client2/oxu.log" "$T/client2/prog/debuginfo/"*.log 2>/dev/null; then
  fail "a thread warning at exit: $(grep -a -h -i 'QThread' "$T/client2/oxu.log" "$T/client2/prog/debuginfo/"*.log)"
fi
[ -S "$QUILLON_SIM_SOCKET" ] && fail "the box's control socket outlived the client"

[ $FAILED = 0 ] && say "passed"
exit $FAILED
