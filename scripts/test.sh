#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, in three passes:
#  1. every label in the plain build of scripts/build.sh (build/, benchmarks included);
#  2. the unit and integration labels again, built with AddressSanitizer (LeakSanitizer included) and
#     UndefinedBehaviorSanitizer (CMake option ZARN_SANITIZERS, into build-asan/ or
#     $ZARN_ASAN_BUILD_DIR; only what those labels run is built): any report fails its test.
#     ZARN_SANITIZERS=0 leaves this pass out, =1 runs it on any machine; by default it runs where
#     there are at least four processors (see below);
#  3. the Windows host's core and Win32 layer, cross-built with mingw-w64 and run under wine
#     (scripts/test_windows_host.sh); ZARN_SKIP_WINDOWS_HOST=1 leaves this pass out.
# Extra arguments go to ctest in the first two passes (e.g. -R test_chat to run only those).
# Every pass runs even when an earlier one failed; the status is a failure if any did.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
jobs=$(nproc)
"$here/setup.sh"
"$here/build.sh"
build=${ZARN_BUILD_DIR:-$root/build}
status=0
(cd "$build" && ctest --output-on-failure --parallel "$jobs" "$@") || { echo "test.sh: the plain build's tests failed" >&2; status=1; }
# The sanitized build costs about as much processor time as the plain one: with fewer than four
# processors the whole run would take more than an hour and a half, so there it is left out unless
# asked for.
sanitize=${ZARN_SANITIZERS:-auto}
if [ "$sanitize" = auto ]; then
  if [ "$jobs" -ge 4 ]; then
    sanitize=1
  else
    sanitize=0
    echo "test.sh: the sanitized pass is left out on this machine ($jobs processors, fewer than 4): ZARN_SANITIZERS=1 runs it" >&2
  fi
fi
if [ "$sanitize" != 0 ]; then
  asan=${ZARN_ASAN_BUILD_DIR:-$root/build-asan}
  cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=None -DZARN_SANITIZERS=ON >/dev/null
  if cmake --build "$asan" --parallel "$jobs" --target zarn_unit_integration_tests; then
    (cd "$asan" && ctest --output-on-failure --parallel "$jobs" -L "^(unit|integration)$" "$@") ||
      { echo "test.sh: the sanitized tests failed" >&2; status=1; }
  else
    echo "test.sh: the sanitized build failed" >&2
    status=1
  fi
fi
if [ "${ZARN_SKIP_WINDOWS_HOST:-0}" != 1 ]; then
  "$here/test_windows_host.sh" || { echo "test.sh: the Windows host tests failed" >&2; status=1; }
fi
exit "$status"
