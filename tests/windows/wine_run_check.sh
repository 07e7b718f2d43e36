#!/usr/bin/env bash
# tools/wine-run.sh on a fake wine: a start that wine's loader fails with
# c0000018 is tried again, and the program's input, output and status come
# through; a failure of the program's own, even one that names c0000018 in
# its own words, is passed on at once; three failed starts are a failure.
#
#   wine_run_check.sh WINE_RUN SCRATCH
set -euo pipefail
wine_run=$1 scratch=$2
rm -rf "${scratch}"
mkdir -p "${scratch}"

# The fake wine: fails to start as many times as the file "fail" says, then
# runs its "program": a shell command.
cat >"${scratch}/wine" <<'FAKE'
#!/usr/bin/env bash
[ "$1" = wineboot ] && exit 0
left=$(cat "${FAKE_DIR}/fail" 2>/dev/null || echo 0)
if [ "${left}" -gt 0 ]; then
  echo $((left - 1)) >"${FAKE_DIR}/fail"
  echo "wine: could not load kernel32.dll, status c0000018" >&2
  exit 1
fi
exec bash -c "$1"
FAKE
chmod +x "${scratch}/wine"
export WINE_RUN_WINE="${scratch}/wine" WINE_RUN_WINESERVER="$(command -v true)" FAKE_DIR="${scratch}"
prefix="${scratch}/prefix"

fail() { echo "wine_run_check: $*" >&2; exit 1; }

# Two failed starts, then the program: its bytes and status as they are.
echo 2 >"${scratch}/fail"
status=0
out=$(printf 'in\n' | "${wine_run}" "${prefix}" 'read x; echo "got $x"; echo oops >&2; exit 7' 2>"${scratch}/err") || status=$?
[ "${out}" = "got in" ] || fail "output after retries: ${out}"
[ "$(cat "${scratch}/err")" = oops ] || fail "standard error after retries: $(cat "${scratch}/err")"
[ "${status}" -eq 7 ] || fail "status after retries: ${status}"
[ "$(grep -c "^start of" "${prefix}.retries")" -eq 2 ] || fail "the retries were not noted"

# The program's own failure, in words that name the status: not tried again.
echo 0 >"${scratch}/fail"
status=0
"${wine_run}" "${prefix}" 'echo "wine: not really, c0000018" >&2; echo ran >>"${FAKE_DIR}/runs"; exit 3' \
  2>"${scratch}/err" || status=$?
[ "${status}" -eq 3 ] && [ "$(wc -l <"${scratch}/runs")" -eq 1 ] || fail "a program's own failure was retried"

# Wine that never starts: its failure, not hidden.
echo 5 >"${scratch}/fail"
status=0
"${wine_run}" "${prefix}" 'exit 0' 2>"${scratch}/err" || status=$?
[ "${status}" -ne 0 ] && grep -q c0000018 "${scratch}/err" || fail "three failed starts passed as a success"
echo "retries on c0000018 only, and never hide a failure"
