#!/usr/bin/env bash
# Every text the sources hand to tr() has a finished translation in every
# .ts file of its program: lupdate merges the sources into copies of the
# committed files, and any entry it leaves unfinished is listed.
#
#   translations_check.sh <lupdate> <source root>
set -uo pipefail
LUPDATE=${1:?lupdate}
ROOT=${2:?source root}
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
exit $failed
