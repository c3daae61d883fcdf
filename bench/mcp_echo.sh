#!/usr/bin/env bash
# MCP client benchmark: 1,000 sequential "echo" calls over stdio against the reference server
# (@modelcontextprotocol/server-everything), with our client and with the npm SDK client in the same
# run. Prints both times and their ratio (ours / SDK; below 1 means ours is faster).
# Usage: bench/mcp_echo.sh [calls]   (run scripts/setup.sh and scripts/build.sh first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
calls=${1:-1000}
bin="${ZARN_BUILD_DIR:-$root/build}/bin/mcp_echo_bench"
server="$root/node_modules/@modelcontextprotocol/server-everything/dist/index.js"
[ -x "$bin" ] || { echo "build first: $bin is missing" >&2; exit 1; }
[ -f "$server" ] || { echo "run scripts/setup.sh first: $server is missing" >&2; exit 1; }
ours=$("$bin" "$server" "$calls")
sdk=$(node "$root/bench/mcp_echo_sdk.mjs" "$server" "$calls")
echo "$ours"
echo "$sdk"
ours_ms=$(sed -E 's/.*total_ms=([0-9.]+).*/\1/' <<<"$ours")
sdk_ms=$(sed -E 's/.*total_ms=([0-9.]+).*/\1/' <<<"$sdk")
awk -v a="$ours_ms" -v b="$sdk_ms" 'BEGIN { printf "ratio (zarn/sdk) = %.2f\n", a / b }'
