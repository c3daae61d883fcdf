// Drives the local system and time servers through their stdio host (argv[2]) with the official
// npm SDK client: each lists its tools and answers one call.
import assert from "node:assert/strict";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const host = process.argv[2];

async function connect(command) {
  const transport = new StdioClientTransport({ command: host, args: [command], stderr: "inherit" });
  const client = new Client({ name: "interop-test", version: "1.0.0" });
  await client.connect(transport);
  return client;
}

const system = await connect("zarn-local-system");
assert.deepEqual(system.getServerVersion(), { name: "zarn-local-system", version: "1.0.0" });
const { tools } = await system.listTools();
assert.deepEqual(tools.map((t) => t.name), [
  "get_platform_info", "list_directory", "fetch_url", "execute_command", "read_file",
  "write_file", "search_files", "list_processes", "get_system_resources", "net_ping",
]);
const { prompts } = await system.listPrompts();
assert.deepEqual(prompts.map((p) => p.name), ["diagnose_error", "summarize_system"]);
const echoed = await system.callTool({ name: "execute_command", arguments: { command: "echo", args: ["hi there"] } });
assert.equal(echoed.isError, false);
assert.deepEqual(echoed.content, [{ type: "text", text: "STDOUT:\nhi there\n\n" }]);
await assert.rejects(
  system.callTool({ name: "list_directory", arguments: { path: 5 } }),
  (error) => error.code === -32603 && error.data?.tool === "list_directory" &&
    error.message.includes("Tool execution error: The argument \"path\" must be text"),
);
await system.close();

const time = await connect("zarn-time");
assert.deepEqual(time.getServerVersion(), { name: "zarn-time", version: "1.0.5" });
const timeTools = await time.listTools();
assert.deepEqual(timeTools.tools.map((t) => t.name),
  ["current_time", "relative_time", "days_in_month", "get_timestamp", "convert_time", "get_week_year"]);
const stamp = await time.callTool({ name: "get_timestamp", arguments: { time: "1970-01-01 00:00:01" } });
assert.equal(stamp.isError, false);
assert.equal(stamp.content[0].text, "The timestamp of 1970-01-01 00:00:01 (parsed as UTC) is 1000 ms.");
await time.close();
console.log("interop: 2 servers passed");
