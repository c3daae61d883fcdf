#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (all labels), then cross-builds the Windows host's core
# and Win32 layer with mingw-w64 and runs their tests under wine (scripts/test_windows_host.sh;
# ZARN_SKIP_WINDOWS_HOST=1 leaves that out). With ZARN_SANITIZERS=1 it then builds the
# tests of the "unit" and "integration" labels a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer (into build-asan/, or $ZARN_ASAN_BUILD_DIR) and runs them there: any
# report fails the run. Extra arguments go to both ctest runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
"$here/setup.sh"
"$here/build.sh"
status=0
(cd "${ZARN_BUILD_DIR:-$root/build}" && ctest --output-on-failure --parallel "$(nproc)" "$@") || status=$?
if [ "${ZARN_SKIP_WINDOWS_HOST:-0}" != 1 ]; then
  "$here/test_windows_host.sh" || { echo "test.sh: the Windows host tests failed" >&2; status=1; }
fi
if [ "$status" != 0 ]; then
  exit "$status"
fi

if [ "${ZARN_SANITIZERS:-0}" != 1 ]; then
  exit 0
fi
# -O1 without debug information keeps this build and its run short; the reports still name the
# functions (frame pointers kept).
asan_build=${ZARN_ASAN_BUILD_DIR:-$root/build-asan}
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="-O1 $sanitize" -DCMAKE_C_FLAGS="-O1 $sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build "$asan_build" --parallel "$(nproc)" --target zarn_unit_integration_tests
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=0:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$root/tests/support/sanitizer.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$asan_build"
ctest --output-on-failure --parallel "$(nproc)" -L 'unit|integration' "$@"
