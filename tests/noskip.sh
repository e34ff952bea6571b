# Sourced by the test scripts. skip_or_fail WHY...: a test that cannot run on
# this machine ends as skipped (exit 77, which its CTest entry names as its
# SKIP_RETURN_CODE); under OXU_NO_SKIP=1, as CI runs the tests, it fails
# instead, so that a green run means that it ran.
# shellcheck shell=bash
skip_or_fail() {
  if [ "${OXU_NO_SKIP:-}" = 1 ]; then
    echo "FAILED: cannot run here: $* (OXU_NO_SKIP=1 turns a skip into a failure)"
    exit 1
  fi
  echo "SKIPPED: $*"
  exit 77
}
