#!/usr/bin/env bash
# Formats every C++ source in the repository with .clang-format. With --check
# it changes nothing and fails naming each file that is not formatted.
#
#   tools/format.sh [--check]
#
# The layout is clang-format 14's (Debian 12's); other versions lay some
# constructs out differently, so this one is asked for by name.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac

clang_format="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "${clang_format}" >/dev/null; then
  echo "tools/format.sh: ${clang_format} not found (Debian package clang-format-14)" >&2
  exit 1
fi

# The tracked sources when this is a git checkout, otherwise those on disk.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h')
else
  mapfile -t files < <(find platform series intcon tests bench fuzz -name '*.cpp' -o -name '*.hpp' -o -name '*.h' | sort)
fi

if [ "${check}" -eq 0 ]; then
  "${clang_format}" -i -- "${files[@]}"
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  if ! "${clang_format}" --dry-run -Werror -- "$f" >/dev/null 2>&1; then unformatted+=("$f"); fi
done
if [ "${#unformatted[@]}" -gt 0 ]; then
  echo "not formatted (tools/format.sh formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "${#files[@]} files formatted as .clang-format asks"
