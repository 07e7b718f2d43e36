#!/bin/bash
# The speed users feel, each case a ratio to its yardstick measured side by
# side in one run (the two take turns, round after round, and the median of
# the rounds' ratios is shown, so a change in the machine's load falls on
# both alike):
#   - start-up: pisum, startri and notecombo each given a line that ends them
#     at once, CPU time against a trivial C program that reads a line and
#     prints one;
#   - startri 32767 into a pipe (wall time) and into /dev/null (CPU), against
#     a plain putchar_unlocked port with a 64 KiB stdout buffer; into
#     /dev/null (CPU) against a generator that copies each row from a
#     template, the byte stream's own cost; into a new file (CPU) against dd
#     writing as many 64 KiB blocks of zeros there, the cost of the file's
#     writes (the file in the bench's directory under /tmp: the row names
#     its file system);
#   - harmsum at its slowest accuracy, CPU, against the plain float port of
#     its literal loop;
#   - notecombo 32767 32767 32767 32760 into /dev/null, CPU, against a plain
#     printf port.
# A measurement, not a test.
#
# CPU times are taken by cpu_runs (program and yardstick in turn, the ratio
# of their median runs, from wait4), wall times here.
#
#   speed_bench.sh CPU_RUNS TRIVIAL PISUM HARMSUM NOTECOMBO STARTRI STARTRI_PLAIN FLOAT_PORT NOTECOMBO_PLAIN
#                  STARTRI_TEMPLATE [ROUNDS]
set -eu
# No controlling terminal: pisum's screen clear would go to it.
if [[ -z ${SPEED_BENCH_DETACHED:-} ]] && command -v setsid >/dev/null; then
  SPEED_BENCH_DETACHED=1 exec setsid -w "$0" "$@"
fi
. "$(dirname "$0")/timing.sh"
cpu_runs=$1 trivial=$2 pisum=$3 harmsum=$4 notecombo=$5 startri=$6 startri_plain=$7 float_port=$8 notecombo_plain=$9
startri_template=${10}
rounds=${11:-5}
starts=${STARTS:-400}  # runs per start-up measurement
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

# cpu_ratio [-o FILE] RUNS INPUT pipe|file COMMAND... --vs INPUT pipe|file YARDSTICK...:
# the ratio of the two's median CPU times, the runs taking turns (cpu_runs).
cpu_ratio() { "$cpu_runs" "$@"; }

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
cmp <("$startri" < "$dir/startri_tall") <("$startri_template" < "$dir/startri_tall") || { echo "the startri template generator writes other bytes" >&2; exit 1; }
# dd writes the same amount to the file, in whole 64 KiB blocks.
startri_size=$("$startri" < "$dir/startri_tall" | wc -c)
dd_blocks=$(((startri_size + 65535) / 65536))
file_system=$(df --output=fstype "$dir" | tail -1)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }
declare -A ratios
add() { ratios[$1]+="$2 "; }

for ((r = 0; r < rounds; r++)); do
  # As a script starts them: `printf ... | program`.
  add pisum_start "$(cpu_ratio "$starts" "$dir/pisum" pipe "$pisum" --vs "$dir/trivial" pipe "$trivial")"
  add startri_start "$(cpu_ratio "$starts" "$dir/startri" pipe "$startri" --vs "$dir/trivial" pipe "$trivial")"
  add notecombo_start "$(cpu_ratio "$starts" "$dir/notecombo" pipe "$notecombo" --vs "$dir/trivial" pipe "$trivial")"
  # And with the input a file, where the program must be ready to give back
  # what it read and did not use.
  add startri_file "$(cpu_ratio "$starts" "$dir/startri" file "$startri" --vs "$dir/trivial" file "$trivial")"
  add startri_pipe "$(ratio "$(piped_us "$dir/startri_tall" "$startri")" "$(piped_us "$dir/startri_tall" "$startri_plain")")"
  add startri_null "$(cpu_ratio 3 "$dir/startri_tall" file "$startri" --vs "$dir/startri_tall" file "$startri_plain")"
  add startri_template "$(cpu_ratio 5 "$dir/startri_tall" file "$startri" --vs "$dir/startri_tall" file "$startri_template")"
  add startri_into_file "$(cpu_ratio -o "$dir/out" 5 "$dir/startri_tall" file "$startri" \
    --vs "$dir/startri_tall" file "$(command -v dd)" if=/dev/zero bs=64k count="$dd_blocks")"
  add harmsum "$(cpu_ratio 5 "$dir/eps" pipe "$harmsum" --vs "$dir/eps" pipe "$float_port" "$eps")"
  add notecombo_all "$(cpu_ratio 11 "$dir/notecombo_all" file "$notecombo" --vs "$dir/notecombo_all" file "$notecombo_plain")"
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f (%.2f-%.2f)", m, v[1], v[NR] }'; }
row() { printf '%-58s %-20s %s\n' "$1" "$(echo "${ratios[$2]}" | median)" "$3"; }
printf '%-58s %-20s %s\n' "case (median of $rounds rounds, range)" "ratio" "target"
row "start-up, pisum, CPU / trivial C program" pisum_start "at most 1.15"
row "start-up, startri, CPU / trivial C program" startri_start "at most 1.15"
row "start-up, notecombo, CPU / trivial C program" notecombo_start "at most 1.15"
row "start-up, startri, input a file, CPU / trivial C program" startri_file "-"
row "startri 32767 | cat, wall / 64 KiB putchar_unlocked port" startri_pipe "at most 0.5"
row "startri 32767 > /dev/null, CPU / 64 KiB port" startri_null "at most 0.5"
row "startri 32767 > /dev/null, CPU / template generator" startri_template "at most 1.3"
row "startri 32767 > file ($file_system), CPU / dd bs=64k" startri_into_file "at most 1.1"
row "harmsum $eps, CPU / plain float port" harmsum "at most 0.10"
row "notecombo 32767 32767 32767 32760, CPU / printf port" notecombo_all "at most 0.3"
