// SPDX-License-Identifier: MIT
// The browser benchmark as the README shows it, in its quick form: a short window of every
// stretch, this build beside a reference (here the same site), with the load average.
// Its figures are not judged (a busy machine moves them); what it prints is. Then the
// comparison of two builds' pictures that goes with it.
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

// compare-stills as the README runs it: a build against itself, and against the same
// site with one of the layer's filled gaps left open (flat shading), which changes the lit
// cuts' pictures but not the box grid's.
test('compare-stills passes equal builds and names the moments a change alters', () => {
  const run = (...args) => spawnSync(
    process.execPath, [path.join(root, 'tests/web/compare-stills.mjs'), ...args],
    { env: { ...process.env, WEB_DIR: webDir }, encoding: 'utf8', timeout: 240000 });
  const same = run('--reference', webDir, '--step', '4');
  assert.equal(same.status, 0, same.stderr + same.stdout);
  assert.match(same.stdout, /^0 of 9 moments differ$/m);

  // The same gap left open on both sides: equal again.
  const bothOpen = run('--reference', webDir, '--step', '8', '--gaps', '0xf7f', '--reference-gaps', '0xf7f');
  assert.equal(bothOpen.status, 0, bothOpen.stderr + bothOpen.stdout);
  assert.match(bothOpen.stdout, /^0 of 5 moments differ$/m);

  const changed = run('--reference', webDir, '--step', '4', '--reference-gaps', '0xf7f');
  assert.equal(changed.status, 1, changed.stderr + changed.stdout);
  assert.match(changed.stdout, /^differs at 8: \d+ pixels, by up to \d+ levels$/m);
  assert.doesNotMatch(changed.stdout, /^differs at (0|4):/m);
  assert.match(changed.stdout, /^[1-9] of 9 moments differ$/m);

  const wrong = run('--step', '4');
  assert.equal(wrong.status, 2);
  assert.match(wrong.stderr, /^compare-stills: --reference DIR is required$/m);
});
