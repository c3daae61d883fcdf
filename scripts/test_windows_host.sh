#!/usr/bin/env bash
# Cross-builds the Windows host's core and Win32 layer with mingw-w64 (into build-windows/, or
# $ZARN_WINDOWS_BUILD_DIR) and runs their tests under wine64 inside Xvfb, in a private wine prefix
# that is made for this run and removed after it. The screen is 3000x2000 so that wine does not clamp
# windows, and the system DPI is 144 (150 %).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZARN_WINDOWS_BUILD_DIR:-$root/build-windows}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
for tool in x86_64-w64-mingw32-g++-posix "$wine" "$wineserver" xvfb-run openssl; do
  command -v "$tool" >/dev/null || { echo "windows host tests: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

echo "windows host tests: cross-building with mingw-w64"
cmake -S "$root/windows_host/cross" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/windows_host/cross/mingw-w64.cmake" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers: the tests need neither.
export WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# The updater's fixtures: a key pair made now, a payload signed by it and by another key, as an
# appcast feed signs (DSA over the SHA-1 of the file's SHA-1 digest).
fixtures="$work/update"
mkdir -p "$fixtures"
sign() { openssl dgst -sha1 -binary "$fixtures/update.exe" | openssl dgst -sha1 -sign "$1" | openssl base64 -A; }
# 1024-bit keys with a 160-bit q: the DSA of the feed's SHA-1 signatures.
openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -pkeyopt dsa_paramgen_q_bits:160 \
  -pkeyopt dsa_paramgen_md:sha1 -out "$fixtures/parameters.pem" 2>/dev/null
for key in private foreign; do
  openssl genpkey -paramfile "$fixtures/parameters.pem" -out "$fixtures/$key.pem" 2>/dev/null
done
openssl pkey -in "$fixtures/private.pem" -pubout -out "$fixtures/public.pem"
head -c 200000 /dev/urandom >"$fixtures/update.exe"
sign "$fixtures/private.pem" >"$fixtures/update.sig"
sign "$fixtures/foreign.pem" >"$fixtures/foreign.sig"

echo "windows host tests: running under wine64"
# The feed is on loopback: no proxy of the machine may stand between.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
export ZARN_TEST_UPDATE_DIR="$fixtures" ZARN_TEST_EXPECTED_DPI=144
status=0
xvfb-run -a -s "-screen 0 3000x2000x24" bash -c '
  set -e
  # A fresh prefix, bounded: wineboot waits for nothing it cannot finish.
  if ! timeout 180 "$0" wineboot --init >"$WINEPREFIX.boot.log" 2>&1; then
    echo "windows host tests: wineboot did not finish (log follows)" >&2
    tail -n 20 "$WINEPREFIX.boot.log" >&2
    exit 1
  fi
  timeout 60 "$0" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
  timeout 300 "$0" "$1" --no-intro --no-version
' "$wine" "$build/test_windows_host.exe" || status=$?
if [ "$status" != 0 ]; then
  echo "windows host tests: FAILED (exit status $status)" >&2
fi
exit "$status"
