#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, as ctest's emulator:
#
#   tools/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
#   tools/wine-run.sh --start PREFIX     makes the prefix if need be and keeps a wineserver
#   tools/wine-run.sh --stop PREFIX      ends that wineserver
#
# PREFIX is the wine prefix (inside the build folder), made on first use. No
# display is needed: the programs are console programs. Standard input and
# output pass straight through; the program's status is this script's.
#
# Wine now and then fails to start a process at all (its loader reports
# status c0000018 before the program runs). Such a start is tried again, up to
# three times, and noted in PREFIX.retries; any other failure, and any output
# of the program's own, is passed on as it is.
set -euo pipefail

# WINE_RUN_WINE and WINE_RUN_WINESERVER name others (the runner's own test).
wine=${WINE_RUN_WINE:-/usr/lib/wine/wine64}
[ -x "${wine}" ] || wine=$(command -v wine64 || command -v wine)
wineserver=${WINE_RUN_WINESERVER:-/usr/lib/wine/wineserver}
[ -x "${wineserver}" ] || wineserver=$(command -v wineserver)

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Headless unless a caller (the console tests, on a virtual display) gives one.
[ -n "${WINE_RUN_DISPLAY:-}" ] || unset DISPLAY WAYLAND_DISPLAY

make_prefix() {
  WINEPREFIX=$(realpath -m "$1")
  export WINEPREFIX
  [ -f "${WINEPREFIX}/.made" ] && return 0
  mkdir -p "$(dirname "${WINEPREFIX}")"
  # Several tests may start at once on a fresh prefix: one makes it.
  exec 9>"${WINEPREFIX}.lock"
  flock 9
  if [ ! -f "${WINEPREFIX}/.made" ]; then
    "${wine}" wineboot --init >/dev/null 2>&1 || true
    "${wineserver}" -w
    mkdir -p "${WINEPREFIX}"
    touch "${WINEPREFIX}/.made"
  fi
  flock -u 9
  exec 9>&-
}

case "${1:-}" in
  --start)
    make_prefix "$2"
    "${wineserver}" -p
    exit 0 ;;
  --stop)
    WINEPREFIX=$(realpath -m "$2")
    export WINEPREFIX
    "${wineserver}" -k 2>/dev/null || true
    exit 0 ;;
esac

[ $# -ge 2 ] || { echo "usage: tools/wine-run.sh PREFIX PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }
make_prefix "$1"
shift

# Address-space randomisation off: with it, the loader's failure is rarer still.
norandom=()
setarch -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)

# Standard input closed: wine would take the lowest free descriptor for a
# directory of its own, which the program would then read. A Windows program
# started without standard input has none, whose reads end at once, as
# /dev/null's do.
if { exec 3<&0; } 2>/dev/null; then exec 3<&-; else exec </dev/null; fi

errors=$(mktemp)
trap 'rm -f "${errors}"' EXIT
for attempt in 1 2 3; do
  status=0
  "${norandom[@]}" "${wine}" "$@" 2>"${errors}" || status=$?
  if head -n 1 "${errors}" | grep -q '^wine: could not load .*c0000018' && [ "${attempt}" -lt 3 ]; then
    { date -u '+%F %T'; echo "start of $1 failed (c0000018), try ${attempt}"; cat "${errors}"; } >>"${WINEPREFIX}.retries"
    continue
  fi
  break
done
cat "${errors}" >&2
exit "${status}"
