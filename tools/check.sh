#!/usr/bin/env bash
# Builds and runs every test: the default build (hardware extended arithmetic
# where the CPU has it), the software arithmetic build, the unit tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of each
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds="${FUZZ_SECONDS:-15}"

# On a fresh machine, install the packages the run needs first.
tools/deps.sh --check 2>/dev/null || tools/deps.sh

for preset in default soft asan; do
  echo "=== ${preset} ==="
  cmake --workflow --preset "${preset}"
done

echo "=== fuzz (${fuzz_seconds} s each) ==="
cmake --preset fuzz
cmake --build --preset fuzz
shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi
for target in "${targets[@]}"; do
  [ -x "${target}" ] || continue
  echo "--- $(basename "${target}")"
  corpus="$(mktemp -d)"
  "${target}" -max_total_time="${fuzz_seconds}" -rss_limit_mb=1024 -print_final_stats=1 "${corpus}" 2>&1 | tail -n 12
  rm -rf "${corpus}"
done
echo "=== all checks passed ==="
