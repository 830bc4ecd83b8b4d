#!/usr/bin/env bash
# Installs what is missing, checks that includes point down the layers, builds both halves and runs every
# test tier: the core's unit tests natively, then the Windows tests and the end-to-end scenarios under Wine
# in a virtual desktop (Xvfb when there is no screen), the scenarios against the real daemon, and the setup
# program's install and uninstall.
# Exits non-zero when anything fails.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$ROOT"

ensure_packages

say "layers: every include between folders points down"
python3 scripts/check-layers.py

say "core: build and unit tests"
build_native
ctest --preset native

say "core: unit tests under the address and undefined-behaviour sanitizers"
build_native_sanitize
ctest --preset native-sanitize

say "Windows: build"
build_mingw

say "Windows: tests under Wine"
CORVIX_FORCE_XVFB=1
trap stop_display EXIT
ensure_display
prepare_prefix
ctest --preset mingw

say "real daemon: OpenVPN 2.6 built from third_party/ against Debian's openvpn servers"
scripts/test-real-daemon.sh

say "setup program: install, run and uninstall under Wine"
CORVIX_DISPLAY_READY=1 scripts/test-setup.sh
