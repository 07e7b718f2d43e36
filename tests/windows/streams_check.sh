#!/usr/bin/env bash
# The Windows programs at the edges of their standard streams, under wine,
# against the native build's: the same standard output, standard error and
# status for one case of the table below.
#
#   streams_check.sh CASE NATIVE_DIR WINDOWS_DIR SCRATCH WINE_RUN PREFIX
#
# A reader that has gone is one place the two differ by design: the native
# programs end by SIGPIPE unless started with it ignored, and Windows has no
# such signal, so the Windows programs are compared with the native ones
# started with SIGPIPE ignored (the write error, status 1). The other is
# --help's last line, which names the manual where each system has it: the
# manual page there, the text in the ZIP here.
set -euo pipefail
name=$1 native=$2 windows=$3 scratch=$4 wine_run=$5 prefix=$6

# name: program, input (printf format), redirections, what follows the program
# in its pipeline; with file=yes the input is a file instead of a pipe, read
# after the program by cat, which shows what the program gave back unused.
file=no
case "${name}" in
  help) program=series/pisum args=--help input='' redirect='' ;;
  version) program=intcon/startri args=--version input='' redirect='' ;;
  series_byte_26) program=series/pisum args='' input='\032\n0.001\n' redirect='' ;;
  stream_byte_26) program=intcon/notecombo args='' input='1 2 3 7\0320\n' redirect='' ;;
  crlf_input) program=intcon/startri args='' input='5\r\n\r\n' redirect='' ;;
  series_closed_input) program=series/pisum args='' input='' redirect='<&-' ;;
  closed_input) program=intcon/notecombo args='' input='' redirect='<&-' ;;
  closed_output) program=intcon/notecombo args='' input='1 2 3 70\n' redirect='>&-' ;;
  full_output) program=intcon/startri args='' input='5\n' redirect='>/dev/full' ;;
  series_full_output) program=series/harmsum args='' input='0.5\n' redirect='>/dev/full' ;;
  reader_gone) program=intcon/startri args='' input='32767\n' redirect='| head -c 10' ;;
  directory_input) program=intcon/startri args='' input='' redirect='< /' ;;
  series_directory_input) program=series/harmsum args='' input='' redirect='< /' ;;
  give_back_startri) program=intcon/startri args='' input='3\n\nrest of the file\n' redirect='>/dev/null' file=yes ;;
  give_back_notecombo) program=intcon/notecombo args='' input='1 2 3 70\n\nrest of the file\n' redirect='>/dev/null' file=yes ;;
  give_back_notecombo_error) program=intcon/notecombo args='' input='1 2 x\nrest of the file\n' redirect='>/dev/null' file=yes ;;
  give_back_pisum) program=series/pisum args='' input='0.1\n\nrest of the file\n' redirect='>/dev/null' file=yes ;;
  give_back_harmsum) program=series/harmsum args='' input='abc\n0.5\n\nrest of the file\n' redirect='>/dev/null' file=yes ;;
  *) echo "no such case: ${name}" >&2; exit 2 ;;
esac

rm -rf "${scratch}"
mkdir -p "${scratch}"
run() {
  local label=$1
  shift
  local status=0
  # SIGPIPE ignored, for the native side of reader_gone (see above); no
  # controlling terminal for either, so nothing goes to the one ctest has.
  if [ "${file}" = yes ]; then
    printf "${input}" >"${scratch}/${label}.input"
    setsid --wait bash -c "{ $* ${args} ${redirect}; echo \"status \$?\"; cat; } <'${scratch}/${label}.input'" \
      >"${scratch}/${label}.out" 2>"${scratch}/${label}.err" || status=$?
  else
    setsid --wait bash -c "set -o pipefail; trap '' PIPE; printf '${input}' | $* ${args} ${redirect}" \
      >"${scratch}/${label}.out" 2>"${scratch}/${label}.err" || status=$?
  fi
  echo "${status}" >"${scratch}/${label}.status"
}
run native "'${native}/${program}'"
run windows "'${wine_run}' '${prefix}' '${windows}/${program}.exe'"

if [ "${name}" = help ]; then
  base=$(basename "${program}")
  sed -i "s|^Manual: man ${base}\$|Manual: share\\\\doc\\\\consoleseries\\\\${base}.txt in the folder of the ZIP|" \
    "${scratch}/native.out"
fi

failed=0
for part in out err status; do
  if ! cmp -s "${scratch}/native.${part}" "${scratch}/windows.${part}"; then
    echo "${part} differs:" >&2
    diff <(od -c "${scratch}/native.${part}") <(od -c "${scratch}/windows.${part}") >&2 || true
    failed=1
  fi
done
[ "${failed}" -eq 0 ] || exit 1
echo "same bytes and status $(cat "${scratch}/native.status"): $(head -c 80 "${scratch}/native.err")"
