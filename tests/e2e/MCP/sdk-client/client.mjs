// Drives the built kivro-mcp with the official MCP TypeScript SDK client, the way an AI app does:
//   node client.mjs <kivro-mcp> <fixture.sql>
// Runs under a private temp home. Exits 77 (skipped) when the SDK is not installed.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const [program, fixture] = process.argv.slice(2);

let Client;
let StdioClientTransport;
try {
  ({ Client } = await import('@modelcontextprotocol/sdk/client/index.js'));
  ({ StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js'));
} catch (error) {
  console.log(`skipped: the MCP SDK is not installed (${error.message})`);
  process.exit(77);
}

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kivro-sdk-'));
const dataHome = path.join(home, '.local', 'share');
const productFolder = path.join(dataHome, 'Kivro');
const env = {
  PATH: process.env.PATH ?? '/usr/bin:/bin',
  HOME: home,
  XDG_DATA_HOME: dataHome,
  XDG_CONFIG_HOME: path.join(home, '.config'),
  XDG_RUNTIME_DIR: home,
  TZ: 'UTC',
};

function textOf(result) {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
}

async function connect() {
  const client = new Client({ name: 'kivro-e2e', version: '1.0.0' });
  const transport = new StdioClientTransport({ command: program, args: [], env, stderr: 'pipe' });
  await client.connect(transport);
  return client;
}

let failed = false;
const server = net.createServer();
try {
  // Before Memory exists: every memory tool says so, and the live tools find no app.
  let client = await connect();
  assert.equal(client.getServerVersion().name, 'kivro');
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), [
    'search_memory', 'get_day', 'list_todos', 'who_is', 'get_person',
    'get_project', 'recent_activity', 'get_clipboard', 'add_reminder', 'mark_todo_done',
  ]);
  const off = await client.callTool({ name: 'search_memory', arguments: { query: 'invoice' } });
  assert.match(textOf(off), /^Kivro's Memory isn't on/);
  assert.equal(off.isError, false);
  const notRunning = await client.callTool({ name: 'mark_todo_done', arguments: { id: 1 } });
  assert.equal(textOf(notRunning), "Kivro isn't running, so it can't do that right now. Open Kivro and try again.");
  assert.equal(notRunning.isError, true);
  await client.close();

  // The fixture database, written by the sqlite3 tool.
  fs.mkdirSync(productFolder, { recursive: true, mode: 0o700 });
  const made = spawnSync('sqlite3', [path.join(productFolder, 'memory.sqlite')], {
    input: fs.readFileSync(fixture),
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  assert.equal(made.status, 0, 'sqlite3 could not make the fixture database');

  // A listener in place of the running app.
  const requests = [];
  server.on('connection', (socket) => {
    let line = '';
    socket.on('data', (chunk) => {
      line += chunk.toString('utf8');
      if (!line.includes('\n')) return;
      const request = JSON.parse(line.slice(line.indexOf('\t') + 1, line.indexOf('\n')));
      requests.push(request);
      socket.end(JSON.stringify({ title: 'Send the signed invoice to Odile' }) + '\n');
    });
  });
  await new Promise((resolve) => server.listen(path.join(productFolder, 'agent.sock'), resolve));

  client = await connect();
  const calls = [
    ['search_memory', { query: 'signed invoice' }, /^1 match for "signed invoice":\n\n1\. WhatsApp · Odile Martin · /],
    ['get_day', { date: '2026-09-14' }, /^Monday 14 September 2026, from Kivro's summaries:\n\n## Morning\n/],
    ['list_todos', {}, /^1 to-do \(open\):\n\n- #1 Send the signed invoice to Odile \(due /],
    ['who_is', { name: 'Odile' }, /^# Odile Martin \(person, id 1\)\nProject lead at Harbour Co\n/],
    ['get_person', { id: 2 }, /^# Harbour Project \(project, id 2\)\n/],
    ['get_project', { name: 'Harbour' }, /\nFacts:\n- deadline: Friday\n/],
    ['recent_activity', { hours: 2 }, /^Last 2 h, newest first \(1 window\):\n/],
    ['mark_todo_done', { id: 1 }, /^Marked done: Send the signed invoice to Odile$/],
  ];
  for (const [name, args, expected] of calls) {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(result.isError, false, `${name}: ${textOf(result)}`);
    assert.match(textOf(result), expected, name);
  }
  assert.deepEqual(requests, [{ tool: 'mark_todo_done', id: 1 }]);
  const bad = await client.callTool({ name: 'get_person', arguments: { id: 'seven' } });
  assert.equal(bad.isError, true);
  assert.equal(textOf(bad), '"id" must be a whole number.');
  await client.close();

  const log = fs.readFileSync(path.join(productFolder, 'mcp-requests.jsonl'), 'utf8').trim().split('\n');
  assert.equal(log.length, 2 + calls.length + 1);
  assert.equal(fs.statSync(path.join(productFolder, 'mcp-requests.jsonl')).mode & 0o777, 0o600);
  console.log('kivro-mcp answered the SDK client');
} catch (error) {
  failed = true;
  console.error(error);
} finally {
  server.close();
  fs.rmSync(home, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
