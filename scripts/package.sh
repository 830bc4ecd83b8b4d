#!/usr/bin/env bash
# Builds corvixgui.exe (mingw preset) when needed and its setup program with NSIS:
# build/corvixgui-<version>-setup.exe, the version being the project's VERSION in CMakeLists.txt.
# Prints the setup's path last.
set -euo pipefail
source "$(dirname "$0")/lib/common.sh"
cd "$ROOT"

ensure_packages
build_mingw >&2

version=$(project_version)
[ -n "$version" ] || { echo "no VERSION in the project() line of CMakeLists.txt" >&2; exit 1; }
setup="$BUILD/corvixgui-$version-setup.exe"
say "setup $setup" >&2
makensis -V2 -NOCD "-DVERSION=$version" "-DPROGRAM_EXE=$BUILD/mingw/src/corvixgui.exe" "-DOUTFILE=$setup" \
  installer/corvixgui.nsi >&2
echo "$setup"
