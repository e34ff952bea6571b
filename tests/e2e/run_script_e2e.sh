#!/usr/bin/env bash
# `make run` as a user meets it (scripts/run and scripts/second-client), in
# a private network namespace under Xvfb, from a build folder of its own
# whose program folder links the built files:
#  1. the script starts the web stand-in, the service and the first client;
#     the web stand-in answers a portal link and the update recipe;
#  2. the first client signs in as one demo account, a second client
#     (scripts/second-client) as the other; "Check update" from the first
#     client's menu asks the web stand-in and answers, and its Balance
#     button opens the web stand-in's Balance page;
#  3. the first client quits: the service, the gateway and the web stand-in
#     keep running, and the second client stays signed in;
#  3b. the second client crashes (SIGSEGV): its script keeps running while
#     the crash reporter and the client it starts again run, with no shell
#     line about the crash; the restarted client keeps the runtime folder;
#  4. the first client is started again, as the crash reporter does, and
#     signs in again;
#  5. both clients quit: the script stops the service by itself, and the
#     second client's script ends with 0 and removes the runtime folder;
#  6. a second `make run` prints the same demo passwords (the accounts are
#     made once), and Ctrl+C stops it, its client and the service.
#
#   run_script_e2e.sh <program folder> [screenshot folder]
# Exit 0 passed, 1 failed, 77 skipped.
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd -P)
SHOTS=${2:-}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
ADDR=127.0.0.1
TAG=run-script
if [ "${OXU_IN_NETNS:-}" != 1 ]; then
  # shellcheck source=../noskip.sh
  . "$HERE/../noskip.sh"
  if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
    skip_or_fail "this test needs a private network namespace (unshare -n, as root)"
  fi
  OXU_IN_NETNS=1 exec unshare -n bash "$0" "$@"
fi
ip link set lo up || { echo "FAIL: loopback cannot be brought up"; exit 1; }
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"
e2e_require realpath setsid
for prog in oxu-web oxu-gateway; do
  [ -x "$BIN/$prog" ] || { say "FAIL: $prog is not built"; exit 1; }
done

# Every process of this run: everything in this namespace but this script
# and the shells it waits in (the programs start each other detached).
in_run() {
  local d pid
  for d in /proc/[0-9]*; do
    pid=${d#/proc/}
    { [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ]; } && continue
    [ "$d/ns/net" -ef /proc/$$/ns/net ] || continue
    [ "$d/exe" -ef /proc/$$/exe ] && continue
    echo "$pid"
  done
}
end_run() {
  local pid
  for pid in $(in_run); do kill "$pid" 2>/dev/null; done
  for _ in $(seq 30); do [ -z "$(in_run)" ] && break; sleep 0.1; done
  for pid in $(in_run); do kill -KILL "$pid" 2>/dev/null; done
  e2e_cleanup
}
trap end_run EXIT

# The build folder: its program folder links every built file but the
# client and the crash reporter, which are copied (a program's own file
# tells the clients of this folder from others), with an update folder of
# its own; the admin socket is where e2elib looks for it.
B=$T/build
mkdir -p "$B/bin/update"
for f in "$BIN"/*; do
  case "$(basename "$f")" in
    settings.ini|users.ini|server_recipe.xml|update|debuginfo|dump|[0-9]*) ;;
    Oxu|Fellwick) cp "$f" "$B/bin/" ;;
    *) ln -s "$f" "$B/bin/$(basename "$f")" ;;
  esac
done
cp "$BIN/update/client_recipe.xml" "$B/bin/update/" || { say "FAIL: the build has no release recipe"; exit 1; }
mkdir -p "$B/demo"
ln -s "$B/demo" "$T/service"
settings() { # FOLDER: English texts, no balance notice after the sign-in
  mkdir -p "$1/OXU"
  printf '[General]\nLanguage=oxu_EN\nBalanceMention=2\n' >"$1/OXU/GlobalSettings.conf"
}
settings "$T/config1"
settings "$B/second-client/config"
mkdir -p "$T/run1" "$T/home" "$T/xdg"
chmod 700 "$T/run1" "$T/xdg"
e2e_start_display

# The desktop's opener, first on the PATH of every program of this run: it
# fetches the page it is given, whatever browser the machine has (the
# system's xdg-open hands a link to an installed browser before $BROWSER).
mkdir -p "$T/opener"
cat >"$T/opener/xdg-open" <<SH
#!/bin/sh
python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=5).read().decode())' "\$1" >>"$T/browsed.html" 2>&1
SH
chmod +x "$T/opener/xdg-open"
export PATH="$T/opener:$PATH"
# The first client's surroundings, for the script and for its restart.
client_env=(BUILD_DIR="$B" OXU_PROGRAM_DIR="$B/bin" OXU_RUNTIME_DIR="$T/run1" XDG_CONFIG_HOME="$T/config1"
  HOME="$T/home" XDG_RUNTIME_DIR="$T/xdg")
# start_run LOG: scripts/run in a session of its own (Ctrl+C reaches its
# process group), with SIGINT as a terminal gives it.
start_run() {
  env "${client_env[@]}" setsid python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])' bash "$ROOT/scripts/run" >"$1" 2>&1 &
  RUN_PID=$!
}
# Clients of this run by their program file.
client_pids() { # PROGRAM
  local d
  for d in /proc/[0-9]*; do
    [ "$d/exe" -ef "$1" ] && [ "$d/ns/net" -ef /proc/$$/ns/net ] && echo "${d#/proc/}"
  done
}
window_titled() { xdotool search --all --onlyvisible --name "$1" 2>/dev/null | head -n1; }
new_window() { # N: the client window still at the login page
  local w
  w=$(window_titled '^OXU$')
  [ -n "$w" ] && WINDOW[$1]=$w
}
signed_in() { online "$2" && [[ "$(title_of "$1")" == "OXU - "*"($2)" ]]; }
# Types into the login page's fields, replacing what a remembered user left.
# The page is drawn before the first click; clicks and keys after that reach
# it in the order they are sent.
sign_in_over() {
  local n=$1 id=$2 password=$3
  settle "${WINDOW[$n]}"
  xdotool windowfocus --sync "${WINDOW[$n]}" 2>/dev/null
  xdotool mousemove --window "${WINDOW[$n]}" 160 235 click 1
  settle "${WINDOW[$n]}"
  xdotool mousemove --window "${WINDOW[$n]}" 160 235 click 1
  xdotool key ctrl+a
  xdotool type --delay 60 "$id"
  xdotool mousemove --window "${WINDOW[$n]}" 160 283 click 1
  xdotool key ctrl+a
  xdotool type --delay 60 "$password"
  xdotool key Return
}
# menu_pick X Y KEYS...: clicks the first client's menu button at X Y and,
# once the menu shows (the screen left of the second client changed and
# holds still), sends each key once the menu showed the one before; 1 when
# the menu did not show.
MENU_AREA=(100 80 480 800)
menu_pick() {
  local x=$1 y=$2 key
  shift 2
  picture 0 "$T/screen.png" "${MENU_AREA[@]}"
  xdotool mousemove --window "${WINDOW[1]}" "$x" "$y" click 1
  until_changed "$T/screen.png" 0 "${MENU_AREA[@]}" || return 1
  for key in "$@"; do
    picture 0 "$T/screen.png" "${MENU_AREA[@]}"
    xdotool key "$key"
    until_changed "$T/screen.png" 0 "${MENU_AREA[@]}" || say "note: the menu showed no change after $key"
  done
}
password_of() { sed -n "s/^  login id $1  password \([0-9]*\)$/\1/p" "$2"; }
http_get() { # PATH: status and body of the web stand-in's answer
  python3 - "$1" <<'PY'
import sys, urllib.request, urllib.error
try:
    r = urllib.request.urlopen("http://127.0.0.1" + sys.argv[1], timeout=5)
    print(r.status); print(r.read().decode())
except urllib.error.HTTPError as e:
    print(e.code)
except OSError as e:
    print("none", e)
PY
}

# 1. make run.
start_run "$T/run1.log"
wait_for 300 grep -q "A second client" "$T/run1.log" || { fail "the script did not start the client"; cat "$T/run1.log"; exit 1; }
grep -q "Ctrl+C to stop" "$T/run1.log" || fail "the script does not say that Ctrl+C stops the service"
P1=$(password_of 100001 "$T/run1.log")
P2=$(password_of 100002 "$T/run1.log")
[[ "$P1" =~ ^[0-9]{6,9}$ && "$P2" =~ ^[0-9]{6,9}$ ]] || { fail "no demo passwords of 6 to 9 digits"; cat "$T/run1.log"; exit 1; }
grep -q "web stand-in runs on http://127.0.0.1/" "$T/run1.log" || fail "the web stand-in did not start on port 80"
page=$(http_get "/OXULogin?account=100001&password=$P1&id=9")
[[ "$page" == 200*Balance*100001* ]] || fail "the web stand-in's Balance page: $page"
[[ "$page" == *"$P1"* ]] && fail "the web stand-in repeats the password"
[[ "$(http_get /update/server_recipe.xml)" == 200*"$(grep -o 'Version="[^"]*"' "$B/bin/update/client_recipe.xml")"* ]] \
  || fail "the web stand-in's recipe does not name the build's release"
grep -q '^webhost=127.0.0.1$' "$B/bin/settings.ini" || fail "the script did not name the update server"

# 2. Both clients sign in.
wait_for 300 new_window 1 || { fail "the first client shows no window"; cat "$T/run1.log"; exit 1; }
C1=$(client_pids "$B/bin/Oxu")
sign_in_over 1 100001 "$P1"
wait_for 200 signed_in 1 100001 || { fail "the first client did not sign in (title: $(title_of 1))"; shot 1 client1-failed; exit 1; }
xdotool windowmove --sync "${WINDOW[1]}" 100 80
say "client 1 ($C1) signed in"
env BUILD_DIR="$B" HOME="$T/home" XDG_RUNTIME_DIR="$T/xdg" bash "$ROOT/scripts/second-client" >"$T/second.log" 2>&1 &
SECOND=$!
wait_for 300 new_window 2 || { fail "the second client shows no window"; cat "$T/second.log"; exit 1; }
xdotool windowmove --sync "${WINDOW[2]}" 600 80
sign_in_over 2 100002 "$P2"
wait_for 200 signed_in 2 100002 || { fail "the second client did not sign in (title: $(title_of 2))"; shot 2 client2-failed; exit 1; }
C2=$(client_pids "$B/second-client/bin/Oxu")
say "client 2 ($C2) signed in"
shot 1 client1-signed-in
shot 2 client2-signed-in

# "Check update" from the first client's menu (its last entry) answers:
# the web stand-in is asked for the recipe, and without a tray the answer
# comes in the information box.
recipes() { grep -c '^200 GET /update/server_recipe.xml$' "$B/demo/web.log"; }
before=$(recipes)
raise "${WINDOW[1]}"
menu_pick 210 66 Up || fail "the client's menu did not open"
xdotool key Return
answer_box() { xdotool search --all --onlyvisible --pid "$C1" --name '^Information$' 2>/dev/null | head -n1; }
wait_for 150 bash -c "[ \$(grep -c '^200 GET /update/server_recipe.xml\$' '$B/demo/web.log') -gt $before ]" \
  || fail "Check update asked the web stand-in for no recipe"
if wait_for 150 answer_box >/dev/null; then
  settle "$(answer_box)"
  shot_window "$(answer_box)" check-update-answer
  xdotool key Return
else
  fail "Check update gave no answer"
fi
[ "$(recipes)" -gt "$before" ] && say "Check update answered"

# The Balance button opens the web stand-in's Balance page, which the demo
# service names as its web site, for this account.
raise "${WINDOW[1]}"
xdotool mousemove --window "${WINDOW[1]}" 90 66 click 1
if wait_for 100 grep -q "Opened for the account" "$T/browsed.html" 2>/dev/null; then
  grep -q "<h1>Balance</h1>" "$T/browsed.html" && grep -q "account: 100001" "$T/browsed.html" \
    || fail "the Balance button opened another page: $(cat "$T/browsed.html")"
  say "the Balance button opened the web stand-in's Balance page"
else
  fail "the Balance button opened no page"
fi

# 3. The first client quits (as a session's end ends it).
kill "$C1"
wait_for 150 bash -c "! kill -0 $C1 2>/dev/null" || fail "the first client did not quit"
sleep 3
kill -0 "$RUN_PID" 2>/dev/null || fail "the script ended with the first client"
grep -q "keeps running for the other clients" "$T/run1.log" || fail "the script did not say that the service keeps running"
online 100002 || fail "the service does not answer, or the second client is signed out"
signed_in 2 100002 || fail "the second client is no longer signed in (title: $(title_of 2))"
[[ "$(http_get /)" == 200* ]] || fail "the web stand-in stopped with the first client"
say "first client gone; the service and the second client run on"

# 3b. The second client crashes. The crash reporter shows its dialog; with
# "Send Report" unchecked (Alt+S) its OK (Alt+O) starts the client again, as
# a user who does not send reports would.
RUNTIME2=$(tr '\0' '\n' <"/proc/$C2/environ" | sed -n 's/^OXU_RUNTIME_DIR=//p')
[ -d "$RUNTIME2" ] || fail "the second client has no runtime folder of its script ($RUNTIME2)"
kill -SEGV "$C2"
reporter() { REPORTER=$(xdotool search --all --onlyvisible --name '^OXU Fellwick$' 2>/dev/null | head -n1); [ -n "$REPORTER" ]; }
if wait_for 150 reporter; then
  settle "$REPORTER"
  xdotool windowfocus --sync "$REPORTER" 2>/dev/null
  xdotool key alt+s
  settle "$REPORTER"
  shot_window "$REPORTER" second-client-crashed
  xdotool key alt+o
else
  fail "the crash did not start the crash reporter"
fi
restarted() { # the second client's process other than the one that crashed
  local pid
  for pid in $(client_pids "$B/second-client/bin/Oxu"); do
    [ "$pid" != "$C2" ] && { C2_NEW=$pid; return 0; }
  done
  return 1
}
window_of() { # N PID
  local w
  w=$(xdotool search --all --onlyvisible --pid "$2" --name '^OXU' 2>/dev/null | head -n1)
  [ -n "$w" ] && WINDOW[$1]=$w
}
if wait_for 300 restarted && wait_for 300 window_of 2 "$C2_NEW"; then
  C2=$C2_NEW
  xdotool windowmove --sync "${WINDOW[2]}" 600 80
  settle "${WINDOW[2]}"
  shot 2 client2-restarted
  say "the crash reporter started the second client again ($C2)"
else
  fail "the crash reporter did not start the second client again"
fi
kill -0 "$SECOND" 2>/dev/null || fail "the second client's script ended at the crash: $(cat "$T/second.log")"
grep -q "Segmentation fault" "$T/second.log" && fail "the second client's script printed the shell's crash line"
grep -q "second client was ended by SIGSEGV" "$T/second.log" || fail "the second client's script did not say that the client crashed"
[ -d "$RUNTIME2" ] || fail "the runtime folder went while the restarted client runs"
kill -0 "$RUN_PID" 2>/dev/null || fail "the script ended with the second client's crash"

# 4. The first client again, as the crash reporter starts it.
(cd "$B/bin" && exec env "${client_env[@]}" "$B/bin/Oxu") >"$T/restarted.log" 2>&1 &
wait_for 300 new_window 1 || { fail "the restarted client shows no window"; exit 1; }
xdotool windowmove "${WINDOW[1]}" 100 80
sign_in_over 1 100001 "$P1"
wait_for 200 signed_in 1 100001 || fail "the restarted client did not sign in (title: $(title_of 1))"
shot 1 client1-restarted
C1=$(client_pids "$B/bin/Oxu")
say "the restarted client ($C1) signed in"

# 5. Both quit: the script stops the service by itself.
kill $C1 $C2 2>/dev/null
if wait_for 200 bash -c "! kill -0 $RUN_PID 2>/dev/null"; then
  wait "$RUN_PID"; rc=$?
  [ "$rc" -eq 0 ] || fail "the script ended with $rc"
  grep -q "No client runs any more" "$T/run1.log" || fail "the script did not say why it stopped"
else
  fail "the script still runs after the last client quit"
fi
wait_for 50 bash -c "! [ -S '$B/demo/admin.sock' ] || ! python3 -c 'import socket,sys; s=socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])' '$B/demo/admin.sock' 2>/dev/null" \
  || fail "the service still runs"
[[ "$(http_get /)" == none* ]] || fail "the web stand-in still runs"
say "last client gone; the script stopped the service"
if wait_for 100 bash -c "! kill -0 $SECOND 2>/dev/null"; then
  wait "$SECOND"; rc=$?
  [ "$rc" -eq 0 ] || fail "the second client's script ended with $rc: $(cat "$T/second.log")"
  [ -e "$RUNTIME2" ] && fail "the second client's runtime folder is left behind: $RUNTIME2"
  say "the second client's script ended after its restarted client"
else
  fail "the second client's script still runs after its last client quit"
fi

# 6. Again: the same demo passwords; Ctrl+C stops everything.
start_run "$T/run2.log"
wait_for 300 grep -q "A second client" "$T/run2.log" || { fail "the second run did not start"; cat "$T/run2.log"; exit 1; }
[ "$(password_of 100001 "$T/run2.log")" = "$P1" ] && [ "$(password_of 100002 "$T/run2.log")" = "$P2" ] \
  || fail "the second run prints other demo passwords"
wait_for 300 new_window 1 || fail "the second run shows no client"
C1=$(client_pids "$B/bin/Oxu")
kill -INT -- "-$RUN_PID"
if wait_for 200 bash -c "! kill -0 $RUN_PID 2>/dev/null"; then
  grep -q "Stopping the service" "$T/run2.log" || fail "Ctrl+C did not say that it stops the service"
else
  fail "Ctrl+C did not end the script"
fi
for pid in $C1; do
  wait_for 100 bash -c "! kill -0 $pid 2>/dev/null" || fail "the client runs on after Ctrl+C"
done
[[ "$(http_get /)" == none* ]] || fail "the web stand-in runs on after Ctrl+C"

[ $FAILED = 0 ] && say "passed"
exit $FAILED
