// SPDX-License-Identifier: MIT
// The page as visitors meet it in headless Chromium: the keyboard on every screen, touch,
// calm mode, the loading figure, "Watch again", the end in a hidden tab, a clean console,
// every failure with its advice and retry (damaged files among them), and the site folder
// a host receives.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { createHash } from 'node:crypto';
import { ensureOutputDir, launchBrowser, packagedFile, startServer, timeLimit, webDir } from './support.mjs';

// Console messages nothing can be done about: Chromium's notice on SDL's audio output.
const allowedConsole = [/ScriptProcessorNode is deprecated/];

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

// A page of its own browser context; `prepare(page)` runs before the page is opened.
// Console warnings and errors and page errors are collected in `problems`.
async function openPage(prepare, url = server.url + 'index.html', waitReady = true) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (['warn', 'warning', 'error'].includes(message.type())) problems.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(String(error)));
  if (prepare) await prepare(page);
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  if (waitReady) await page.waitForFunction(() => page.state === 'ready', { timeout: 60000 });
  return { page, context, problems };
}

const unexpected = (problems) =>
  problems.filter((text) => !allowedConsole.some((pattern) => pattern.test(text)));

const activeId = (page) => page.evaluate(() => document.activeElement?.id ?? '');

// Presses Tab until the element `id` has the focus; false when it never does.
async function tabTo(page, id) {
  for (let press = 0; press < 8; press++) {
    if ((await activeId(page)) === id) return true;
    await page.keyboard.press('Tab');
  }
  return (await activeId(page)) === id;
}

async function shot(page, name) {
  writeFileSync(path.join(output, name), await page.screenshot({ type: 'png' }));
}

// The loudest RMS level the page sends to its speakers over `milliseconds`.
function loudestLevel(page, milliseconds) {
  return page.evaluate(async (milliseconds) => {
    const context = Module.SDL2.audioContext;
    const analyser = context.createAnalyser();
    Module.SDL2.audio.scriptProcessorNode.connect(analyser);
    const samples = new Float32Array(analyser.fftSize);
    let loudest = 0;
    for (let waited = 0; waited < milliseconds; waited += 50) {
      analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const value of samples) sum += value * value;
      loudest = Math.max(loudest, Math.sqrt(sum / samples.length));
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return loudest;
  }, milliseconds);
}

async function pressPlus(page, presses) {
  for (let press = 0; press < presses; press++) {
    await page.keyboard.press('+');
    await new Promise((resolve) => setTimeout(resolve, 60));
  }
}

test('the start screen warns of flashes above the button and offers calm mode, on by default for reduced motion', async () => {
  for (const motion of ['reduce', 'no-preference']) {
    const { page, context, problems } = await openPage((page) =>
      page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: motion }]));
    if (motion === 'reduce') await shot(page, 'page-start-calm.png');
    const warning = await page.$eval('#warning', (element) => element.textContent.replace(/\s+/g, ' '));
    assert.match(warning, /^This show contains flashing lights and a strobe\. .*calm mode/);
    const [warningBox, playBox] = await page.evaluate(() =>
      ['#warning', '#play'].map((id) => document.querySelector(id).getBoundingClientRect().toJSON()));
    assert.ok(warningBox.bottom <= playBox.top, 'the warning is not above the start button');
    assert.equal(await page.$eval('#calm', (box) => box.checked), motion === 'reduce');
    assert.match(await page.$eval('label.calm', (label) => label.textContent), /Calm mode \(fewer flashes\)/);

    // Tab reaches the box, Space turns it over, Tab reaches the button, Enter starts.
    assert.ok(await tabTo(page, 'calm'), 'Tab never reaches the calm mode box');
    await page.keyboard.press('Space');
    const calm = motion !== 'reduce';
    assert.equal(await page.$eval('#calm', (box) => box.checked), calm);
    assert.ok(await tabTo(page, 'play'), 'Tab never reaches the start button');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => page.state === 'playing', { timeout: timeLimit(10) * 1000 });
    assert.deepEqual(await page.evaluate(() => Module.programArguments),
      ['./this.program', '-window', ...(calm ? ['-calm'] : [])]);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => page.state === 'ended', { timeout: timeLimit(10) * 1000 });
    assert.deepEqual(unexpected(problems), []);
    await context.close();
  }
});

test('loading shows megabytes and per cent, and "Starting the show" is on screen until the first frame', async () => {
  const { page, context, problems } = await openPage(async (page) => {
    const session = await page.createCDPSession();
    // 4 MB/s: the 7 MB take about two seconds.
    await session.send('Network.emulateNetworkConditions', {
      offline: false, latency: 20, downloadThroughput: 4e6, uploadThroughput: 4e6,
    });
    // Every figure the page shows, as it shows it, and a picture of the screen at half way.
    await page.exposeFunction('halfWay', () => shot(page, 'page-loading.png'));
    await page.evaluateOnNewDocument(() => {
      window.figures = [];
      document.addEventListener('DOMContentLoaded', () => {
        const progress = document.getElementById('progress');
        new MutationObserver(() => {
          const text = progress.textContent;
          if (text && window.figures.at(-1) !== text) window.figures.push(text);
          if (/\(([4-6]\d) %\)/.test(text) && !window.halfWayTaken) {
            window.halfWayTaken = true;
            window.halfWay();
          }
        }).observe(progress, { childList: true, characterData: true, subtree: true });
      });
    });
  }, undefined, false);
  await page.waitForFunction(() => page.state !== 'loading', { timeout: 60000 });
  const seen = await page.evaluate(() => window.figures);
  console.log(`${seen.length} loading figures: ${seen[0]} | ${seen[seen.length >> 1]} | ${seen.at(-1)}`);
  assert.equal(await page.evaluate(() => page.state), 'ready');
  // Megabytes alone until both sizes are known, then of the total (the program and its
  // data as the site holds them) and in per cent.
  const bytes = ['signalred.wasm', 'signalred.data'].map((name) => statSync(path.join(webDir, name)).size);
  const total = ((bytes[0] + bytes[1]) / 1e6).toFixed(1).replace('.', '\\.');
  for (const text of seen) assert.match(text, new RegExp(`^\\d+\\.\\d( of ${total})? MB( \\(\\d+ %\\))?$`));
  const percents = seen.map((text) => Number(text.match(/\((\d+) %\)/)?.[1])).filter(Number.isFinite);
  assert.ok(percents.length >= 4, `only ${percents.length} figures`);
  assert.ok(percents[0] < 50 && percents.at(-1) >= 90, seen.join(' | '));
  assert.match(seen.at(-1), new RegExp(`^\\d+\\.\\d of ${total} MB \\(\\d+ %\\)$`));
  for (let i = 1; i < percents.length; i++) assert.ok(percents[i] >= percents[i - 1]);

  // Every animation frame from the click on notes whether "Starting the show" is up.
  const clicked = await page.evaluate(() => {
    window.startingFrames = 0;
    const note = () => {
      if (!document.getElementById('starting').hidden) window.startingFrames++;
      if (page.frames === 0) requestAnimationFrame(note);
    };
    requestAnimationFrame(note);
    return performance.now();
  });
  await page.click('#play');
  await page.waitForFunction(() => page.frames > 0, { timeout: 20000 });
  const [firstFrame, startingFrames] = await page.evaluate(() => [performance.now(), window.startingFrames]);
  console.log(`click to first frame: ${(firstFrame - clicked).toFixed(0)} ms; ` +
    `"Starting the show" in ${startingFrames} frames before it`);
  assert.ok(startingFrames >= 1, 'no frame shows "Starting the show"');
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

test('the end screen is worked by the keyboard and plays the show again at once with sound', async () => {
  const { page, context, problems } = await openPage();
  await page.click('#play');
  await page.waitForFunction(() => page.frames > 10, { timeout: 30000 });
  await page.evaluate(() => {
    window.firstRun = new WeakRef(Module);
  });
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => page.state === 'ended' && !document.getElementById('again').disabled,
    { timeout: timeLimit(10) * 1000 });
  await shot(page, 'page-ended.png');
  // The show's keys are gone with it (its listener cancelled Tab and Enter): from
  // nowhere, Tab reaches the button and Enter presses it.
  await page.keyboard.press('+');
  await page.evaluate(() => document.activeElement.blur());
  assert.ok(await tabTo(page, 'again'), 'Tab never reaches "Watch again"');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => page.state === 'playing' && page.frames > 10, { timeout: 30000 });
  assert.equal(await page.evaluate(() => page.runs), 2);
  const time = await page.evaluate(() => Module._webDemoTime());
  assert.ok(time < 1, `the second run starts at ${time} units`);
  assert.equal(await page.evaluate(() => Module.SDL2.audioContext.state), 'running');
  const level = await loudestLevel(page, 1500);
  console.log(`second run: RMS ${level.toFixed(3)} at ${time.toFixed(2)} units`);
  assert.ok(level > 0.01, `the second run is silent (RMS ${level})`);

  // The first run's program is gone from memory once collected.
  const session = await page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  assert.equal(await page.evaluate(() => window.firstRun.deref() === undefined), true,
    'the first run\'s program is still held');

  // Space on the end screen of the second run too.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => page.state === 'ended' && document.activeElement?.id === 'again',
    { timeout: timeLimit(10) * 1000 });
  await page.keyboard.press('Space');
  await page.waitForFunction(() => page.state === 'playing' && page.runs === 3, { timeout: 30000 });
  assert.deepEqual(unexpected(problems), []);
  // Chromium's notice on SDL's audio node comes once each time the show starts.
  assert.ok(problems.filter((text) => allowedConsole[0].test(text)).length <= 3, problems.join(' | '));
  await context.close();
});

test('on a touch screen a tap toggles full screen and a swipe to the left jumps ahead, without warnings', async () => {
  const { page, context, problems } = await openPage((page) =>
    page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true }));
  await shot(page, 'page-start-phone.png');
  assert.match(await page.$eval('.touch', (element) => element.textContent.replace(/\s+/g, ' ')),
    /tap the picture for full screen, swipe left across it to jump ahead/);
  await page.tap('#play');
  await page.waitForFunction(() => page.frames > 10, { timeout: 30000 });
  const box = await page.$eval('#canvas', (canvas) => canvas.getBoundingClientRect().toJSON());
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.touchscreen.tap(x, y);
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage', { timeout: timeLimit(5) * 1000 });
  await page.touchscreen.tap(x, y);
  await page.waitForFunction(() => document.fullscreenElement === null, { timeout: timeLimit(5) * 1000 });

  const before = await page.evaluate(() => Module._webDemoTime());
  await page.touchscreen.touchStart(x + 120, y);
  await page.touchscreen.touchMove(x, y);
  await page.touchscreen.touchMove(x - 120, y);
  await page.touchscreen.touchEnd();
  await page.waitForFunction((before) => Module._webDemoTime() >= before + 1, { timeout: timeLimit(5) * 1000 }, before);
  assert.equal(await page.evaluate(() => document.fullscreenElement), null, 'the swipe toggled full screen');
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

test('in a hidden tab the show ends on its clock: the sound stops and the end screen waits', async () => {
  const { page, context, problems } = await openPage();
  await page.click('#play');
  await page.waitForFunction(() => page.frames > 10, { timeout: 30000 });
  // To some ten seconds before the end (one unit is 5.2 s).
  while ((await page.evaluate(() => Module._webDemoTime())) < 31.5) await pressPlus(page, 1);
  await page.evaluate(() => {
    window.runSound = Module.SDL2.audioContext;
  });
  // Another tab in front: this one is hidden and draws no frames.
  const front = await context.newPage();
  await front.bringToFront();
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  const hiddenAt = await page.evaluate(() => [Module._webDemoTime(), page.frames, performance.now()]);
  await page.waitForFunction(() => page.state === 'ended', { timeout: 30000, polling: 200 });
  const endedAt = await page.evaluate(() => [page.frames, performance.now()]);
  const seconds = (endedAt[1] - hiddenAt[2]) / 1000;
  const due = ((34 - hiddenAt[0]) * 960) / 184.1;
  console.log(`hidden at ${hiddenAt[0].toFixed(2)} units; ended ${seconds.toFixed(1)} s later ` +
    `(due after ${due.toFixed(1)} s), ${endedAt[0] - hiddenAt[1]} frames drawn meanwhile`);
  assert.ok(due > 5, `hidden only ${due} s before the end`);
  // Late by a second or so on an idle machine (a hidden tab's timers run once a second);
  // the bound stretches with a busy one.
  const late = timeLimit(2);
  assert.ok(seconds > due - 0.5 && seconds < due + late, `ended ${seconds} s after hiding, due after ${due} s (at most ${late.toFixed(1)} s late)`);
  assert.equal(endedAt[0], hiddenAt[1], 'frames were drawn in the hidden tab');
  assert.equal(await page.evaluate(() => page.exitStatus), 0);
  assert.equal(await page.evaluate(() => window.runSound.state), 'closed');
  await page.bringToFront();
  await front.close();
  assert.equal(await page.$eval('#end', (element) => element.hidden), false);
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

test('a whole visit leaves nothing in the console but the audio notice', async () => {
  const { page, context, problems } = await openPage();
  await page.click('#play');
  await page.waitForFunction(() => page.frames > 10, { timeout: 30000 });
  await pressPlus(page, 34);
  await page.waitForFunction(() => page.state === 'ended', { timeout: 20000 });
  console.log(`console: ${JSON.stringify(problems)}`);
  assert.deepEqual(unexpected(problems), []);
  await context.close();
});

// The site's files as a host with damaged copies serves them: name -> bytes.
const siteFile = (name) => readFileSync(path.join(webDir, name));
const dataSize = siteFile('signalred.data').length;
// The data with the model t80.3ds damaged inside it (its main chunk claims more bytes than
// the file holds), and a files.json that vouches for that copy: the program itself meets
// the damage.
function brokenModelSite() {
  const data = Buffer.from(siteFile('signalred.data'));
  const model = packagedFile('t80.3ds');
  data.writeUInt32LE(0x7fffffff, model.start + 2);
  const manifest = JSON.parse(siteFile('files.json'));
  manifest['signalred.data'] = {
    size: data.length, sha256: createHash('sha256').update(data).digest('hex'),
  };
  return { 'signalred.data': data, 'files.json': Buffer.from(JSON.stringify(manifest)) };
}
const damagedSites = {
  // The music cut off, the models whole.
  truncated: () => ({ 'signalred.data': siteFile('signalred.data').subarray(0, 1700000) }),
  half: () => ({ 'signalred.data': siteFile('signalred.data').subarray(0, dataSize >> 1) }),
  // Every byte there, one of them changed.
  changed: () => {
    const data = Buffer.from(siteFile('signalred.data'));
    data[dataSize - 1000] ^= 0x40;
    return { 'signalred.data': data };
  },
  wasm: () => ({ 'signalred.wasm': siteFile('signalred.wasm').subarray(0, 100000) }),
  manifest: () => ({ 'files.json': Buffer.from('{"signalred.wasm": {"size": 12') }),
  model: brokenModelSite,
};
const damagedAdvice = /^The site's copy of the show is damaged, not your browser: reload .* copied to the site again\.$/;

// [what goes wrong, how, what the page must say, what it advises, the page's state after
// the retry once the fault is gone ('failed' where it stays)]. All but 'nocontext' and
// 'model' fail while loading, before the start button is offered; those two after it.
const failures = [
  ['no WebGL', 'webgl', /cannot draw the show: WebGL/, /hardware acceleration/, 'failed'],
  ['WebGL refused to the program', 'nocontext',
    /^The show stopped with status 1\. The browser gave it no WebGL/, /hardware acceleration/, 'ready'],
  ['opened as a file', 'file', /opened as a file/, /scripts\/serve-web/, 'failed'],
  ['the data missing', 'signalred.data', /missing: signalred\.data \(404/, /Reload/, 'ready'],
  ['the program missing', 'signalred.js', /missing: signalred\.js/, /Reload/, 'ready'],
  ['the manifest missing', 'files.json', /missing: files\.json \(404/, /Reload/, 'ready'],
  ['the data cut after the models', 'truncated',
    new RegExp(`^The site's copy of signalred\\.data is damaged: it holds 1700000 bytes of the ${dataSize} it should\\.$`),
    damagedAdvice, 'ready'],
  ['half the data', 'half', /^The site's copy of signalred\.data is damaged: it holds \d+ bytes/,
    damagedAdvice, 'ready'],
  ['one byte of the data changed', 'changed',
    /^The site's copy of signalred\.data is damaged: its content differs/, damagedAdvice, 'ready'],
  ['a broken program', 'wasm', /^The site's copy of signalred\.wasm is damaged: it holds 100000 bytes/,
    damagedAdvice, 'ready'],
  ['a damaged manifest', 'manifest', /^The site's copy of files\.json is damaged\.$/, damagedAdvice, 'ready'],
  ['a damaged model the manifest vouches for', 'model',
    /^The show stopped with status 1\. The show's data \(signalred\.data\) is damaged: damaged 3ds file: t80\.3ds\.$/,
    damagedAdvice, 'ready'],
];

for (const [what, how, message, advice, afterRetry] of failures) {
  test(`${what}: the page says so, says what to do and offers to try again`, async () => {
    let breaking = true;
    const fault = async (page) => {
      if (how === 'webgl' || how === 'nocontext') {
        // No WebGL at all, or none for the show's canvas (the page's own check passes).
        await page.evaluateOnNewDocument((how) => {
          const getContext = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
            const refused = /webgl/.test(type) && (how === 'webgl' || this.id === 'canvas');
            return refused ? null : getContext.call(this, type, ...rest);
          };
        }, how);
        return;
      }
      if (how === 'file') return;
      await page.setRequestInterception(true);
      const damaged = damagedSites[how]?.();
      page.on('request', (request) => {
        if (!breaking) return request.continue();
        const name = path.basename(new URL(request.url()).pathname);
        if (damaged?.[name]) return request.respond({ status: 200, body: damaged[name] });
        if (name === how) return request.respond({ status: 404, body: 'File not found' });
        return request.continue();
      });
    };
    const url = how === 'file' ? pathToFileURL(path.join(webDir, 'index.html')).href : undefined;
    const afterStart = how === 'nocontext' || how === 'model';
    const { page, context, problems } = await openPage(fault, url, afterStart);
    if (afterStart) await page.click('#play');
    await page.waitForFunction(() => page.state === 'failed', { timeout: 60000 });
    if (afterStart) assert.equal(await page.evaluate(() => page.exitStatus), 1);
    // The start button was never offered for a file found damaged.
    if (how in damagedSites && !afterStart) assert.equal(await page.evaluate(() => page.runs), 0);
    await shot(page, `page-failed-${how.replace(/\W/g, '-')}.png`);
    assert.match(await page.$eval('#failure-text', (element) => element.textContent), message);
    assert.match(await page.$eval('#failure-advice', (element) => element.textContent), advice);
    assert.equal(await page.$eval('#failure', (element) => element.hidden), false);
    // The retry has the keyboard: Enter reloads.
    assert.ok(await tabTo(page, 'retry'), 'Tab never reaches "Try again"');
    breaking = false;
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    await page.waitForFunction((state) => page.state === state, { timeout: 60000 }, afterRetry);
    if (afterRetry === 'ready') assert.equal(await page.$eval('#play', (button) => button.disabled), false);
    // What the browser itself says of a missing file is its business; the page adds nothing
    // (the program's own message goes to the console as well as to the screen).
    const own = unexpected(problems).filter((text) => !/Failed to load resource|net::ERR_/.test(text) &&
      !(how === 'model' && text === 'damaged 3ds file: t80.3ds'));
    assert.deepEqual(own, []);
    await context.close();
  });
}

test('in a Chromium with WebGL switched off the page says so before it loads the program', async () => {
  const plain = await launchBrowser(1280, 720, ['--disable-webgl']);
  try {
    const page = await plain.newPage();
    const requested = [];
    page.on('request', (request) => requested.push(path.basename(new URL(request.url()).pathname)));
    await page.goto(server.url + 'index.html');
    await page.waitForFunction(() => page.state !== 'loading', { timeout: 30000 });
    assert.equal(await page.evaluate(() => page.state), 'failed');
    assert.match(await page.$eval('#failure-text', (element) => element.textContent), /WebGL/);
    assert.equal(await page.$eval('#start', (element) => element.hidden), true);
    assert.deepEqual(requested.filter((name) => name.startsWith('signalred')), []);
    assert.equal(await activeId(page), 'retry');
  } finally {
    await plain.close();
  }
});

test('the site folder holds the page, the program, its data, their sizes and digests and the icon, nothing else', () => {
  const entries = readdirSync(webDir).sort();
  assert.deepEqual(entries, ['files.json', 'icon.svg', 'index.html', 'page.css', 'page.js',
    'signalred.data', 'signalred.js', 'signalred.wasm']);
  const manifest = JSON.parse(readFileSync(path.join(webDir, 'files.json'), 'utf8'));
  assert.deepEqual(Object.keys(manifest).sort(), ['signalred.data', 'signalred.wasm']);
  for (const [name, entry] of Object.entries(manifest)) {
    const bytes = siteFile(name);
    assert.deepEqual(entry, { size: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex') });
  }
  const html = readFileSync(path.join(webDir, 'index.html'), 'utf8');
  const script = readFileSync(path.join(webDir, 'page.js'), 'utf8');
  const referenced = [...html.matchAll(/(?:href|src)="([^"]+)"/g)].map((match) => match[1]);
  const loaded = [...script.matchAll(/'(signalred\.\w+|files\.json)'/g)].map((match) => match[1]);
  assert.equal(loaded.length, 4);
  for (const name of [...referenced, ...loaded]) {
    assert.ok(entries.includes(name), `${name} is referenced but not in the folder`);
  }
});
