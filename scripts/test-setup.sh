#!/usr/bin/env bash
# The setup program's scenarios: makes the setup (scripts/package.sh), then installs, runs and uninstalls
# it under Wine in the test prefix. scripts/test.sh runs it with its display and prefix; alone, it makes
# its own. Exits non-zero when a scenario fails.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$ROOT"

setup=$("$ROOT/scripts/package.sh")

if [ -z "${CORVIX_DISPLAY_READY:-}" ]; then
  CORVIX_FORCE_XVFB=1
  trap stop_display EXIT
  ensure_display
  prepare_prefix
fi

say "setup scenarios with $setup"
export CORVIX_SETUP_EXE="$setup"
export CORVIX_VERSION
CORVIX_VERSION=$(project_version)
export CORVIX_EXE="$BUILD/mingw/src/corvixgui.exe"
export FAKE_DAEMON_EXE="$BUILD/mingw/tests/fake-daemon/openvpn.exe"
export SETUP_TEST_WORK_DIR="$BUILD/setup-test"
mkdir -p "$SETUP_TEST_WORK_DIR"
cd "$BUILD/mingw/tests/installer"
wine ./setup_tests.exe "$@"
