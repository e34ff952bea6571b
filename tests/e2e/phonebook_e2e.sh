#!/usr/bin/env bash
# End-to-end phone book: the local service keeps two entries of an account; a
# real client signs in, opens the phone book from its dial page (the entries
# arrive with the sign-in), adds an entry through the add dialog (a number of
# another country), changes it through the modify dialog (a double click on
# its row) and deletes another entry after its question. Every step is
# checked in the service's database.
#
#   phonebook_e2e.sh <program folder> [screenshot folder]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.39
TAG=phonebook
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require

ID=100261 PASS='p4$bk7nm'
# Credit, so no balance question stands in the way.
e2e_start_service "{
  \"accounts\": [
    {\"login\": \"$ID\", \"password\": \"$PASS\", \"nickname\": \"Book Keeper\", \"balance\": 500,
     \"phonebook\": [
       {\"name\": \"Office\", \"countryCode\": \"0086\", \"number\": \"01089281234\", \"countryKey\": \"2\"},
       {\"name\": \"Bob\", \"countryCode\": \"001\", \"number\": \"2025550143\", \"countryKey\": \"72\"}
     ]}
  ]
}"
e2e_start_display

step() { say "${SECONDS}s: $*"; }
# The account's phone book as the service keeps it: "idx|name|code|number|key" rows.
book() {
  python3 - "$T/service/service.db" "$ID" <<'PY'
import sqlite3, sys
c = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=5)
rows = c.execute("SELECT p.idx, p.name, p.country_code, p.number, p.country_key FROM phonebook p"
                 " JOIN accounts a ON a.id = p.owner WHERE a.login = ? ORDER BY p.idx", (sys.argv[2],))
print(" ".join("|".join(str(v) for v in r) for r in rows))
PY
}
book_is() { [ "$(book)" = "$1" ]; }
find_titled() {
  xdotool search --all --onlyvisible --pid "${CLIENT_PID[1]}" --name "^$1\$" 2>/dev/null | head -n1
}
wait_titled() {
  local w
  for _ in $(seq "${2:-100}"); do
    w=$(find_titled "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
no_titled() { [ -z "$(find_titled "$1")" ]; }
click() {
  xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
  settle "$1"
}

e2e_open_client 1
sign_in 1 "$ID" "$PASS"
wait_for 200 online "$ID" || { fail "$ID did not sign in"; exit 1; }
settle "${WINDOW[1]}"
shot 1 01-signed-in

# --- The dial page, then its phone-book button --------------------------------
step "open the phone book"
click "${WINDOW[1]}" 58 578
shot 1 02-dial-page
click "${WINDOW[1]}" 228 252
BOOK=$(wait_titled 'Phone Book') || { fail "the phone book did not open"; shot_window 0 02-failed; exit 1; }
xdotool windowmove --sync "$BOOK" 400 80
settle "$BOOK"
shot_window "$BOOK" 03-phone-book
book_is "1|Office|0086|01089281234|2 2|Bob|001|2025550143|72" || fail "the service's phone book is not the seed: $(book)"

# --- Add "Alice / 0044 / 2071234567" ------------------------------------------
step "add an entry"
# The add button, first in the row at the window's foot.
click "$BOOK" 20 478
ADD=$(wait_titled 'Add Phone Number') || { fail "the add dialog did not open"; shot_window 0 04-failed; exit 1; }
settle "$ADD"
shot_window "$ADD" 04-add-dialog
click "$ADD" 288 137
xdotool type --delay 40 "Alice"
# The country list opens; typing picks the row by its text.
click "$ADD" 288 163
xdotool type --delay 30 "United Kingdom"
xdotool key Return
settle "$ADD"
click "$ADD" 288 188
xdotool type --delay 40 "2071234567"
shot_window "$ADD" 05-add-filled
xdotool key Return
wait_for 50 no_titled 'Add Phone Number' || fail "the add dialog stayed open"
# Appended by the service with the next index, the country as its position.
wait_for 50 book_is "1|Office|0086|01089281234|2 2|Bob|001|2025550143|72 3|Alice|0044|2071234567|175" \
  || fail "the service did not keep the new entry: $(book)"
settle "$BOOK"
shot_window "$BOOK" 06-added

# --- Modify it: a double click on its row, the first ----------------------------
step "modify the entry"
xdotool mousemove --window "$BOOK" 60 110 click --repeat 2 --delay 80 1
MODIFY=$(wait_titled 'Modify Phone Number') || { fail "the modify dialog did not open"; shot_window 0 07-failed; exit 1; }
settle "$MODIFY"
shot_window "$MODIFY" 07-modify-dialog
click "$MODIFY" 288 137
xdotool key ctrl+a
xdotool type --delay 40 "Alicia"
click "$MODIFY" 288 188
xdotool key ctrl+a
xdotool type --delay 40 "2071234568"
shot_window "$MODIFY" 08-modify-filled
xdotool key Return
wait_for 50 no_titled 'Modify Phone Number' || fail "the modify dialog stayed open"
wait_for 50 book_is "1|Office|0086|01089281234|2 2|Bob|001|2025550143|72 3|Alicia|0044|2071234568|175" \
  || fail "the service did not keep the change: $(book)"

# --- Delete Bob, the second row, after the question -------------------------------
step "delete an entry"
click "$BOOK" 60 130
click "$BOOK" 72 478
QUESTION=$(wait_titled 'Confirmation') || { fail "no delete question"; shot_window 0 09-failed; exit 1; }
settle "$QUESTION"
shot_window "$QUESTION" 09-delete-question
# OK, left of Cancel (which has the focus).
click "$QUESTION" 115 158
wait_for 50 no_titled 'Confirmation' || fail "the question stayed open"
wait_for 50 book_is "1|Office|0086|01089281234|2 3|Alicia|0044|2071234568|175" \
  || fail "the service did not delete Bob: $(book)"

# --- Refresh: the list comes back from the service as it is kept ----------------
step "refresh"
click "$BOOK" 98 478
shot_window "$BOOK" 10-refreshed
click "$BOOK" 605 478
wait_for 30 no_titled 'Phone Book' || fail "the phone book stayed open after Close"
book_is "1|Office|0086|01089281234|2 3|Alicia|0044|2071234568|175" || fail "the phone book changed: $(book)"

e2e_check_client 1 "$PASS"
if [ -n "$SHOTS" ]; then
  cp "$T/client1/oxu.log" "$SHOTS/client1.log" 2>/dev/null
  cp "$T/service/log" "$SHOTS/service.log" 2>/dev/null
fi
[ $FAILED = 0 ] && step "passed"
exit $FAILED
