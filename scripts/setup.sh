#!/usr/bin/env bash
# Installs what a fresh machine lacks to build, run and test the program;
# `scripts/setup.sh windows` also what the Windows build and its tests under
# wine need, `scripts/setup.sh web` what the web page and its tests in a
# browser need, and `scripts/setup.sh package` what make package needs. As
# root it installs the missing Debian packages; otherwise it prints the
# apt-get line that would install them and fails.
set -euo pipefail

packages=(
  make cmake ninja-build             # the presets build with Ninja
  g++ gcc libgcc-12-dev              # compiler, libquadmath (test oracle) and libbacktrace (traceback)
  clang libclang-rt-14-dev           # warning check with clang, libFuzzer
  libgtest-dev libgmock-dev libbenchmark-dev
  util-linux                         # setpriv, for the tests that run as an unprivileged user
  librsvg2-bin libxml2-utils libpng-dev  # ulp-plot's tests: rsvg-convert renders, xmllint checks, libpng reads back
)
if [ "${1:-}" = windows ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix wine64  # the Windows build (make windows) and its tests under wine
    gcc-12-source googletest           # libbacktrace and GoogleTest sources for the Windows build
  )
fi
if [ "${1:-}" = package ]; then
  packages+=(
    dpkg-dev lintian                     # the .deb: dpkg-shlibdeps, dpkg-gencontrol, dpkg-deb; lintian checks it
    binutils zip unzip groff-base        # strip; the Windows zip; its manual pages as plain text
  )
fi
if [ "${1:-}" = web ]; then
  packages+=(
    emscripten googletest              # the WebAssembly build, and GoogleTest's sources for its tests
    llvm-14                            # llvm-symbolizer and llvm-dwarfdump: the traceback's line table
    chromium python3                   # the browser of the end-to-end tests; python3 serves the site locally
  )
  # Node.js and npm (xterm.js and playwright-core come from web/package-lock.json):
  # Debian's, unless the machine has its own.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
