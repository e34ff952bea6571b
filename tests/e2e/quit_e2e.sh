#!/usr/bin/env bash
# End-to-end quit of a signed-in client: the local service and real clients
# under Xvfb. One client quits through Menu > File > Quit and the quit box's
# OK, another through the updater's quit request (WM_QUIT on its window bus
# endpoint), a third through SIGTERM (the desktop session ending). Each must end by itself with exit code 0, signed out at the
# service, with no crash report, no thread warning and no sanitizer or abort
# output. The libraries loaded at run time have worker threads then (the
# communication kernel's), so a wrong shutdown order shows here.
#
#   quit_e2e.sh <program folder> [screenshot folder] [rounds]
#
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
SHOTS=${2:-}
ROUNDS=${3:-1}
HERE=$(cd "$(dirname "$0")" && pwd)
ADDR=127.0.0.29
TAG=quit
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_own_network "$@"
e2e_require

ID=100301
PASSWORD='q1$uit7'
e2e_start_service '{
  "accounts": [{"login": "100301", "password": "q1$uit7", "nickname": "Quitter"}]
}'
# The balance notice would take the keyboard after the sign-in.
E2E_SETTINGS=$(printf '[General]\nServerAddress=%s\nLanguage=oxu_EN\nBalanceMention=2\n' "$ADDR")
e2e_start_display

signed_in() { online "$ID" && [[ "$(title_of "$1")" == "OXU - "*"($ID)" ]]; }
offline() { ! online "$ID"; }
gone() { ! kill -0 "${CLIENT_PID[$1]}" 2>/dev/null; }
visible_titled() {
  xdotool search --all --onlyvisible --pid "${CLIENT_PID[$1]}" --name "$2" 2>/dev/null | head -n1
}

# Client N: started afresh in its own folder and signed in.
start_signed_in() {
  local n=$1
  rm -rf "$T/client$n"
  e2e_open_client "$n"
  sign_in "$n" "$ID" "$PASSWORD"
  wait_for 200 signed_in "$n" || { fail "client $n did not sign in (title: $(title_of "$n"))"; return 1; }
  # The sign-in's first requests and the presence notices settle.
  settle "${WINDOW[$n]}"
}

# Menu > File > Quit, then OK in the quit box.
quit_by_menu() {
  local n=$1 box X Y
  xdotool mousemove --window "${WINDOW[$n]}" 210 66 click 1
  sleep 0.7
  xdotool key Down
  sleep 0.3
  xdotool key Right
  sleep 0.5
  # Quit is the file menu's last entry.
  xdotool key Up
  sleep 0.3
  shot_window 0 "client$n-quit-menu"
  xdotool key Return
  box=""
  for _ in $(seq 30); do
    box=$(visible_titled "$n" '^Confirmation$')
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || { fail "client $n shows no quit box"; shot_window 0 "client$n-no-quit-box"; return 1; }
  settle "$box"
  shot_window 0 "client$n-quit-box"
  # OK sits 110,131 into the box; without a window manager a click needs the
  # pointer there first.
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove $((X + 110)) $((Y + 131))
  settle "$box"
  xdotool click 1
}

# The updater's request: WM_QUIT (18) on the client's instance endpoint.
quit_by_window_bus() {
  local n=$1 endpoint
  endpoint=$T/client$n/run/win-$(printf 'OXU\037instance' | sha1sum | cut -d' ' -f1)
  python3 - "$endpoint" <<'PY' || fail "client $n: the quit request was not delivered"
import socket, struct, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(5)
s.connect(sys.argv[1])
s.sendall(struct.pack(">IIQq", 0x4F58574E, 0x12, 0, 0))
s.recv(1)
PY
}

# Client N ended by itself with 0, signed out, and left nothing that tells of
# a crash or of threads outliving their library.
check_quit() {
  local n=$1 how=$2 rc C=$T/client$1 logs
  if ! wait_for 150 gone "$n"; then
    fail "client $n did not quit ($how)"
    shot_window 0 "client$n-not-quit"
    return 1
  fi
  wait "${CLIENT_PID[$n]}"
  rc=$?
  [ "$rc" = 0 ] || fail "client $n ended with $rc after the $how"
  wait_for 50 offline || fail "the service still sees $ID online after the $how"
  logs=("$C/oxu.log" "$C/prog/debuginfo/"*.log)
  if grep -a -i -h -E 'QThread|Sanitizer|runtime error:|terminate called|Aborted|Segmentation' "${logs[@]}" 2>/dev/null; then
    fail "client $n wrote a thread, sanitizer or abort message at the $how"
  fi
  if compgen -G "$C/prog/dump/crash-*" >/dev/null; then
    fail "client $n left a crash report at the $how: $(head -n 3 "$C"/prog/dump/crash-* | tr '\n' ' ')"
  fi
  [ "$rc" = 0 ] && say "client $n quit with 0 after the $how"
}

for round in $(seq "$ROUNDS"); do
  say "round $round"
  if start_signed_in 1; then
    shot 1 "client1-signed-in"
    quit_by_menu 1
    check_quit 1 "menu quit"
  fi
  if start_signed_in 2; then
    quit_by_window_bus 2
    check_quit 2 "quit request on the window bus"
  fi
  if start_signed_in 3; then
    kill -TERM "${CLIENT_PID[3]}"
    check_quit 3 "SIGTERM"
  fi
  [ $FAILED = 0 ] || break
done

[ $FAILED = 0 ] && say "passed"
exit $FAILED
