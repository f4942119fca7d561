// SPDX-License-Identifier: MIT
// The page as a person meets it in headless Chromium: start button, picture and sound,
// the 4:3 canvas in the window, full screen, '+' and ESC, and the end screen.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  canvasScreenshot, ensureOutputDir, launchBrowser, openShowPage, startServer, timeLimit,
} from './support.mjs';

// Every connection to an audio destination also feeds an analyser, so the test hears
// what the page sends to the speakers.
const tapAudio = () => {
  window.audioTap = { contexts: [], analysers: [] };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) {
      const analyser = this.context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(this, analyser);
      window.audioTap.analysers.push(analyser);
      if (!window.audioTap.contexts.includes(this.context)) window.audioTap.contexts.push(this.context);
    }
    return connect.call(this, target, ...rest);
  };
};

// The loudest RMS level heard over `milliseconds`, sampled every 50 ms.
function loudestLevel(page, milliseconds) {
  return page.evaluate(async (milliseconds) => {
    let loudest = 0;
    const samples = new Float32Array(2048);
    for (let waited = 0; waited < milliseconds; waited += 50) {
      for (const analyser of window.audioTap.analysers) {
        analyser.getFloatTimeDomainData(samples);
        let sum = 0;
        for (const value of samples) sum += value * value;
        loudest = Math.max(loudest, Math.sqrt(sum / samples.length));
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return loudest;
  }, milliseconds);
}

// Opens the page, taps the audio and presses the start button; `startPicture`, when
// given, receives a screenshot of the start screen.
async function startShow(browser, url, startPicture) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(tapAudio);
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url + 'index.html');
  await page.waitForFunction(() => page.state === 'ready', { timeout: 60000 });
  if (startPicture) writeFileSync(startPicture, await page.screenshot({ type: 'png' }));
  await page.click('#play');
  await page.waitForFunction(() => page.frames > 10, { timeout: 30000 });
  return { page, errors, context };
}

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser(1280, 720);
});

after(async () => {
  await browser?.close();
  server?.stop();
});

test('the start button plays the show with sound, and 34 presses of + reach the end screen', async () => {
  const output = ensureOutputDir();
  const { page, errors, context } = await startShow(browser, server.url,
    path.join(output, 'page-start.png'));
  const start = await canvasScreenshot(page);
  writeFileSync(path.join(output, 'page-playing.png'), Buffer.from(start.split(',')[1], 'base64'));
  assert.equal(await page.$eval('#start', (element) => element.hidden), true);

  // The canvas fills the 1280 x 720 window's height at 4:3, centred.
  const box = await page.$eval('#canvas', (canvas) => canvas.getBoundingClientRect().toJSON());
  assert.deepEqual([box.x, box.y, box.width, box.height], [160, 0, 960, 720]);

  const state = await page.evaluate(() => window.audioTap.contexts.map((c) => c.state));
  assert.deepEqual(state, ['running']);
  const level = await loudestLevel(page, 1500);
  console.log(`sound level while playing: RMS ${level.toFixed(3)}`);
  assert.ok(level > 0.01, `the page is silent (RMS ${level})`);

  for (let press = 0; press < 34; press++) {
    await page.keyboard.press('+');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await page.waitForFunction(() => page.state === 'ended', { timeout: 20000 });
  assert.equal(await page.evaluate(() => page.exitStatus), 0);
  assert.equal(await page.$eval('#end', (element) => element.hidden), false);
  const ended = await page.screenshot({ type: 'png' });
  writeFileSync(path.join(output, 'page-ended.png'), ended);
  const framesAtEnd = await page.evaluate(() => page.frames);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await page.evaluate(() => page.frames), framesAtEnd, 'frames go on after the end');
  assert.equal(await page.evaluate(() => window.audioTap.contexts[0].state), 'closed');
  assert.deepEqual(errors, []);
  await context.close();
});

test('ESC ends the show at once', async () => {
  const { page, errors, context } = await startShow(browser, server.url);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => page.state === 'ended', { timeout: timeLimit(5) * 1000 });
  assert.equal(await page.evaluate(() => page.exitStatus), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a click on the picture and the f key switch full screen on and off', async () => {
  const { page, errors, context } = await startShow(browser, server.url);
  const fullScreen = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
  await page.click('#canvas');
  await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: timeLimit(5) * 1000 });
  assert.equal(await fullScreen(), 'stage');
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement === null, { timeout: timeLimit(5) * 1000 });
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: timeLimit(5) * 1000 });
  assert.equal(await page.evaluate(() => page.state), 'playing');
  assert.deepEqual(errors, []);
  await context.close();
});

test('without Web Audio the page shows the sound error and the exit status', async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  await page.goto(server.url + 'index.html');
  await page.waitForFunction(() => page.state === 'ready', { timeout: 60000 });
  await page.click('#play');
  await page.waitForFunction(() => page.state === 'failed', { timeout: 20000 });
  assert.equal(await page.evaluate(() => page.exitStatus), 1);
  assert.equal(await page.$eval('#failure', (element) => element.hidden), false);
  assert.equal(await page.$eval('#failure-text', (element) => element.textContent),
    "The show stopped with status 1. Error(3): can't initialize sound device");
  await context.close();
});
