#!/usr/bin/env bash
# Plays a key script to a Windows program on a wine console through
# console_driver and compares its screens with the ones kept beside the
# script (SCRIPT with .screens for .keys): for what has no native twin.
#
#   console_expect.sh WINDOWS_PROGRAM.exe SCRIPT SCRATCH WINE_RUN PREFIX DRIVER.exe
set -euo pipefail
windows=$1 script=$2 scratch=$3 wine_run=$4 prefix=$5 driver=$6
rm -rf "${scratch}"
mkdir -p "${scratch}"
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
WINE_RUN_DISPLAY=1 "$(dirname "$0")/with_display.sh" "${wine_run}" "${prefix}" "${driver}" "$(winpath "${windows}")" "$(winpath "${script}")" \
  >"${scratch}/windows.screens"
diff -u "${script%.keys}.screens" "${scratch}/windows.screens"
