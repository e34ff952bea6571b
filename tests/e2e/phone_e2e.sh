#!/usr/bin/env bash
# End-to-end phone calls: the local service and the IP-call gateway stand-in
# started as `make run` starts them (on this scenario's loopback address), and
# a real client under Xvfb. The user dials from the dial page: the session
# window shows the call in progress with its timer, keys 1, 2, 3, star and
# pound of the session keypad reach the call node as "123*#", hanging up ends the call at the node
# and the main window asks for the balance and shows the new one. A busy
# number shows the busy tip and closes the window; a far-end hang-up and a
# lost gateway connection end the call cleanly. Every call leaves its call
# record. Screenshots of the calling, talking and ended states are kept.
# The dial page refuses numbers shorter than four digits, so the gateway's
# four-digit numbers are dialled: 1000 answers and echoes, 2000 is busy, 5000
# answers and hangs up. The session window's buttons are found by their
# pictures, not by fixed places.
#
#   phone_e2e.sh <program folder> [screenshot folder]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.45
TAG=phone
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require sqlite3
[ -x "$BIN/oxu-gateway" ] || { say "FAIL: oxu-gateway is not built"; exit 1; }

ID=100451
PASSWORD=ph0ne45
e2e_start_service "{\"accounts\": [{\"login\": \"$ID\", \"password\": \"$PASSWORD\", \"nickname\": \"Phoebe\", \"balance\": 500}]}"

# The gateway as `make run` starts it, on this scenario's address.
start_gateway() {
  "$BIN/oxu-gateway" --db "$T/service/service.db" --listen "$ADDR" --log "$T/gateway-events.jsonl" \
    --record-dir "$T/gateway-voice" >>"$T/gateway.log" 2>&1 &
  GATEWAY_PID=$!
  PIDS+=($!)
  wait_for 100 grep -q "listening" "$T/gateway.log" || { say "FAIL: the gateway did not start"; cat "$T/gateway.log"; exit 1; }
}
start_gateway

e2e_start_display
E2E_SETTINGS="[General]
ServerAddress=$ADDR
VoIPServerAddress=$ADDR
Language=oxu_EN"
# The client writes each event of the IP-call module ("OnEvent: <code>") to
# its terminal output, which tells which tip it showed.
export OXU_DEBUG_OUTPUT=1
# No sound device: the first call tells the user so, once.
export OXU_AUDIO_BACKEND=null
e2e_open_client 1
unset OXU_AUDIO_BACKEND
sign_in_and_wait 1 "$ID" "$PASSWORD"
settle "${WINDOW[1]}"
shot 1 "signed-in"

# The gateway's log (JSON lines): how many lines of one event, and whether
# one matches a pattern.
events() { grep -c "\"event\":\"$1\"" "$T/gateway-events.jsonl" 2>/dev/null || true; }
has_events() { [ "$(events "$1")" -ge "$2" ]; }
logged() { grep -q -E "$1" "$T/gateway-events.jsonl" 2>/dev/null; }
# The keys that reached the call node as DTMF, in order.
dtmf_digits() {
  python3 - "$T/gateway-events.jsonl" <<'PY'
import json, sys
digits = ""
for line in open(sys.argv[1]):
    try:
        o = json.loads(line)
    except ValueError:
        continue
    if o.get("event") == "message" and o.get("dir") == "in" and "digits" in o:
        digits += o["digits"]
print(digits)
PY
}
has_digits() { [ "$(dtmf_digits)" = "$1" ]; }

# client_events CODE: how many events of that code the client took.
client_events() { grep -c "^OnEvent: $1\$" "$T/client1/oxu.log" 2>/dev/null || true; }
# has_client_event CODE COUNT
has_client_event() { [ "$(client_events "$1")" -ge "$2" ]; }

# crop NAME X Y W H: a rectangle of the main window into $T/NAME.png.
crop() { "$SHOT" "${WINDOW[1]}" "$T/$1.png" "$2" "$3" "$4" "$5" >/dev/null 2>&1; }
# The bottom bar shows a telephone tab while a session runs.
bar_idle() { crop bar-now 0 560 250 40 && cmp -s "$T/bar-now.png" "$T/bar-idle.png"; }
bar_in_call() { crop bar-now 0 560 250 40 && ! cmp -s "$T/bar-now.png" "$T/bar-idle.png"; }
# The shared information box (a window of its own) and its OK (Return).
BOX=
find_box() {
  local w
  for w in $(xdotool search --all --onlyvisible --pid "${CLIENT_PID[1]}" --name '.' 2>/dev/null); do
    [ "$w" = "${WINDOW[1]}" ] && continue
    BOX=$w
    return 0
  done
  return 1
}
no_box() { ! find_box; }
close_box() {
  xdotool windowraise "$BOX" 2>/dev/null
  settle "$BOX"
  xdotool mousemove --window "$BOX" 150 158 click 1
  wait_for 30 no_box || fail "the information box did not close"
}
# The balance as the main window shows it.
balance_crop() { crop "$1" 55 55 110 25; }
set_balance() { sqlite3 -cmd '.timeout 3000' "$T/service/service.db" "update accounts set balance=$1 where login='$ID'"; }
# The call records of the history (the account's EventLog.xml).
records() { grep -o '<Record[ />]' "$T/client1/prog/$ID/EventLog.xml" 2>/dev/null | wc -l; }
record_numbers() { grep -o 'LoginId="[^"]*"' "$T/client1/prog/$ID/EventLog.xml" 2>/dev/null | cut -d'"' -f2 | tr '\n' ' '; }

# The dial page: the keypad icon at the bottom of the main window.
open_dial_page() {
  xdotool windowraise "${WINDOW[1]}" 2>/dev/null
  settle "${WINDOW[1]}"
  xdotool mousemove --window "${WINDOW[1]}" 58 578 click 1
  settle "${WINDOW[1]}"
}
# dial NUMBER: types it into the dial page's number field and presses Return.
dial() {
  open_dial_page
  xdotool mousemove --window "${WINDOW[1]}" 130 220 click 1
  settle "${WINDOW[1]}"
  xdotool type --delay 60 "$1"
  settle "${WINDOW[1]}"
  xdotool key Return
}
# Buttons of the session window, found by their pictures wherever its layout
# puts them: the mouse first leaves every button, so each shows its normal
# picture.
PICTURES=$HERE/../../client/calls/resources
# click_picture NAME: clicks the button drawn with the picture NAME.
click_picture() {
  local at
  xdotool mousemove --window "${WINDOW[1]}" 3 300
  # The button that was under the mouse is drawn normal again (the call
  # timer ticks only once a second).
  settle "${WINDOW[1]}"
  at=$("$SHOT" "${WINDOW[1]}" --find "$PICTURES/$1") || { fail "no button $1 in the session window"; return 1; }
  # shellcheck disable=SC2086
  xdotool mousemove --window "${WINDOW[1]}" $at click 1
}
press_key() { click_picture "phonekeys/$1_normal.png" && sleep 0.6; }
hang_up() { click_picture decline_normal.png; }

open_dial_page
crop bar-idle 0 560 250 40 || { fail "no picture of the idle bottom bar"; exit 1; }
shot 1 "dial-page"

# 1. The echo number: calling, then talking with the timer, keys 1 2 3 * # at
#    the node, the user's hang-up ends the call there; the balance is asked for
#    and the new one shown.
CALLS=$(events call)
dial 1000
sleep 0.3
shot 1 "phone-calling"
wait_for 50 bar_in_call || fail "no session window for the call"
wait_for 100 has_events call $((CALLS + 1)) || fail "the call did not reach the gateway"
logged '"event":"call".*"number":"1000".*"scenario":"echo"' || fail "the gateway did not get 1000 as an echo call"
wait_for 100 logged '"event":"voice_session"' || fail "no voice session at the node"
wait_for 100 has_client_event 110 1 || fail "the client was not told that the call is in progress (event 110)"
wait_for 50 find_box || fail "the call without a sound device was not told so"
shot_window "$BOX" "phone-no-sound-device"
close_box
sleep 2.5
shot 1 "phone-talking"
# While the call runs only its timer changes in the window.
xdotool mousemove --window "${WINDOW[1]}" 3 300
sleep 0.3
crop talking-a 0 0 250 600
sleep 1.5
crop talking-b 0 0 250 600
cmp -s "$T/talking-a.png" "$T/talking-b.png" && fail "the call's timer does not run"
for key in 1 2 3 star well; do press_key "$key"; done
wait_for 50 has_digits '123*#' || fail "the keys 1 2 3 * # did not reach the node as 123*# (it got '$(dtmf_digits)')"
set_balance 321
balance_crop balance-before
ENDS=$(events call_end)
hang_up
wait_for 100 has_events call_end $((ENDS + 1)) || fail "the hang-up did not end the call at the node"
wait_for 50 bar_idle || fail "the session window stayed after the hang-up"
sleep 1.5
balance_crop balance-after
cmp -s "$T/balance-before.png" "$T/balance-after.png" && fail "the main window still shows the old balance"
shot 1 "phone-ended"
say "echo call: keys $(dtmf_digits), ended at the node"

# 2. The busy number: the busy tip in the information box, the window closes.
CALLS=$(events call)
BUSY=$(client_events 10)
dial 2000
wait_for 100 has_events call $((CALLS + 1)) || fail "the busy call did not reach the gateway"
wait_for 50 find_box || fail "no information box for the busy number"
has_client_event 10 $((BUSY + 1)) || fail "the busy number did not give the busy tip (event 10)"
shot_window "$BOX" "phone-busy-box"
wait_for 50 bar_idle || fail "the session window stayed after the busy answer"
close_box
shot 1 "phone-busy-ended"

# 3. The far end hangs up after answering: the call ends cleanly.
CALLS=$(events call)
ENDS=$(events call_end)
HUNG=$(client_events 112)
dial 5000
wait_for 100 has_events call $((CALLS + 1)) || fail "the far-end hang-up call did not reach the gateway"
wait_for 150 has_events call_end $((ENDS + 1)) || fail "the far end did not hang up"
wait_for 50 find_box || fail "no information box for the far-end hang-up"
has_client_event 112 $((HUNG + 1)) || fail "the far-end hang-up did not give its tip (event 112)"
shot_window "$BOX" "phone-far-end-box"
wait_for 50 bar_idle || fail "the session window stayed after the far-end hang-up"
close_box

# 4. The gateway goes away during a call: the lost connection ends it.
CALLS=$(events call)
LOST=$(client_events 115)
dial 1000
wait_for 100 has_events call $((CALLS + 1)) || fail "the last call did not reach the gateway"
sleep 2
kill "$GATEWAY_PID" 2>/dev/null
wait "$GATEWAY_PID" 2>/dev/null
wait_for 100 find_box || fail "no information box for the lost connection"
has_client_event 115 $((LOST + 1)) || fail "the lost connection did not give its tip (event 115)"
shot_window "$BOX" "phone-lost-box"
wait_for 50 bar_idle || fail "the session window stayed after the lost connection"
close_box
shot 1 "phone-lost-ended"

# Every call left its call record; the client is still there.
wait_for 30 eval '[ "$(records)" -ge 4 ]' || fail "$(records) call records for 4 calls"
[ "$(record_numbers)" = "1000 2000 5000 1000 " ] || fail "the call records are for '$(record_numbers)', not 1000 2000 5000 1000"
e2e_check_client 1 "$PASSWORD"
if [ "$FAILED" = 0 ]; then say "passed"; exit 0; fi
exit 1
