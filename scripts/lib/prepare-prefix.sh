#!/usr/bin/env bash
# Makes (once) a Wine prefix whose programs run in a 1280x800 virtual desktop at the given DPI:
#   scripts/lib/prepare-prefix.sh PREFIX [DPI]
# The scenarios at another display scale run in such a prefix; the test command's CTest run makes it
# before them.
set -euo pipefail
source "$(dirname "$0")/common.sh"
[ $# -ge 1 ] || { echo "usage: $0 PREFIX [DPI]" >&2; exit 2; }
WINEPREFIX=$(realpath -m "$1")
export WINEPREFIX
prepare_prefix "${2:-96}"
