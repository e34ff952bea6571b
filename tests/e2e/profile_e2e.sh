#!/usr/bin/env bash
# End-to-end profile: the local service and two real clients, each on its own
# X display, sign in. A opens the profile window from the own picture and
# changes nickname and picture, then privacy to "Agree via Verify", then the
# password; every change is checked in the service's database. B searches
# for A, sees the new nickname and picture, and its add request asks for
# verification: nothing is added before A answers. A agrees and adds B; B
# adds A; B signs in again and keeps A under the new nickname and picture. A
# signs in again with the new password.
#
#   profile_e2e.sh <program folder> [screenshot folder]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.57
TAG=profile
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require

ID_A=100261 PASS_A='a7$pr0f1' NEW_PASS_A=246813579
ID_B=100262 PASS_B='b8$pr0f2'
NEW_NICK='Ada Wave' NEW_PICTURE=2
e2e_start_service "{
  \"accounts\": [
    {\"login\": \"$ID_A\", \"password\": \"$PASS_A\", \"nickname\": \"Ada\", \"picture\": 3, \"balance\": 500,
     \"email\": \"ada@example.com\"},
    {\"login\": \"$ID_B\", \"password\": \"$PASS_B\", \"nickname\": \"Bo\", \"picture\": 7, \"balance\": 500}
  ]
}"

declare -A DISPLAYS
e2e_start_display
DISPLAYS[1]=$DISPLAY
rm -f "$T/display"
e2e_start_display
DISPLAYS[2]=$DISPLAY
on() { export DISPLAY=${DISPLAYS[$1]}; }
step() { say "${SECONDS}s: $*"; }

db() {
  python3 - "$T/service/service.db" "$1" <<'PY'
import sqlite3, sys
c = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=5)
for row in c.execute(sys.argv[2]):
    print("|".join(str(v) for v in row))
PY
}
account() { db "SELECT $2 FROM accounts WHERE login = '$1'"; }
has() { [ "$(account "$1" "$2")" = "$3" ]; }
friend_of() { [ -n "$(db "SELECT 1 FROM friends f JOIN accounts o ON o.id = f.owner JOIN accounts x ON x.id = f.friend
                          WHERE o.login = '$1' AND x.login = '$2'")" ]; }
no_friends() { [ -z "$(db "SELECT 1 FROM friends")" ]; }

find_titled() {
  xdotool search --all --onlyvisible --pid "${CLIENT_PID[$1]}" --name "^$2\$" 2>/dev/null | head -n1
}
wait_titled() {
  local w
  for _ in $(seq "${3:-100}"); do
    w=$(find_titled "$1" "$2")
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
no_titled() { [ -z "$(find_titled "$1" "$2")" ]; }
click() {
  xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
  settle "$1"
}
# type_into WINDOW X Y TEXT: replaces the text of the edit at X, Y.
type_into() {
  click "$1" "$2" "$3"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 "$4"
}
# confirm N SHOT: the shared message box of client N shows; a screenshot is
# taken and the box is closed with Return. Prints nothing; fails without a box.
confirm() {
  local box
  box=$(wait_titled "$1" 'Information' 50) || { fail "client $1 showed no message box ($2)"; return 1; }
  settle "$box"
  shot_window "$box" "$2"
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  wait_for 30 no_titled "$1" 'Information' || fail "client $1's message box stayed open"
}
offline() { ! online "$1"; }
# restart N ID PASSWORD: client N ends and starts again (its folders stay),
# then signs in.
restart() {
  local n=$1
  kill "${CLIENT_PID[$n]}" 2>/dev/null
  wait "${CLIENT_PID[$n]}" 2>/dev/null
  wait_for 100 offline "$2" || fail "the service still sees $2 online"
  find "$T/client$n/prog" -maxdepth 1 -type l -delete
  on "$n"
  e2e_open_client "$n"
  xdotool windowfocus --sync "${WINDOW[$n]}" 2>/dev/null
  xdotool mousemove --window "${WINDOW[$n]}" 160 235 click 1
  settle "${WINDOW[$n]}"
  xdotool key ctrl+a BackSpace
  sign_in_and_wait "$n" "$2" "$3"
}

for n in 1 2; do
  on $n
  e2e_open_client $n
done
on 1; sign_in_and_wait 1 "$ID_A" "$PASS_A"
on 2; sign_in_and_wait 2 "$ID_B" "$PASS_B"
settle "${WINDOW[1]}"
on 1; shot 1 01-a-signed-in

# --- A: nickname and picture -------------------------------------------------
step "A changes nickname and picture"
on 1
click "${WINDOW[1]}" "${PICTURE_X:-30}" "${PICTURE_Y:-70}"
PROFILE=$(wait_titled 1 'Profile') || { fail "A's profile window did not open"; shot_window 0 02-failed; exit 1; }
settle "$PROFILE"
shot_window "$PROFILE" 02-a-profile-page
type_into "$PROFILE" 305 137 "$NEW_NICK"
click "$PROFILE" 588 128
PORTRAIT=$(wait_titled 1 'Select head portrait') || { fail "the head-portrait dialog did not open"; exit 1; }
settle "$PORTRAIT"
# The second picture of the second row (picture 2).
click "$PORTRAIT" 112 258
shot_window "$PORTRAIT" 03-a-head-portrait
read -r PW PH < <(xdotool getwindowgeometry --shell "$PORTRAIT" | awk -F= '/^(WIDTH|HEIGHT)=/ {printf "%s ", $2}')
click "$PORTRAIT" $((PW - 150)) $((PH - 22))
wait_for 30 no_titled 1 'Select head portrait' || fail "the head-portrait dialog stayed open after Save"
settle "$PROFILE"
shot_window "$PROFILE" 04-a-profile-edited
click "$PROFILE" 591 469
confirm 1 05-a-profile-updated
wait_for 50 has "$ID_A" nickname "$NEW_NICK" || fail "the service keeps the nickname $(account "$ID_A" nickname)"
has "$ID_A" picture "$NEW_PICTURE" || fail "the service keeps the picture $(account "$ID_A" picture)"

# --- A: privacy ----------------------------------------------------------------
step "A asks for verification"
click "$PROFILE" 66 106
click "$PROFILE" 165 114
shot_window "$PROFILE" 06-a-privacy-page
# Update is reached along the focus chain (the two boxes, then the button),
# not at a spot that moves with the fonts.
xdotool key Tab Tab Tab space
settle "$PROFILE"
confirm 1 07-a-privacy-updated
wait_for 50 has "$ID_A" privacy 1 || fail "the service keeps the privacy $(account "$ID_A" privacy)"

# --- A: password ----------------------------------------------------------------
step "A changes the password"
click "$PROFILE" 69 80
type_into "$PROFILE" 517 123 "$PASS_A"
type_into "$PROFILE" 517 151 "$NEW_PASS_A"
type_into "$PROFILE" 517 179 "$NEW_PASS_A"
shot_window "$PROFILE" 08-a-security-page
click "$PROFILE" 508 206
confirm 1 09-a-password-changed
click "$PROFILE" 626 20
wait_for 30 no_titled 1 'Profile' || fail "A's profile window stayed open"
settle "${WINDOW[1]}"
shot 1 10-a-after-profile
[ $FAILED = 0 ] || exit 1

# --- B finds A under the new nickname and asks to add A -----------------------
step "B searches for $ID_A"
on 2
click "${WINDOW[2]}" 236 87
SEARCH=$(wait_titled 2 'Advanced Search') || { fail "B's search window did not open"; exit 1; }
settle "$SEARCH"
click "$SEARCH" 412 130
click "$SEARCH" 170 157
xdotool key ctrl+a BackSpace
click "$SEARCH" 60 130
xdotool type --delay 40 "$ID_A"
# While the search runs its progress bar moves; when it ends the bar goes
# and the result rows move up into place: the window holds still again.
picture "$SEARCH" "$T/before-search.png"
xdotool key Return
until_changed "$T/before-search.png" "$SEARCH" || fail "B's search window did not change"
shot_window "$SEARCH" 11-b-finds-new-nickname
click "$SEARCH" 60 263
read -r SW SH < <(xdotool getwindowgeometry --shell "$SEARCH" | awk -F= '/^(WIDTH|HEIGHT)=/ {printf "%s ", $2}')
click "$SEARCH" $((SW / 2 + 18)) $((SH - 21))
# A wants verification: B is asked for a message, and nothing is added yet.
ASK=$(wait_titled 2 'Add Friend') || { fail "B was not asked for a verification message"; shot_window 0 12-b-failed; exit 1; }
settle "$ASK"
shot_window "$ASK" 12-b-verify-form
click "$ASK" 175 170
xdotool type --delay 40 "Hello from B"
xdotool key Return
wait_for 50 no_titled 2 'Add Friend' || fail "B's add-friend window stayed open after OK"
click "$SEARCH" $((SW / 2 + 90)) $((SH - 21))
sleep 1
no_friends || fail "a friend was added before A answered"

# open_reminder N: client N opens its waiting request with the read-message
# hot key (Ctrl+Alt+X), which it holds on its own display, and agrees.
answer_request() {
  local n=$1 w tries
  on "$n"
  for tries in 1 2 3 4 5 6 7 8; do
    xdotool key ctrl+alt+x
    w=$(wait_titled "$n" 'Add Friend' 20) && break
  done
  [ -n "$w" ] || { fail "client $n's request window did not open"; exit 1; }
  settle "$w"
  shot_window "$w" "$2"
  xdotool windowfocus --sync "$w" 2>/dev/null
  xdotool key Return
  wait_for 50 no_titled "$n" 'Add Friend' || fail "client $n's request window stayed open"
}
step "A agrees; B adds A"
answer_request 1 13-a-request
wait_for 50 friend_of "$ID_A" "$ID_B" || fail "A did not add B"
answer_request 2 14-b-agreed
wait_for 50 friend_of "$ID_B" "$ID_A" || fail "B did not add A"
settle "${WINDOW[2]}"
on 2; shot 2 15-b-sees-a

# --- B signs in again: its own database keeps A's new nickname and picture ----
step "B signs in again"
restart 2 "$ID_B" "$PASS_B"
settle "${WINDOW[2]}"
shot 2 16-b-signed-in-again
# B's own database of the account ("msg" in the account's folder).
b_keeps_a() {
  local row
  row=$(python3 - "$T/client2/prog/$ID_B/msg" "$ID_A" <<'PY'
import sqlite3, sys
try:
    c = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=5)
    for r in c.execute("SELECT friend_nickname, friend_pictureindex FROM base_friend_info WHERE friend_loginid = ?",
                       (sys.argv[2],)):
        print("%s|%s" % r)
except sqlite3.Error:
    pass
PY
)
  [ "$row" = "$NEW_NICK|$NEW_PICTURE" ]
}
wait_for 50 b_keeps_a || fail "B's list does not hold A as $NEW_NICK with picture $NEW_PICTURE"

# --- A signs in again with the new password ------------------------------------
step "A signs in with the new password"
restart 1 "$ID_A" "$NEW_PASS_A"
settle "${WINDOW[1]}"
on 1; shot 1 17-a-signed-in-again

e2e_check_client 1 "$PASS_A"
e2e_check_client 1 "$NEW_PASS_A"
e2e_check_client 2 "$PASS_B"
[ $FAILED = 0 ] && step "passed"
exit $FAILED
