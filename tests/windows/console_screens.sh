#!/usr/bin/env bash
# Plays one key script to a program twice, the native build's in a tmux pane
# (80x25 unless the script gives a size) and the Windows build's on a wine console through console_driver,
# and fails unless both show the same screens (characters, cursor, colours)
# and end with the same status. The script's commands are console_driver's.
#
#   console_screens.sh NATIVE_PROGRAM WINDOWS_PROGRAM.exe SCRIPT SCRATCH WINE_RUN PREFIX DRIVER.exe
set -euo pipefail
native=$1 windows=$2 script=$3 scratch=$4 wine_run=$5 prefix=$6 driver=$7
rm -rf "${scratch}"
mkdir -p "${scratch}"

# The terminal's and the console's size: 80x25 unless the script says
# "size COLUMNSxLINES".
size=$(sed -n 's/^size //p' "${script}")
size=${size:-80x25}
columns=${size%x*} lines=${size#*x}

# ---- The native program in tmux ----
socket="${scratch}/tmux.socket"
t() { tmux -u -f /dev/null -S "${socket}" "$@"; }
trap 't kill-server 2>/dev/null || true' EXIT
t new-session -d -x "${columns}" -y "${lines}" \
  "env -u TMUX LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=screen sh -c 'trap : INT QUIT; \"\$0\"; echo \$? > \"\$1\"; exec sleep 600' '${native}' '${scratch}/status'" \
  \; set-option -g remain-on-exit on \; resize-window -x "${columns}" -y "${lines}"

capture() {
  t capture-pane -p -N | sed 's/ *$//' | head -n "${lines}" | awk -v n="${lines}" '{print} END {for (i = NR; i < n; i++) print ""}'
  t display-message -p 'cursor #{cursor_x},#{cursor_y}'
  # Any colour of its own (an SGR with a colour) shows in the escaped capture.
  if t capture-pane -p -e | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|10[0-7]|38|48)[;m]'; then
    echo "colours set"
  else
    echo "colours own"
  fi
}

settled() {
  local last now since=$SECONDS stable=0
  last=$(capture)
  for _ in $(seq 1 400); do
    sleep 0.05
    now=$(capture)
    if [ "${now}" = "${last}" ]; then
      stable=$((stable + 1))
      [ "${stable}" -ge 12 ] && break
    else
      stable=0
      last=${now}
    fi
  done
  printf '%s\n' "${last}"
}

{
  while IFS= read -r line || [ -n "${line}" ]; do
    word=${line%% *}
    arg=${line#* }
    [ "${word}" = "${line}" ] && arg=
    case "${word}" in
      text) t send-keys -l -- "${arg}" ;;
      key) t send-keys "${arg}" ;;
      break) t send-keys C-c ;;
      wait)
        for _ in $(seq 1 600); do
          t capture-pane -p -N | grep -qF -- "${arg}" && break
          sleep 0.05
        done ;;
      screen) echo "--- screen"; settled ;;
      end)
        for _ in $(seq 1 600); do
          [ -s "${scratch}/status" ] && break
          sleep 0.05
        done
        echo "status $(cat "${scratch}/status")"
        # The terminal's restore is the native tests' (test_e2e_signals and
        # others); here the console's is checked against it.
        echo "console restored" ;;
      ''|'#'*|size) ;;
      *) echo "unknown command: ${line}" >&2; exit 2 ;;
    esac
  done < "${script}"
} > "${scratch}/native.screens"

# ---- The Windows program on a wine console ----
winpath() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
SIZE=${size} WINE_RUN_DISPLAY=1 "$(dirname "$0")/with_display.sh" "${wine_run}" "${prefix}" "${driver}" "$(winpath "${windows}")" "$(winpath "${script}")" \
  > "${scratch}/windows.screens"

if ! diff -u "${scratch}/native.screens" "${scratch}/windows.screens"; then
  echo "the screens differ: --- native (tmux), +++ Windows (wine console)" >&2
  exit 1
fi
echo "same screens: $(grep -c -- '--- screen' "${scratch}/native.screens"), $(grep '^status' "${scratch}/native.screens")"
