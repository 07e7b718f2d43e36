#!/bin/bash
# Whole-process times of startri drawing its tallest triangle (height 32767,
# 1.6 GB of output), side by side in one session:
#   - into a pipe, beside a plain putchar_unlocked port writing the same bytes
#     (with the C library's own buffer for a pipe, and with a 64 KiB one);
#   - in an 80x25 terminal (a tmux pane of a private server), beside the same
#     program into a pipe;
#   - in that pane with standard output into /dev/null: the screen shown on the
#     keyboard's terminal, the byte stream logged to the output.
# The keys come from a pipe ("32767", then a final line), except in the last
# case, where they are typed in the pane before the program starts. Best of
# several runs each; a measurement, not a test.
#
#   startri_bench.sh STARTRI PLAIN PLAIN_BUFFERED [RUNS]
set -eu
. "$(dirname "$0")/timing.sh"
startri=$1 plain=$2 buffered=$3 runs=${4:-5}
dir=$(mktemp -d /tmp/startri-bench-XXXXXX)
trap 'tmux -S "$dir/socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
input='32767\nok\n'

# Wall time of one run into a pipe, in microseconds.
piped() {
  local start end
  start=$EPOCHREALTIME
  printf "$input" | "$1" | cat > /dev/null
  end=$EPOCHREALTIME
  elapsed_us "$start" "$end"
}

# Wall time of one run in the tmux pane (timed inside it), in microseconds.
in_tmux() {
  rm -f "$dir/time"
  tmux -S "$dir/socket" -f /dev/null new-session -d -x 80 -y 25 \
    "env LANG=C.UTF-8 TERM=screen bash -c 'start=\$EPOCHREALTIME; printf \"$input\" | \"$1\"; end=\$EPOCHREALTIME; echo \$(( \${end/./} - \${start/./} )) > \"$dir/time.tmp\"; mv \"$dir/time.tmp\" \"$dir/time\"'"
  while [[ ! -s $dir/time ]]; do sleep 0.05; done
  cat "$dir/time"
  tmux -S "$dir/socket" kill-server 2>/dev/null || true
}

# The same with the keyboard the pane's terminal and standard output into
# /dev/null: the keys are typed while the pane sleeps, before the program
# starts, and wait for it in the terminal's queue.
keyboard_in_tmux() {
  rm -f "$dir/time"
  tmux -S "$dir/socket" -f /dev/null new-session -d -x 80 -y 25 \
    "env LANG=C.UTF-8 TERM=screen bash -c 'touch \"$dir/up\"; sleep 0.3; start=\$EPOCHREALTIME; \"$1\" > /dev/null; end=\$EPOCHREALTIME; echo \$(( \${end/./} - \${start/./} )) > \"$dir/time.tmp\"; mv \"$dir/time.tmp\" \"$dir/time\"'"
  while [[ ! -e $dir/up ]]; do sleep 0.01; done
  tmux -S "$dir/socket" send-keys 32767 Enter ok Enter
  while [[ ! -s $dir/time ]]; do sleep 0.05; done
  rm -f "$dir/up"
  cat "$dir/time"
  tmux -S "$dir/socket" kill-server 2>/dev/null || true
}

for port in "$plain" "$buffered"; do
  cmp <(printf "$input" | "$startri") <(printf "$input" | "$port") || { echo "the plain port writes other bytes" >&2; exit 1; }
done

best_pipe= best_plain= best_buffered= best_tmux= best_keyboard=
for ((n = 0; n < runs; n++)); do
  # Interleaved, so a change in the machine's load falls on all alike.
  keep_best best_pipe "$(piped "$startri")"
  keep_best best_plain "$(piped "$plain")"
  keep_best best_buffered "$(piped "$buffered")"
  keep_best best_tmux "$(in_tmux "$startri")"
  keep_best best_keyboard "$(keyboard_in_tmux "$startri")"
done
awk -v runs="$runs" -v pipe="$best_pipe" -v plain="$best_plain" -v buffered="$best_buffered" -v tm="$best_tmux" -v kb="$best_keyboard" 'BEGIN {
  printf "%-46s %10s\n", "startri 32767, best of " runs, "ms"
  printf "%-46s %10.1f\n", "plain putchar_unlocked port, into a pipe", plain / 1000
  printf "%-46s %10.1f\n", "the same with a 64 KiB buffer, into a pipe", buffered / 1000
  printf "%-46s %10.1f\n", "startri, into a pipe", pipe / 1000
  printf "%-46s %10.1f\n", "startri, in an 80x25 tmux pane", tm / 1000
  printf "%-46s %10.1f\n", "startri > /dev/null, keyboard the pane", kb / 1000
  printf "pipe / plain port          = %.3f (target at most 1.0)\n", pipe / plain
  printf "pipe / plain port, 64 KiB  = %.3f\n", pipe / buffered
  printf "tmux / pipe                = %.3f (target at most 1.25)\n", tm / pipe
}'
