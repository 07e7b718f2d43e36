#!/usr/bin/env bash
# Makes the upstream tarball that the Debian source package (debian/, format
# 3.0 (quilt)) is built against: consoleseries_VERSION.orig.tar.xz beside the
# source tree, where dpkg-buildpackage looks for it, VERSION the upstream part
# of debian/changelog's. It holds the tracked files as they are in the working
# tree (and the untracked ones git does not ignore), debian/ left out, under
# consoleseries-VERSION/, in name order, owned by root, dated as the
# changelog's entry: the same tree gives the same bytes.
#
#   tools/orig-tarball.sh && dpkg-buildpackage -us -uc
#   tools/orig-tarball.sh [DIR]    DIR: where to write it (the parent folder)
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-..}"
version="$(dpkg-parsechangelog -S Version)"
upstream="${version%-*}"
epoch="$(dpkg-parsechangelog -S Timestamp)"
tarball="${out}/consoleseries_${upstream}.orig.tar.xz"

# A git checkout of its own (not a copy inside another checkout's ignored
# build folder, as tools/source-package.sh makes one).
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  list() { git ls-files -z --cached --others --exclude-standard; }
else
  list() { find . \( -path ./build -o -path ./.cache -o -path ./.git -o -path './obj-*' \) -prune -o -type f -printf '%P\0'; }
fi
# Deleted but not yet committed files are gone from the tree: left out.
list | grep -zv '^debian/' | while IFS= read -r -d '' file; do
  [ -e "${file}" ] && printf '%s\0' "${file}"
done | LC_ALL=C sort -z |
  tar --create --no-recursion --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
      --mode=go-w,u+w,a+rX --mtime="@${epoch}" --transform="s,^,consoleseries-${upstream}/," \
      --null --files-from=- |
  xz -6 --threads=1 >"${tarball}.tmp"
mv "${tarball}.tmp" "${tarball}"
echo "${tarball}"
