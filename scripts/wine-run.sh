#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in a private prefix:
#
#   scripts/wine-run.sh PREFIX program.exe [arguments...]   run one program, pass on its exit code
#   scripts/wine-run.sh PREFIX --start                      keep a warm Wine server running
#   scripts/wine-run.sh PREFIX --stop                       end the server and all its programs
#
#   OSTRA_WINE_DISPLAY=:N scripts/wine-run.sh ...          the same on the X display :N
#
# The prefix is made on first use (without the Mono and Gecko installers), once even when
# several programs start at the same moment. Many programs starting together against a server
# that has just started can leave one hanging at exit; a parallel run (ctest -j) therefore
# starts a warm server first with --start and ends it with --stop.
set -euo pipefail
prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
# Headless: no display at all, or the virtual one of the Windows stage (OSTRA_WINE_DISPLAY,
# an Xvfb display) on which windows are really drawn.
unset DISPLAY WAYLAND_DISPLAY
if [ -n "${OSTRA_WINE_DISPLAY:-}" ]; then
    export DISPLAY=$OSTRA_WINE_DISPLAY
fi

if [ ! -f "$WINEPREFIX/.ostra-ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.ostra-ready" ]; then
            wineboot --init >/dev/null 2>&1
            # Windows draw their own frames and captions, as on Windows: on a virtual display
            # there is no window manager to draw them.
            for value in Managed Decorated; do
                wine reg add 'HKCU\Software\Wine\X11 Driver' /v $value /d N /f >/dev/null 2>&1
            done
            wineserver -w
            touch "$WINEPREFIX/.ostra-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

case "${1:-}" in
    --start)
        wineserver -p
        # One program alone brings up the prefix's background services.
        wine cmd /c exit >/dev/null 2>&1
        ;;
    --stop)
        wineserver -k || true
        ;;
    *)
        exec wine "$@"
        ;;
esac
