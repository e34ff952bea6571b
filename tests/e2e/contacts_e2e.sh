#!/usr/bin/env bash
# End-to-end contacts: the local service and two real clients, each on its own
# X display (so each holds the read-message hot key), sign in; A searches for
# B by login id and asks to add B, who wants verification; B opens the request
# with the hot key and agrees and adds; A opens the answer and adds B too; both
# lists show the other online. A then makes a group, moves B into it, renames
# it, moves B back to "My Friends" and deletes the group. Every step is checked
# in the service's database and by the windows' titles.
#
#   contacts_e2e.sh <program folder> [screenshot folder]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.24
TAG=contacts
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require

ID_A=100241 PASS_A='a1$dd9fr'
ID_B=100242 PASS_B='b2$dd8fr'
# B asks for verification (privacy units digit 1); the two are not friends.
# Both have credit, so no balance question box stands in the way.
e2e_start_service "{
  \"accounts\": [
    {\"login\": \"$ID_A\", \"password\": \"$PASS_A\", \"nickname\": \"Adder One\", \"picture\": 3, \"balance\": 500},
    {\"login\": \"$ID_B\", \"password\": \"$PASS_B\", \"nickname\": \"Buddy Two\", \"picture\": 7, \"privacy\": 1, \"balance\": 500}
  ]
}"

# One display per client: the hot key that opens a waiting request is grabbed
# on the display's root window, and only one client may hold it there.
declare -A DISPLAYS
e2e_start_display
DISPLAYS[1]=$DISPLAY
rm -f "$T/display"
e2e_start_display
DISPLAYS[2]=$DISPLAY
on() { export DISPLAY=${DISPLAYS[$1]}; }

step() { say "${SECONDS}s: $*"; }

# Read-only questions to the service's database.
db() {
  python3 - "$T/service/service.db" "$1" <<'PY'
import sqlite3, sys
c = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=5)
for row in c.execute(sys.argv[2]):
    print("|".join(str(v) for v in row))
PY
}
# friend_group OWNER FRIEND (login ids): the group OWNER keeps FRIEND in, empty when none.
friend_group() {
  db "SELECT f.grp FROM friends f JOIN accounts o ON o.id = f.owner JOIN accounts x ON x.id = f.friend
      WHERE o.login = '$1' AND x.login = '$2'"
}
custom_groups() {
  db "SELECT g.idx || ':' || g.name FROM groups g JOIN accounts o ON o.id = g.owner
      WHERE o.login = '$1' AND g.idx >= 2 ORDER BY g.idx"
}
is_friend_in() { [ "$(friend_group "$1" "$2")" = "$3" ]; }
has_groups() { [ "$(custom_groups "$1")" = "$2" ]; }

# find_titled N TITLE: the visible window of client N with exactly that title.
find_titled() {
  xdotool search --all --onlyvisible --pid "${CLIENT_PID[$1]}" --name "^$2\$" 2>/dev/null | head -n1
}
# wait_titled N TITLE [TENTHS]: waits for that window, prints its id.
wait_titled() {
  local w
  for _ in $(seq "${3:-100}"); do
    w=$(find_titled "$1" "$2")
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
# open_reminder N: client N opens its waiting friend request with the
# read-message hot key (Ctrl+Alt+X), which it holds on its own display.
open_reminder() {
  local w tries
  for tries in 1 2 3 4 5 6 7 8; do
    xdotool key ctrl+alt+x
    w=$(wait_titled "$1" 'Add Friend' 20) && { say "hot key opened the window at try $tries" >&2; echo "$w"; return 0; }
  done
  return 1
}
no_titled() { [ -z "$(find_titled "$1" "$2")" ]; }
# click WINDOW X Y [BUTTON]: a click inside a window, which also gives it the keyboard.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
  settle "$1"
}

for n in 1 2; do
  on $n
  e2e_open_client $n
done
on 1
sign_in 1 "$ID_A" "$PASS_A"
on 2
sign_in 2 "$ID_B" "$PASS_B"
wait_for 200 online "$ID_A" || fail "$ID_A did not sign in"
wait_for 200 online "$ID_B" || fail "$ID_B did not sign in"
[ $FAILED = 0 ] || exit 1
[ -z "$(friend_group "$ID_A" "$ID_B")$(friend_group "$ID_B" "$ID_A")" ] || fail "the two are friends already"
settle "${WINDOW[1]}"
settle "${WINDOW[2]}"
on 1; shot 1 01-a-signed-in
on 2; shot 2 01-b-signed-in



# --- A searches for B by login id and asks to add B ---------------------------
step "A searches for $ID_B"
on 1
# The search button beside the filter line of the contact page.
click "${WINDOW[1]}" 236 87
SEARCH=$(wait_titled 1 'Advanced Search') || { fail "A's search window did not open"; exit 1; }
settle "$SEARCH"
# The service matches a country by its name, so the search names none: the
# country line of the advanced options is emptied.
click "$SEARCH" 412 130
click "$SEARCH" 170 157
xdotool key ctrl+a BackSpace
click "$SEARCH" 60 130
xdotool type --delay 40 "$ID_B"
# While the search runs its progress bar moves; when it ends the bar goes
# and the result rows move up into place: the window holds still again.
picture "$SEARCH" "$T/before-search.png"
xdotool key Return
until_changed "$T/before-search.png" "$SEARCH" || fail "A's search window did not change"
shot_window "$SEARCH" 02-a-search-result
# The first result row, then Add in the button row at the window's foot.
click "$SEARCH" 60 263
read -r SW SH < <(xdotool getwindowgeometry --shell "$SEARCH" | awk -F= '/^(WIDTH|HEIGHT)=/ {printf "%s ", $2}')
click "$SEARCH" $((SW / 2 + 18)) $((SH - 21))
ASK=$(wait_titled 1 'Add Friend') || { fail "A's add-friend window did not open"; shot_window 0 02-a-failed; exit 1; }
settle "$ASK"
shot_window "$ASK" 03-a-verify-form
click "$ASK" 175 170
xdotool type --delay 40 "Hello from A"
shot_window "$ASK" 03-a-verify-typed
xdotool key Return
wait_for 50 no_titled 1 'Add Friend' || fail "A's add-friend window stayed open after OK"
# Close, at the right of the button row.
click "$SEARCH" $((SW / 2 + 90)) $((SH - 21))
wait_for 30 no_titled 1 'Advanced Search' || fail "A's search window stayed open after Close"

# open_request N SHOT: client N opens its waiting friend request with the
# hot key; REQUEST is then its window.
open_request() {
  local n=$1
  on "$n"
  REQUEST=$(open_reminder "$n") || { fail "client $n's request window did not open"; exit 1; }
  settle "$REQUEST"
  shot_window "$REQUEST" "$2"
}
# accept_request N OWN PEER: client N takes the answer its open request
# window offers (OK); the service must then keep PEER in OWN's "My Friends".
accept_request() {
  local n=$1 own=$2 peer=$3
  on "$n"
  xdotool windowfocus --sync "$REQUEST" 2>/dev/null
  xdotool key Return
  wait_for 50 is_friend_in "$own" "$peer" 0 || fail "$own did not add $peer to My Friends"
  wait_for 50 no_titled "$n" 'Add Friend' || fail "client $n's request window stayed open"
}

# --- B opens the request with the hot key, agrees and adds A ------------------
step "B answers A's request"
open_request 2 04-b-request
# Verification is asked for: A's request has reached B, and nothing is added
# before B answers.
[ -z "$(friend_group "$ID_A" "$ID_B")$(friend_group "$ID_B" "$ID_A")" ] || fail "a friend was added before B answered"
# "Agree and add" is chosen, "My Friends" the group.
accept_request 2 "$ID_B" "$ID_A"

# --- A opens B's answer and adds B --------------------------------------------
step "A opens B's answer"
open_request 1 05-a-agreed
accept_request 1 "$ID_A" "$ID_B"
online "$ID_A" && online "$ID_B" || fail "the service does not see both online"
settle "${WINDOW[1]}"
settle "${WINDOW[2]}"
on 1; shot 1 06-a-sees-b
on 2; shot 2 06-b-sees-a
[ $FAILED = 0 ] || exit 1

# --- A groups B: new group, move, rename, move back, delete -------------------
step "A groups B"
# Rows of A's tree are 25 pixels high from y 135: "My Friends", B, then the
# custom group, then "Service Center". Menus are driven by keyboard.
on 1
ROW_FRIENDS=135 ROW_B=160 ROW_GROUP=185
# group_menu Y KEYS...: the group menu of the header at Y, then the keys.
group_menu() {
  local y=$1; shift
  click "${WINDOW[1]}" 40 "$y" 3
  xdotool key "$@"
}
# move_b Y DOWNS: B's row at Y, "Move to..." and the target DOWNS entries below the first.
move_b() {
  click "${WINDOW[1]}" 80 "$1" 3
  xdotool key Down Down Down Down Down Right
  sleep 0.3
  for _ in $(seq "$2"); do xdotool key Down; done
  shot_window 0 "$3"
  xdotool key Return
}

group_menu $ROW_FRIENDS Down
shot_window 0 07-a-group-menu
xdotool key Return
DIALOG=$(wait_titled 1 'Add New Group') || { fail "the new-group dialog did not open"; exit 1; }
xdotool type --delay 40 Team
shot_window "$DIALOG" 08-a-new-group
xdotool key Return
wait_for 50 has_groups "$ID_A" "2:Team" || fail "the service holds no group Team for A ($(custom_groups "$ID_A"))"
settle "${WINDOW[1]}"
shot 1 09-a-group-made

# Team now stands below B.
move_b $ROW_B 1 10-a-move-menu
wait_for 50 is_friend_in "$ID_A" "$ID_B" 2 || fail "B was not moved into Team"
settle "${WINDOW[1]}"
shot 1 11-a-b-in-team

# B now stands under Team; the group menu's last entry is Rename Group (a
# group with members cannot be deleted).
group_menu $ROW_B Up
shot_window 0 12-a-rename-menu
xdotool key Return
DIALOG=$(wait_titled 1 'Rename Group') || { fail "the rename dialog did not open"; exit 1; }
xdotool type --delay 40 Crew
shot_window "$DIALOG" 13-a-rename
xdotool key Return
wait_for 50 has_groups "$ID_A" "2:Crew" || fail "the group was not renamed Crew ($(custom_groups "$ID_A"))"
settle "${WINDOW[1]}"
shot 1 14-a-renamed

move_b $ROW_GROUP 0 15-a-move-back-menu
wait_for 50 is_friend_in "$ID_A" "$ID_B" 0 || fail "B did not go back to My Friends"
settle "${WINDOW[1]}"

# The empty group's menu ends with Delete Group.
group_menu $ROW_GROUP Up
shot_window 0 16-a-delete-menu
xdotool key Return
wait_for 50 has_groups "$ID_A" "" || fail "the group was not deleted ($(custom_groups "$ID_A"))"
is_friend_in "$ID_A" "$ID_B" 0 || fail "B is not in My Friends after the group went"
is_friend_in "$ID_B" "$ID_A" 0 || fail "B's list changed"
settle "${WINDOW[1]}"
shot 1 17-a-group-deleted
on 2; shot 2 17-b-unchanged

e2e_check_client 1 "$PASS_A"
e2e_check_client 2 "$PASS_B"
# The clients' own output goes beside the screenshots.
if [ -n "$SHOTS" ]; then
  for n in 1 2; do
    cp "$T/client$n/oxu.log" "$SHOTS/client$n.log" 2>/dev/null
    cp "$T/client$n/prog/debuginfo/CommonLog.log" "$SHOTS/client$n-common.log" 2>/dev/null
  done
  cp "$T/service/log" "$SHOTS/service.log" 2>/dev/null
fi
[ $FAILED = 0 ] && step "passed"
exit $FAILED
