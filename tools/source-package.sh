#!/usr/bin/env bash
# Builds the Debian source package (debian/) and its binary packages from the
# sources as they are, as a maintainer would: the working tree's files copied
# into a scratch folder, the upstream tarball made (tools/orig-tarball.sh),
# then `dpkg-buildpackage -us -uc`, whose build runs the tests (dh_auto_test).
# lintian then checks the .changes (source, .deb and -dbgsym .deb) at every
# level, pedantic and experimental tags included, and the package's own tests
# (debian/tests) run against the built programs: through autopkgtest on this
# machine when run as root and no consoleseries package is installed here
# already (the package is installed for the run and purged after it), else
# by hand against the unpacked .deb.
#
#   tools/source-package.sh [SCRATCH]    SCRATCH: where to build (build/source-package)
set -euo pipefail
cd "$(dirname "$0")/.."

scratch="${1:-${PWD}/build/source-package}"
rm -rf "${scratch}"
mkdir -p "${scratch}"
scratch="$(cd "${scratch}" && pwd)"

version="$(dpkg-parsechangelog -S Version)"
arch="$(dpkg --print-architecture)"
src="${scratch}/consoleseries-${version%-*}"
mkdir -p "${src}"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion --ignore-failed-read -- | tar -xf - -C "${src}"
else
  tar -cf - --exclude=./build --exclude=./.cache . | tar -xf - -C "${src}"
fi

# The builder's own choices stay out of it; the build's parallelism is the
# caller's (CMAKE_BUILD_PARALLEL_LEVEL) where DEB_BUILD_OPTIONS does not say.
unset SOURCE_DATE_EPOCH
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}"
log="${scratch}/dpkg-buildpackage.log"
if ! (cd "${src}" && tools/orig-tarball.sh && dpkg-buildpackage -us -uc) </dev/null >"${log}" 2>&1; then
  cat "${log}" >&2
  echo "source-package: dpkg-buildpackage failed (log: ${log})" >&2
  exit 1
fi
grep -E '^(100% tests passed|Total Test time)' "${log}" || true

changes="${scratch}/consoleseries_${version}_${arch}.changes"
deb="${scratch}/consoleseries_${version}_${arch}.deb"
for file in "${changes}" "${deb}" "${scratch}/consoleseries-dbgsym_${version}_${arch}.deb" \
            "${scratch}/consoleseries_${version}.dsc"; do
  if [ ! -f "${file}" ]; then
    echo "source-package: dpkg-buildpackage made no ${file##*/}" >&2
    ls "${scratch}" >&2
    exit 1
  fi
done

# lintian as root (CI) warns unless told that it is meant.
lintian_out="$(lintian --allow-root --display-info --display-experimental --pedantic \
                       --fail-on error,warning,info,pedantic,experimental "${changes}" 2>&1)" || {
  echo "${lintian_out}" >&2
  echo "source-package: lintian failed on ${changes##*/}" >&2
  exit 1
}
if [ -n "${lintian_out}" ]; then
  echo "${lintian_out}" >&2
  echo "source-package: lintian has tags for ${changes##*/}" >&2
  exit 1
fi
echo "lintian -EIL +pedantic ${changes##*/}: no tags"

if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' consoleseries 2>/dev/null | grep -q installed; then
  # Installed first, so that autopkgtest finds the test's Depends satisfied
  # and needs no archive.
  trap 'dpkg --purge consoleseries >/dev/null' EXIT
  dpkg --install "${deb}" >/dev/null
  status=0
  autopkgtest --no-built-binaries "${scratch}/consoleseries_${version}.dsc" -- null </dev/null \
    >"${scratch}/autopkgtest.log" 2>&1 || status=$?
  dpkg --purge consoleseries >/dev/null
  trap - EXIT
  if [ "${status}" -ne 0 ]; then
    cat "${scratch}/autopkgtest.log" >&2
    echo "source-package: autopkgtest failed (${status})" >&2
    exit 1
  fi
  sed -n '/@@@@ summary/,$p' "${scratch}/autopkgtest.log"
else
  dpkg-deb --extract "${deb}" "${scratch}/root"
  "${src}/debian/tests/pipes" "${scratch}/root/usr/bin" >"${scratch}/pipes.log" 2>&1 || {
    cat "${scratch}/pipes.log" >&2
    echo "source-package: debian/tests/pipes failed against the unpacked ${deb##*/}" >&2
    exit 1
  }
  echo "debian/tests/pipes against the unpacked ${deb##*/}: passed"
fi
rm -rf "${scratch}"
