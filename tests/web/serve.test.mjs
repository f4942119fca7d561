// SPDX-License-Identifier: MIT
// scripts/serve-web as the README shows it: the default port, the printed address that
// serves the page and the program, the usage message for a bad port or extra arguments,
// and a port in use.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:net';
import path from 'node:path';
import { root, webDir } from './support.mjs';

const serveWeb = path.join(root, 'scripts/serve-web');

test('serve-web serves the page on 127.0.0.1:8640 by default', async () => {
  const server = spawn(serveWeb, [], { env: { ...process.env, WEB_DIR: webDir } });
  try {
    const address = await new Promise((resolve, reject) => {
      let text = '';
      server.stdout.on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(text.trim());
      });
      server.on('exit', (code) => reject(new Error(`ended with status ${code}`)));
    });
    assert.equal(address, 'Signal Red: http://127.0.0.1:8640/');
    const page = await fetch('http://127.0.0.1:8640/');
    assert.equal(page.status, 200);
    assert.match(await page.text(), /<canvas id="canvas" width="640" height="480"/);
    const program = await fetch('http://127.0.0.1:8640/signalred.wasm');
    assert.equal(program.headers.get('content-type'), 'application/wasm');
    await program.arrayBuffer();
  } finally {
    server.kill('SIGTERM');
  }
});

// Each refused before anything listens: status 2 and the usage line.
const badArguments = [
  [['http'], 'not a number'],
  [['08745'], 'a leading zero (read as octal by some tools)'],
  [['070000'], 'a leading zero and out of range'],
  [['65536'], 'above 65535'],
  [['99999999999999999999'], 'far above 65535'],
  [['-1'], 'negative'],
  [['8.5'], 'not a whole number'],
  [[''], 'empty'],
  [['8641', 'extra'], 'an extra argument'],
];

for (const [args, what] of badArguments) {
  test(`serve-web refuses ${what}: ${JSON.stringify(args)}`, () => {
    const result = spawnSync(serveWeb, args, { encoding: 'utf8', timeout: 10000 });
    assert.equal(result.status, 2);
    assert.equal(result.stdout, '');
    assert.match(result.stderr, /^usage: scripts\/serve-web \[PORT\] +\(PORT: 0 to 65535, 0 picks a free one\)\n$/);
  });
}

test('serve-web reports a port in use in one line', async () => {
  const holder = createServer();
  await new Promise((resolve) => holder.listen(0, '127.0.0.1', resolve));
  const { port } = holder.address();
  try {
    const result = spawnSync(serveWeb, [String(port)], {
      encoding: 'utf8', timeout: 10000, env: { ...process.env, WEB_DIR: webDir },
    });
    assert.equal(result.status, 1);
    assert.equal(result.stdout, '');
    assert.equal(result.stderr,
      `serve-web: port ${port} is in use; stop what holds it or choose another port\n`);
  } finally {
    holder.close();
  }
});
