#!/usr/bin/env bash
# End-to-end settings window: a real client under Xvfb whose settings hold a
# stale global login server and, for an account that signed in here before,
# that account's own server (the local service, on this scenario's loopback
# address). The user types the account on the login page and opens Settings:
# the window shows the Network page with the account's server; Save keeps
# both addresses as they were, writes the auto-start entry (the seeded
# setting is on) pointing at the client, and the sign-in that follows reaches
# the service through the address the page showed.
#
#   settings_e2e.sh <program folder> [screenshot folder]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.48
# Nothing listens here.
STALE=127.0.0.49
TAG=settings
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require

ID=100481
PASSWORD=net4ss8
e2e_start_service '{"accounts": [{"login": "100481", "password": "net4ss8", "nickname": "Netta"}]}'
e2e_start_display
E2E_SETTINGS="[General]
ServerAddress=$STALE
Language=oxu_EN
$ID=$ID

[$ID]
ServerAddress=$ADDR
Language=oxu_EN"
e2e_open_client 1
P=$T/client1
CONF=$P/config/OXU/GlobalSettings.conf

setting() { python3 - "$CONF" "$1" <<'PY'
import configparser, sys
c = configparser.RawConfigParser()
c.optionxform = str
c.read(sys.argv[1])
section, _, key = sys.argv[2].rpartition('/')
print(c.get(section or 'General', key, fallback=''))
PY
}

settings_window() {
  SETTINGS=$(xdotool search --all --onlyvisible --pid "${CLIENT_PID[1]}" --name '^Settings$' 2>/dev/null | head -n1)
  [ -n "$SETTINGS" ]
}
settings_gone() { ! settings_window; }

# The account on the login page, then its Settings button.
settle "${WINDOW[1]}"
xdotool windowfocus --sync "${WINDOW[1]}" 2>/dev/null
xdotool mousemove --window "${WINDOW[1]}" 160 235 click 1
settle "${WINDOW[1]}"
xdotool mousemove --window "${WINDOW[1]}" 160 235 click 1
settle "${WINDOW[1]}"
xdotool type --delay 60 "$ID"
settle "${WINDOW[1]}"
xdotool mousemove --window "${WINDOW[1]}" 207 575 click 1
if wait_for 100 settings_window; then
  say "the settings window opened"
else
  fail "no settings window (main window: $(title_of 1))"
  cat "$P/oxu.log"
  exit 1
fi
settle "$SETTINGS"
shot_window "$SETTINGS" "settings-network-page"
# Save, at the window's lower right.
xdotool mousemove --window "$SETTINGS" 522 528 click 1
wait_for 100 settings_gone || fail "the settings window stayed open after Save"

[ "$(setting "$ID/ServerAddress")" = "$ADDR" ] || fail "the account's server is now '$(setting "$ID/ServerAddress")'"
[ "$(setting ServerAddress)" = "$STALE" ] || fail "the global server is now '$(setting ServerAddress)'"
[ "$(setting "$ID/AutoRunAtStartUp")" = 2 ] || fail "Save did not write the account's auto-run setting"
ENTRY=$P/config/autostart/OXU.desktop
if [ -f "$ENTRY" ]; then
  grep -qxF "Exec=\"$P/prog/Oxu\"" "$ENTRY" || fail "the auto-start entry starts something else: $(grep Exec "$ENTRY")"
else
  fail "Save wrote no auto-start entry"
fi

# The password, then Return: the sign-in goes to the address the page showed.
xdotool windowfocus --sync "${WINDOW[1]}" 2>/dev/null
xdotool mousemove --window "${WINDOW[1]}" 160 283 click 1
settle "${WINDOW[1]}"
xdotool type --delay 60 "$PASSWORD"
settle "${WINDOW[1]}"
xdotool key Return
if wait_for 200 online "$ID"; then
  say "signed in as $ID through $ADDR"
else
  fail "client did not sign in (title: $(title_of 1))"
  shot 1 "client-failed"
fi
sleep 1
shot 1 "client-signed-in"

e2e_check_client 1 "$PASSWORD"
[ $FAILED = 0 ] && say "passed"
exit $FAILED
