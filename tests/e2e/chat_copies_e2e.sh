#!/usr/bin/env bash
# End-to-end: copies of a friend's messages left with the service are known
# however many messages came in between. The local service and two real
# clients under Xvfb. B is stopped while A sends 3 messages, and A's client
# is killed before any answer comes; B goes on and records the 3. A's client
# starts again, signs in (its 3 waiting messages are left with the service,
# with their numbers and times; B, told that messages wait, fetches them)
# and sends 205 more, which B records live. B's client starts again and
# signs in: each of the 3 stays recorded once, and the service keeps
# nothing.
#
#   chat_copies_e2e.sh <program folder> [screenshot folder]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.26
TAG=chatcopies
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require sqlite3

ID1=100261 PW1='k1$opy7a' NICK1="Copy Ann"
ID2=100262 PW2='k2$opy8b' NICK2="Copy Ben"
e2e_start_service "{
  \"accounts\": [
    {\"login\": \"$ID1\", \"password\": \"$PW1\", \"nickname\": \"$NICK1\", \"balance\": 500},
    {\"login\": \"$ID2\", \"password\": \"$PW2\", \"nickname\": \"$NICK2\", \"balance\": 500}
  ],
  \"friends\": [{\"owner\": \"$ID1\", \"friend\": \"$ID2\", \"group\": 0, \"mutual\": true}]
}"
e2e_start_display

db() {
  local id=$ID1
  [ "$1" = 2 ] && id=$ID2
  sqlite3 -cmd '.timeout 3000' "$T/client$1/prog/$id/msg" "$2" 2>/dev/null
}
# records_of N TEXT: client N's records whose text is TEXT.
records_of() { db "$1" "select count(*) from base_chat_history where plain_msg='${2//\'/\'\'}'"; }
has_record() { [ "$(records_of "$1" "$2")" -ge 1 ] 2>/dev/null; }
offline_held() { sqlite3 -cmd '.timeout 3000' "$T/service/service.db" "select count(*) from offline_messages"; }

CHAT=()
find_chat() {
  local w
  w=$(xdotool search --all --onlyvisible --pid "${CLIENT_PID[$1]}" --name "^$2( - .*)?\$" 2>/dev/null | head -n1)
  [ -n "$w" ] && CHAT[$1]=$w
}
FRIEND_X=${FRIEND_X:-90} FRIEND_Y=${FRIEND_Y:-160}
INPUT_X=${INPUT_X:-240} INPUT_Y=${INPUT_Y:-520}
open_chat() {
  local n=$1 nick=$2
  raise "${WINDOW[$n]}"
  xdotool mousemove --window "${WINDOW[$n]}" "$FRIEND_X" "$FRIEND_Y" click --repeat 2 --delay 80 1
  wait_for 100 find_chat "$n" "$nick"
}
focus_input() {
  raise "${CHAT[$1]}"
  xdotool mousemove --window "${CHAT[$1]}" "$INPUT_X" "$INPUT_Y" click 1
  settle "${CHAT[$1]}"
}
# type_send N TEXT: into client N's focused input box, then Enter once the
# window shows the text.
type_send() {
  LC_ALL=C.UTF-8 xdotool type --delay 10 -- "$2"
  settle "${CHAT[$1]}"
  xdotool key Return
}
restart() {
  local n=$1 id=$2 pw=$3
  kill -9 "${CLIENT_PID[$n]}" 2>/dev/null
  wait "${CLIENT_PID[$n]}" 2>/dev/null
  gone_offline() { ! online "$id"; }
  wait_for 100 gone_offline || fail "the service still sees $id online"
  find "$T/client$n/prog" -maxdepth 1 -type l -delete
  e2e_open_client "$n"
  xdotool windowfocus --sync "${WINDOW[$n]}" 2>/dev/null
  xdotool mousemove --window "${WINDOW[$n]}" 160 235 click 1
  settle "${WINDOW[$n]}"
  xdotool key ctrl+a BackSpace
  sign_in_and_wait "$n" "$id" "$pw"
}

e2e_open_client 1
e2e_open_client 2
sign_in_and_wait 1 "$ID1" "$PW1"
sign_in_and_wait 2 "$ID2" "$PW2"
settle "${WINDOW[1]}"
settle "${WINDOW[2]}"
open_chat 1 "$NICK2" || { fail "A's chat window with B did not open"; exit 1; }
focus_input 1
type_send 1 "hello before"
wait_for 100 has_record 2 "hello before" || fail "B did not get the first message"

# 1. B stands still while A sends 3; A's client dies before B answers.
kill -STOP "${CLIENT_PID[2]}"
EARLY=("early note one" "early note two" "early note three")
for text in "${EARLY[@]}"; do
  type_send 1 "$text"
  wait_for 100 has_record 1 "$text" || fail "A keeps no record of '$text'"
  sleep 0.4
done
kill -9 "${CLIENT_PID[1]}" 2>/dev/null
wait "${CLIENT_PID[1]}" 2>/dev/null
kill -CONT "${CLIENT_PID[2]}"
for text in "${EARLY[@]}"; do
  wait_for 150 has_record 2 "$text" || fail "B did not record '$text' when it went on"
done
say "B recorded the 3; the service holds $(offline_held) offline messages"

# 2. A's client starts again: its sign-in leaves the 3 with the service,
#    which tells B (signed in) that messages wait; B fetches the copies at
#    once and must know them. Then 205 more, live.
restart 1 "$ID1" "$PW1"
sleep 5
say "after A's sign-in the service holds $(offline_held) offline messages"
open_chat 1 "$NICK2" || { fail "A's chat window with B did not open again"; exit 1; }
focus_input 1
for i in $(seq -w 1 205); do
  type_send 1 "later note $i"
  sleep 0.35
done
later_came() { [ "$(db 2 "select count(*) from base_chat_history where instr(plain_msg, 'later note') > 0")" -ge 205 ]; }
wait_for 300 later_came || fail "B recorded $(db 2 "select count(*) from base_chat_history where instr(plain_msg, 'later note') > 0") of the 205"
say "B recorded $(db 2 "select count(*) from base_chat_history where instr(plain_msg, 'later note') > 0") later messages; the service holds $(offline_held)"

# 3. B's next sign-in: the service gives the 3 copies.
restart 2 "$ID2" "$PW2"
none_held() { [ "$(offline_held)" = 0 ]; }
wait_for 200 none_held || fail "the service still keeps $(offline_held) offline messages"
sleep 2
for text in "${EARLY[@]}" "hello before" "later note 001" "later note 205"; do
  c=$(records_of 2 "$text")
  [ "$c" = 1 ] || fail "B keeps $c records of '$text'"
done
open_chat 2 "$NICK1" && shown=$(xdotool getwindowname "${CHAT[2]}") && say "B's chat window: $shown"
[ -n "$SHOTS" ] && [ -n "${CHAT[2]:-}" ] && shot_window "${CHAT[2]}" "chat-copies-B"
say "B: $(db 2 "select count(*) from base_chat_history") records"
e2e_check_client 1 "$PW1"
e2e_check_client 2 "$PW2"
[ $FAILED = 0 ] && say "passed"
exit $FAILED
