// The floor for bench/mcp_echo.sh: the same sequential "echo" calls over stdio with no MCP client
// library at all, only JSON lines written to the server's stdin and read from its stdout.
// Usage: node bench/mcp_echo_raw.mjs <server-everything dist/index.js> [calls]
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

const [script, callsArg] = process.argv.slice(2);
const calls = Number(callsArg ?? 1000);
const server = spawn("node", [script, "stdio"], { stdio: ["pipe", "pipe", "ignore"] });
const waiting = new Map();
createInterface({ input: server.stdout }).on("line", (line) => {
  const message = JSON.parse(line);
  // Server notifications and requests have no answer waiting here.
  const resolve = message.id !== undefined && !("method" in message) ? waiting.get(message.id) : undefined;
  if (resolve) {
    waiting.delete(message.id);
    resolve(message);
  }
});
let nextId = 1;
function request(method, params) {
  const id = nextId++;
  const answer = new Promise((resolve) => waiting.set(id, resolve));
  server.stdin.write(JSON.stringify({ jsonrpc: "2.0", id, method, params }) + "\n");
  return answer;
}

const hello = await request("initialize", {
  protocolVersion: "2025-06-18",
  capabilities: {},
  clientInfo: { name: "bench-raw", version: "1.0.0" },
});
if (hello.error) throw new Error(`initialize failed: ${JSON.stringify(hello.error)}`);
server.stdin.write(JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" }) + "\n");
const start = process.hrtime.bigint();
for (let i = 0; i < calls; i++) {
  const answer = await request("tools/call", { name: "echo", arguments: { message: "hi" } });
  if (answer.result?.content?.[0]?.text !== "Echo: hi") throw new Error(`unexpected echo answer: ${JSON.stringify(answer)}`);
}
const ms = Number(process.hrtime.bigint() - start) / 1e6;
console.log(`raw-client calls=${calls} total_ms=${ms.toFixed(1)} per_call_us=${((ms * 1000) / calls).toFixed(1)}`);
server.stdin.end();
server.kill();
