#!/bin/bash
# Whole-process times of harmsum at its slowest accuracy, on the hardware and
# the software extended arithmetic, beside the series taken literally: the
# plain float port (the yardstick) and, for scale, the same loop done on the
# x87's long double. Best of several runs each, the programs taking turns; a
# measurement, not a test.
#
#   harmsum_bench.sh HARMSUM HARMSUM_SOFT LITERAL [RUNS]
set -eu
. "$(dirname "$0")/timing.sh"
harmsum=$1 harmsum_soft=$2 literal=$3 runs=${4:-7}
eps=0.00000005960465

# Wall time of one run of a command in microseconds; its standard input is $eps.
time_us() {
  local start end
  start=$EPOCHREALTIME
  printf '%s\n' "$eps" | "$@" > /dev/null
  end=$EPOCHREALTIME
  elapsed_us "$start" "$end"
}

echo "harmsum output: $(printf '%s\n' "$eps" | "$harmsum")"
echo "soft output:    $(printf '%s\n' "$eps" | "$harmsum_soft")"
echo "float output:   $("$literal" "$eps")"
echo "x87 output:     $("$literal" "$eps" x87)"
# The four commands take turns, so that a change in the machine's load
# falls on all of them alike; each keeps its best time.
plain= hard= soft= x87=
for ((n = 0; n < runs; n++)); do
  keep_best plain "$(time_us "$literal" "$eps")"
  keep_best hard "$(time_us "$harmsum")"
  keep_best soft "$(time_us "$harmsum_soft")"
  keep_best x87 "$(time_us "$literal" "$eps" x87)"
done
awk -v runs="$runs" -v x87="$x87" -v plain="$plain" -v hard="$hard" -v soft="$soft" 'BEGIN {
  printf "%-36s %10s\n", "whole process, best of " runs, "ms"
  printf "%-36s %10.2f\n", "literal loop, plain float port", plain / 1000
  printf "%-36s %10.2f\n", "literal loop, long double on x87", x87 / 1000
  printf "%-36s %10.2f\n", "harmsum, hardware extended build", hard / 1000
  printf "%-36s %10.2f\n", "harmsum, software extended build", soft / 1000
  printf "hardware / float port = %.3f (target at most 0.25)\n", hard / plain
  printf "software / float port = %.3f (target at most 0.25)\n", soft / plain
  printf "software / hardware   = %.2f\n", soft / hard
}'
