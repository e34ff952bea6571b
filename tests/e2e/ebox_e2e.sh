#!/usr/bin/env bash
# End-to-end run of the telephone box: real clients under Xvfb, signed in to
# the local service, with the box's simulator library driven by eboxctl and
# the audio kit's file backend (the box's line is its "Volnex-580" device
# pair: a WAV tone as line in, a WAV file as line out).
#   - attach: the client starts its e-box service (the box is told to reset
#     its line) and reports itself ready for a line call (state 2);
#   - ring: the external call shows on the session page (the client is in a
#     session, state 3); the box hangs up, and the client ends its line
#     (StopLine, ResetLine) and is idle again;
#   - a client state other than 2 refuses a ring at once;
#   - a second client calls the box's owner, who does not answer: with
#     auto-pickup set the session is taken after the ring time and put on
#     the box's line, the caller's tone comes out of the box's line out (and
#     not the owner's speakers), and the caller hears the box's line in;
#   - the signed-in owner is told to quit while the box's device loop runs
#     and the call is on the line: it ends with 0 and says nothing about a
#     running thread; so does a client that is not signed in.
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
e2e_own_network "$@"
e2e_require sox
[ -x "$BIN/eboxctl" ] && [ -f "$BIN/libQuillon.so" ] || { say "FAIL: the box simulator is not built"; exit 1; }

ID=100461
PASSWORD='b0x$46ok'
CALLER=100462
CALLER_PASSWORD='c4ll$46er'
e2e_start_service '{
  "accounts": [{"login": "100461", "password": "b0x$46ok", "nickname": "Box Owner", "balance": 500},
               {"login": "100462", "password": "c4ll$46er", "nickname": "Box Caller", "balance": 500}],
  "friends": [{"owner": "100462", "friend": "100461", "group": 0, "mutual": true}]
}'
e2e_start_display

# Tones: each microphone its own, and the box's line in its own.
OWNER_MIC=500 CALLER_MIC=700 LINE_IN=1100
# audio_devices N MIC_HZ [box]: client N's devices; with "box" the box's
# line pair too.
audio_devices() {
  local A=$T/client$1/audio
  mkdir -p "$A"
  sox -q -n -r 16000 -c 1 -b 16 "$A/mic.wav" synth 4 sine "$2" vol 0.4
  printf '[capture]\nname=Microphone\nsource=mic.wav\nloop=1\n\n' >"$A/devices.ini"
  if [ "${3:-}" = box ]; then
    sox -q -n -r 16000 -c 1 -b 16 "$A/line.wav" synth 4 sine "$LINE_IN" vol 0.4
    printf '[capture]\nname=Line In (Volnex-580)\nsource=line.wav\nloop=1\n\n' >>"$A/devices.ini"
  fi
  printf '[playback]\nname=Speakers\nsink=speaker.wav\n\n' >>"$A/devices.ini"
  [ "${3:-}" = box ] && printf '[playback]\nname=Line Out (Volnex-580)\nsink=lineout.wav\n' >>"$A/devices.ini"
}
# open_audio_client N MIC_HZ [box]
open_audio_client() {
  audio_devices "$1" "$2" "${3:-}"
  # The noise suppressor would take the steady tones for noise, and the
  # echo canceller's adaptive filter smears a steady pure tone into bursts
  # (the shares then swing from run to run); the routing is what is checked.
  export OXU_AUDIO_BACKEND=file OXU_AUDIO_DEVICES=$T/client$1/audio/devices.ini OXU_AUDIO_DENOISE=0 OXU_AUDIO_ECHO=0
  e2e_open_client "$1"
  unset OXU_AUDIO_BACKEND OXU_AUDIO_DEVICES OXU_AUDIO_DENOISE OXU_AUDIO_ECHO
}
# share FILE FREQ: the share of FREQ in the last 4 s of FILE (0 without it).
share() {
  [ -f "$1" ] || { echo 0; return; }
  local len
  len=$(wav_seconds "$1")
  python3 "$HERE/tone_check.py" "$1" "$(python3 -c "print(max(0, $len - 4))")" 4 "$2" | sed -n 's/.* f1=//p'
}
at_least() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1] or 0) >= float(sys.argv[2]) else 1)' "$1" "$2"; }
# quit_by_request N: client N takes the updater's quit request (WM_QUIT) on
# its instance endpoint and must end with 0 and no thread warning.
quit_by_request() {
  local n=$1 endpoint rc
  endpoint=$T/client$n/run/win-$(printf 'OXU\037instance' | sha1sum | cut -d' ' -f1)
  python3 - "$endpoint" <<'PY'
import socket, struct, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(5)
s.connect(sys.argv[1])
s.sendall(struct.pack(">IIQq", 0x4F58574E, 0x12, 0, 0))
s.recv(1)
PY
  if wait_for 150 bash -c "! kill -0 ${CLIENT_PID[$n]} 2>/dev/null"; then
    wait "${CLIENT_PID[$n]}"
    rc=$?
    [ "$rc" = 0 ] || fail "client $n ended with $rc"
  else
    fail "client $n did not quit"
  fi
  if grep -a -i -q 'QThread' "$T/client$n/oxu.log" "$T/client$n/prog/debuginfo/"*.log 2>/dev/null; then
    fail "client $n: a thread warning at exit: $(grep -a -h -i 'QThread' "$T/client$n/oxu.log" "$T/client$n/prog/debuginfo/"*.log)"
  fi
  [ -S "$QUILLON_SIM_SOCKET" ] && fail "client $n: the box's control socket outlived the client"
}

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

open_audio_client 1 "$OWNER_MIC" box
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

# A call from a friend that the owner leaves unanswered goes to the box's
# line after the ring time.
open_audio_client 2 "$CALLER_MIC"
sign_in_and_wait 2 "$CALLER" "$CALLER_PASSWORD"
raise "${WINDOW[2]}"
xdotool mousemove --window "${WINDOW[2]}" 90 160
settle "${WINDOW[2]}"
xdotool mousemove --window "${WINDOW[2]}" 199 160
settle "${WINDOW[2]}"
xdotool click 1
sleep 2
shot 2 calling
wait_for 100 box_state_is 3 || fail "the owner's client did not take the incoming session"
say "the caller rings the owner"
sleep 2
raise "${WINDOW[1]}"
shot 1 ringing
LINE_OUT=$T/client1/audio/lineout.wav
line_out_sounds() { [ -f "$LINE_OUT" ] && at_least "$(wav_seconds "$LINE_OUT")" 6; }
# What the owner's side did, for a failure's report.
owner_report() {
  local len=none
  [ -f "$LINE_OUT" ] && len=$(wav_seconds "$LINE_OUT")
  say "the box's line out: $len s; box state: $(box state | tail -n1)"
  say "the box's log: $(tr '\n' ';' <"$T/box.log")"
  local n
  for n in 1 2; do
    say "client $n, last log lines:"
    tail -n 15 "$T/client$n/prog/debuginfo/CommonLog.log" 2>/dev/null | sed "s/^/  [$n] /"
    tail -n 5 "$T/client$n/oxu.log" 2>/dev/null | sed "s/^/  [$n] /"
    grep "core:" "$T/client$n/oxu.log" 2>/dev/null | tail -n 5 | sed "s/^/  [$n] /"
  done
  say "the service's conference log:"
  grep " conference " "$T/service/log" | tail -n 20 | sed "s/^/  [service] /"
  if [ -s "$JOIN_SNAPSHOT" ]; then
    sed "s/^/  [snapshot] /" "$JOIN_SNAPSHOT"
  else
    say "the owner's threads:"
    thread_dump "${CLIENT_PID[1]}" | sed "s/^/  [1] /"
  fi
}
# A join still unanswered after 8 s is looked at while it waits: the
# sockets of the conference port and the owner's threads.
OWNER_LOG=$T/client1/prog/debuginfo/CommonLog.log
joins_before=$(grep -c "Enter JoinAudioSession" "$OWNER_LOG" 2>/dev/null)
joined_before=$(grep -c "StubSessionJoined" "$OWNER_LOG" 2>/dev/null)
join_seen=0
JOIN_SNAPSHOT=$T/join-snapshot.txt
look_at_pending_join() {
  [ -s "$JOIN_SNAPSHOT" ] && return
  if [ "$join_seen" = 0 ]; then
    [ "$(grep -c "Enter JoinAudioSession" "$OWNER_LOG" 2>/dev/null)" -gt "$joins_before" ] && join_seen=$SECONDS
    return
  fi
  [ "$(grep -c "StubSessionJoined" "$OWNER_LOG" 2>/dev/null)" -gt "$joined_before" ] && return
  [ $((SECONDS - join_seen)) -ge 8 ] || return
  {
    echo "the owner's join is unanswered after 8 s; the conference port's sockets:"
    ss -tnpi "( sport = :19990 or dport = :19990 )" 2>&1
    echo "the owner's threads:"
    thread_dump "${CLIENT_PID[1]}"
  } >"$JOIN_SNAPSHOT" 2>&1
}
# The ring time is 20 s; then the session joins and the line plays (6 s of
# it are waited for). Bounded in time rather than in rounds: each look
# starts a python, slow on a loaded machine.
line_out_deadline=$((SECONDS + 75))
until line_out_sounds || [ $SECONDS -ge $line_out_deadline ]; do
  look_at_pending_join
  sleep 0.2
done
if line_out_sounds; then
  say "the box's line out plays"
  sleep 1
  raise "${WINDOW[1]}"
  shot 1 forwarded-to-box
  raise "${WINDOW[2]}"
  shot 2 caller-on-box-line
  heard=$(share "$LINE_OUT" "$CALLER_MIC")
  say "the box's line out, last 4 s: caller's tone share $heard"
  at_least "$heard" 0.1 || fail "the caller's tone does not reach the box's line out (share $heard)"
  owner=$(share "$T/client1/audio/speaker.wav" "$CALLER_MIC")
  at_least "$owner" 0.1 && fail "the caller's tone plays on the owner's speakers too (share $owner)"
  back=$(share "$T/client2/audio/speaker.wav" "$LINE_IN")
  say "the caller's speaker, last 4 s: the box's line-in tone share $back"
  at_least "$back" 0.1 || fail "the caller does not hear the box's line in (share $back)"
  # The owner's program held up for 2 s (as a loaded machine may): the
  # caller's side starts its stream over in the middle, and still hears
  # the line in, not noise.
  kill -STOP "${CLIENT_PID[1]}"
  sleep 2
  kill -CONT "${CLIENT_PID[1]}"
  sleep 6
  back=$(share "$T/client2/audio/speaker.wav" "$LINE_IN")
  say "after the owner was held up for 2 s, the caller's speaker, last 4 s: the line-in tone share $back"
  at_least "$back" 0.1 || fail "after the owner was held up, the caller does not hear the box's line in (share $back)"
else
  fail "the unanswered session did not reach the box's line out"
  owner_report
  shot 1 not-forwarded
fi

e2e_check_client 1 "$PASSWORD"
e2e_check_client 2 "$CALLER_PASSWORD"

# The signed-in owner quits while the box's device loop runs and the
# forwarded session is on the line.
quit_by_request 1
kill "${CLIENT_PID[2]}" 2>/dev/null
wait "${CLIENT_PID[2]}" 2>/dev/null

# And a client of its own, not signed in, whose box is attached.
e2e_open_client 3
wait_for 100 box_says attach "result attach 0" || fail "the box did not attach to the new start"
quit_by_request 3

[ $FAILED = 0 ] && say "passed"
exit $FAILED
