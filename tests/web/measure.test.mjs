// SPDX-License-Identifier: MIT
// The browser benchmark as the README shows it, in its quick form: a short window of every
// stretch, this build beside a reference (here the same site), with the load average.
// Its figures are not judged (a busy machine moves them); what it prints is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { root, webDir } from './support.mjs';

test('measure-fps prints every stretch side by side with a reference and the load', () => {
  const run = spawnSync(
    process.execPath,
    [path.join(root, 'tests/web/measure-fps.mjs'), '--window', '0.3', '--reference', webDir],
    { env: { ...process.env, WEB_DIR: webDir }, encoding: 'utf8', timeout: 480000 },
  );
  assert.equal(run.status, 0, run.stderr + run.stdout);
  const out = run.stdout;
  assert.match(out, /^load average before: [\d.]+ [\d.]+ [\d.]+ {3}after: [\d.]+ [\d.]+ [\d.]+$/m);
  // A row for each stretch, tiling the show from 0 to 34, with fps, 99th percentile and
  // slowest frame for both builds; then the whole show's ratio.
  const rows = out.split('\n').filter((line) => /^\d+(\.\d+)?-\d+(\.\d+)? /.test(line));
  assert.ok(rows.length >= 8, out);
  let reached = 0;
  for (const row of rows) {
    const [first, end] = row.split(' ')[0].split('-').map(Number);
    assert.equal(first, reached, row);
    reached = end;
    assert.match(row, /( +\d+(\.\d+)?){6}$/, row);
  }
  assert.equal(reached, 34, out);
  assert.match(out, /^whole show, this build \/ reference: \d+\.\d\d x$/m);
});
