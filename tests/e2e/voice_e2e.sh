#!/usr/bin/env bash
# End-to-end voice: the local service and three real clients under Xvfb, each
# with its own program, runtime and settings folders and the audio kit's file
# backend (its microphone a WAV tone of its own, its speaker a WAV file). A
# calls B from the contact tree, B accepts, both call clocks run, and each
# hears the other's tone; A invites C, C accepts and hears both A and B, all
# while the conference is attacked on the service's conference port;
# A hangs up and every side writes one call record. Then A calls B again and
# B does not answer: B keeps a missed call in "prompt.ini".
#
#   voice_e2e.sh <program folder> [screenshot folder]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.31
TAG=voice
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require sox sqlite3
say() { echo "[e2e $TAG $(date +%T)] $*"; }

ID1=100311 PW1='v1$oice7a' NICK1="Voice Ann"
ID2=100312 PW2='v2$oice8b' NICK2="Voice Ben"
ID3=100313 PW3='v3$oice9c' NICK3="Voice Cleo"
e2e_start_service "{
  \"accounts\": [
    {\"login\": \"$ID1\", \"password\": \"$PW1\", \"nickname\": \"$NICK1\", \"balance\": 500},
    {\"login\": \"$ID2\", \"password\": \"$PW2\", \"nickname\": \"$NICK2\", \"balance\": 500},
    {\"login\": \"$ID3\", \"password\": \"$PW3\", \"nickname\": \"$NICK3\", \"balance\": 500}
  ],
  \"friends\": [{\"owner\": \"$ID1\", \"friend\": \"$ID2\", \"group\": 0, \"mutual\": true},
                {\"owner\": \"$ID1\", \"friend\": \"$ID3\", \"group\": 0, \"mutual\": true}]
}"
e2e_start_display

# Each client's microphone is a tone of its own; its speaker a WAV file.
TONE=([1]=500 [2]=700 [3]=1100)
audio_devices() {
  local n=$1 A=$T/client$1/audio
  mkdir -p "$A"
  sox -q -n -r 16000 -c 1 -b 16 "$A/mic.wav" synth 4 sine "${TONE[$n]}" vol 0.4
  printf '[capture]\nname=Microphone %s\nsource=mic.wav\nloop=1\n\n[playback]\nname=Speakers %s\nsink=speaker.wav\n' \
    "$n" "$n" >"$A/devices.ini"
}
start_voice_client() {
  audio_devices "$1"
  # The noise suppressor would take the steady tones for noise.
  export OXU_AUDIO_BACKEND=file OXU_AUDIO_DEVICES=$T/client$1/audio/devices.ini OXU_AUDIO_DENOISE=0 OXU_AUDIO_ECHO=0
  e2e_open_client "$1"
  unset OXU_AUDIO_BACKEND OXU_AUDIO_DEVICES OXU_AUDIO_DENOISE OXU_AUDIO_ECHO
}

click_at() {
  raise "${WINDOW[$1]}"
  xdotool mousemove --window "${WINDOW[$1]}" "$2" "$3"
  settle "${WINDOW[$1]}"
  xdotool click 1
  settle "${WINDOW[$1]}"
}
# tones N START LENGTH: the shares of the three tones in client N's speaker.
tones() { python3 "$HERE/tone_check.py" "$T/client$1/audio/speaker.wav" "$2" "$3" "${TONE[1]}" "${TONE[2]}" "${TONE[3]}"; }
seconds() { local s; s=$(wav_seconds "$T/client$1/audio/speaker.wav"); echo "${s%.*}"; }
# measure N: the shares of the three tones in the last four seconds client N
# played, kept in HEARD[N]; hears N K: that stretch holds tone K (share 0.1
# or more: two voices share the energy, and each sender's level drifts).
declare -A HEARD
measure() {
  HEARD[$1]=$(tones "$1" "$(($(seconds "$1") - 4))" 4)
  say "speaker $1, last 4 s: ${HEARD[$1]}"
}
hears() {
  local share
  share=$(echo "${HEARD[$1]}" | tr ' ' '\n' | sed -n "s/^f$2=//p")
  python3 -c 'import sys; sys.exit(0 if float(sys.argv[1] or 0) >= 0.1 else 1)' "$share" && return 0
  timeline "$1"
  return 1
}
# timeline N: client N's last 8 s second by second, for a failure's report.
timeline() {
  local end t
  end=$(seconds "$1")
  for t in $(seq $((end - 8)) $((end - 1))); do
    [ "$t" -ge 0 ] && say "  speaker $1, second $t: $(tones "$1" "$t" 1)"
  done
}

start_voice_client 1
start_voice_client 2
start_voice_client 3
# Three columns fit the screen.
xdotool windowmove "${WINDOW[3]}" 900 80
sign_in_and_wait 1 "$ID1" "$PW1"
sign_in_and_wait 2 "$ID2" "$PW2"
sign_in_and_wait 3 "$ID3" "$PW3"
raise "${WINDOW[1]}"
shot 1 "voice1-signed-in"

# 1. A calls B with the call button of B's row (shown while hovered).
xdotool mousemove --window "${WINDOW[1]}" 90 160
settle "${WINDOW[1]}"
xdotool mousemove --window "${WINDOW[1]}" 199 160
settle "${WINDOW[1]}"
picture "${WINDOW[2]}" "$T/quiet2.png"
xdotool click 1
# B's window shows the ringing call.
until_changed "$T/quiet2.png" "${WINDOW[2]}" || fail "B's window does not show A's call"
shot 1 "voice1-calling"
raise "${WINDOW[2]}"
shot 2 "voice2-ringing"

# 2. B accepts; both clocks run and each hears the other's tone.
click_at 2 68 288
sleep 5
shot 2 "voice2-talking"
raise "${WINDOW[1]}"
shot 1 "voice1-talking"
for n in 1 2; do measure "$n"; done
hears 1 2 || fail "A does not hear B's tone"
hears 2 1 || fail "B does not hear A's tone"
hears 1 1 && fail "A hears its own tone"

# While C joins and the three talk, a party that learnt the conference's id
# but never signed in attacks it: a thousand idle connections, made-up ids
# filling its room, A's and B's ids announced from elsewhere. The call must
# not notice.
CONF=$(admin conference-ids | cut -d' ' -f1)
[ -n "$CONF" ] || fail "the service runs no conference for A and B"
unit() { sqlite3 "$T/service/service.db" "SELECT id FROM accounts WHERE login = '$1'"; }
python3 "$HERE/conference_attack.py" "$ADDR" "$CONF" "$(unit "$ID1"),$(unit "$ID2")" 25 >"$T/attack.log" 2>&1 &
ATTACK=$!
sleep 2

# 3. A invites C from the conference window; C accepts and hears A and B,
#    and A and B hear C.
click_at 1 18 108
find_invite() { INVITE=$(xdotool search --all --onlyvisible --pid "${CLIENT_PID[1]}" --name '^Start a Conference Call$' 2>/dev/null | head -n1); [ -n "$INVITE" ]; }
wait_for 50 find_invite || { fail "A's invitation window did not open"; exit 1; }
raise "$INVITE"
picture "${WINDOW[3]}" "$T/quiet3.png"
for xy in "100 125" "203 323" "374 364"; do
  # shellcheck disable=SC2086
  xdotool mousemove --window "$INVITE" $xy
  settle "$INVITE"
  xdotool click 1
  settle "$INVITE"
done
# C's window shows the invitation.
until_changed "$T/quiet3.png" "${WINDOW[3]}" || fail "C's window does not show the invitation"
raise "${WINDOW[3]}"
shot 3 "voice3-ringing"
# While it rings, only who rang (A) shows above the buttons; B shows once
# the conference shows him in it.
click_at 3 68 288
sleep 6
raise "${WINDOW[3]}"
shot 3 "voice3-talking"
raise "${WINDOW[1]}"
shot 1 "voice1-three"
for n in 1 2 3; do measure "$n"; done
hears 3 1 || fail "C does not hear A's tone"
hears 3 2 || fail "C does not hear B's tone"
hears 1 3 || fail "A does not hear C's tone"
hears 2 3 || fail "B does not hear C's tone"
wait "$ATTACK"
say "$(cat "$T/attack.log")"
grep -q "^attack: [0-9]* idle, 110 made-up ids, 2 forged ids" "$T/attack.log" || fail "the attack did not run"

# 4. C hangs up and leaves A and B talking; then A hangs up. Each side
#    writes one call record. A's and B's name one other person and so are
#    listed in their call histories ("EventLog.xml"); C's names two, and the
#    call history lists only calls with one other person.
picture "${WINDOW[1]}" "$T/talking1.png"
click_at 3 124 327
# A's window shows that C left.
until_changed "$T/talking1.png" "${WINDOW[1]}" || say "note: A's window did not change when C left"
raise "${WINDOW[1]}"
shot 1 "voice1-after-c-left"
history_has() { grep -c "<Record " "$T/client$1/prog/$2/EventLog.xml" 2>/dev/null | grep -qx "$3"; }
click_at 1 124 301
wait_for 100 history_has 1 "$ID1" 1 || fail "A's call history does not hold one record"
wait_for 100 history_has 2 "$ID2" 1 || fail "B's call history does not hold one record"
sleep 1
raise "${WINDOW[2]}"
shot 2 "voice2-ended"
for n in 1 2; do
  id=$ID1; [ "$n" = 2 ] && id=$ID2
  say "client $n's call history: $(grep -o '<Record [^>]*>' "$T/client$n/prog/$id/EventLog.xml" 2>/dev/null)"
done
# A started the call (type 1), B took it (type 0); each names the other, and
# both clocks ran for the whole call.
record_is() {
  local rec
  rec=$(grep -o '<Record [^>]*>' "$T/client$1/prog/$2/EventLog.xml" 2>/dev/null | tail -n1)
  echo "$rec" | grep -q "Type=\"$3\"" && echo "$rec" | grep -q "LoginId=\"$4\"" \
    && python3 -c 'import sys; h, m, s = map(int, sys.argv[1].split(":")); sys.exit(0 if h * 3600 + m * 60 + s >= 15 else 1)' \
      "$(echo "$rec" | sed -nE 's/.*Duration="([0-9:]+)".*/\1/p')"
}
record_is 1 "$ID1" 1 "$ID2" || fail "A's record is not an outgoing call to B of 15 s or more"
record_is 2 "$ID2" 0 "$ID1" || fail "B's record is not an incoming call from A of 15 s or more"
[ "$(grep -c '<Record ' "$T/client3/prog/$ID3/EventLog.xml" 2>/dev/null)" = 0 ] 2>/dev/null || [ ! -f "$T/client3/prog/$ID3/EventLog.xml" ] \
  || fail "C's call history lists the conference"

# 5. A calls B again and B does not answer: after B's ring time B keeps a
#    missed call from A in "prompt.ini" and shows its notice; A's call ends
#    and both sides' call histories hold the call.
raise "${WINDOW[1]}"
xdotool mousemove --window "${WINDOW[1]}" 90 160
settle "${WINDOW[1]}"
xdotool mousemove --window "${WINDOW[1]}" 199 160
settle "${WINDOW[1]}"
xdotool click 1
sleep 2
raise "${WINDOW[2]}"
shot 2 "voice2-ringing-again"
PROMPT=$T/client2/prog/$ID2/prompt.ini
missed() { [ -f "$PROMPT" ] && grep -q '^Count=1' "$PROMPT"; }
wait_for 300 missed || fail "B keeps no missed call after its ring time"
say "B's prompt.ini: $(tr '\n' ' ' <"$PROMPT" 2>/dev/null)"
grep -q "^1\\\\user_loginid=$ID1\$" "$PROMPT" || fail "B's missed call does not name A"
grep -q '^1\\incoming_times=1$' "$PROMPT" || fail "B's missed call does not count one call"
wait_for 100 history_has 1 "$ID1" 2 || fail "A's call history does not hold the unanswered call"
wait_for 100 history_has 2 "$ID2" 2 || fail "B's call history does not hold the missed call"
grep -o '<Record [^>]*>' "$T/client2/prog/$ID2/EventLog.xml" 2>/dev/null | tail -n1 | grep -q 'Type="2"' \
  || fail "B's record of the unanswered call is not a missed call"
# The notice rises from the bottom of the screen for 2 s.
sleep 2.5
NOTICE=$(xdotool search --all --onlyvisible --pid "${CLIENT_PID[2]}" --name '.*' 2>/dev/null | grep -v "^${WINDOW[2]}\$" | head -n1)
[ -n "$NOTICE" ] && shot_window "$NOTICE" "voice2-missed-notice"
shot 2 "voice2-after-missed"

e2e_check_client 1 "$PW1"
e2e_check_client 2 "$PW2"
e2e_check_client 3 "$PW3"
[ "$FAILED" = 0 ] && say "passed"
exit "$FAILED"
