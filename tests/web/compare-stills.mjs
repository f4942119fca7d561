// SPDX-License-Identifier: MIT
// Draws the same moments of the show in two builds of the page and reports every moment
// whose canvas differs by a single byte, with how many pixels differ and by how much: a
// change meant to be faster keeps the picture.
// Run after scripts/build-web:  node tests/web/compare-stills.mjs --reference DIR [options]
//   --reference DIR  the other site (e.g. a copy of build/web before a change); required
//   --step U         timeline units between moments, from 0 to the end (default 0.25)
//   --gaps MASK      the layer's filled gaps for this build (default 0xfff: all)
//   --reference-gaps MASK   the same for the reference (default: --gaps)
// Exit status 0 when every moment is equal, 1 when one differs, 2 on a usage error.
import path from 'node:path';
import { launchBrowser, openShowPage, startServer, webDir } from './support.mjs';

const showEnd = 34;

function usage(message) {
  console.error(`compare-stills: ${message}`);
  process.exit(2);
}

function parseArguments(list) {
  const options = { reference: null, step: 0.25, gaps: 0xfff, referenceGaps: null };
  for (let i = 0; i < list.length; i++) {
    const value = () => {
      if (i + 1 >= list.length) usage(`${list[i]} needs a value`);
      return list[++i];
    };
    if (list[i] === '--reference') options.reference = path.resolve(value());
    else if (list[i] === '--step') options.step = Number(value());
    else if (list[i] === '--gaps') options.gaps = Number(value());
    else if (list[i] === '--reference-gaps') options.referenceGaps = Number(value());
    else usage(`unknown argument ${list[i]}`);
  }
  if (!options.reference) usage('--reference DIR is required');
  if (!(options.step > 0)) usage('--step needs a positive number of units');
  for (const mask of [options.gaps, options.referenceGaps ?? 0]) {
    if (!Number.isInteger(mask) || mask < 0) usage('a gap mask is a whole number');
  }
  options.referenceGaps ??= options.gaps;
  return options;
}

// The canvas read back (640 x 480 RGB) at each of `times`, drawn by the site in `dir` with
// the gaps `mask` filled.
async function stills(browser, dir, mask, times) {
  const server = await startServer(dir);
  try {
    const { page, errors } = await openShowPage(browser, server.url);
    await page.evaluate((mask) => {
      for (const screen of document.querySelectorAll('.screen')) screen.hidden = true;
      Module._webStillsStart(mask);
    }, mask);
    const pictures = [];
    for (const time of times) {
      const base64 = await page.evaluate((time) => {
        Module._webStillsDraw(time);
        const pointer = Module._webStillsRead();
        const rgb = Module.HEAPU8.subarray(pointer, pointer + 640 * 480 * 3);
        let text = '';
        for (let i = 0; i < rgb.length; i += 0x8000)
          text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
        return btoa(text);
      }, time);
      pictures.push(Buffer.from(base64, 'base64'));
    }
    if (errors.length > 0) throw new Error(`the page in ${dir} reported: ${errors.join('; ')}`);
    await page.close();
    return pictures;
  } finally {
    server.stop();
  }
}

const options = parseArguments(process.argv.slice(2));
const times = [];
for (let k = 0; k * options.step < showEnd; k++) times.push(Number((k * options.step).toFixed(6)));

const browser = await launchBrowser();
let mine;
let theirs;
try {
  mine = await stills(browser, webDir, options.gaps, times);
  theirs = await stills(browser, options.reference, options.referenceGaps, times);
} finally {
  await browser.close();
}
let differing = 0;
for (const [k, time] of times.entries()) {
  if (mine[k].equals(theirs[k])) continue;
  differing++;
  let pixels = 0;
  let largest = 0;
  for (let i = 0; i < mine[k].length; i += 3) {
    let most = 0;
    for (let c = 0; c < 3; c++) most = Math.max(most, Math.abs(mine[k][i + c] - theirs[k][i + c]));
    if (most > 0) pixels++;
    largest = Math.max(largest, most);
  }
  console.log(`differs at ${time}: ${pixels} pixels, by up to ${largest} levels`);
}
console.log(`${differing} of ${times.length} moments differ`);
process.exit(differing === 0 ? 0 : 1);
