# Sourced by the Wine wrappers: one prefix per checkout, quiet, and Wine's debugger off so
# that a crash ends the process with a failing status (with the debugger on, it exits 0).
qv_top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$qv_top/.cache/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
# mscoree and mshtml off: a new prefix would otherwise ask to install Mono and Gecko.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEARCH=win64
# Debian puts no wine64 on the PATH; the 64-bit loader sits in Wine's library folder.
qv_wine="$(command -v wine64 || true)"
[[ -n "$qv_wine" ]] || qv_wine=/usr/lib/wine/wine64
[[ -x "$qv_wine" ]] || qv_wine="$(command -v wine || true)"
qv_wineserver="$(command -v wineserver || true)"
[[ -n "$qv_wineserver" ]] || qv_wineserver=/usr/lib/wine/wineserver
if [[ -z "$qv_wine" || ! -x "$qv_wineserver" ]]; then
  echo "wine: Wine is missing; run scripts/setup" >&2
  exit 1
fi

# Programs of a run share the display that wine-server started with the run's wineserver.
if [[ -f "$WINEPREFIX.run/display" ]]; then
  DISPLAY="$(cat "$WINEPREFIX.run/display")"
  export DISPLAY
fi

# Creates the prefix once; concurrent callers wait for the first.
qv_wine_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
      echo "wine: preparing $WINEPREFIX" >&2
      DISPLAY= "$qv_wine" wineboot --init >/dev/null 2>&1
      "$qv_wineserver" --wait
      [[ -f "$WINEPREFIX/system.reg" ]] || { echo "wine: could not prepare $WINEPREFIX" >&2; exit 1; }
    fi
  ) 9>"$WINEPREFIX.lock"
}
