#!/usr/bin/env bash
# MCP client benchmark: sequential "echo" calls over stdio against the reference server
# (@modelcontextprotocol/server-everything) with three clients in the same run: ours, the npm SDK
# client, and a raw JSON-RPC client with no MCP library (JSON lines over the server's stdin and
# stdout: the floor the server sets). The order turns round from run to run so that none always goes
# first. Prints every run, then the medians and the ratios ours / raw and ours / SDK (below 1 means
# ours is faster).
# Usage: bench/mcp_echo.sh [calls] [runs]   (run scripts/setup.sh and scripts/build.sh first)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
calls=${1:-1000}
runs=${2:-5}
bin="${ZARN_BUILD_DIR:-$root/build}/bin/mcp_echo_bench"
server="$root/node_modules/@modelcontextprotocol/server-everything/dist/index.js"
[ -x "$bin" ] || { echo "build first: $bin is missing" >&2; exit 1; }
[ -f "$server" ] || { echo "run scripts/setup.sh first: $server is missing" >&2; exit 1; }

total_ms() { sed -E 's/.*total_ms=([0-9.]+).*/\1/' <<<"$1"; }
run_client() {
  case $1 in
    ours) "$bin" "$server" "$calls" ;;
    sdk) node "$root/bench/mcp_echo_sdk.mjs" "$server" "$calls" ;;
    raw) node "$root/bench/mcp_echo_raw.mjs" "$server" "$calls" ;;
  esac
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

orders=("ours sdk raw" "sdk raw ours" "raw ours sdk")
declare -A times=([ours]="" [sdk]="" [raw]="")
for ((i = 0; i < runs; i++)); do
  order=${orders[i % 3]}
  for client in $order; do
    line=$(run_client "$client")
    echo "run $((i + 1)) $line"
    times[$client]+="$(total_ms "$line") "
  done
done
ours=$(tr ' ' '\n' <<<"${times[ours]}" | grep . | median)
sdk=$(tr ' ' '\n' <<<"${times[sdk]}" | grep . | median)
raw=$(tr ' ' '\n' <<<"${times[raw]}" | grep . | median)
echo "median total_ms over $runs runs of $calls calls: ours $ours, sdk $sdk, raw $raw"
awk -v a="$ours" -v s="$sdk" -v r="$raw" 'BEGIN { printf "ratio ours/raw = %.2f\nratio ours/sdk = %.2f\n", a / r, a / s }'
