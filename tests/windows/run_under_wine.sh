#!/usr/bin/env bash
# The Windows build, checked from Linux: cross-built with MinGW-w64 (warnings
# as errors), mausmenu.exe linked statically (it imports only Windows' own
# DLLs), the test programs run under wine (the back end's tests on an
# in-memory console and the pure unit tests, GoogleTest built from its
# sources by the same compiler), and the zip of `cpack -G ZIP`.
# Skips, saying so, where the cross compiler, wine or GoogleTest's sources
# are missing.
# Usage: tests/windows/run_under_wine.sh [BUILD_DIR]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-windows}
googletest=${MAUSMENU_GOOGLETEST_SOURCE:-/usr/src/googletest}

skip() {
  echo "skipped: the Windows build under wine ($*)"
  exit 0
}
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  skip "x86_64-w64-mingw32-g++-posix not found; Debian: g++-mingw-w64-x86-64-posix"
command -v wine >/dev/null || skip "wine not found; Debian: wine wine64"
[ -f "$googletest/CMakeLists.txt" ] || skip "no GoogleTest sources in $googletest; Debian: googletest"

fail() {
  echo "Windows build: $*" >&2
  exit 1
}

cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DMAUSMENU_WERROR=ON -DMAUSMENU_TESTS=ON \
  -DMAUSMENU_GOOGLETEST_SOURCE="$googletest" >/dev/null
cmake --build "$build" -j 4

# Only Windows' own DLLs: a MinGW runtime DLL (libstdc++, libgcc,
# libwinpthread) would mean the exe does not start on a machine without it.
imports=$(x86_64-w64-mingw32-objdump -p "$build/mausmenu.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
while read -r dll; do
  case ${dll,,} in
    kernel32.dll | msvcrt.dll) ;;
    *) fail "mausmenu.exe imports $dll, which is not a Windows system DLL" ;;
  esac
done <<<"$imports"
echo "mausmenu.exe imports only: $(echo $imports)"

# A prefix of its own, made fresh for the run and ended with it; the tests
# need no console and no display (standard input is not a console).
prefix=$(cd "$build" && pwd)/wineprefix
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset DISPLAY
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot -i >"$build/wineboot.log" 2>&1 || fail "wineboot failed (see $build/wineboot.log)"
ctest --test-dir "$build" --output-on-failure -j 2 </dev/null

# The package: the exe and the text manual.
(cd "$build" && rm -f mausmenu-*.zip && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/mausmenu-*.zip)
contents=$(cmake -E tar tf "$zip")
for file in mausmenu.exe mausmenu.txt; do
  grep -q "/$file\$" <<<"$contents" || fail "$zip holds no $file"
done
echo "package: $zip"
