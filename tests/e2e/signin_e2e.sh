#!/usr/bin/env bash
# End-to-end sign-in: the local service and two real clients under Xvfb, each
# with its own program, runtime and settings folders. Both sign in through the
# login window (typing login id and password), the service sees both online,
# the service then breaks one client's sign-in (code -10) and that client
# signs in again by itself after the relogin countdown.
#
#   signin_e2e.sh <program folder> [screenshot folder]
#
# Screenshots of both signed-in main windows are written to the screenshot
# folder when one is given. Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.23
TAG=signin
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require

# Two accounts that are friends. The login window takes passwords of at most
# nine characters, so they are made here rather than with --demo.
ACCOUNTS=("100101 s1\$gn9in" "100102 t2\$gn8in")
e2e_start_service '{
  "accounts": [
    {"login": "100101", "password": "s1$gn9in", "nickname": "Signer One"},
    {"login": "100102", "password": "t2$gn8in", "nickname": "Signer Two"}
  ],
  "friends": [{"owner": "100101", "friend": "100102", "group": 0, "mutual": true}]
}'
e2e_start_display
# Signed in: the service sees the account online and the client's main
# window names it in its title. Back at the login page: the client's window
# is titled "OXU" alone again.
signed_in() { online "$2" && [[ "$(title_of "$1")" == "OXU - "*"($2)" ]]; }
at_login_page() { [ "$(title_of "$1")" = OXU ]; }
# remembered_user FILE ID: an entry of the [Users] list of users.ini (not the
# most recent login) holds exactly the login id ID.
remembered_user() {
  awk -v id="$2" '/^\[/ { users = ($0 == "[Users]") }
    users && /^[0-9]+\\user_loginid=/ { sub(/^[^=]*=/, ""); if ($0 == id) found = 1 }
    END { exit !found }' "$1" 2>/dev/null
}

for n in 1 2; do
  e2e_open_client $n
done

for n in 1 2; do
  read -r ID PASSWORD <<<"${ACCOUNTS[$((n - 1))]}"
  sign_in $n "$ID" "$PASSWORD"
  if wait_for 200 signed_in $n "$ID"; then
    say "client $n signed in as $ID"
  else
    fail "client $n did not sign in as $ID (title: $(title_of $n))"
    shot $n "client$n-failed"
  fi
done
read -r ID1 _ <<<"${ACCOUNTS[0]}"
read -r ID2 _ <<<"${ACCOUNTS[1]}"
wait_for 100 online "$ID1" || fail "the service does not see $ID1 online"
wait_for 100 online "$ID2" || fail "the service does not see $ID2 online"
# Give the presence notices a moment to reach the contact lists.
sleep 2
shot 1 "client1-signed-in"
shot 2 "client2-signed-in"

# Each remembers its user: a user entry of users.ini holds exactly its id.
for n in 1 2; do
  remembered_user "$T/client$n/prog/users.ini" "${ACCOUNTS[$((n - 1))]%% *}" || fail "client $n did not remember its user"
done

# The service breaks client 2's sign-in as a lost connection: the login page
# counts down and signs in again by itself.
[ "$(admin "kick $ID2 -10")" = ok ] || fail "the service could not break $ID2's sign-in"
wait_for 100 at_login_page 2 || fail "client 2 did not return to the login page (title: $(title_of 2))"
online "$ID2" && fail "the service still sees $ID2 online after breaking its sign-in"
shot 2 "client2-relogin-countdown"
if wait_for 600 signed_in 2 "$ID2"; then
  say "client 2 signed in again after the countdown"
else
  fail "client 2 did not sign in again (title: $(title_of 2))"
fi
wait_for 100 online "$ID2" || fail "the service does not see $ID2 online again"
sleep 2
shot 2 "client2-signed-in-again"
shot 1 "client1-after-relogin"

for n in 1 2; do
  e2e_check_client $n "${ACCOUNTS[$((n - 1))]#* }"
done
[ $FAILED = 0 ] && say "passed"
exit $FAILED
