#!/usr/bin/env bash
# Builds the sources as they are twice, from two folders of different names
# and depths and under two umasks (022, and 002 as a user's own group gives
# it), as the default preset builds the programs (RelWithDebInfo,
# debug information included), makes the Debian package of each, does the
# same for Windows (the windows preset and its ZIP), and fails unless the
# programs, the .deb, the .exe files and the ZIP are the same bytes. Each notecombo must
# still name its source by the file's base name alone in its run-time error
# (`Runtime error 106 at notecombo:83.`).
#
#   tools/reproducible.sh [SCRATCH]    SCRATCH: where to build (build/reproducible)
set -euo pipefail
cd "$(dirname "$0")/.."

scratch="${1:-${PWD}/build/reproducible}"
rm -rf "${scratch}"
mkdir -p "${scratch}"
scratch="$(cd "${scratch}" && pwd)"
# The builder's own time: the package takes the changelog's.
unset SOURCE_DATE_EPOCH

# The tracked files as they are in the working tree (or every file but the
# builds outside a git checkout), their modes as a checkout under the umask
# of the moment gives them.
copy_sources() {
  mkdir -p "$1"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion --ignore-failed-read -- | tar -xf - --no-same-permissions -C "$1"
  else
    tar -cf - --exclude=./build --exclude=./.cache . | tar -xf - --no-same-permissions -C "$1"
  fi
}

programs=(series/pisum series/harmsum intcon/notecombo intcon/startri)
folders=("${scratch}/a/consoleseries" "${scratch}/second-checkout/deeper/src")
umasks=(022 002)
for i in "${!folders[@]}"; do
  src="${folders[i]}"
  mkdir -p "$(dirname "${src}")"
  if ! (
    umask "${umasks[i]}"
    copy_sources "${src}"
    cd "${src}"
    cmake --preset default -DBUILD_TESTING=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
      cmake --build --preset default &&
      cpack -G DEB --config build/default/CPackConfig.cmake -B build/package &&
      cmake --preset windows -DBUILD_TESTING=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
      cmake --build --preset windows &&
      cpack -G ZIP --config build/windows/CPackConfig.cmake -B build/zip
  ) >"${src}.log" 2>&1; then
    cat "${src}.log" >&2
    echo "reproducible: the build in ${src} failed" >&2
    exit 1
  fi
  error="$(printf 'x\n' | "${src}/build/default/intcon/notecombo" | tail -n 1)" || true
  if ! [[ "${error}" =~ ^Runtime\ error\ 106\ at\ notecombo:[0-9]+\.$'\r'$ ]]; then
    echo "reproducible: notecombo built in ${src} ends with '${error}'" >&2
    exit 1
  fi
done

status=0
first="${folders[0]}"
second="${folders[1]}"
deb="$(cd "${first}" && echo build/package/*.deb)"
zip="$(cd "${first}" && echo build/zip/*.zip)"
for file in "${programs[@]/#/build/default/}" "${deb}" "${programs[@]/#/build/windows/}" "${zip}"; do
  case "${file}" in build/windows/*) file="${file}.exe" ;; esac
  name="${file#build/}"
  if cmp -s "${first}/${file}" "${second}/${file}"; then
    echo "same bytes: ${name} ($(sha256sum <"${first}/${file}" | cut -c1-16))"
  else
    echo "reproducible: ${name} differs between ${first} and ${second}" >&2
    status=1
  fi
done
[ "${status}" -eq 0 ] && rm -rf "${scratch}"
exit "${status}"
