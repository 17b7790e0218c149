#!/bin/sh
# The Windows builds' emulator: wine-run.sh PREFIX LOADER PROGRAM [ARGUMENT...] runs a Windows
# program under wine in the wine prefix PREFIX. Wine's background processes (wineserver,
# services.exe) inherit the output pipes of the program that starts them, and ctest would wait
# for them: so they are started here first, away from those pipes, and kept for a minute
# after the last program ends.
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
loader=$2
shift 2
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
(
  flock 9
  if "$wineserver" -p60 </dev/null >/dev/null 2>&1 9>&-; then
    "$loader" wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$WINEPREFIX/.varirid-session.lock"
exec "$loader" "$@"
