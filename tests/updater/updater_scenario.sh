#!/usr/bin/env bash
# The updater program run from a temporary program folder, inside a private
# network namespace with a web server on 127.0.0.1:80:
#   - a whole update of three files (one of them a program);
#   - a 404, a connection reset in the middle of a file and a stalled
#     server, each of which stops the update and changes nothing installed;
#     offscreen there is no tray to tell of it, so the updater then ends;
#   - recipes that name "../x" or an absolute path, which are refused;
#   - recipes nested 100,000 deep or naming more than 2,000 files, refused
#     with a line in the log, after which the updater ends;
#   - a second updater started beside a running one ends at once.
# Exit 0 passed, 1 failed (also when the namespace cannot be made).
set -uo pipefail

BIN=$(cd "${1:?program folder}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)

say() { echo "[updater] $*"; }
FAILED=0
fail() { say "FAIL: $*"; FAILED=1; }

if [ "${OXU_IN_NETNS:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
    say "FAIL: this test needs a private network namespace (unshare -n, as root)"
    exit 1
  fi
  OXU_IN_NETNS=1 exec unshare -n bash "$0" "$@"
fi

[ -x "$BIN/OxuUpdate" ] || { say "FAIL: no OxuUpdate in $BIN"; exit 1; }
ip link set lo up || { say "FAIL: loopback cannot be brought up"; exit 1; }

T=$(mktemp -d /tmp/oxu-updater.XXXXXX)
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
serving() { python3 -c 'import socket; socket.create_connection(("127.0.0.1", 80), 1)' 2>/dev/null; }

export QT_QPA_PLATFORM=offscreen OXU_RUNTIME_DIR=$T/run
mkdir -p "$T/run" && chmod 700 "$T/run"
unset OXU_PROGRAM_DIR

# What the server offers: a new client program, a library and a translation.
W=$T/www
mkdir -p "$W/oxu"
printf '#!/bin/sh\necho "new client started" >> "$(dirname "$0")/client.log"\n' >"$W/oxu/Oxu"
head -c 300000 /dev/urandom >"$W/oxu/libSendalLogicDll.so"
head -c 5000 /dev/urandom >"$W/oxu/oxu_EN.qm"
cat >"$W/oxu/server_recipe.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Recipe>
  <File Name="Oxu" Version="1.12.0.3" RelativePath="/"/>
  <File Name="libSendalLogicDll.so" Version="1.12.0.3" RelativePath="/"/>
  <File Name="oxu_EN.qm" Version="1.12.0.3" RelativePath="/lang/"/>
</Recipe>
XML

# A program folder with the release before.
make_program_folder() {
  P=$T/$1
  rm -rf "$P"
  mkdir -p "$P/update" "$P/lang" "$P/debuginfo"
  cp "$BIN/OxuUpdate" "$P/OxuUpdate"
  [ -d "$BIN/updatelang" ] && cp -r "$BIN/updatelang" "$P/updatelang"
  printf '[UpdateServer]\nwebhost=127.0.0.1\nwebpath=/oxu/\n' >"$P/settings.ini"
  printf '#!/bin/sh\necho "old client started" >> "$(dirname "$0")/client.log"\n' >"$P/Oxu"
  chmod 755 "$P/Oxu"
  echo "old library" >"$P/libSendalLogicDll.so"
  echo "old translation" >"$P/lang/oxu_EN.qm"
  cat >"$P/update/client_recipe.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Recipe>
  <File Name="Oxu" Version="1.12.0.2" RelativePath="/"/>
  <File Name="libSendalLogicDll.so" Version="1.12.0.2" RelativePath="/"/>
  <File Name="oxu_EN.qm" Version="1.12.0.2" RelativePath="/lang/"/>
</Recipe>
XML
}

# Everything below the folder but the update folder and the log, with sums.
installed_state() {
  (cd "$P" && find . -path ./update -prune -o -path ./debuginfo -prune -o -print0 | sort -z \
     | xargs -0 -I{} sh -c 'if [ -f "{}" ]; then echo "{} $(stat -c %a "{}") $(sha1sum < "{}")"; else echo "{}"; fi')
}
log_has() { grep -q -F "$1" "$P/debuginfo/CommonLog.log" 2>/dev/null; }

whole_update() {
  python3 -m http.server 80 --bind 127.0.0.1 --directory "$W" >"$T/http.log" 2>&1 &
  local server=$!
  PIDS+=($server)
  wait_for 100 serving || { fail "the web server did not start"; return; }
  make_program_folder whole
  local rc
  timeout 60 "$P/OxuUpdate" >"$T/whole.out" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || fail "the updater ended with $rc after the update"
  local f
  cmp -s "$P/Oxu" "$W/oxu/Oxu" || fail "Oxu was not replaced"
  [ -x "$P/Oxu" ] || fail "Oxu is no longer executable"
  cmp -s "$P/libSendalLogicDll.so" "$W/oxu/libSendalLogicDll.so" || fail "the library was not replaced"
  cmp -s "$P/lang/oxu_EN.qm" "$W/oxu/oxu_EN.qm" || fail "the translation is not in lang"
  cmp -s "$P/update/client_recipe.xml" "$W/oxu/server_recipe.xml" || fail "the installed recipe is not the server's"
  [ "$(ls -A "$P/update")" = client_recipe.xml ] || fail "the update folder holds more: $(ls -A "$P/update" | tr '\n' ' ')"
  find "$P" -name '*__temp_*' | grep -q . && fail "temporary files were left"
  for f in Oxu libSendalLogicDll.so oxu_EN.qm; do
    log_has "PEMMET --- downloaded $f" || fail "no finished download of $f"
  done
  wait_for 50 grep -qs "new client started" "$P/client.log" || fail "the new client was not started"
  kill "$server"; wait "$server" 2>/dev/null
  say "whole update: three files in place, Oxu executable, recipes as expected, client started"
}

# failed_download MODE: the library fails; nothing installed changes.
failed_download() {
  local mode=$1
  : >"$W/requests.log"
  python3 "$HERE/bad_server.py" "$W" /oxu/libSendalLogicDll.so "$mode" >"$T/bad-$mode.log" 2>&1 &
  local server=$!
  PIDS+=($server)
  wait_for 100 serving || { fail "$mode: the web server did not start"; return; }
  make_program_folder "$mode"
  local before
  before=$(installed_state)
  "$P/OxuUpdate" >"$T/$mode.out" 2>&1 &
  local updater=$!
  PIDS+=($updater)
  local rc
  if [ "$mode" = stall ]; then
    # While the stalled download runs, a second updater beside this one
    # ends at once with 0.
    wait_for 100 grep -qs '^/oxu/libSendalLogicDll.so$' "$W/requests.log" || fail "stall: the library was not requested"
    timeout 20 "$P/OxuUpdate" >/dev/null 2>&1
    rc=$?
    [ "$rc" -eq 0 ] || fail "a second updater ended with $rc"
    kill -0 "$updater" 2>/dev/null || fail "the first updater ended when a second one started"
    say "second updater: ended at once with $rc"
  fi
  # The stalled request ends with the updater's 30-second time-out.
  wait_for 600 log_has "download of libSendalLogicDll.so failed" || fail "$mode: the failure was not noted"
  # No tray shows the failure, and no window is open: nothing is left to
  # reach this updater, so it ends.
  if wait_for 100 bash -c "! kill -0 $updater 2>/dev/null"; then
    wait "$updater"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$mode: the updater ended with $rc"
  else
    fail "$mode: the updater stayed running, invisible"
  fi
  [ "$(installed_state)" = "$before" ] || fail "$mode: installed files changed"
  find "$P" -name '*__temp_*' | grep -q . && fail "$mode: a temporary file was left"
  grep -q '^/oxu/oxu_EN.qm$' "$W/requests.log" && fail "$mode: the next file was still requested"
  cmp -s "$P/update/client_recipe.xml" "$W/oxu/server_recipe.xml" && fail "$mode: the server recipe was installed"
  say "$mode: $(grep -F 'download of libSendalLogicDll.so failed' "$P/debuginfo/CommonLog.log" | sed 's/.*PEMMET --- //; s/([0-9]*)$//'); the updater ended"
  kill "$updater" "$server" 2>/dev/null
  wait "$updater" "$server" 2>/dev/null
}

# refused_recipe NAME RELATIVEPATH
refused_recipe() {
  local name=$1 rel=$2
  local R=$T/www-refused
  rm -rf "$R"; mkdir -p "$R/oxu"
  cp "$W/oxu/Oxu" "$R/oxu/Oxu"
  printf 'escaped\n' >"$R/oxu/x"
  cat >"$R/oxu/server_recipe.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Recipe>
  <File Name="Oxu" Version="9" RelativePath="/"/>
  <File Name="$name" Version="9" RelativePath="$rel"/>
</Recipe>
XML
  python3 -m http.server 80 --bind 127.0.0.1 --directory "$R" >"$T/refused.log" 2>&1 &
  local server=$!
  PIDS+=($server)
  wait_for 100 serving || { fail "refused: the web server did not start"; return; }
  make_program_folder refused
  mkdir -p "$T/outside"
  local before
  before=$(installed_state)
  "$P/OxuUpdate" >"$T/refused.out" 2>&1 &
  local updater=$!
  PIDS+=($updater)
  wait_for 100 log_has "refused the update recipe" || fail "recipe naming \"$name\" in \"$rel\" was not refused"
  sleep 0.5
  [ "$(installed_state)" = "$before" ] || fail "\"$name\": installed files changed"
  [ -z "$(ls -A "$T/outside")" ] || fail "\"$name\": something was written outside"
  [ -e "$T/x" ] && fail "\"$name\": $T/x was written"
  [ -e "$P/update/server_recipe.xml" ] && fail "\"$name\": the refused recipe was kept"
  say "recipe naming \"$name\" in \"$rel\": refused, nothing written"
  kill "$updater" "$server" 2>/dev/null
  wait "$updater" "$server" 2>/dev/null
}

# refused_document WHAT LOGLINE: serves $T/www-doc/oxu/server_recipe.xml as
# it was written; the updater refuses it with LOGLINE in its log, fetches
# nothing more, changes nothing and ends by itself.
refused_document() {
  local what=$1 line=$2
  local R=$T/www-doc
  : >"$R/requests.log"
  python3 "$HERE/bad_server.py" "$R" /none 404 >"$T/doc.log" 2>&1 &
  local server=$!
  PIDS+=($server)
  wait_for 100 serving || { fail "$what: the web server did not start"; return; }
  make_program_folder document
  local before rc
  before=$(installed_state)
  timeout 60 "$P/OxuUpdate" >"$T/doc.out" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || fail "$what: the updater ended with $rc (124: it did not end by itself)"
  log_has "$line" || fail "$what: no \"$line\" in the log"
  [ "$(grep -cv '^/oxu/server_recipe.xml$' "$R/requests.log")" -eq 0 ] || fail "$what: more than the recipe was fetched"
  [ "$(installed_state)" = "$before" ] || fail "$what: installed files changed"
  [ -e "$P/update/server_recipe.xml" ] && fail "$what: the refused recipe was kept"
  say "$what: refused ($(grep -F "$line" "$P/debuginfo/CommonLog.log" | head -n1 | sed 's/.*msg://; s/([0-9]*)$//' | cut -c1-160)), the updater ended"
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
}

deep_recipe() { # depth
  python3 -c '
import sys
n = int(sys.argv[1])
sys.stdout.write("<Recipe><File Name=\"Oxu\" Version=\"9\" RelativePath=\"/\"/>" + "<a>" * n + "</a>" * n + "</Recipe>")' "$1"
}
many_files() { # count
  python3 -c '
import sys
n = int(sys.argv[1])
sys.stdout.write("<Recipe>" + "".join("<File Name=\"f%d\" Version=\"9\" RelativePath=\"/\"/>" % i for i in range(n)) + "</Recipe>")' "$1"
}

whole_update
for mode in 404 reset stall; do failed_download "$mode"; done
refused_recipe "../x" "/"
refused_recipe "x" "/../../"
refused_recipe "$T/outside/abs" "/"
mkdir -p "$T/www-doc/oxu"
deep_recipe 100000 >"$T/www-doc/oxu/server_recipe.xml"
refused_document "a recipe nested 100,000 deep" "refused the update recipe"
many_files 2001 >"$T/www-doc/oxu/server_recipe.xml"
refused_document "a recipe of 2,001 files" "names 2001 files, more than 2000"

[ "$FAILED" -eq 0 ] || exit 1
say "passed"
