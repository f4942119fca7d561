// SPDX-License-Identifier: MIT
// The golden frames drawn by the browser build in headless Chromium: each screenshot of
// the canvas must match the desktop's picture, and glReadPixels must return the canvas.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  canvasScreenshot, comparePictures, ensureOutputDir, goldenDir, goldenFrames, launchBrowser,
  openShowPage, pngDataUrl, startServer,
} from './support.mjs';

// At most 1 % of the 640 x 480 pixels more than 8 levels off in any channel.
const allowedPixels = 0.01 * 640 * 480;

let server;
let browser;
let page;
let errors;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  ({ page, errors } = await openShowPage(browser, server.url));
  await page.evaluate(() => {
    for (const screen of document.querySelectorAll('.screen')) screen.hidden = true;
    Module._webStillsStart(0xfff);
  });
});

after(async () => {
  await browser?.close();
  server?.stop();
});

const output = ensureOutputDir();

for (const frame of goldenFrames()) {
  test(`${frame.name} at ${frame.time} matches the desktop picture`, async () => {
    // Drawn and read back through the layer's glReadPixels(GL_RGB) in one task, while
    // the drawing buffer still holds the frame; the screenshot then shows the same frame.
    const readBack = await page.evaluate((time) => {
      Module._webStillsDraw(time);
      const pointer = Module._webStillsRead();
      const rgb = Module.HEAPU8.subarray(pointer, pointer + 640 * 480 * 3);
      const canvas = document.createElement('canvas');
      canvas.width = 640;
      canvas.height = 480;
      const context = canvas.getContext('2d');
      const image = context.createImageData(640, 480);
      for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
        image.data.set(rgb.subarray(i, i + 3), j);
        image.data[j + 3] = 255;
      }
      context.putImageData(image, 0, 0);
      return canvas.toDataURL('image/png');
    }, frame.time);
    const shot = await canvasScreenshot(page);
    writeFileSync(path.join(output, frame.name + '.png'), Buffer.from(shot.split(',')[1], 'base64'));
    const result = await comparePictures(page, shot, pngDataUrl(path.join(goldenDir, frame.name + '.png')));
    console.log(`${frame.name}: ${result.beyond} pixels beyond 8 levels ` +
      `(${(100 * result.beyond / (640 * 480)).toFixed(2)} %), PSNR ${result.psnr.toFixed(1)} dB`);
    assert.ok(result.beyond >= 0, `sizes differ: ${JSON.stringify(result.sizes)}`);
    assert.ok(result.beyond <= allowedPixels, `${result.beyond} pixels off`);

    // The bytes glReadPixels returned are the picture on screen.
    const same = await comparePictures(page, readBack, shot, 2);
    assert.equal(same.beyond, 0, 'glReadPixels disagrees with the canvas');
    assert.deepEqual(errors, []);
  });
}
