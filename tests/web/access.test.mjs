// SPDX-License-Identifier: MIT
// The page for every visitor in headless Chromium: '+' and ESC from any keyboard layout and
// browser, what a screen reader announces and reads, axe-core on every screen, the calm
// choice again on the end screen, and screens that scroll in small or zoomed windows.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import {
  accessibilityViolations, ensureOutputDir, launchBrowser, recordAnnouncements, startServer, timeLimit,
  webDir,
} from './support.mjs';

let server;
let browser;
const output = ensureOutputDir();

before(async () => {
  server = await startServer();
  browser = await launchBrowser(1280, 720);
});

after(async () => {
  await browser?.close();
  server?.stop();
});

// A page of its own browser context, announcements recorded; `prepare(page)` runs first.
// Page errors are collected in `problems`.
async function openPage(prepare, waitReady = true) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.evaluateOnNewDocument(recordAnnouncements);
  if (prepare) await prepare(page);
  await page.goto(server.url + 'index.html', { waitUntil: 'domcontentloaded' });
  if (waitReady) await page.waitForFunction(() => page.state === 'ready', { timeout: 60000 });
  return { page, context, problems };
}

// Serves signalred.data cut to half its size: the page fails while loading.
async function damageData(page) {
  const data = readFileSync(path.join(webDir, 'signalred.data'));
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().endsWith('/signalred.data')) {
      return request.respond({ status: 200, body: data.subarray(0, data.length >> 1) });
    }
    return request.continue();
  });
}

async function startAndWaitForFrames(page) {
  await page.click('#play');
  await page.waitForFunction(() => page.state === 'playing' && page.frames > 5, { timeout: 30000 });
}

const demoTime = (page) => page.evaluate(() => Module._webDemoTime());
const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// Key events as browsers and layouts produce them: [what, the event's key, code, key code
// (Chromium's windowsVirtualKeyCode), Shift held, what the show must do].
const keyEvents = [
  ['"+" of a German keyboard (a key of its own)', '+', 'BracketRight', 187, false, 'jump'],
  ['Shift+= of a US keyboard in Chromium', '+', 'Equal', 187, true, 'jump'],
  ['Shift+= of a US keyboard in Firefox', '+', 'Equal', 61, true, 'jump'],
  ['"+" of the number pad', '+', 'NumpadAdd', 107, false, 'jump'],
  ['"*" of a German keyboard (Shift with the "+" key)', '*', 'BracketRight', 187, true, 'nothing'],
  ['"=" of a US keyboard in Firefox', '=', 'Equal', 61, false, 'nothing'],
  ['ESC of a German keyboard', 'Escape', 'Escape', 27, false, 'end'],
];

test('"+" jumps ahead by the character typed and ESC ends, from every layout and browser', async () => {
  const { page, context, problems } = await openPage(async (page) => {
    await page.evaluateOnNewDocument(() => {
      window.keysSeen = [];
      window.addEventListener('keydown', (event) =>
        window.keysSeen.push([event.key, event.code, event.keyCode, event.shiftKey]), true);
    });
  });
  const session = await page.createCDPSession();
  for (const [what, key, code, keyCode, shift, effect] of keyEvents) {
    if ((await page.evaluate(() => page.state)) !== 'playing') await startAndWaitForFrames(page);
    const before = await demoTime(page);
    const event = {
      key, code, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode, modifiers: shift ? 8 : 0,
    };
    const text = key.length === 1 ? { text: key, unmodifiedText: key } : {};
    await session.send('Input.dispatchKeyEvent', { type: key.length === 1 ? 'keyDown' : 'rawKeyDown', ...event, ...text });
    if (key.length === 1) await session.send('Input.dispatchKeyEvent', { type: 'char', ...event, ...text });
    await session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
    // The page received the event as the layout and browser would send it.
    assert.deepEqual(await page.evaluate(() => window.keysSeen.at(-1)), [key, code, keyCode, shift], what);
    if (effect === 'end') {
      await page.waitForFunction(() => page.state === 'ended', { timeout: timeLimit(5) * 1000 });
      assert.equal(await page.evaluate(() => page.exitStatus), 0, what);
      continue;
    }
    await pause(400);
    const after = await demoTime(page);
    console.log(`${what}: ${before.toFixed(2)} -> ${after.toFixed(2)} units`);
    // One jump is one unit (5.2 s); 400 ms of playing is under a tenth of one.
    if (effect === 'jump') assert.ok(after - before >= 1 && after - before < 1.5, `${what}: no jump`);
    else assert.ok(after - before < 0.5, `${what}: jumped`);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test('a screen reader hears the loading in steps of 10 %, each screen once, and the keys of the show', async () => {
  const { page, context, problems } = await openPage(async (page) => {
    const session = await page.createCDPSession();
    // 4 MB/s: the 7 MB take about two seconds.
    await session.send('Network.emulateNetworkConditions', {
      offline: false, latency: 20, downloadThroughput: 4e6, uploadThroughput: 4e6,
    });
  });
  // The start button is described by the flash warning; the canvas is named and described.
  const play = await page.accessibility.snapshot({ root: await page.$('#play') });
  assert.equal(play.name, 'Start the show');
  assert.match(play.description, /^This show contains flashing lights and a strobe\. To watch it with fewer flashes, turn on calm mode below\.$/);
  const loaded = await page.evaluate(() => window.announced);
  await startAndWaitForFrames(page);
  const canvas = await page.accessibility.snapshot({ root: await page.$('#canvas'), interestingOnly: false });
  assert.equal(canvas.role, 'image');
  assert.equal(canvas.name, 'Signal Red, the show\'s picture');
  assert.match(canvas.description, /Escape to end the show, plus to jump ahead, F for full screen/);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => page.state === 'ended' && document.activeElement.id === 'again', { timeout: timeLimit(10) * 1000 });
  const again = await page.accessibility.snapshot({ root: await page.$('#again') });
  assert.match(again.description, /^The show is over\. This show contains flashing lights/);
  const heard = await page.evaluate(() => window.announced);
  console.log(`announced: ${heard.join(' | ')}`);

  // While loading: a figure at most every 10 %, rising, then once that it is ready.
  const steps = loaded.slice(0, -1);
  assert.ok(steps.length >= 3 && steps.length <= 9, `${steps.length} loading figures`);
  steps.forEach((text, index) => {
    const percent = Number(text.match(/^Loading: (\d+) %$/)?.[1]);
    assert.ok(percent % 10 === 0 && percent > 0, text);
    if (index > 0) assert.ok(percent > Number(steps[index - 1].match(/\d+/)[0]), steps.join(' | '));
  });
  assert.deepEqual(heard.slice(steps.length), [
    'The show is loaded and ready to start.',
    'Starting the show\u2026',
    'The show is playing. Press Escape to end it, plus to jump ahead, F for full screen.',
    'The show is over. You can watch it again, in calm mode or not.',
  ]);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a failure is announced once with its reason and advice, and the retry button is described by them', async () => {
  const { page, context } = await openPage(damageData, false);
  await page.waitForFunction(() => page.state === 'failed', { timeout: 60000 });
  const heard = await page.evaluate(() => window.announced.filter((text) => !text.startsWith('Loading')));
  const [text, advice] = await page.evaluate(() =>
    ['failure-text', 'failure-advice'].map((id) => document.getElementById(id).textContent));
  assert.match(text, /^The site's copy of signalred\.data is damaged/);
  assert.deepEqual(heard, [`${text} ${advice}`]);
  const retry = await page.accessibility.snapshot({ root: await page.$('#retry') });
  assert.equal(retry.description, `${text} ${advice}`);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'retry');
  await context.close();
});

test('axe-core finds no violation of any impact on any screen', async () => {
  const found = {};
  // Loading (slowly, so that it is caught), ready, starting, playing, ended.
  const { page, context } = await openPage(async (page) => {
    const session = await page.createCDPSession();
    await session.send('Network.emulateNetworkConditions', {
      offline: false, latency: 20, downloadThroughput: 1e6, uploadThroughput: 1e6,
    });
  }, false);
  await page.waitForFunction(() => /%/.test(document.getElementById('progress').textContent), { timeout: 30000 });
  found.loading = await accessibilityViolations(page);
  await page.waitForFunction(() => page.state === 'ready', { timeout: 60000 });
  found.ready = await accessibilityViolations(page);
  // "Starting the show" lasts a second; it is put up as the start button does.
  await page.evaluate(() => showScreen('starting', 'Starting the show\u2026'));
  found.starting = await accessibilityViolations(page);
  await page.evaluate(() => showScreen('start'));
  await startAndWaitForFrames(page);
  found.playing = await accessibilityViolations(page);
  await page.evaluate(() => {
    document.getElementById('sound-blocked').hidden = false;
  });
  found['sound held back'] = await accessibilityViolations(page);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => page.state === 'ended' && !document.getElementById('again').disabled, { timeout: timeLimit(10) * 1000 });
  found.ended = await accessibilityViolations(page);
  await context.close();
  const failing = await openPage(damageData, false);
  await failing.page.waitForFunction(() => page.state === 'failed', { timeout: 60000 });
  found.failed = await accessibilityViolations(failing.page);
  await failing.context.close();
  console.log(JSON.stringify(found));
  for (const [screen, violations] of Object.entries(found)) assert.deepEqual(violations, [], screen);
});

test('the end screen warns of flashes again and offers calm mode before "Watch again"', async () => {
  const { page, context, problems } = await openPage((page) =>
    page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'no-preference' }]));
  await startAndWaitForFrames(page);
  assert.deepEqual(await page.evaluate(() => Module.programArguments), ['./this.program', '-window']);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => page.state === 'ended' && document.activeElement.id === 'again', { timeout: timeLimit(10) * 1000 });
  writeFileSync(path.join(output, 'page-ended-choice.png'), await page.screenshot({ type: 'png' }));
  // On screen, in order: the warning, the calm box (not ticked: the first run was not calm),
  // the button.
  const boxes = await page.evaluate(() => ['warning', 'calm', 'again'].map((id) => {
    const element = document.getElementById(id);
    const box = element.getBoundingClientRect();
    const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
    return { top: box.top, bottom: box.bottom, seen: element === hit || element.contains(hit) || hit?.contains(element) };
  }));
  assert.ok(boxes.every((box) => box.seen), JSON.stringify(boxes));
  assert.ok(boxes[0].bottom <= boxes[1].top && boxes[1].bottom <= boxes[2].top, JSON.stringify(boxes));
  assert.match(await page.$eval('#end', (screen) => screen.textContent.replace(/\s+/g, ' ')),
    /The show is over\. This show contains flashing lights and a strobe\. .* Calm mode \(fewer flashes\) Watch again/);
  assert.equal(await page.$eval('#calm', (box) => box.checked), false);
  // Shift+Tab from the button reaches the box, Space ticks it, Tab and Enter play calm.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'calm');
  await page.keyboard.press('Space');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => page.state === 'playing' && page.runs === 2, { timeout: 30000 });
  assert.deepEqual(await page.evaluate(() => Module.programArguments), ['./this.program', '-window', '-calm']);
  assert.deepEqual(problems, []);
  await context.close();
});

// [the window, its device pixels per CSS pixel]: a very small window, and 1280 x 720 at
// 200 % zoom (640 x 360 CSS pixels).
const windows = [[320, 256, 1], [640, 360, 2]];

test('the start, end and failure screens scroll when taller than a small or zoomed window', async () => {
  for (const [width, height, scale] of windows) {
    const setSize = (page) => page.setViewport({ width, height, deviceScaleFactor: scale });
    const screens = [];
    const { page, context } = await openPage(setSize);
    screens.push(['start', page, 'play']);
    const ended = await openPage(setSize);
    await startAndWaitForFrames(ended.page);
    await ended.page.keyboard.press('Escape');
    await ended.page.waitForFunction(() => page.state === 'ended' && document.activeElement.id === 'again', { timeout: timeLimit(10) * 1000 });
    screens.push(['end', ended.page, 'again']);
    const failed = await openPage(async (page) => {
      await setSize(page);
      await damageData(page);
    }, false);
    await failed.page.waitForFunction(() => page.state === 'failed', { timeout: 60000 });
    screens.push(['failure', failed.page, 'retry']);

    for (const [id, screenPage, button] of screens) {
      const what = `${id} screen at ${width} x ${height} CSS pixels, ${scale * 100} %`;
      // From its top: the heading is there whole and nothing covers it.
      const top = await screenPage.evaluate((id) => {
        const screen = document.getElementById(id);
        screen.scrollTop = 0;
        const box = document.getElementById('title').getBoundingClientRect();
        const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
        return { top: box.top, hit: hit?.id, tall: screen.scrollHeight > screen.clientHeight };
      }, id);
      writeFileSync(path.join(output, `page-${id}-${width}x${height}-top.png`), await screenPage.screenshot({ type: 'png' }));
      assert.ok(top.top >= 0, `${what}: the heading starts at ${top.top} px`);
      assert.equal(top.hit, 'title', `${what}: the heading is not on screen`);
      // Scrolled to its end: the button is there, and the keyboard reaches it.
      const bottom = await screenPage.evaluate((id, button) => {
        const screen = document.getElementById(id);
        screen.scrollTop = screen.scrollHeight;
        const box = document.getElementById(button).getBoundingClientRect();
        return { top: box.top, bottom: box.bottom };
      }, id, button);
      assert.ok(bottom.top >= 0 && bottom.bottom <= height, `${what}: the button at ${JSON.stringify(bottom)}`);
      if (id === 'start') assert.ok(top.tall, `${what} fits: the test shows nothing`);
    }
    for (const opened of [{ context }, ended, failed]) await opened.context.close();
  }
});
