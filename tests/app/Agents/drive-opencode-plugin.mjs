// Loads the plugin module as OpenCode does and calls each of its handlers once, printing the
// permission output the plugin left.
import { pathToFileURL } from "node:url";

const { KivroPlugin } = await import(pathToFileURL(process.argv[2]).href);
const hooks = await KivroPlugin({ directory: "/w/app", worktree: "" });
await hooks.event({ event: { type: "session.created", properties: { info: { id: "oc1" } } } });
await hooks["tool.execute.before"]({ tool: "bash", sessionID: "oc1", callID: "c1" }, { args: { command: "ls" } });
const output = { status: "ask" };
if (hooks["permission.ask"]) {
  await hooks["permission.ask"](
    { id: "p1", type: "bash", sessionID: "oc1", title: "Run a listing", metadata: { command: "ls -la" } },
    output,
  );
}
await hooks.event({ event: { type: "session.idle", properties: { sessionID: "oc1" } } });
await hooks.event({ event: { type: "file.edited", properties: {} } });
console.log(JSON.stringify(output));
