#!/usr/bin/env bash
# The Debian packages the build and the full test run need. With no argument,
# installs those that are missing (as root, or through sudo); with --check,
# only lists the missing ones and fails if there are any.
set -euo pipefail

# g++-12-multilib, not g++-multilib: that one conflicts with every cross compiler.
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev tmux dash procps clang-format-14 clang-tidy-14
          g++-aarch64-linux-gnu qemu-user g++-12-multilib dpkg-dev locales)
# The Debian packages' checks: lintian as Debian's archive runs it, debhelper
# for the source package's build (debian/rules) and autopkgtest for its tests.
packages+=(lintian debhelper autopkgtest)
# Cross builds for s390x (big-endian), ppc64le and riscv64; qemu-user above
# runs their tests.
packages+=(g++-s390x-linux-gnu g++-powerpc64le-linux-gnu g++-riscv64-linux-gnu)
# The Windows build and its tests: mingw-w64 (its POSIX-threads variant), wine,
# a virtual display for the console tests, nroff and col for the text manuals.
packages+=(g++-mingw-w64-x86-64-posix wine wine64 xvfb groff-base bsdextrautils)

# ---- web (tools/check.sh's stage of that name): emscripten, terser (the
# page's JavaScript minified); the browser
# test's three engines: chromium, firefox-esr and WebKitGTK's WebDriver with
# its MiniBrowser, on an Xvfb display (xvfb above); and node with npm: the
# machine's own where it has them (node 18 or later), else Debian's. ----
packages+=(emscripten node-terser chromium firefox-esr webkit2gtk-driver)
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
# ---- end of web ----

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${1:-}" = "--check" ]; then
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "missing packages: ${missing[*]}" >&2
    exit 1
  fi
  exit 0
fi

[ "${#missing[@]}" -eq 0 ] && exit 0
export DEBIAN_FRONTEND=noninteractive
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
