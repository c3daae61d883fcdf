// The same 1,000 sequential "echo" calls over stdio with the npm SDK client.
// Usage: node bench/mcp_echo_sdk.mjs <server-everything dist/index.js> [calls]
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [script, callsArg] = process.argv.slice(2);
const calls = Number(callsArg ?? 1000);
const client = new Client({ name: "bench", version: "1.0.0" });
await client.connect(new StdioClientTransport({ command: "node", args: [script, "stdio"], stderr: "ignore" }));
const start = process.hrtime.bigint();
for (let i = 0; i < calls; i++) {
  const result = await client.callTool({ name: "echo", arguments: { message: "hi" } });
  if (result.content[0].text !== "Echo: hi") throw new Error("unexpected echo answer");
}
const ms = Number(process.hrtime.bigint() - start) / 1e6;
console.log(`sdk-client calls=${calls} total_ms=${ms.toFixed(1)} per_call_us=${((ms * 1000) / calls).toFixed(1)}`);
await client.close();
