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
SKIP=77
ADDR=127.0.0.23

say() { echo "[e2e signin] $*"; }
FAILED=0
fail() { say "FAIL: $*"; FAILED=1; }

for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { say "SKIP: $tool is not installed"; exit $SKIP; }
done
for prog in Oxu oxu-service windowshot; do
  [ -x "$BIN/$prog" ] || [ -x "$(dirname "$BIN")/tests/$prog" ] || { say "FAIL: $prog is not built"; exit 1; }
done
SHOT=$BIN/windowshot
[ -x "$SHOT" ] || SHOT=$(dirname "$BIN")/tests/windowshot

T=$(mktemp -d /tmp/oxu-signin.XXXXXX)
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$T"
}
trap cleanup EXIT

wait_for() {
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# ---- the service ----
mkdir -p "$T/service" && chmod 700 "$T/service"
# Two accounts that are friends. The login window takes passwords of at most
# nine characters, so they are made here rather than with --demo.
ACCOUNTS=("100101 s1\$gn9in" "100102 t2\$gn8in")
cat >"$T/service/seed.json" <<JSON
{
  "accounts": [
    {"login": "100101", "password": "s1\$gn9in", "nickname": "Signer One"},
    {"login": "100102", "password": "t2\$gn8in", "nickname": "Signer Two"}
  ],
  "friends": [{"owner": "100101", "friend": "100102", "group": 0, "mutual": true}]
}
JSON
"$BIN/oxu-service" --db "$T/service/service.db" --seed "$T/service/seed.json" --listen $ADDR \
  --admin "$T/service/admin.sock" >"$T/service/log" 2>&1 &
PIDS+=($!)
wait_for 100 grep -q listening "$T/service/log" || { say "FAIL: the service did not start"; cat "$T/service/log"; exit 1; }

admin() {
  python3 - "$T/service/admin.sock" "$1" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(5)
s.connect(sys.argv[1])
s.sendall((sys.argv[2] + "\n").encode())
print(s.makefile().readline().strip())
PY
}
online() { [ "$(admin "online $1")" = yes ]; }

# ---- the display ----
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$T/display" 2>"$T/xvfb.log" &
PIDS+=($!)
wait_for 100 test -s "$T/display" || { say "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$T/display")"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# ---- two clients, each with its own folders ----
declare -A CLIENT_PID WINDOW
start_client() {
  local n=$1 P=$T/client$1
  mkdir -p "$P/prog" "$P/run" "$P/config/OXU" "$P/home" "$P/xdg"
  chmod 700 "$P/run" "$P/xdg"
  for f in "$BIN"/*; do
    case "$(basename "$f")" in
      settings.ini|users.ini|server_recipe.xml|update|debuginfo|OxuUpdate|[0-9]*) ;;
      *) ln -s "$f" "$P/prog/$(basename "$f")" ;;
    esac
  done
  mkdir -p "$P/prog/debuginfo"
  # This run's service; English texts so the screenshots read plainly.
  printf '[General]\nServerAddress=%s\nLanguage=oxu_EN\n' $ADDR >"$P/config/OXU/GlobalSettings.conf"
  (cd "$P/prog" && OXU_PROGRAM_DIR=$P/prog OXU_RUNTIME_DIR=$P/run XDG_CONFIG_HOME=$P/config HOME=$P/home \
     XDG_RUNTIME_DIR=$P/xdg exec "$P/prog/Oxu") >"$P/oxu.log" 2>&1 &
  CLIENT_PID[$n]=$!
  PIDS+=($!)
}
find_window() {
  local w
  w=$(xdotool search --all --onlyvisible --pid "${CLIENT_PID[$1]}" --name '^OXU' 2>/dev/null | head -n1)
  [ -n "$w" ] && WINDOW[$1]=$w
}
title_of() { xdotool getwindowname "${WINDOW[$1]}" 2>/dev/null; }
# The main window keeps the title "OXU" (other programs find it by it), so
# the service says who is signed in.
signed_in() { online "$2"; }
signed_out() { ! online "$2"; }

sign_in() {
  local n=$1 id=$2 password=$3
  # Without a window manager a click gives the window the keyboard; the
  # fields sit where the 250-pixel wide login page puts them.
  xdotool windowfocus --sync "${WINDOW[$n]}" 2>/dev/null
  xdotool mousemove --window "${WINDOW[$n]}" 160 235 click 1
  sleep 1
  xdotool mousemove --window "${WINDOW[$n]}" 160 235 click 1
  sleep 0.5
  xdotool type --delay 60 "$id"
  sleep 0.3
  xdotool mousemove --window "${WINDOW[$n]}" 160 283 click 1
  sleep 0.5
  xdotool type --delay 60 "$password"
  sleep 0.3
  xdotool key Return
}

shot() {
  [ -n "$SHOTS" ] || return 0
  mkdir -p "$SHOTS"
  "$SHOT" "${WINDOW[$1]}" "$SHOTS/$2.png" || fail "no screenshot $2"
}

for n in 1 2; do
  start_client $n
  wait_for 300 find_window $n || { fail "client $n shows no main window"; cat "$T/client$n/oxu.log"; exit 1; }
  # Side by side: both start at the same place.
  xdotool windowmove "${WINDOW[$n]}" $((100 + 500 * (n - 1))) 80
  sleep 0.5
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

# Each remembers its user.
for n in 1 2; do
  grep -q "user_loginid=${ACCOUNTS[$((n - 1))]%% *}" "$T/client$n/prog/users.ini" 2>/dev/null \
    || fail "client $n did not remember its user"
done

# The service breaks client 2's sign-in as a lost connection: the login page
# counts down and signs in again by itself.
[ "$(admin "kick $ID2 -10")" = ok ] || fail "the service could not break $ID2's sign-in"
wait_for 100 signed_out 2 "$ID2" || fail "client 2 did not return to the login page (title: $(title_of 2))"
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
  kill -0 "${CLIENT_PID[$n]}" 2>/dev/null || fail "client $n ended"
  if grep -q -F "${ACCOUNTS[$((n - 1))]#* }" "$T/client$n/prog/debuginfo/CommonLog.log" 2>/dev/null; then
    fail "client $n wrote its password into its log"
  fi
done
[ $FAILED = 0 ] && say "passed"
exit $FAILED
