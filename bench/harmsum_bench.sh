#!/bin/bash
# Whole-process times of harmsum at its slowest accuracy, on the hardware and
# the software extended arithmetic, beside the series taken literally in
# native long double (on the x87 itself, and as the compiler narrows it to
# float operations). Best of several runs each; a measurement, not a test.
#
#   harmsum_bench.sh HARMSUM HARMSUM_SOFT LITERAL [RUNS]
set -eu
harmsum=$1 harmsum_soft=$2 literal=$3 runs=${4:-7}
eps=0.00000005960465

# Best wall time of a command in microseconds; its standard input is $eps.
best() {
  local best_us= start end us
  for ((n = 0; n < runs; n++)); do
    start=$EPOCHREALTIME
    printf '%s\n' "$eps" | "$@" > /dev/null
    end=$EPOCHREALTIME
    us=$(( (${end/./} - ${start/./}) ))
    if [[ -z $best_us || $us -lt $best_us ]]; then best_us=$us; fi
  done
  echo "$best_us"
}

echo "harmsum output: $(printf '%s\n' "$eps" | "$harmsum")"
echo "literal output: $("$literal" "$eps")"
echo "plain output:   $("$literal" "$eps" plain)"
hard=$(best "$harmsum")
soft=$(best "$harmsum_soft")
lit=$(best "$literal" "$eps")
plain=$(best "$literal" "$eps" plain)
awk -v runs="$runs" -v lit="$lit" -v plain="$plain" -v hard="$hard" -v soft="$soft" 'BEGIN {
  printf "%-36s %10s\n", "whole process, best of " runs, "ms"
  printf "%-36s %10.2f\n", "literal loop, long double on x87", lit / 1000
  printf "%-36s %10.2f\n", "literal loop, narrowed by compiler", plain / 1000
  printf "%-36s %10.2f\n", "harmsum, hardware extended", hard / 1000
  printf "%-36s %10.2f\n", "harmsum, software extended", soft / 1000
  printf "hardware / literal  = %.3f (target at most 0.25)\n", hard / lit
  printf "hardware / narrowed = %.3f\n", hard / plain
  printf "software / hardware = %.2f (target at most 10)\n", soft / hard
}'
