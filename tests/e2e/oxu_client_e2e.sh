#!/usr/bin/env bash
# End-to-end run of the real client program under Xvfb, from a temporary
# program folder with its own runtime, settings and configuration folders.
#
#   oxu_client_e2e.sh single-instance <program folder>
#       starts the client without "settings.ini": its main window shows at
#       once (with a tray too); closed into the tray, a second start ends
#       with 0 and the first client's main window becomes visible again.
#   oxu_client_e2e.sh update-check <program folder>
#       a local update server on 127.0.0.1:80 answers the start-up update check:
#       changed version -> the update question; same version -> the window
#       shows and "server_recipe.xml" is removed; 404 or a dropped
#       connection -> no update and no crash; a recipe nested 100,000 deep
#       -> refused, the window shows; a server that
#       sends a byte a second, or nothing -> the window shows within a few
#       seconds of the request (tray or not) and the check lets the
#       connection go by its deadline. A fake updater notes that it was told
#       to quit and that it was started.
#
# Every mode runs in a private network namespace (unshare -n, as root).
# Exit 0 passed, 1 failed, 77 skipped (a needed tool or privilege is missing;
# under OXU_NO_SKIP=1 that fails too).
set -uo pipefail

MODE=${1:?mode}
BIN=$(cd "${2:?program folder}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
# The display and the skip rules of the other scenarios; this script's own
# messages follow.
# shellcheck source=e2elib.sh
. "$HERE/e2elib.sh"

say() { echo "[e2e $MODE] $*"; }
fail() { say "FAIL: $*"; FAILED=1; }
FAILED=0

for tool in Xvfb xdotool python3 sha1sum; do
  command -v "$tool" >/dev/null || skip_or_fail "[e2e $MODE] $tool is not installed"
done
[ -x "$BIN/Oxu" ] || { say "FAIL: no client program in $BIN"; exit 1; }

# The update server needs port 80 and must not be seen outside; every mode
# runs apart from other runs.
TAG=$MODE
e2e_own_network "$@"

T=$(mktemp -d /tmp/oxu-e2e.XXXXXX)
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  # Fake updaters this run started note their process ids.
  if [ -f "$P/updater.log" ]; then
    for pid in $(awk '$1=="started"{print $2}' "$P/updater.log"); do kill "$pid" 2>/dev/null; done
  fi
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$T"
}
trap cleanup EXIT

# The program folder: the build's files, with the client's own state files
# and the updater kept private to this run.
P=$T/prog
mkdir -p "$P" "$T/run" "$T/config" "$T/home" "$T/xdg"
chmod 700 "$T/run" "$T/xdg"
for f in "$BIN"/*; do
  case "$(basename "$f")" in
    settings.ini|users.ini|server_recipe.xml|update|debuginfo|OxuUpdate|updater.log) ;;
    *) ln -s "$f" "$P/$(basename "$f")" ;;
  esac
done
cp "$HERE/fake_updater.py" "$P/OxuUpdate"
chmod 755 "$P/OxuUpdate"
mkdir -p "$P/debuginfo"

e2e_start_display
export OXU_PROGRAM_DIR=$P OXU_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/config HOME=$T/home XDG_RUNTIME_DIR=$T/xdg

# A tray host, so that the main window can stay hidden as on a desktop.
TRAY=
if command -v trayer >/dev/null; then
  trayer --expand false --widthtype request >"$T/trayer.log" 2>&1 &
  PIDS+=($!)
  TRAY=1
  # The tray is there once its panel, the display's only window, shows.
  for _ in $(seq 100); do xdotool search --onlyvisible --class '.' >/dev/null 2>&1 && break; sleep 0.1; done
  xdotool search --onlyvisible --class '.' >/dev/null 2>&1 || { say "FAIL: the tray did not start"; cat "$T/trayer.log"; exit 1; }
else
  say "note: trayer is not installed; the main window cannot be closed into a tray, so the second start only keeps it visible"
fi

INSTANCE_ENDPOINT=$T/run/win-$(printf 'OXU\037instance' | sha1sum | cut -d' ' -f1)

# Waits up to $1 tenths of a second for the command to succeed.
wait_for() {
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
visible() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
main_window_visible() { visible '^OXU$'; }
tray_icon_visible() { xdotool search --onlyvisible --pid "$OXU_PID" --name '^Oxu$' >/dev/null 2>&1; }
# The shared message box, titled in any of the client's languages.
QUESTION_TITLES='^(Information|Confirmation|提示|确认|確認)$'
update_question_visible() { visible "$QUESTION_TITLES"; }
show_windows() {
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do say "  visible window: $(xdotool getwindowname "$w")"; done
}
listening() { [ -S "$INSTANCE_ENDPOINT" ]; }

OXU_PID=
start_client() {
  (cd "$P" && exec "$P/Oxu") >"$T/oxu-$1.log" 2>&1 &
  OXU_PID=$!
  PIDS+=("$OXU_PID")
  wait_for 300 listening || { fail "the client did not come up ($1)"; cat "$T/oxu-$1.log"; return 1; }
}
stop_client() {
  if [ -n "$OXU_PID" ]; then
    kill "$OXU_PID" 2>/dev/null
    wait "$OXU_PID" 2>/dev/null
  fi
  OXU_PID=
  # The ended client's endpoint file stays behind; the next start takes it
  # over, and the wait for it must not see the old one.
  rm -f "$INSTANCE_ENDPOINT"
}
alive() { kill -0 "$OXU_PID" 2>/dev/null; }

single_instance() {
  start_client first || return
  # No update server is set up, so the start-up check ends at once and the
  # main window shows, tray or not.
  wait_for 100 main_window_visible || { fail "the main window did not show at start"; show_windows; }
  if [ -n "$TRAY" ]; then
    # The tray holds the client's icon; closed, the window only hides into
    # it, and the second start brings it back.
    wait_for 100 tray_icon_visible || fail "the client's icon did not show in the tray"
    local w
    w=$(xdotool search --onlyvisible --name '^OXU$' | head -n1)
    [ -n "$w" ] && xdotool mousemove --window "$w" 232 14 click 1
    wait_for 50 bash -c "! xdotool search --onlyvisible --name '^OXU\$' >/dev/null 2>&1" \
      || fail "the close button did not hide the main window"
  fi
  local rc
  timeout 30 env -C "$P" "$P/Oxu" >"$T/oxu-second.log" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || fail "the second start ended with $rc, not 0"
  wait_for 100 main_window_visible || fail "the first client's main window did not become visible"
  alive || fail "the first client ended"
  say "second start returned $rc; main window visible"
  stop_client
}

write_recipe() { # file version
  mkdir -p "$(dirname "$1")"
  cat >"$1" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Recipe>
  <File Name="libSendalLogicDll.so" Version="$2" RelativePath=""/>
  <File Name="Oxu" Version="1.12.0.2" RelativePath=""/>
</Recipe>
XML
}

update_check() {
  local www=$T/www
  mkdir -p "$www/oxu"
  python3 "$HERE/recipe_server.py" "$www" >"$T/server.log" 2>&1 &
  PIDS+=($!)
  echo serve >"$www/mode"
  wait_for 100 python3 -c 'import socket; socket.create_connection(("127.0.0.1", 80), 1)' 2>/dev/null \
    || { fail "the update server did not start"; cat "$T/server.log"; return; }
  printf '[UpdateServer]\nwebhost=127.0.0.1\nwebpath=/oxu/\n' >"$P/settings.ini"
  write_recipe "$P/update/client_recipe.xml" 1.0.0

  # Changed version: the update question, the window stays hidden and the
  # downloaded recipe is kept for the updater.
  write_recipe "$www/oxu/server_recipe.xml" 1.0.1
  start_client changed || return
  # No request is what a broken update check looks like.
  if ! wait_for 150 test -s "$www/requests.log"; then
    fail "changed version: the client made no update request"
    return
  fi
  wait_for 150 update_question_visible || { fail "changed version: no update question"; show_windows; }
  main_window_visible && fail "changed version: the main window was shown"
  cmp -s "$P/server_recipe.xml" "$www/oxu/server_recipe.xml" || fail "changed version: server_recipe.xml not kept"
  wait_for 50 grep -qs '^started' "$P/updater.log" || fail "changed version: the updater was not started"
  # OK ends the client.
  local id
  id=$(xdotool search --onlyvisible --name "$QUESTION_TITLES" 2>/dev/null | head -n1)
  if [ -n "$id" ]; then
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" 2>/dev/null
    xdotool key --window "$id" space
    wait_for 50 bash -c "! kill -0 $OXU_PID 2>/dev/null" || { xdotool key --window "$id" Tab space; wait_for 50 bash -c "! kill -0 $OXU_PID 2>/dev/null"; }
    if alive; then fail "changed version: OK did not end the client"; else
      wait "$OXU_PID"; local rc=$?
      OXU_PID=
      [ "$rc" -eq 0 ] || fail "changed version: the client ended with $rc after OK"
      say "changed version: update question shown; OK ended the client with $rc"
    fi
  fi
  stop_client

  # Same version: the window shows and the recipe is removed. The updater
  # of the last check is told to quit first.
  write_recipe "$www/oxu/server_recipe.xml" 1.0.0
  start_client same || return
  wait_for 150 main_window_visible || fail "same version: the main window was not shown"
  wait_for 50 bash -c "! [ -e '$P/server_recipe.xml' ]" || fail "same version: server_recipe.xml was not removed"
  update_question_visible && fail "same version: an update question was shown"
  wait_for 50 grep -qs '^quit' "$P/updater.log" || fail "same version: the running updater was not told to quit"
  wait_for 50 bash -c "[ \$(grep -c '^started' '$P/updater.log') -ge 2 ]" || fail "same version: the updater was not started again"
  say "same version: main window shown, recipe removed"
  stop_client

  # Failures: an error page that holds a changed recipe, then a dropped
  # connection. No update, no crash, the window shows.
  write_recipe "$www/oxu/server_recipe.xml" 1.0.1
  local mode
  for mode in 404 drop; do
    echo "$mode" >"$www/mode"
    start_client "$mode" || return
    wait_for 150 main_window_visible || fail "$mode: the main window was not shown"
    sleep 1
    update_question_visible && fail "$mode: an update question was shown"
    [ -e "$P/server_recipe.xml" ] && fail "$mode: server_recipe.xml was left behind"
    alive || fail "$mode: the client ended"
    grep -q "^$mode /oxu/server_recipe.xml" "$www/requests.log" || fail "$mode: the update server was not asked"
    say "$mode: no update, window shown, client running"
    stop_client
  done
  # A recipe nested 100,000 deep: refused at once (its reason and log line
  # are seen by the recipe reader's tests and the updater's scenario), so
  # the window shows and nothing is offered.
  python3 -c 'import sys; n = 100000; sys.stdout.write("<Recipe><File Name=\"Oxu\" Version=\"9\" RelativePath=\"\"/>" + "<a>" * n + "</a>" * n + "</Recipe>")' \
    >"$www/oxu/server_recipe.xml"
  echo serve >"$www/mode"
  start_client deep || return
  wait_for 150 main_window_visible || fail "deep: the main window was not shown"
  wait_for 50 bash -c "! [ -e '$P/server_recipe.xml' ]" || fail "deep: server_recipe.xml was not removed"
  update_question_visible && fail "deep: an update question was shown"
  alive || fail "deep: the client ended"
  say "deep: refused, window shown, no update question"
  stop_client

  # A server that sends the recipe a byte a second, or nothing at all: the
  # window does not wait for it, and the check gives up by its deadline.
  write_recipe "$www/oxu/server_recipe.xml" 1.0.1
  for mode in trickle silent; do
    echo "$mode" >"$www/mode"
    start_client "$mode" || return
    if ! wait_for 150 grep -qs "^$mode /oxu/server_recipe.xml" "$www/requests.log"; then
      fail "$mode: the update server was not asked"
      stop_client
      continue
    fi
    local asked shown
    asked=$(date +%s%N)
    if wait_for 50 main_window_visible; then
      shown=$(( ($(date +%s%N) - asked) / 1000000 ))
      say "$mode: main window shown ${shown} ms after the request"
    else
      fail "$mode: the main window was not shown within 5 s of the request"; show_windows
    fi
    wait_for 300 grep -qs "^gone $mode" "$www/requests.log" \
      || fail "$mode: the check still held the connection 30 s after the request"
    say "$mode: $(grep "^gone $mode" "$www/requests.log" | tail -n1 | awk '{print "the check let the connection go after " $3 " s"}')"
    update_question_visible && fail "$mode: an update question was shown"
    alive || fail "$mode: the client ended"
    stop_client
  done
  say "updater log:"; sed 's/^/    /' "$P/updater.log"
}

case "$MODE" in
  single-instance) single_instance ;;
  update-check) update_check ;;
  *) say "unknown mode"; exit 2 ;;
esac

if [ "$FAILED" -ne 0 ]; then
  for f in "$T"/oxu-*.log; do echo "--- $f"; tail -n 20 "$f"; done
  exit 1
fi
say "passed"
exit 0
