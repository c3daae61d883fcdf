#!/usr/bin/env bash
# Connecting stdio reference servers through the connection service: one alone, then N (default 20)
# at once; prints both times and the ratio (N at once / one).
# Usage: bench/mcp_connect.sh [servers]   (run scripts/setup.sh and scripts/build.sh first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${ZARN_BUILD_DIR:-$root/build}/bin/mcp_connect_bench"
server="$root/node_modules/@modelcontextprotocol/server-everything/dist/index.js"
[ -x "$bin" ] || { echo "build first: $bin is missing" >&2; exit 1; }
[ -f "$server" ] || { echo "run scripts/setup.sh first: $server is missing" >&2; exit 1; }
"$bin" "$server" "${1:-20}"
