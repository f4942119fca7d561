// scripts/serve-web as the README shows it: the default port, the printed address that
// serves the page and the program, and the usage message for a bad port.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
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

test('serve-web refuses a port that is not a number', () => {
  const result = spawnSync(serveWeb, ['http'], { encoding: 'utf8' });
  assert.equal(result.status, 2);
  assert.match(result.stderr, /usage: scripts\/serve-web \[PORT\]/);
});
