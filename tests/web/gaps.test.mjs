// SPDX-License-Identifier: MIT
// Each gap the compatibility layer fills, left open one at a time: the frame that shows
// it must then fail to match the desktop picture (or fail to draw at all), while the
// golden test shows the same frame matching with every gap filled.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  canvasScreenshot, comparePictures, goldenDir, launchBrowser, openShowPage, pngDataUrl,
  startServer,
} from './support.mjs';

const allGaps = 0xfff; // every CompatGap bit (web/glcompat.h)
const allowedPixels = 0.01 * 640 * 480;

// [gap bit, gap, golden frame, what happens without the fill]: 'throws' when the
// emulation throws from the call (at the start-up's warm-up or at the frame), 'differs' when the frame comes out wrong, 'readback'
// when glReadPixels returns other bytes than the canvas shows. glLightModeli (bit 6) is
// absent: the emulation has no such call at all, and the local viewer it sets only moves
// specular highlights, which no material of the show has.
const cases = [
  [0, 'GL_POLYGON in immediate mode', 'logo-caption', 'throws'],
  [1, 'internal formats 3 and 4', 'panel-over-lit-cut', 'differs'],
  [2, 'gluLookAt', 'box-grid', 'differs'],
  // The read leaves GL_INVALID_ENUM pending; the next texture upload takes it for a
  // refusal and halves the photo.
  [3, 'glGetFloatv(GL_CURRENT_COLOR)', 'orbit-photo', 'differs'],
  [4, 'glHint', 'orbit-photo', 'differs'],
  [5, 'glMaterialfv(GL_AMBIENT_AND_DIFFUSE)', 'box-grid', 'throws'],
  [7, 'glShadeModel(GL_FLAT)', 'lit-cut-mini-me', 'differs'],
  [8, 'sphere-map glTexGeni', 'glow-cut', 'throws'],
  [9, 'display lists of 32-bit glDrawElements', 'box-grid', 'differs'],
  [10, 'glPushAttrib/glPopAttrib', 'panel-over-lit-cut', 'differs'],
  [11, 'glReadPixels with GL_RGB', 'orbit-photo', 'readback'],
];

const times = {
  'logo-caption': 2.5, 'panel-over-lit-cut': 8, 'box-grid': 3.5, 'orbit-photo': 31,
  'lit-cut-mini-me': 23, 'glow-cut': 16,
};

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.stop();
});

for (const [bit, gap, frame, effect] of cases) {
  const outcome = { throws: 'fails to draw', differs: 'comes out wrong', readback: 'is read back wrong' };
  test(`without the fill for ${gap}, ${frame} ${outcome[effect]}`, async () => {
    const { page } = await openShowPage(browser, server.url);
    try {
      const start = () => page.evaluate((mask) => {
        for (const screen of document.querySelectorAll('.screen')) screen.hidden = true;
        Module._webStillsStart(mask);
      }, allGaps & ~(1 << bit));
      const draw = () => page.evaluate((time) => {
        Module._webStillsDraw(time);
        const pointer = Module._webStillsRead();
        return Array.from(Module.HEAPU8.subarray(pointer + 3 * (240 * 640 + 320), pointer + 3 * (240 * 640 + 330)));
      }, times[frame]);
      if (effect === 'throws') {
        // The start-up's warm-up draws every scene once, so the call may fail there already.
        await assert.rejects(async () => {
          await start();
          await draw();
        });
        return;
      }
      await start();
      const middle = await draw();
      if (effect === 'readback') {
        // The ten pixels right of the centre, read back, against the screenshot's.
        const shot = await canvasScreenshot(page);
        const shown = await page.evaluate(async (url) => {
          const image = new Image();
          image.src = url;
          await image.decode();
          const copy = document.createElement('canvas');
          copy.width = 640;
          copy.height = 480;
          const context = copy.getContext('2d');
          context.drawImage(image, 0, 0);
          const data = context.getImageData(320, 240, 10, 1).data;
          const rgb = [];
          for (let i = 0; i < data.length; i += 4) rgb.push(data[i], data[i + 1], data[i + 2]);
          return rgb;
        }, shot);
        assert.ok(shown.some((value) => value > 16), 'the frame is black in the middle');
        assert.notDeepEqual(middle, shown);
        return;
      }
      const shot = await canvasScreenshot(page);
      const result = await comparePictures(page, shot, pngDataUrl(path.join(goldenDir, frame + '.png')));
      console.log(`${gap}: ${frame} ${(100 * result.beyond / (640 * 480)).toFixed(1)} % of pixels off`);
      assert.ok(result.beyond > allowedPixels, `only ${result.beyond} pixels off`);
    } finally {
      await page.close();
    }
  });
}
