#!/usr/bin/env bash
# Makes the Wine prefix (WINEPREFIX) once, before the tests that run under
# Wine share it; its first start takes some seconds.
set -euo pipefail
: "${WINEPREFIX:?}"
export WINEDEBUG=-all
wineboot --init >/dev/null 2>&1 || true
wineserver -w
test -d "$WINEPREFIX/drive_c"
