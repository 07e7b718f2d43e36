#!/usr/bin/env bash
# Runs a command on a virtual X display of its own, for wine's console
# window: Xvfb picks a free display number itself (-displayfd), so tests
# side by side, and any other Xvfb on the machine, never take the same one.
#
#   with_display.sh COMMAND [ARGUMENTS...]
set -euo pipefail
dir=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "${xvfb}" ]; then
    kill "${xvfb}" 2>/dev/null || true
    wait "${xvfb}" 2>/dev/null || true
  fi
  rm -rf "${dir}"
}
trap cleanup EXIT
mkfifo "${dir}/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"${dir}/display" 2>"${dir}/errors" &
xvfb=$!
# The number, once the server listens; nothing if it could not start.
read -r number <"${dir}/display" || true
if [ -z "${number:-}" ]; then
  echo "with_display.sh: Xvfb did not start:" >&2
  cat "${dir}/errors" >&2
  exit 1
fi
status=0
DISPLAY=":${number}" "$@" || status=$?
exit "${status}"
