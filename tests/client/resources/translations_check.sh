#!/usr/bin/env bash
# Every text the sources hand to tr() has a finished translation in every
# .ts file of its program: lupdate merges the sources into copies of the
# committed files, and any entry it leaves unfinished is listed.
# Then the compiled .qm files are asked for every call site's text under the
# context the running program asks with (its class's Q_OBJECT name or its
# Q_DECLARE_TR_FUNCTIONS argument, which lupdate does not read): a text filed
# under another context than the one asked for never shows translated.
#
#   translations_check.sh <lupdate> <source root> <qmlookup> <program folder>
set -uo pipefail
LUPDATE=${1:?lupdate}
ROOT=${2:?source root}
QMLOOKUP=${3:?qmlookup}
PROGRAM_DIR=${4:?program folder}
HERE=$(cd "$(dirname "$0")" && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT

failed=0
# check NAME SOURCE_FOLDER LUPDATE_OPTIONS... -- TS_FILES...
check() {
  local name=$1 folder=$2 opts=() copies=() ts
  shift 2
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  mkdir -p "$T/$name"
  for ts in "$@"; do
    cp "$ROOT/$ts" "$T/$name/" || { echo "missing $ts"; failed=1; return; }
    copies+=("$T/$name/$(basename "$ts")")
  done
  if ! "$LUPDATE" "${opts[@]}" -locations none "$ROOT/$folder" -ts "${copies[@]}" >"$T/$name.log" 2>&1; then
    cat "$T/$name.log"; failed=1; return
  fi
  for ts in "${copies[@]}"; do
    python3 - "$ts" <<'PY' || failed=1
import sys
import xml.etree.ElementTree as ET
missing = []
for ctx in ET.parse(sys.argv[1]).getroot().iter("context"):
    for m in ctx.iter("message"):
        tr = m.find("translation")
        if tr is not None and tr.get("type") == "unfinished":
            missing.append("%s: %r" % (ctx.findtext("name"), m.findtext("source")))
name = sys.argv[1].rsplit("/", 1)[-1]
if missing:
    print("%s: %d texts without a translation:" % (name, len(missing)))
    print("\n".join("  " + x for x in missing))
    sys.exit(1)
print("%s: every text translated" % name)
PY
  done
}

TSDIR=client/resources/translations
check client client -recursive -extensions cpp,h,ui -- \
  $TSDIR/oxu_ZH.ts $TSDIR/oxu_TR.ts $TSDIR/oxu_EN.ts
check updater updater -extensions cpp,h -- \
  updater/translations/oxuupdate_ZH.ts updater/translations/oxuupdate_TR.ts updater/translations/oxuupdate_EN.ts
check crashreporter crashreporter -extensions cpp,h -- \
  crashreporter/translations/fellwick_ZH.ts crashreporter/translations/fellwick_TR.ts crashreporter/translations/fellwick_EN.ts
# asked NAME SOURCE_FOLDER LUPDATE_OPTIONS... -- QM_FILES...
asked() {
  local name=$1 folder=$2 opts=()
  shift 2
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  shift
  mkdir -p "$T/asked"
  if ! "$LUPDATE" "${opts[@]}" -locations absolute "$ROOT/$folder" -ts "$T/asked/${name}_XX.ts" \
       >"$T/asked/$name.log" 2>&1; then
    cat "$T/asked/$name.log"; failed=1; return
  fi
  python3 "$HERE/trcontexts.py" "$T/asked/${name}_XX.ts" "$ROOT/$folder" "$T/asked/$name.json" || failed=1
  "$QMLOOKUP" "$T/asked/$name.json" "$@" || failed=1
}

# English is the source language: only the Chinese files must answer.
asked client client -recursive -extensions cpp,h,ui -- \
  "$PROGRAM_DIR/lang/oxu_ZH.qm" "$PROGRAM_DIR/lang/oxu_TR.qm"
asked updater updater -extensions cpp,h -- \
  "$PROGRAM_DIR/updatelang/oxuupdate_ZH.qm" "$PROGRAM_DIR/updatelang/oxuupdate_TR.qm"
asked crashreporter crashreporter -extensions cpp,h -- \
  "$PROGRAM_DIR/dumperlang/fellwick_ZH.qm" "$PROGRAM_DIR/dumperlang/fellwick_TR.qm"
exit $failed
