#!/usr/bin/env bash
# End-to-end chat: the local service and two real clients under Xvfb, each
# with its own program, runtime and settings folders. A opens a chat with B
# from the contact tree and sends a message with emoticons; B opens the
# chat, sees it and answers; A types 3000 bytes, of which the input box keeps
# its 250 characters, and those arrive whole; then B's client is killed, A's
# next two messages go to the service as offline messages, and B gets them,
# in order, when it signs in again, and answers. Then B is away again while
# A sends 20 messages and a third client, C, two: at its next sign-in B gets
# all 22, each once and in order per sender, though the service answers 16
# of one conversation at a time. Every step is checked in the clients' "msg"
# databases and with window titles; screenshots are kept.
#
#   chat_e2e.sh <program folder> [screenshot folder]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.25
TAG=chat
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require sqlite3

ID1=100251 PW1='c1$hat7a' NICK1="Chat Ann"
ID2=100252 PW2='c2$hat8b' NICK2="Chat Ben"
ID3=100253 PW3='c3$hat9c' NICK3="Chat Cleo"
e2e_start_service "{
  \"accounts\": [
    {\"login\": \"$ID1\", \"password\": \"$PW1\", \"nickname\": \"$NICK1\", \"balance\": 500},
    {\"login\": \"$ID2\", \"password\": \"$PW2\", \"nickname\": \"$NICK2\", \"balance\": 500},
    {\"login\": \"$ID3\", \"password\": \"$PW3\", \"nickname\": \"$NICK3\", \"balance\": 500}
  ],
  \"friends\": [{\"owner\": \"$ID1\", \"friend\": \"$ID2\", \"group\": 0, \"mutual\": true},
                {\"owner\": \"$ID3\", \"friend\": \"$ID2\", \"group\": 0, \"mutual\": true}]
}"
e2e_start_display

# db N SQL: one value from client N's per-account message database.
db() {
  local id=$ID1
  [ "$1" = 2 ] && id=$ID2
  [ "$1" = 3 ] && id=$ID3
  sqlite3 -cmd '.timeout 3000' "$T/client$1/prog/$id/msg" "$2" 2>/dev/null
}
# has_record N PEER_LOGIN SENDER_LOGIN TEXT: client N keeps a record of its
# chat with PEER, sent by SENDER, holding TEXT.
has_record() {
  local text=${4//\'/\'\'}
  [ "$(db "$1" "select count(*) from base_chat_history where chat_participant_loginid='$2'
        and sender_loginid='$3' and instr(plain_msg, '$text') > 0")" -ge 1 ] 2>/dev/null
}
records() { db "$1" "select count(*) from base_chat_history"; }

# The chat window of client N with the given contact (found by its title).
CHAT=()
find_chat() {
  local w
  # The title carries the contact's typing notice for a while.
  w=$(xdotool search --all --onlyvisible --pid "${CLIENT_PID[$1]}" --name "^$2( - .*)?\$" 2>/dev/null | head -n1)
  [ -n "$w" ] && CHAT[$1]=$w
}

shot_raised() { raise "$1"; shot_window "$1" "$2"; }

# Opens the chat with the single friend of client N's contact tree.
open_chat() {
  local n=$1 nick=$2
  raise "${WINDOW[$n]}"
  xdotool mousemove --window "${WINDOW[$n]}" "$FRIEND_X" "$FRIEND_Y" click --repeat 2 --delay 80 1
  wait_for 100 find_chat "$n" "$nick"
}

# say_in N TEXT: types TEXT into client N's chat window and sends it (Enter).
say_in() {
  local n=$1 text=$2
  raise "${CHAT[$n]}"
  xdotool mousemove --window "${CHAT[$n]}" "$INPUT_X" "$INPUT_Y" click 1
  settle "${CHAT[$n]}"
  # xdotool reads the text in the locale's encoding: one that every machine
  # has, whatever the user's language and whether it is generated.
  LC_ALL=C.UTF-8 xdotool type --delay "${TYPE_DELAY:-15}" -- "$text"
  settle "${CHAT[$n]}"
  xdotool key Return
}

# B's client dies; the service sees B offline.
kill_b() {
  kill -9 "${CLIENT_PID[2]}" 2>/dev/null
  wait "${CLIENT_PID[2]}" 2>/dev/null
  b_offline() { ! online "$ID2"; }
  wait_for 100 b_offline || fail "the service still sees B online"
  sleep 1
}

# B starts again and signs in. Same folders (B's database stays); only the
# program links are made anew.
restart_b() {
  find "$T/client2/prog" -maxdepth 1 -type l -delete
  e2e_open_client 2
  # The login page remembers B's id: the fields are emptied before typing.
  xdotool windowfocus --sync "${WINDOW[2]}" 2>/dev/null
  xdotool mousemove --window "${WINDOW[2]}" 160 235 click 1
  settle "${WINDOW[2]}"
  xdotool key ctrl+a BackSpace
  sign_in_and_wait 2 "$ID2" "$PW2"
}
offline_held() { sqlite3 -cmd '.timeout 3000' "$T/service/service.db" "select count(*) from offline_messages"; }

# Where the contact tree shows the one friend, and where a chat window's
# input box is (window coordinates).
FRIEND_X=${FRIEND_X:-90} FRIEND_Y=${FRIEND_Y:-160}
INPUT_X=${INPUT_X:-240} INPUT_Y=${INPUT_Y:-520}

e2e_open_client 1
e2e_open_client 2
sign_in_and_wait 1 "$ID1" "$PW1"
sign_in_and_wait 2 "$ID2" "$PW2"
# The presence notices reach the contact trees.
settle "${WINDOW[1]}"
settle "${WINDOW[2]}"
shot_raised "${WINDOW[1]}" "client1-signed-in"

# 1. A opens the chat with B from the tree and sends a message with
#    emoticons; both records keep the emoticon texts.
open_chat 1 "$NICK2" || { fail "A's chat window with B did not open"; shot 1 "client1-no-chat"; exit 1; }
say "A's chat window: $(xdotool getwindowname "${CHAT[1]}")"
MSG1='Hello Ben :) how are you 8-) ok'
say_in 1 "$MSG1"
wait_for 100 has_record 1 "$ID2" "$ID1" "$MSG1" || fail "A keeps no record of its first message"
wait_for 100 has_record 2 "$ID1" "$ID1" "$MSG1" || fail "B keeps no record of A's first message: $(db 2 'select plain_msg from base_chat_history')"
[ "$(db 2 "select count(*) from base_chat_history where instr(msg, 'emoticons/smile.png') > 0 and instr(msg, 'emoticons/cool.png') > 0")" = 1 ] \
  || fail "B's message does not show the two emoticons"
shot_raised "${CHAT[1]}" "chat1-A-sent"

# 2. B opens the chat (its window was made hidden, with a reminder) and answers.
open_chat 2 "$NICK1" || { fail "B's chat window with A did not open"; shot 2 "client2-no-chat"; exit 1; }
MSG2='Fine thanks Ann :D'
say_in 2 "$MSG2"
wait_for 100 has_record 2 "$ID1" "$ID2" "$MSG2" || fail "B keeps no record of its answer"
wait_for 100 has_record 1 "$ID2" "$ID2" "$MSG2" || fail "A keeps no record of B's answer"
shot_raised "${CHAT[2]}" "chat2-B-answered"

# 3. A types 3000 bytes: the input box keeps its 250 characters, and those
#    travel whole; nothing more is recorded on either side.
HUGE=$(python3 -c 'import string; s=(string.ascii_letters+string.digits)*60; print("BIG" + s[:2997])')
KEPT=${HUGE:0:250}
before1=$(records 1) before2=$(records 2)
TYPE_DELAY=1 say_in 1 "$HUGE"
wait_for 150 has_record 2 "$ID1" "$ID1" "$KEPT" || fail "B did not get the long message's 250 characters"
has_record 1 "$ID2" "$ID1" "$KEPT" || fail "A keeps no whole record of its long message"
[ "$(db 2 "select max(length(plain_msg)) from base_chat_history")" = 250 ] || fail "B's longest record is not 250 characters"
sleep 1
[ "$(records 1)" = $((before1 + 1)) ] || fail "A recorded $(($(records 1) - before1)) messages for the long one"
[ "$(records 2)" = $((before2 + 1)) ] || fail "B recorded $(($(records 2) - before2)) messages for the long one"
# The most bytes a message can hold: 250 Chinese characters, 750 bytes of
# UTF-8, which with the font fields and the sender fill most of the 900-byte
# chat payload. (xdotool may type some other Chinese characters than asked:
# both sides must hold the same text, and of that size.)
WIDE=$(python3 -c 'print("".join(chr(0x4e00 + (i * 37) % 2000) for i in range(250)))')
# Each character goes through a key that xdotool maps for it: slowly
# enough that a loaded client reads each mapping before the next.
TYPE_DELAY=60 say_in 1 "$WIDE"
wide_arrived() { [ "$(records 2)" = $((before2 + 2)) ]; }
wait_for 150 wide_arrived || fail "B did not get the Chinese message"
sleep 0.5
WIDE1=$(db 1 "select plain_msg from base_chat_history order by id desc limit 1")
WIDE2=$(db 2 "select plain_msg from base_chat_history order by id desc limit 1")
[ "$WIDE1" = "$WIDE2" ] || fail "B's Chinese message differs from A's: '$WIDE2' / '$WIDE1'"
[ "$(printf %s "$WIDE2" | wc -c)" -ge 450 ] || fail "the Chinese message has only $(printf %s "$WIDE2" | wc -c) bytes"
say "the Chinese message: ${#WIDE2} characters, $(printf %s "$WIDE2" | wc -c) bytes$([ "$WIDE2" = "$WIDE" ] && echo ', as typed')"
shot_raised "${CHAT[2]}" "chat2-B-long"

# 4. B's client dies; the service sees B offline; A's two messages are kept
#    there.
kill_b
MSG3='While you were away ;) offline note'
say_in 1 "$MSG3"
wait_for 100 has_record 1 "$ID2" "$ID1" "While you were away" || fail "A keeps no record of the offline message"
MSG4='Second offline note :P'
say_in 1 "$MSG4"
wait_for 100 has_record 1 "$ID2" "$ID1" "$MSG4" || fail "A keeps no record of the second offline message"
stored() { [ "$(offline_held)" = 2 ]; }
wait_for 150 stored || fail "the service did not keep A's two offline messages"
shot_raised "${CHAT[1]}" "chat1-A-offline-sent"

# 5. B starts again, signs in and gets the offline messages in order.
restart_b
wait_for 150 has_record 2 "$ID1" "$ID1" "While you were away" || fail "B did not get the offline message"
wait_for 50 has_record 2 "$ID1" "$ID1" "$MSG4" || fail "B did not get the second offline message"
has_record 2 "$ID1" "$ID1" "$MSG3" || fail "B's offline record is not the message sent"
[ "$(db 2 "select group_concat(plain_msg, '|') from (select plain_msg from base_chat_history where id > 4 order by id)")" = "$MSG3|$MSG4" ] \
  || fail "B's offline records are not in sending order: $(db 2 "select plain_msg from base_chat_history where id > 4")"
gone() { [ "$(offline_held)" = 0 ]; }
wait_for 100 gone || fail "the service still keeps the delivered offline message"
settle "${WINDOW[2]}"
open_chat 2 "$NICK1" || fail "B's chat window with A did not open after the new sign-in"
sleep 1
[ -n "${CHAT[2]:-}" ] && shot_raised "${CHAT[2]}" "chat2-B-offline-received"
# B's new run numbers its messages from the start again: A still hears it.
MSG5='Back again :)'
[ -n "${CHAT[2]:-}" ] && say_in 2 "$MSG5"
wait_for 100 has_record 1 "$ID2" "$ID2" "$MSG5" || fail "A did not get B's message after B came back"
shot_raised "${WINDOW[1]}" "client1-end"

# 6. B is away again. A sends 20 numbered messages and C, signed in only
#    now, two between them; all wait at the service. The service answers at
#    most 16 messages of one conversation per request, so B's client asks
#    until none are left: at its next sign-in B gets all 22, each once and in
#    order per sender, and the service keeps none.
kill_b
e2e_open_client 3
xdotool windowmove "${WINDOW[3]}" 700 80
sign_in_and_wait 3 "$ID3" "$PW3"
open_chat 3 "$NICK2" || { fail "C's chat window with B did not open"; shot 3 "client3-no-chat"; exit 1; }
A_SENT=() C_SENT=()
for i in $(seq -w 1 20); do
  text="Batch note $i from Ann"
  say_in 1 "$text"
  A_SENT+=("$text")
  wait_for 100 has_record 1 "$ID2" "$ID1" "$text" || fail "A keeps no record of '$text'"
  if [ "$i" = 07 ] || [ "$i" = 14 ]; then
    text="Cleo says $i"
    say_in 3 "$text"
    C_SENT+=("$text")
    wait_for 100 has_record 3 "$ID2" "$ID3" "$text" || fail "C keeps no record of '$text'"
  fi
done
held22() { [ "$(offline_held)" = 22 ]; }
wait_for 150 held22 || fail "the service keeps $(offline_held) offline messages, not 22"
shot_raised "${CHAT[3]}" "chat3-C-offline-sent"
restart_b
batch_of() { db 2 "select group_concat(plain_msg, '|') from (select plain_msg from base_chat_history
  where sender_loginid='$1' and instr(plain_msg, '$2') > 0 order by id)"; }
all_came() { [ "$(db 2 "select count(*) from base_chat_history
  where instr(plain_msg, 'Batch note') > 0 or instr(plain_msg, 'Cleo says') > 0")" -ge 22 ]; }
wait_for 300 all_came || fail "B got $(db 2 "select count(*) from base_chat_history where instr(plain_msg, 'Batch note') > 0 or instr(plain_msg, 'Cleo says') > 0") of the 22 offline messages"
wait_for 100 gone || fail "the service still keeps $(offline_held) offline messages"
sleep 1
expected=$(IFS='|'; echo "${A_SENT[*]}")
[ "$(batch_of "$ID1" 'Batch note')" = "$expected" ] || fail "B's messages from A are not the 20 sent, once each, in order: $(batch_of "$ID1" 'Batch note')"
expected=$(IFS='|'; echo "${C_SENT[*]}")
[ "$(batch_of "$ID3" 'Cleo says')" = "$expected" ] || fail "B's messages from C are not the 2 sent, once each, in order: $(batch_of "$ID3" 'Cleo says')"
say "B got A's 20 and C's 2 offline messages, once each, in order"
open_chat 2 "$NICK1" && shot_raised "${CHAT[2]}" "chat2-B-20-received"

# Each message once on each side: resends and the offline path add no copies.
for n in 1 2; do
  for text in "$MSG1" "$MSG2" "$KEPT" "$WIDE2" "$MSG3" "$MSG4" "$MSG5"; do
    c=$(db "$n" "select count(*) from base_chat_history where plain_msg='${text//\'/\'\'}'")
    [ "$c" = 1 ] || fail "client $n keeps $c records of '${text:0:30}'"
  done
  say "client $n: $(records $n) chat records"
done
e2e_check_client 1 "$PW1"
e2e_check_client 2 "$PW2"
e2e_check_client 3 "$PW3"
[ $FAILED = 0 ] && say "passed"
exit $FAILED
