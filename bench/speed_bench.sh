#!/bin/bash
# The speed users feel, each case a ratio to its yardstick measured side by
# side in one run (the two take turns, round after round, and the median of
# the rounds' ratios is shown, so a change in the machine's load falls on
# both alike):
#   - start-up: pisum, startri and notecombo each given a line that ends them
#     at once, CPU time against a trivial C program that reads a line and
#     prints one;
#   - startri 32767 into a pipe (wall time) and into /dev/null (CPU), against
#     a plain putchar_unlocked port with a 64 KiB stdout buffer;
#   - harmsum at its slowest accuracy, CPU, against the plain float port of
#     its literal loop;
#   - notecombo 32767 32767 32767 32760 into /dev/null, CPU, against a plain
#     printf port.
# A measurement, not a test.
#
#   speed_bench.sh TRIVIAL PISUM HARMSUM NOTECOMBO STARTRI STARTRI_PLAIN FLOAT_PORT NOTECOMBO_PLAIN [ROUNDS]
set -eu
# No controlling terminal: pisum's screen clear would go to it.
if [[ -z ${SPEED_BENCH_DETACHED:-} ]] && command -v setsid >/dev/null; then
  SPEED_BENCH_DETACHED=1 exec setsid -w "$0" "$@"
fi
. "$(dirname "$0")/timing.sh"
trivial=$1 pisum=$2 harmsum=$3 notecombo=$4 startri=$5 startri_plain=$6 float_port=$7 notecombo_plain=$8
rounds=${9:-5}
starts=${STARTS:-200}  # runs per start-up measurement
dir=$(mktemp -d /tmp/speed-bench-XXXXXX)
trap 'rm -rf "$dir"' EXIT
eps=0.00000005960465
printf '0.5\n\n' > "$dir/pisum"
printf '1\n' > "$dir/startri"
printf '0 0 0 0\n' > "$dir/notecombo"
printf 'x\n' > "$dir/trivial"
printf '32767\nok\n' > "$dir/startri_tall"
printf '32767 32767 32767 32760\n' > "$dir/notecombo_all"
printf '%s\n' "$eps" > "$dir/eps"

# Sets children_us to the CPU time (user and system) of this shell's
# children so far, in microseconds. Called in the shell that ran them, never
# in a command substitution: there `times` would tell another shell's.
children_cpu() {
  times > "$dir/times"
  children_us=$(tail -n 1 "$dir/times" | awk '{
    us = 0
    for (i = 1; i <= NF; i++) { split($i, ms, "m"); sub("s", "", ms[2]); us += (ms[1] * 60 + ms[2]) * 1e6 }
    printf "%d\n", us }')
}

# cpu_us RUNS INPUT COMMAND...: the children's CPU time of RUNS runs of
# COMMAND, standard input from INPUT, output to /dev/null.
cpu_us() {
  local runs=$1 input=$2 before i
  shift 2
  children_cpu
  before=$children_us
  for ((i = 0; i < runs; i++)); do "$@" < "$input" > /dev/null 2>&1 || true; done
  children_cpu
  echo $((children_us - before))
}

# piped_us INPUT COMMAND...: the wall time of one run into `cat >/dev/null`.
piped_us() {
  local input=$1 start end
  shift
  start=$EPOCHREALTIME
  "$@" < "$input" | cat > /dev/null
  end=$EPOCHREALTIME
  elapsed_us "$start" "$end"
}

# The yardsticks must write what the programs write.
cmp <("$startri" < "$dir/startri_tall") <("$startri_plain" < "$dir/startri_tall") || { echo "the startri port writes other bytes" >&2; exit 1; }
cmp <("$notecombo" < "$dir/notecombo_all") <("$notecombo_plain" < "$dir/notecombo_all") || { echo "the notecombo port writes other bytes" >&2; exit 1; }

declare -A ratios
add() { ratios[$1]+="$2 "; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }

for ((r = 0; r < rounds; r++)); do
  t=$(cpu_us "$starts" "$dir/trivial" "$trivial")
  add pisum_start "$(ratio "$(cpu_us "$starts" "$dir/pisum" "$pisum")" "$t")"
  t2=$(cpu_us "$starts" "$dir/trivial" "$trivial")
  add startri_start "$(ratio "$(cpu_us "$starts" "$dir/startri" "$startri")" "$t2")"
  t3=$(cpu_us "$starts" "$dir/trivial" "$trivial")
  add notecombo_start "$(ratio "$(cpu_us "$starts" "$dir/notecombo" "$notecombo")" "$t3")"
  add startri_pipe "$(ratio "$(piped_us "$dir/startri_tall" "$startri")" "$(piped_us "$dir/startri_tall" "$startri_plain")")"
  add startri_null "$(ratio "$(cpu_us 1 "$dir/startri_tall" "$startri")" "$(cpu_us 1 "$dir/startri_tall" "$startri_plain")")"
  add harmsum "$(ratio "$(cpu_us 3 "$dir/eps" "$harmsum")" "$(cpu_us 3 "$dir/eps" "$float_port" "$eps")")"
  add notecombo_all "$(ratio "$(cpu_us 1 "$dir/notecombo_all" "$notecombo")" "$(cpu_us 1 "$dir/notecombo_all" "$notecombo_plain")")"
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'; }
row() { printf '%-58s %-20s %s\n' "$1" "$(echo "${ratios[$2]}" | median)" "$3"; }
printf '%-58s %-20s %s\n' "case (median of $rounds rounds, range)" "ratio" "target"
row "start-up, pisum, CPU / trivial C program" pisum_start "at most 1.15"
row "start-up, startri, CPU / trivial C program" startri_start "at most 1.15"
row "start-up, notecombo, CPU / trivial C program" notecombo_start "at most 1.15"
row "startri 32767 | cat, wall / 64 KiB putchar_unlocked port" startri_pipe "at most 0.5"
row "startri 32767 > /dev/null, CPU / 64 KiB port" startri_null "at most 0.5"
row "harmsum $eps, CPU / plain float port" harmsum "at most 0.10"
row "notecombo 32767 32767 32767 32760, CPU / printf port" notecombo_all "at most 0.3"
