// Drives the local assistant, local system and time servers through their stdio host (argv[2]) with the official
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
const assistant = await connect("zarn-local");
assert.deepEqual(assistant.getServerVersion(), { name: "zarn-local", version: "1.0.0" });
const assistantTools = await assistant.listTools();
assert.deepEqual(assistantTools.tools.map((t) => t.name), [
  "get_system_info", "list_directory", "read_file_snippet", "search_files", "list_printers",
  "get_print_queue", "check_internet", "list_processes", "check_firewall", "check_antivirus",
  "check_pending_updates", "kill_process", "flush_dns", "list_network_interfaces", "clear_print_queue",
  "get_os_logs", "get_clipboard", "fetch_url", "execute_command", "write_file",
]);
assert.deepEqual(assistantTools.tools[2].inputSchema, {
  type: "object",
  properties: {
    path: { type: "string", description: "Absolute path to file" },
    max_lines: { type: "integer", description: "Maximum lines to read", default: 50 },
  },
  required: ["path"],
});
const assistantPrompts = await assistant.listPrompts();
assert.deepEqual(assistantPrompts.prompts.map((p) => p.name),
  ["printer_diagnose", "system_tuneup", "security_audit", "network_fix"]);
const info = await assistant.callTool({ name: "get_system_info", arguments: {} });
assert.equal(info.isError, undefined);
assert.ok(info.content[0].text.endsWith("\n\nAvailable Roots:\n{}"));
// No PowerShell on this machine: an error result with the flag, not a protocol error.
const printers = await assistant.callTool({ name: "list_printers", arguments: {} });
assert.equal(printers.isError, true);
assert.match(printers.content[0].text, /^Error: ./);
const tuneup = await assistant.getPrompt({ name: "system_tuneup" });
assert.equal(tuneup.description, "System health context");
assert.equal(tuneup.messages[0].role, "user");
await assistant.close();
console.log("interop: 3 servers passed");
