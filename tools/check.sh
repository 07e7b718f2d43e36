#!/usr/bin/env bash
# Builds and runs every test: first the sources' format (.clang-format); the
# default build (hardware extended arithmetic where the CPU has it) with the
# benchmark programs built beside it, then clang-tidy over the programs' code
# (.clang-tidy); the software arithmetic build; the web page built with
# emscripten, its unit tests under node and the page in chromium, firefox and
# WebKitGTK against the default build's programs; a 32-bit x86 build and cross
# builds for 64-bit ARM, s390x (big-endian), ppc64le and riscv64 (their tests
# under qemu-user), each with its programs' piped output compared byte for
# byte with the default build's; the programs and their tests under
# AddressSanitizer and UndefinedBehaviorSanitizer; the Windows cross build
# with its tests under wine; a short run of each fuzz target; the Debian
# package made, checked (lintian too), unpacked and run, and the Debian source
# package built with its tests, checked by lintian and its autopkgtest run;
# and two builds of the same sources in two folders under two umasks, which
# must give the same bytes. Every build treats warnings as errors, but the
# source package's, which builds as a distribution does, where a newer
# compiler's new warning must not fail the build.
#
#   tools/check.sh [--no-cross]    --no-cross leaves out the 32-bit and cross builds
set -euo pipefail
cd "$(dirname "$0")/.."

cross=1
case "${1:-}" in
  "") ;;
  --no-cross) cross=0 ;;
  *) echo "usage: tools/check.sh [--no-cross]" >&2; exit 2 ;;
esac
fuzz_seconds="${FUZZ_SECONDS:-15}"

# On a fresh machine, install the packages the run needs first.
tools/deps.sh --check 2>/dev/null || tools/deps.sh

werror=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)

# Each stage's time, for the summary at the end.
stage_times=()
stage_start=${SECONDS}
stage_name=
# Ends the stage under way, and starts the one named, if any.
stage() {
  [ -z "${stage_name}" ] || stage_times+=("${stage_name}: $((SECONDS - stage_start)) s")
  stage_name="${1:-}"
  stage_start=${SECONDS}
  [ -z "${stage_name}" ] || echo "=== ${stage_name} ==="
}

# Configures (with any extra cache settings given), builds and tests a preset.
check_preset() {
  local preset="$1"
  shift
  stage "${preset}"
  cmake --preset "${preset}" "${werror[@]}" "$@"
  cmake --build --preset "${preset}"
  ctest --preset "${preset}"
}

# A file out of format fails the run before anything is built.
stage "format"
tools/format.sh --check

# The benchmarks are built, not run, so that they cannot rot.
check_preset default -DBUILD_BENCHMARKS=ON
stage "clang-tidy"
tools/tidy.sh
check_preset soft

# ---- web: the four programs built with emscripten into the static page
# (platform/web), the portable unit tests under node, and the page in
# Debian's chromium, firefox-esr and WebKitGTK against the default build's
# programs in tmux panes (the web preset's tests build those if need be). ----
check_preset web
# ---- end of web ----
if [ "${cross}" -eq 1 ]; then
  reference=(-DE2E_REFERENCE_DIR="${PWD}/build/default")
  check_preset i386 "${reference[@]}"
  check_preset aarch64 "${reference[@]}"
  # Debian's other CPUs: the other byte order, double-double and binary128
  # long double, all on the software extended arithmetic.
  check_preset s390x "${reference[@]}"
  check_preset ppc64le "${reference[@]}"
  check_preset riscv64 "${reference[@]}"
fi
check_preset asan

# ---- Windows: the mingw-w64 cross build, its tests under wine (a wineserver
# kept for the run, the prefix in the build folder), its piped transcripts and
# console screens against the default build's, and its ZIP. ----
stage "windows"
wine_prefix="${PWD}/build/windows/wine-prefix"
cmake --preset windows "${werror[@]}" -DE2E_REFERENCE_DIR="${PWD}/build/default"
cmake --build --preset windows
tools/wine-run.sh --start "${wine_prefix}"
windows_status=0
ctest --preset windows || windows_status=$?
tools/wine-run.sh --stop "${wine_prefix}"
[ "${windows_status}" -eq 0 ] || exit "${windows_status}"
# ---- end of the Windows stage ----

stage "fuzz (${fuzz_seconds} s each)"
cmake --preset fuzz "${werror[@]}"
cmake --build --preset fuzz
shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi
# Side by side, as many at a time as there are processors: each target is
# one process, so on two processors the three take two turns instead of
# three, each still with all its time. Each one's report in turn at the end.
fuzz_logs="$(mktemp -d)"
fuzz_failed=0
running=0
for target in "${targets[@]}"; do
  [ -x "${target}" ] || continue
  if [ "${running}" -ge "$(nproc)" ]; then
    wait -n || fuzz_failed=1
    running=$((running - 1))
  fi
  (
    corpus="$(mktemp -d)"
    trap 'rm -rf "${corpus}"' EXIT
    "${target}" -max_total_time="${fuzz_seconds}" -rss_limit_mb=1024 -print_final_stats=1 "${corpus}" \
      > "${fuzz_logs}/$(basename "${target}")" 2>&1
  ) &
  running=$((running + 1))
done
while [ "${running}" -gt 0 ]; do
  wait -n || fuzz_failed=1
  running=$((running - 1))
done
for target in "${targets[@]}"; do
  [ -x "${target}" ] || continue
  echo "--- $(basename "${target}")"
  tail -n 12 "${fuzz_logs}/$(basename "${target}")"
done
rm -rf "${fuzz_logs}"
if [ "${fuzz_failed}" -ne 0 ]; then
  echo "a fuzz target failed (its report above)" >&2
  exit 1
fi
stage "Debian package"
cmake -DBUILD_DIR="${PWD}/build/default" -DSCRATCH="${PWD}/build/package-check" -P tests/package_check.cmake
# The source package (debian/) built as a maintainer builds it, its tests
# run in the build, checked by lintian, its autopkgtest run.
tools/source-package.sh "${PWD}/build/source-package"

stage "reproducible"
tools/reproducible.sh "${PWD}/build/reproducible"

stage
printf '%s\n' "${stage_times[@]}"
echo "=== all checks passed in ${SECONDS} s ==="
