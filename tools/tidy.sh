#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy over the programs' sources (platform/,
# series/, intcon/) as the default build compiles them, and fails on any
# finding. The build must have been configured and built (the code page
# table is generated); BUILD_DIR names another one.
#
#   tools/tidy.sh [FILE-REGEX]    only those of them whose path from the
#                                 root matches FILE-REGEX (an extended
#                                 regular expression), e.g. 'platform/.*terminal'
#
# The tests are left out: GoogleTest's macros make each test file several
# seconds of analysis, minutes in all, for code that is not shipped.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="${BUILD_DIR:-build/default}"
clang_tidy="${CLANG_TIDY:-clang-tidy-14}"
run_clang_tidy="${RUN_CLANG_TIDY:-run-clang-tidy-14}"
for tool in "${clang_tidy}" "${run_clang_tidy}"; do
  if ! command -v "${tool}" >/dev/null; then
    echo "tools/tidy.sh: ${tool} not found (Debian package clang-tidy-14)" >&2
    exit 1
  fi
done
if [ ! -f "${build_dir}/compile_commands.json" ]; then
  echo "tools/tidy.sh: no ${build_dir}/compile_commands.json; configure and build first:" >&2
  echo "  cmake --preset default && cmake --build --preset default" >&2
  exit 1
fi

# The programs' sources the build compiles, and of those the ones asked for:
# the pattern chooses among them, and never brings in a test.
pattern="${1:-}"
files=()
while IFS= read -r file; do
  path="${file#"${PWD}/"}"
  [[ "${path}" =~ ^(platform|series|intcon)/ ]] || continue
  [ -z "${pattern}" ] || [[ "${path}" =~ ${pattern} ]] || continue
  files+=("^${file}\$")
done < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "${build_dir}/compile_commands.json" | sort -u)
if [ "${#files[@]}" -eq 0 ]; then
  echo "tools/tidy.sh: no source of platform/, series/ or intcon/ matches '${pattern}'" >&2
  exit 1
fi
log="$(mktemp)"
trap 'rm -f "${log}"' EXIT
status=0
"${run_clang_tidy}" -clang-tidy-binary "$(command -v "${clang_tidy}")" -p "${build_dir}" -j "$(nproc)" -quiet \
  "${files[@]}" >"${log}" 2>&1 || status=$?
# Only the findings, each with its context; not the list of commands run.
sed 's/\x1b\[[0-9;]*m//g' "${log}" |
  grep -v -E '^(\S*clang-tidy-[0-9]+ |[0-9]+ warnings? generated\.|Suppressed [0-9]+ warnings|Use -header-filter|Running clang-tidy)' || true
if [ "${status}" -ne 0 ]; then
  echo "tools/tidy.sh: clang-tidy found something (fix it, or justify it with a NOLINT comment)" >&2
  exit 1
fi
echo "clang-tidy: no findings"
