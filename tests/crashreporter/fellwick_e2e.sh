#!/usr/bin/env bash
# The crash reporter and the client's crash handler as real programs under
# Xvfb, inside a private network namespace (unshare -n, as root) where
# pyftpdlib serves 127.0.0.1:21.
#
#   fellwick_e2e.sh send <program folder> [screenshot folder]
#       a dump folder with a report and a core file; Fellwick shows its
#       dialog, its report view opens and closes, OK (Alt+O) sends: both files
#       arrive, the report ends with the user's block, the dump folder is
#       gone, exit code 0.
#   fellwick_e2e.sh refused|refused-upload <program folder> [screenshot folder]
#       the server refuses the log-in, or the upload: a message says so, the
#       dump folder stays with both files, exit code 1.
#   fellwick_e2e.sh crash <program folder> [screenshot folder]
#       the client is sent SIGSEGV: it dies of it, leaves a report with a
#       backtrace in its dump folder and Fellwick shows its dialog.
#   fellwick_e2e.sh crash-kept <program folder> [screenshot folder]
#       as crash, with a report of an earlier crash still kept and English
#       chosen in the client: Fellwick speaks English, OK (Alt+O) sends both
#       reports, the user's details go into the new crash's report only, and
#       the dump folder is gone.
#
# Exit 0 passed, 1 failed. A missing tool or privilege is a failure.
set -uo pipefail

MODE=${1:?mode}
BIN=$(cd "${2:?program folder}" && pwd)
SHOTS=${3:-}
[ -n "$SHOTS" ] && mkdir -p "$SHOTS" && SHOTS=$(cd "$SHOTS" && pwd)
TESTS=$(dirname "$BIN")/tests

say() { echo "[fellwick $MODE] $*"; }
fail() { say "FAIL: $*"; FAILED=1; }
FAILED=0

for tool in Xvfb xdotool unshare ip; do
  command -v "$tool" >/dev/null || { say "FAIL: $tool is not installed"; exit 1; }
done
/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null || { say "FAIL: python3-pyftpdlib is not installed"; exit 1; }
[ -x "$BIN/Fellwick" ] || { say "FAIL: Fellwick is not built in $BIN"; exit 1; }

if [ "${OXU_FELLWICK_IN_NETNS:-}" != 1 ]; then
  [ "$(id -u)" -eq 0 ] || { say "FAIL: a private network namespace needs root"; exit 1; }
  OXU_FELLWICK_IN_NETNS=1 exec unshare -n bash "$0" "$@"
fi
ip link set lo up || { say "FAIL: no loopback in the namespace"; exit 1; }

T=$(mktemp -d /tmp/oxu-fellwick.XXXXXX)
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

shot() {
  [ -n "$SHOTS" ] || return 0
  if [ -x "$TESTS/windowshot" ]; then
    "$TESTS/windowshot" "$1" "$SHOTS/$2.png" || fail "no screenshot $2"
  else
    say "no windowshot program: screenshot $2 not taken"
  fi
}

# The program folder: links to the build's programs, its own dump folder and
# settings.
P=$T/prog
mkdir -p "$P" "$T/run" "$T/config" "$T/home" "$T/xdg" "$T/ftp"
chmod 700 "$T/run" "$T/xdg"
for f in "$BIN"/*; do
  case "$(basename "$f")" in
    settings.ini|users.ini|server_recipe.xml|update|debuginfo|dump) ;;
    *) ln -s "$f" "$P/$(basename "$f")" ;;
  esac
done
mkdir -p "$P/debuginfo"
export OXU_PROGRAM_DIR=$P OXU_RUNTIME_DIR=$T/run XDG_CONFIG_HOME=$T/config HOME=$T/home XDG_RUNTIME_DIR=$T/xdg

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$T/display" 2>"$T/xvfb.log" &
PIDS+=($!)
wait_for 100 test -s "$T/display" || { say "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$T/display")"
export QT_QPA_PLATFORM=xcb
wait_for 50 xdotool getdisplaygeometry >/dev/null 2>&1 || { say "FAIL: the display $DISPLAY does not answer"; cat "$T/xvfb.log"; exit 1; }
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

PASSWORD=s3cret-pass
# Write access, except where the upload is to be refused.
WRITE=-w
[ "$MODE" = refused-upload ] && WRITE=
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p 21 -u reporter -P "$PASSWORD" -d "$T/ftp" $WRITE >"$T/ftp.log" 2>&1 &
PIDS+=($!)
ftp_up() { /usr/bin/python3 -c 'import socket; socket.create_connection(("127.0.0.1", 21), 1).close()' 2>/dev/null; }
wait_for 100 ftp_up || { say "FAIL: the FTP server did not start"; cat "$T/ftp.log"; exit 1; }

settings() {
  printf '[UpdateServer]\naddress=127.0.0.1\nusername=reporter\npassword=%s\n' "$1" >"$P/settings.ini"
}

make_dump() {
  mkdir -p "$P/dump"
  printf 'OXU crash report\nSignal:\t\t11 (SIGSEGV)\n\nBacktrace:\n/opt/oxu/Oxu(+0x1234) [0x5555]\n' >"$P/dump/crash.txt"
  head -c 200000 /dev/urandom >"$P/dump/core"
  cp "$P/dump/crash.txt" "$T/crash.txt.orig"
  cp "$P/dump/core" "$T/core.orig"
}

WIN=
find_dialog() {
  WIN=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n1)
  [ -n "$WIN" ]
}

# Starts Fellwick with the Restart box left as is: the client it would start
# is a stand-in that notes its start.
start_fellwick() {
  rm -f "$P/Oxu"
  printf '#!/bin/sh\ntouch "%s/client.started"\n' "$T" >"$P/Oxu"
  chmod 755 "$P/Oxu"
  (cd "$T" && exec "$P/Fellwick") >"$T/fellwick.log" 2>&1 &
  FPID=$!
  PIDS+=($FPID)
  wait_for 150 find_dialog "$FPID" '^OXU Fellwick$' || { fail "no Fellwick dialog"; cat "$T/fellwick.log"; exit 1; }
  DIALOG=$WIN
  sleep 0.5
  # Without a window manager a click gives the dialog the keyboard; the
  # top-left corner is the white heading, where nothing reacts.
  xdotool mousemove --window "$DIALOG" 300 40 click 1
  sleep 0.3
}

# Waits for Fellwick to end; sets RC.
wait_fellwick() {
  for _ in $(seq 300); do kill -0 "$FPID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$FPID" 2>/dev/null; then fail "Fellwick did not end"; RC=99; return; fi
  wait "$FPID"; RC=$?
}

case "$MODE" in
send)
  settings "$PASSWORD"
  make_dump
  start_fellwick
  shot "$DIALOG" fellwick-dialog
  xdotool key alt+d
  wait_for 50 find_dialog "$FPID" '^崩溃报告$' || fail "the report view did not open"
  VIEW=$WIN
  sleep 0.5
  shot "$VIEW" fellwick-report-view
  xdotool mousemove --window "$VIEW" 300 300 click 1
  xdotool key Escape
  view_gone() { [ -z "$(xdotool search --all --onlyvisible --pid "$FPID" --name '^崩溃报告$' 2>/dev/null)" ]; }
  wait_for 50 view_gone || fail "the report view did not close"
  xdotool mousemove --window "$DIALOG" 300 40 click 1
  sleep 0.3
  xdotool key alt+o
  wait_fellwick
  [ "$RC" = 0 ] || fail "exit code $RC, expected 0"
  cmp -s "$T/ftp/core" "$T/core.orig" || fail "the core file did not arrive intact"
  if [ -f "$T/ftp/crash.txt" ]; then
    head -c "$(stat -c %s "$T/crash.txt.orig")" "$T/ftp/crash.txt" | cmp -s - "$T/crash.txt.orig" || fail "the report arrived changed"
    tail -n 9 "$T/ftp/crash.txt" | head -n 3 | grep -q 'USER INFORMATION' || fail "the report does not end with the user block"
    tail -n 1 "$T/ftp/crash.txt" | grep -q '^Operation:' || fail "the user block's last line is not the operation"
  else
    fail "crash.txt did not arrive"
  fi
  [ -e "$P/dump" ] && fail "the dump folder is still there"
  wait_for 50 test -f "$T/client.started" || fail "the client was not restarted"
  ;;
refused|refused-upload)
  if [ "$MODE" = refused ]; then settings wrong-password; else settings "$PASSWORD"; fi
  make_dump
  start_fellwick
  xdotool key alt+o
  # The dialog goes; the message box (same title) comes.
  sleep 1
  wait_for 100 find_dialog "$FPID" '^OXU Fellwick$' || fail "no message box"
  BOX=$WIN
  shot "$BOX" "fellwick-$MODE-message"
  xdotool mousemove --window "$BOX" 20 20 click 1
  xdotool key Return
  wait_fellwick
  [ "$RC" = 1 ] || fail "exit code $RC, expected 1"
  cmp -s "$P/dump/core" "$T/core.orig" || fail "the core file did not stay"
  grep -q 'USER INFORMATION' "$P/dump/crash.txt" || fail "the report lost the user block"
  [ -z "$(ls -A "$T/ftp")" ] || fail "something was stored: $(ls "$T/ftp")"
  grep -q "$PASSWORD\|wrong-password" "$T/fellwick.log" && fail "a password reached the output"
  ;;
crash|crash-kept)
  [ -x "$BIN/Oxu" ] || { say "FAIL: no client program in $BIN"; exit 1; }
  rm -f "$P/settings.ini"
  FPID=
  KEPT=
  if [ "$MODE" = crash-kept ]; then
    settings "$PASSWORD"
    mkdir -p "$T/config/OXU"
    printf '[General]\nLanguage=oxu_EN\n' >"$T/config/OXU/GlobalSettings.conf"
  fi
  # On a loaded machine the client has been seen to miss the display at its
  # start; such a start (which its own crash handler reports) is retried.
  for attempt in 1 2 3; do
    rm -rf "$P/dump"
    if [ "$MODE" = crash-kept ]; then
      # The report of a crash an hour ago that could not be sent then.
      mkdir -p "$P/dump"
      KEPT=crash-$(( $(date +%s) - 3600 ))-4242.txt
      printf 'OXU crash report\nSignal:     11 (SIGSEGV)\n\n*****USER INFORMATION*****\n\nName:       Earlier\n' >"$P/dump/$KEPT"
      touch -d '1 hour ago' "$P/dump/$KEPT"
      cp "$P/dump/$KEPT" "$T/kept.orig"
    fi
    (cd "$T" && exec "$P/Oxu") >"$T/oxu.log" 2>&1 &
    OPID=$!
    PIDS+=($OPID)
    wait_for 300 find_dialog "$OPID" '^OXU' && break
    say "start $attempt of the client showed no window (display answers: $(xdotool getdisplaygeometry 2>&1))"
    cat "$T/oxu.log"
    kill "$OPID" 2>/dev/null
    wait "$OPID" 2>/dev/null
    # A reporter its crash handler started goes too.
    for w in $(xdotool search --all --onlyvisible --name '^OXU Fellwick$' 2>/dev/null); do
      kill "$(xdotool getwindowpid "$w")" 2>/dev/null
    done
    [ "$attempt" = 3 ] && { fail "the client shows no window"; exit 1; }
  done
  sleep 1
  kill -SEGV "$OPID"
  wait "$OPID"; RC=$?
  [ "$RC" = $((128 + 11)) ] || fail "the client ended with $RC, expected death by SIGSEGV (139)"
  REPORT=$(ls -t "$P"/dump/crash-*.txt 2>/dev/null | head -n1)
  if [ -z "$REPORT" ]; then
    fail "no report in the dump folder"
  else
    grep -q '^Signal:.*(SIGSEGV)' "$REPORT" || fail "the report names no SIGSEGV"
    sed -n '/^Backtrace:$/,/^Memory map:$/p' "$REPORT" | grep -q 'Oxu(' || fail "the backtrace has no frame of the client"
    sed -n '/^Backtrace:$/,/^Memory map:$/p' "$REPORT" | head -n 12
  fi
  # The reporter is no child of ours: it is found by its window on this
  # run's own display.
  reporter_window() { WIN=$(xdotool search --all --onlyvisible --name '^OXU Fellwick$' 2>/dev/null | head -n1); [ -n "$WIN" ]; }
  if wait_for 150 reporter_window; then
    FPID=$(xdotool getwindowpid "$WIN")
    [ -n "$FPID" ] && PIDS+=($FPID)
    [ "$(readlink "/proc/$FPID/exe")" = "$(readlink -f "$BIN/Fellwick")" ] || fail "the window is not Fellwick's"
    sleep 0.5
    shot "$WIN" "fellwick-after-$MODE"
  else
    fail "the crash did not start Fellwick"
  fi
  if [ "$MODE" = crash-kept ] && [ -n "$FPID" ] && [ -n "$REPORT" ]; then
    NEW=$(basename "$REPORT")
    grep -qx 'crash-[0-9]*-[0-9]*\.txt' <<<"$NEW" || fail "the new report is named $NEW"
    # Its argument names the new crash's report.
    tr '\0' '\n' <"/proc/$FPID/cmdline" | grep -qx "$NEW" || fail "Fellwick was not given $NEW"
    cp "$REPORT" "$T/new.orig"
    # OK restarts a stand-in client, not the real one.
    rm -f "$P/Oxu"
    printf '#!/bin/sh\ntouch "%s/client.started"\n' "$T" >"$P/Oxu"
    chmod 755 "$P/Oxu"
    # The user's name and words, typed into their fields. The name field is
    # reached from the big box of words, five fields back along the focus
    # chain: where the fields stand depends on the fonts' line heights.
    xdotool mousemove --window "$WIN" 270 360 click 1
    sleep 0.2
    xdotool key --delay 50 shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
    sleep 0.2
    xdotool type --delay 20 'Ann Lee'
    xdotool mousemove --window "$WIN" 270 360 click 1
    sleep 0.2
    xdotool type --delay 20 'dialled a friend'
    sleep 0.3
    shot "$WIN" fellwick-typed
    # The report view shows the new crash's report, in English.
    xdotool key alt+d
    if wait_for 50 find_dialog "$FPID" '^Crash Report$'; then
      VIEW=$WIN
      sleep 0.5
      shot "$VIEW" fellwick-kept-report-view
      xdotool mousemove --window "$VIEW" 300 300 click 1
      xdotool key Escape
      sleep 0.5
      WIN=$(xdotool search --all --onlyvisible --pid "$FPID" --name '^OXU Fellwick$' 2>/dev/null | head -n1)
    else
      fail "the report view did not open"
    fi
    xdotool mousemove --window "$WIN" 300 40 click 1
    sleep 0.3
    xdotool key alt+o
    # The reporter is no child of ours: it is waited for by its process.
    for _ in $(seq 300); do kill -0 "$FPID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$FPID" 2>/dev/null && fail "Fellwick did not end"
    cmp -s "$T/ftp/$KEPT" "$T/kept.orig" || fail "the kept report did not arrive unchanged"
    if [ -f "$T/ftp/$NEW" ]; then
      head -c "$(stat -c %s "$T/new.orig")" "$T/ftp/$NEW" | cmp -s - "$T/new.orig" || fail "the new report arrived changed"
      tail -n 9 "$T/ftp/$NEW" | head -n 3 | grep -q 'USER INFORMATION' || fail "the new report does not end with the user block"
      grep -qx $'Name:\t\tAnn Lee' "$T/ftp/$NEW" || fail "the name is not in the new report"
      grep -qx $'Operation:\tdialled a friend' "$T/ftp/$NEW" || fail "the user's words are not in the new report as typed"
      tail -n 9 "$T/ftp/$NEW"
    else
      fail "$NEW did not arrive"
    fi
    [ -e "$P/dump" ] && fail "the dump folder is still there: $(ls "$P/dump")"
  fi
  ;;
*)
  say "unknown mode $MODE"; exit 1 ;;
esac

[ "$FAILED" = 0 ] && say "passed"
exit "$FAILED"
