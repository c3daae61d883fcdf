#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (all labels), then cross-builds the Windows host's core
# and Win32 layer with mingw-w64 and runs their tests under wine (scripts/test_windows_host.sh;
# ZARN_SKIP_WINDOWS_HOST=1 leaves that out). Extra arguments go to ctest.
# By default the suite runs in the plain build of scripts/build.sh (build/, benchmarks included). With
# ZARN_SANITIZERS=1 it is built once with AddressSanitizer and UndefinedBehaviorSanitizer instead (CMake
# option ZARN_SANITIZERS, into build-asan/ or $ZARN_ASAN_BUILD_DIR, no benchmarks) and runs there: any
# report fails its test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/setup.sh"
if [ "${ZARN_SANITIZERS:-0}" = 1 ]; then
  build=${ZARN_ASAN_BUILD_DIR:-$root/build-asan}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DZARN_SANITIZERS=ON >/dev/null
  cmake --build "$build" --parallel "$(nproc)"
else
  "$here/build.sh"
  build=${ZARN_BUILD_DIR:-$root/build}
fi
status=0
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" "$@") || status=$?
if [ "${ZARN_SKIP_WINDOWS_HOST:-0}" != 1 ]; then
  "$here/test_windows_host.sh" || { echo "test.sh: the Windows host tests failed" >&2; status=1; }
fi
exit "$status"
