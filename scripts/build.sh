#!/usr/bin/env bash
# Configures and builds ZARN into build/ (or $ZARN_BUILD_DIR).
# Usage: build.sh [TARGET...]; without targets everything is built (application, tests, benchmarks).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARN_BUILD_DIR:-$root/build}
# Line tables only (-g1): backtraces keep their functions and lines, and the build folder stays a
# fraction of the size full debug information gives every statically linked test.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="${ZARN_RELWITHDEBINFO_FLAGS:--O2 -g1 -DNDEBUG}" >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
