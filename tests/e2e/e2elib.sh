# Shared scaffolding of the end-to-end scenarios that run the local service
# and real clients under Xvfb. Source it after setting:
#   BIN    program folder (absolute)
#   SHOTS  screenshot folder, or empty for none
#   ADDR   loopback address of this scenario's service
#   TAG    short name used in messages and the temporary folder
# Then call e2e_own_network "$@" (before anything else is started),
# e2e_require, e2e_start_service SEED_JSON, e2e_start_display and
# e2e_start_client N. Exit codes: 0 passed, 1 failed, 77 skipped (a needed
# tool is missing; under OXU_NO_SKIP=1 that fails too). With E2E_KEEP=DIR
# the run's folder (logs, databases, cropped pictures) is copied to DIR
# before it is removed. E2E_WRAP_SERVICE and E2E_WRAPN (N a client's number)
# start the service or client N under a command, valgrind say, when a
# scenario needs a closer look.

# shellcheck source=../noskip.sh
. "$(dirname "${BASH_SOURCE[0]}")/../noskip.sh"
FAILED=0
say() { echo "[e2e $TAG] $*"; }
fail() { say "FAIL: $*"; FAILED=1; }

# wav_seconds FILE: how long a WAV file plays, in seconds (0 when it cannot
# be read).
wav_seconds() { python3 -c 'import sys,wave; w=wave.open(sys.argv[1]); print(w.getnframes() / w.getframerate())' "$1" 2>/dev/null || echo 0; }
# thread_dump PID: every thread's innermost frames of a running program, for
# a failure's report (nothing when gdb is missing or may not attach).
thread_dump() {
  command -v gdb >/dev/null || { echo "(no gdb for a thread dump)"; return 0; }
  timeout 30 gdb -p "$1" -batch -ex "thread apply all bt 10" 2>/dev/null |
    grep -E '^Thread |^#' | sed -E 's/ \(.*\) at / at /; s/^(#[0-9]+ +)0x[0-9a-f]+ in /\1/' | cut -c1-160 | head -n 250
}
wait_for() {
  local n=$1; shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}

# e2e_own_network "$@": the rest of the scenario runs again in a network
# namespace of its own (unshare -n, as root) with its loopback up, so the
# fixed ports its service, gateway or update server listen on can never meet
# those of another run on this machine, whatever runs beside it. Where no
# such namespace can be made the scenario is skipped (a failure under
# OXU_NO_SKIP=1).
e2e_own_network() {
  if [ "${OXU_E2E_IN_NETNS:-}" != "$$" ]; then
    local tool
    for tool in unshare ip; do
      command -v "$tool" >/dev/null || skip_or_fail "[e2e $TAG] $tool is not installed"
    done
    if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
      skip_or_fail "[e2e $TAG] a private network namespace (unshare -n, as root) is not possible here"
    fi
    # The marker names the process that exec keeps: a scenario that this one
    # starts makes a namespace of its own again.
    OXU_E2E_IN_NETNS=$$ exec unshare -n bash "$0" "$@"
  fi
  ip link set lo up || { say "FAIL: loopback cannot be brought up"; exit 1; }
}

# picture WINDOW FILE [X Y W H]: what the window, or that rectangle of it,
# shows now, saved to FILE (for until_changed).
picture() { "$SHOT" "$1" "$2" "${@:3}" >/dev/null 2>&1; }
# settle WINDOW [X Y W H]: waits until the window (or the rectangle) shows
# the same picture twice in a row, 150 ms apart: it is drawn and holds still,
# so a click at a spot of it lands on what is meant to be there. Bounded
# (10 s); a window that never holds still is noted and left to the next step.
settle() { "$SHOT" "$1" --settle "${@:2}" >/dev/null 2>&1 || say "note: window $1 did not hold still"; }
# until_changed FILE WINDOW [X Y W H]: waits (at most 15 s) until the window
# or rectangle shows something other than the picture FILE (taken by
# picture), then until it holds still; 1 when it never changed.
until_changed() { "$SHOT" "$2" --until-changed "$1" "${@:3}" >/dev/null 2>&1; }

e2e_require() {
  local tool prog
  for tool in Xvfb xdotool python3 "$@"; do
    command -v "$tool" >/dev/null || skip_or_fail "[e2e $TAG] $tool is not installed"
  done
  for prog in Oxu oxu-service windowshot; do
    [ -x "$BIN/$prog" ] || [ -x "$(dirname "$BIN")/tests/$prog" ] || { say "FAIL: $prog is not built"; exit 1; }
  done
  SHOT=$BIN/windowshot
  [ -x "$SHOT" ] || SHOT=$(dirname "$BIN")/tests/windowshot

  T=$(mktemp -d "/tmp/oxu-$TAG.XXXXXX")
  PIDS=()
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "${E2E_KEEP:-}" ] && cp -r "$T" "$E2E_KEEP"; rm -rf "$T"
}

# e2e_start_service SEED_JSON [extra service options]
e2e_start_service() {
  local seed=$1; shift
  mkdir -p "$T/service" && chmod 700 "$T/service"
  printf '%s\n' "$seed" >"$T/service/seed.json"
  ${E2E_WRAP_SERVICE:-} "$BIN/oxu-service" --db "$T/service/service.db" --seed "$T/service/seed.json" --listen "$ADDR" \
    --admin "$T/service/admin.sock" "$@" >"$T/service/log" 2>&1 &
  SERVICE_PID=$!
  PIDS+=($!)
  wait_for 100 grep -q listening "$T/service/log" || { say "FAIL: the service did not start"; cat "$T/service/log"; exit 1; }
}

# One admin command; prints the service's one-line answer.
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

# e2e_start_display: an Xvfb of this run, used once it answers. Its display
# number is picked at random among the free ones far above those that other
# programs pick: the machine is shared, and X servers that other test runs
# start in network namespaces of their own do not always show which numbers
# they hold.
e2e_start_display() {
  local n pid
  for _ in $(seq 8); do
    n=$((200 + RANDOM % 700))
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset 2>"$T/xvfb.log" &
    pid=$!
    for _ in $(seq 100); do
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
      PIDS+=("$pid")
      export DISPLAY=":$n"
      export QT_QPA_PLATFORM=xcb
      unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
      return 0
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  say "FAIL: Xvfb did not start"
  cat "$T/xvfb.log"
  exit 1
}

declare -A CLIENT_PID WINDOW
# e2e_start_client N: a real client with its own program, runtime and
# settings folders under $T/clientN, pointed at this scenario's service.
e2e_start_client() {
  local n=$1 P=$T/client$1 f wrapvar=E2E_WRAP$1
  local wrap=${!wrapvar:-}
  mkdir -p "$P/prog" "$P/run" "$P/config/OXU" "$P/home" "$P/xdg"
  chmod 700 "$P/run" "$P/xdg"
  for f in "$BIN"/*; do
    case "$(basename "$f")" in
      settings.ini|users.ini|server_recipe.xml|update|debuginfo|OxuUpdate|[0-9]*) ;;
      *) ln -s "$f" "$P/prog/$(basename "$f")" ;;
    esac
  done
  mkdir -p "$P/prog/debuginfo"
  # This run's service; English texts so the screenshots read plainly. A
  # scenario may give the whole settings file in E2E_SETTINGS instead.
  if [ -n "${E2E_SETTINGS:-}" ]; then
    printf '%s\n' "$E2E_SETTINGS" >"$P/config/OXU/GlobalSettings.conf"
  else
    printf '[General]\nServerAddress=%s\nLanguage=oxu_EN\n' "$ADDR" >"$P/config/OXU/GlobalSettings.conf"
  fi
  (cd "$P/prog" && OXU_PROGRAM_DIR=$P/prog OXU_RUNTIME_DIR=$P/run XDG_CONFIG_HOME=$P/config HOME=$P/home \
     XDG_RUNTIME_DIR=$P/xdg exec ${wrap} "$P/prog/Oxu") >>"$P/oxu.log" 2>&1 &
  CLIENT_PID[$n]=$!
  PIDS+=($!)
}

find_window() {
  local w
  w=$(xdotool search --all --onlyvisible --pid "${CLIENT_PID[$1]}" --name '^OXU' 2>/dev/null | head -n1)
  [ -n "$w" ] && WINDOW[$1]=$w
}
title_of() { xdotool getwindowname "${WINDOW[$1]}" 2>/dev/null; }

# Where each client's main window first opened ("x,y on DISPLAY").
declare -A OPENED_AT
# Starts client N, waits for its main window and puts it in column N. A
# client must not open exactly on top of another one still running.
e2e_open_client() {
  local n=$1 m
  e2e_start_client "$n"
  wait_for 300 find_window "$n" || { fail "client $n shows no main window"; cat "$T/client$n/oxu.log"; exit 1; }
  # Clients on different displays may stand at the same place.
  OPENED_AT[$n]="$(xdotool getwindowgeometry "${WINDOW[$n]}" 2>/dev/null | awk '/Position/ {print $2}') on $DISPLAY"
  for m in "${!OPENED_AT[@]}"; do
    [ "$m" = "$n" ] && continue
    kill -0 "${CLIENT_PID[$m]}" 2>/dev/null || continue
    [ "${OPENED_AT[$m]}" = "${OPENED_AT[$n]}" ] && fail "client $n opened on top of client $m, at ${OPENED_AT[$n]}"
  done
  # Side by side: both start at the same place.
  xdotool windowmove --sync "${WINDOW[$n]}" $((100 + 500 * (n - 1))) 80
  settle "${WINDOW[$n]}"
}

# Types the login id and password into client N's login page.
sign_in() {
  local n=$1 id=$2 password=$3
  # Without a window manager a click gives the window the keyboard; the
  # fields sit where the 250-pixel wide login page puts them. The page is
  # drawn before the first click; clicks and keys after that reach it in
  # the order they are sent.
  settle "${WINDOW[$n]}"
  xdotool windowfocus --sync "${WINDOW[$n]}" 2>/dev/null
  xdotool mousemove --window "${WINDOW[$n]}" 160 235 click 1
  settle "${WINDOW[$n]}"
  xdotool mousemove --window "${WINDOW[$n]}" 160 235 click 1
  xdotool type --delay 60 "$id"
  xdotool mousemove --window "${WINDOW[$n]}" 160 283 click 1
  xdotool type --delay 60 "$password"
  xdotool key Return
}

# Without a window manager windows overlap where they were put: the one to
# be clicked or photographed is raised first.
raise() {
  xdotool windowraise "$1" 2>/dev/null
  xdotool windowfocus --sync "$1" 2>/dev/null
  settle "$1"
}

# Signs client N in and waits until the service sees the account online.
sign_in_and_wait() {
  local n=$1 id=$2 password=$3
  sign_in "$n" "$id" "$password"
  wait_for 200 online "$id" || { fail "client $n did not sign in as $id"; shot "$n" "client$n-failed"; exit 1; }
  say "client $n signed in as $id"
}

# shot WINDOW_ID NAME: screenshot of one window into $SHOTS/NAME.png.
shot_window() {
  [ -n "$SHOTS" ] || return 0
  mkdir -p "$SHOTS"
  "$SHOT" "$1" "$SHOTS/$2.png" || fail "no screenshot $2"
}
# shot N NAME: screenshot of client N's main window.
shot() { shot_window "${WINDOW[$1]}" "$2"; }

# e2e_check_client N PASSWORD: fails when client N ended, when a log it must
# write is missing, or when the password shows in its terminal output (every
# run's, kept in oxu.log), in any file it wrote under debuginfo/, in any other
# log file of its folders, or in the service's log.
e2e_check_client() {
  local n=$1 password=$2 C=$T/client$1 f expected checked=0
  kill -0 "${CLIENT_PID[$n]}" 2>/dev/null || fail "client $n ended"
  [ -f "$C/oxu.log" ] || fail "client $n: its terminal output oxu.log is missing"
  for expected in "$C/prog/debuginfo/CommonLog.log" "$T/service/log"; do
    [ -s "$expected" ] || fail "client $n: the log ${expected#"$T"/} is missing or empty"
  done
  # Regular files only: the program folder's links lead to the build.
  while IFS= read -r -d '' f; do
    checked=$((checked + 1))
    if grep -a -q -F -- "$password" "$f"; then
      fail "client $n's password shows in ${f#"$T"/}"
    fi
  done < <(find "$C" "$T/service/log" -type f \( -path "$C/prog/debuginfo/*" -o -name '*.log' -o -path "$T/service/log" \) -print0)
  say "client $n: no password in $checked logs"
}
