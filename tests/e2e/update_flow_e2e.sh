#!/usr/bin/env bash
# The whole update, with the real programs, inside a private network
# namespace with an update server on 127.0.0.1:80. The client runs from a
# temporary program folder; its update check finds a recipe that offers a
# new updater and a new translation file. The client's question is accepted
# and the client quits; the updater downloads both files, installs the
# translation and starts the update assistant, which ends the updater, puts
# the new updater in place (still executable) and starts the client again.
# Exactly one assistant runs. Then a second release, offered while the
# client runs: the updater asks, the client quits when the updater tells it
# to, the file is installed and the client starts again.
#
#   update_flow_e2e.sh <program folder>
# Exit 0 passed, 1 failed (also when a needed tool or privilege is missing).
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd -P)
HERE=$(cd "$(dirname "$0")" && pwd)
say() { echo "[e2e update-flow $(date +%T)] $*"; }
FAILED=0
fail() { say "FAIL: $*"; FAILED=1; }

for tool in Xvfb xdotool python3 sha1sum ip unshare; do
  command -v "$tool" >/dev/null || { say "FAIL: $tool is not installed (scripts/install-deps)"; exit 1; }
done
for prog in Oxu OxuUpdate PemmetAssist; do
  [ -x "$BIN/$prog" ] || { say "FAIL: $prog is not built in $BIN"; exit 1; }
done
if [ "${OXU_IN_NETNS:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
    say "FAIL: this test needs a private network namespace (unshare -n, as root)"
    exit 1
  fi
  OXU_IN_NETNS=1 exec unshare -n bash "$0" "$@"
fi
ip link set lo up || { say "FAIL: loopback cannot be brought up"; exit 1; }

T=$(mktemp -d /tmp/oxu-update-flow.XXXXXX)
P=$T/prog
W=$T/www
PIDS=()

# Every process of this run: everything in this private network namespace
# but this script and the shells it waits in. The programs start each other
# detached, and a replaced program's file is gone, so neither the process
# tree nor the program file finds them all.
in_run() { # [program file]: pids in this namespace, of that program if given
  local d pid
  for d in /proc/[0-9]*; do
    pid=${d#/proc/}
    [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ] && continue
    [ "$d/ns/net" -ef /proc/$$/ns/net ] || continue
    if [ $# -gt 0 ]; then [ "$d/exe" -ef "$1" ] || continue
    else [ "$d/exe" -ef /proc/$$/exe ] && continue
    fi
    echo "$pid"
  done
}
cleanup() {
  local pid
  for pid in $(in_run); do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  for _ in $(seq 30); do [ -z "$(in_run)" ] && break; sleep 0.1; done
  for pid in $(in_run); do kill -KILL "$pid" 2>/dev/null; done
  [ -n "${OXU_E2E_KEEP:-}" ] && say "kept $T" || rm -rf "$T"
}
trap cleanup EXIT

wait_for() {
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# The program folder: the build's files linked in; the two companion
# programs copied (they are replaced), and lang a folder of its own so that
# an installed translation lands here and not in the build.
mkdir -p "$P/update" "$P/lang" "$P/debuginfo" "$T/run" "$T/config" "$T/home" "$T/xdg"
chmod 700 "$T/run" "$T/xdg"
for f in "$BIN"/*; do
  case "$(basename "$f")" in
    settings.ini|users.ini|server_recipe.xml|update|debuginfo|lang|OxuUpdate|PemmetAssist|[0-9]*) ;;
    *) ln -s "$f" "$P/$(basename "$f")" ;;
  esac
done
for f in "$BIN"/lang/*; do ln -s "$f" "$P/lang/$(basename "$f")"; done
cp "$BIN/OxuUpdate" "$BIN/PemmetAssist" "$P/"
printf '[UpdateServer]\nwebhost=127.0.0.1\nwebpath=/oxu/\n' >"$P/settings.ini"
cat >"$P/update/client_recipe.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Recipe>
  <File Name="OxuUpdate" Version="1.0.0" RelativePath="/"/>
</Recipe>
XML

# The release on offer: a new updater (the built one with a mark appended,
# so it still runs and can be told apart) and a new translation file.
mkdir -p "$W/oxu"
cp "$BIN/OxuUpdate" "$W/oxu/OxuUpdate"
printf '\nnew updater %s\n' "$(date +%s%N)" >>"$W/oxu/OxuUpdate"
chmod 644 "$W/oxu/OxuUpdate"
cp "$BIN/lang/oxu_EN.qm" "$W/oxu/extra_XX.qm"
cat >"$W/oxu/server_recipe.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Recipe>
  <File Name="OxuUpdate" Version="1.0.1" RelativePath="/"/>
  <File Name="extra_XX.qm" Version="1.0.1" RelativePath="/lang/"/>
</Recipe>
XML
python3 "$HERE/update_server.py" "$W" >"$T/server.log" 2>&1 &
PIDS+=($!)
wait_for 100 python3 -c 'import socket; socket.create_connection(("127.0.0.1", 80), 1)' 2>/dev/null \
  || { say "FAIL: the update server did not start"; cat "$T/server.log"; exit 1; }

# No reset when the last client leaves: here the updater, the last one, ends
# just as the assistant starts the client, and a client that connects while
# the server resets can be left without an answer for good.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$T/display" 2>"$T/xvfb.log" &
PIDS+=($!)
wait_for 100 test -s "$T/display" || { say "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$T/display")" QT_QPA_PLATFORM=xcb
export OXU_PROGRAM_DIR=$P OXU_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/config HOME=$T/home XDG_RUNTIME_DIR=$T/xdg
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
mkdir -p "$T/config/OXU"
printf '[General]\nLanguage=oxu_EN\n' >"$T/config/OXU/GlobalSettings.conf"

endpoint() { echo "$T/run/win-$(printf '%b' "$1" | sha1sum | cut -d' ' -f1)"; }
CLIENT_ENDPOINT=$(endpoint 'OXU\037instance')
UPDATER_ENDPOINT=$(endpoint 'OxuUpdate')
# answers ENDPOINT [SECONDS]: waits (one try without SECONDS) until the
# window endpoint takes a connection.
answers() {
  python3 - "$1" "${2:-0}" <<'PY'
import socket, sys, time
deadline = time.monotonic() + float(sys.argv[2])
while True:
    try:
        s = socket.socket(socket.AF_UNIX)
        s.settimeout(1)
        s.connect(sys.argv[1])
        sys.exit(0)
    except OSError:
        if time.monotonic() >= deadline:
            sys.exit(1)
        time.sleep(0.1)
PY
}
QUESTION='^(Information|Confirmation|提示|确认|確認)$'
question_id() { xdotool search --onlyvisible --name "$QUESTION" 2>/dev/null | head -n1; }
asking() { [ -n "$(question_id)" ]; }
assistant_runs() { grep -c 'ASSIST --- 00000 started' "$P/debuginfo/CommonLog.log" 2>/dev/null || echo 0; }

# 1. The client starts, finds the new release and asks; it has started the
#    updater, which fetched the same recipe and waits for its downloads.
(cd "$P" && exec "$P/Oxu") >"$T/oxu-1.log" 2>&1 &
CLIENT=$!
PIDS+=($CLIENT)
answers "$CLIENT_ENDPOINT" 60 || { fail "the client did not come up"; tail -20 "$T/oxu-1.log"; exit 1; }
wait_for 900 asking || {
  fail "the client asked no update question"
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do say "  visible window: $(xdotool getwindowname "$w")"; done
  say "requests: $(tr '\n' ' ' <"$W/requests.log" 2>/dev/null)"; tail -20 "$T/oxu-1.log"; exit 1; }
answers "$UPDATER_ENDPOINT" 30 || fail "the client did not start the updater"
OLD_UPDATER=$(in_run "$P/OxuUpdate")
[ -n "$OLD_UPDATER" ] || fail "no updater process found"
wait_for 100 grep -q '^/oxu/OxuUpdate$' "$W/requests.log" || fail "the updater did not start its downloads"
say "client asks; updater $OLD_UPDATER downloads"

# 2. OK: the client quits. The question opens with Cancel focused; OK is
#    the button before it.
id=$(question_id)
xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" 2>/dev/null
sleep 0.5
xdotool key shift+Tab
sleep 0.3
xdotool key space
wait_for 100 bash -c "! kill -0 $CLIENT 2>/dev/null"
if kill -0 "$CLIENT" 2>/dev/null; then fail "OK did not end the client"; exit 1; fi
wait "$CLIENT"; rc=$?
[ "$rc" -eq 0 ] || fail "the client ended with $rc"
say "question accepted; client ended with $rc"

# 3. The downloads finish: the updater installs, the assistant replaces the
#    updater and starts the client again.
touch "$W/release"
wait_for 600 grep -qs 'ASSIST --- 00000 started' "$P/debuginfo/CommonLog.log" \
  || { fail "no update assistant ran"; ls -la "$P" "$P/update"; cat "$P/debuginfo/CommonLog.log"; exit 1; }
answers "$CLIENT_ENDPOINT" 90 || {
  fail "the client was not started again"; tail -30 "$T/oxu-1.log"; cat "$P/debuginfo/CommonLog.log"; ls -la "$T/run"
  pid=$(sed -n 's/.*ASSIST --- started .* as process \([0-9]*\).*/\1/p' "$P/debuginfo/CommonLog.log")
  [ -n "$pid" ] && { say "client process $pid: $(cat /proc/$pid/status 2>/dev/null | grep State)"; cat /proc/$pid/wchan 2>/dev/null; echo; }
  exit 1; }
NEW_CLIENT=$(in_run "$BIN/Oxu")
[ -n "$NEW_CLIENT" ] && say "client running again as $NEW_CLIENT"
for pid in $OLD_UPDATER; do
  wait_for 50 bash -c "! kill -0 $pid 2>/dev/null" || fail "the old updater $pid still runs"
done
sleep 2

cmp -s "$P/lang/extra_XX.qm" "$W/oxu/extra_XX.qm" || fail "the new translation file is not in lang"
cmp -s "$P/OxuUpdate" "$W/oxu/OxuUpdate" || fail "OxuUpdate was not replaced"
[ -x "$P/OxuUpdate" ] || fail "the new OxuUpdate is not executable"
[ -e "$P/update/OxuUpdate" ] && fail "update/OxuUpdate was left behind"
cmp -s "$P/update/client_recipe.xml" "$W/oxu/server_recipe.xml" || fail "the installed recipe is not the new one"
runs=$(assistant_runs)
[ "$runs" -eq 1 ] || fail "$runs update assistants ran, not one"
[ -z "$(in_run "$P/PemmetAssist")" ] || fail "the assistant is still running"
# The restarted client is up to date: it shows no question and starts the
# new updater, which finds nothing to do and ends rather than stay behind.
asking && fail "the restarted client asked again"
wait_for 300 grep -qs 'PEMMET --- nothing to do; the updater ends' "$P/debuginfo/CommonLog.log" \
  || fail "the restarted client did not start the new updater, or it did not end with nothing to do"

say "translation in lang; OxuUpdate replaced and executable; one assistant; client running again"

# 4. A second release (only the translation changes) while the client runs,
#    offered to an updater started by hand: it asks, tells the client to
#    quit on the client's window bus, installs the file and starts the
#    client again. No assistant runs for it.
cp "$BIN/lang/oxu_TR.qm" "$W/oxu/extra_XX.qm"
sed -i 's/Name="extra_XX.qm" Version="1.0.1"/Name="extra_XX.qm" Version="1.0.2"/' "$W/oxu/server_recipe.xml"
# The updater of step 3 has ended by itself: none is left running.
no_updater() { [ -z "$(in_run "$P/OxuUpdate")" ]; }
wait_for 100 no_updater || fail "an updater with nothing to do stayed running"
(cd "$P" && exec "$P/OxuUpdate") >"$T/updater-2.log" 2>&1 &
UPDATER=$!
PIDS+=($UPDATER)
if wait_for 600 asking; then
  id=$(question_id)
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" 2>/dev/null
  sleep 0.5
  xdotool key Return
  wait_for 150 bash -c "! kill -0 $UPDATER 2>/dev/null"
else
  fail "the updater asked no question while the client ran"
fi
if kill -0 "$UPDATER" 2>/dev/null; then fail "the updater did not end after installing"; else
  wait "$UPDATER"; rc=$?
  [ "$rc" -eq 0 ] || fail "the updater ended with $rc"
fi
for pid in $NEW_CLIENT; do
  wait_for 50 bash -c "! kill -0 $pid 2>/dev/null" || fail "the running client $pid was not ended"
done
grep -q "of OXU.instance quit when asked" "$P/debuginfo/CommonLog.log" \
  || fail "the client did not quit when the updater asked it (see the log)"
grep -q "was killed" "$P/debuginfo/CommonLog.log" && fail "a process had to be killed"
cmp -s "$P/lang/extra_XX.qm" "$W/oxu/extra_XX.qm" || fail "the second translation is not in lang"
cmp -s "$P/update/client_recipe.xml" "$W/oxu/server_recipe.xml" || fail "the second recipe is not installed"
answers "$CLIENT_ENDPOINT" 90 || fail "the client was not started after the second update"
THIRD_CLIENT=$(in_run "$BIN/Oxu")
[ -n "$THIRD_CLIENT" ] && [ "$THIRD_CLIENT" != "$NEW_CLIENT" ] || fail "no new client process after the second update"
[ "$(assistant_runs)" -eq 1 ] || fail "an assistant ran for an update without a new updater"
say "second release: the updater asked, the client quit when told, file installed, client $THIRD_CLIENT running"

say "log:"; grep -E 'PEMMET|ASSIST' "$P/debuginfo/CommonLog.log" | sed 's/^/    /'
[ "$FAILED" -eq 0 ] || { tail -20 "$T"/oxu-1.log; exit 1; }
say "passed"
