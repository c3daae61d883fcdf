// Drives the thinking server's stdio host (argv[2]) with the official npm SDK client.
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const host = process.argv[2];
const transport = new StdioClientTransport({ command: host, args: [], stderr: "inherit" });
const client = new Client({ name: "interop-test", version: "1.0.0" });
await client.connect(transport);

assert.equal(client.getServerVersion().name, "sequential-thinking");
assert.equal(client.getServerVersion().version, "1.0.0");

const { tools } = await client.listTools();
assert.deepEqual(tools.map((t) => t.name), ["sequentialthinking"]);
assert.deepEqual(tools[0].inputSchema.required, ["thought", "nextThoughtNeeded", "thoughtNumber", "totalThoughts"]);

const first = await client.callTool({
  name: "sequentialthinking",
  arguments: { thought: "Start", thoughtNumber: 1, totalThoughts: 3, nextThoughtNeeded: true },
});
assert.equal(first.isError, false);
assert.equal(first.content[0].type, "text");
assert.equal(
  first.content[0].text,
  '{"thoughtNumber":1,"totalThoughts":3,"nextThoughtNeeded":true,"branches":[],"thoughtHistoryLength":1}',
);

const failed = await client.callTool({ name: "sequentialthinking", arguments: { thoughtNumber: 2 } });
assert.equal(failed.isError, true);
assert.equal(failed.content[0].text, '{"error":"Invalid thought: must be a string","status":"failed"}');

await client.ping();
await client.close();
console.log("interop: 1 passed, 0 failed");
