// SPDX-License-Identifier: MIT
// The page's sound in headless Chromium: sound the browser holds back (its autoplay rule)
// is announced and comes back on a key, and the picture keeps with the music the browser
// plays when a slow machine delivers it late (the CPU throttled four times).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { ensureOutputDir, launchBrowser, recordAnnouncements, startServer, timeLimit } from './support.mjs';

// Seconds per timeline unit of the show.
const unitSeconds = 960 / 184.1;

let server;
before(async () => {
  server = await startServer();
});
after(() => server?.stop());

// The loudest RMS level of what the show's audio node plays, over `milliseconds`.
function loudestLevel(page, milliseconds) {
  return page.evaluate(async (milliseconds) => {
    const analyser = Module.SDL2.audioContext.createAnalyser();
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

test('sound the browser holds back is announced, the show waits, and a key brings both back', async () => {
  // Sound only after a gesture on the page; the show is started without one.
  const browser = await launchBrowser(1280, 720, ['--autoplay-policy=document-user-activation-required']);
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(recordAnnouncements);
    const problems = [];
    page.on('pageerror', (error) => problems.push(String(error)));
    await page.goto(server.url + 'index.html');
    // Puppeteer's own evaluations count as gestures; these do not.
    const session = await page.createCDPSession();
    const quietly = async (expression) =>
      (await session.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false })).result.value;
    const until = async (expression, what) => {
      for (let waited = 0; !(await quietly(expression)); waited += 100) {
        assert.ok(waited < 60000, `${what} never came`);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    };
    await until("page.state === 'ready'", 'the start button');
    await quietly("document.getElementById('play').click()");
    await until('page.frames > 5', 'the first frames');
    await new Promise((resolve) => setTimeout(resolve, 2500));
    assert.equal(await quietly('Module.SDL2.audioContext.state'), 'suspended');
    const held = await quietly(`(() => {
      const notice = document.getElementById('sound-blocked');
      const box = notice.getBoundingClientRect();
      const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return { text: notice.textContent.replace(/\\s+/g, ' ').trim(), seen: !notice.hidden && notice.contains(hit),
        time: Module._webDemoTime(), heard: window.announced.at(-1) };
    })()`);
    writeFileSync(path.join(ensureOutputDir(), 'page-sound-held.png'), await page.screenshot({ type: 'png' }));
    console.log(`sound held back: ${JSON.stringify(held)}`);
    assert.ok(held.seen, 'the notice is not on screen');
    assert.equal(held.text, 'The browser holds the sound back, and the show waits for it: press a key or Turn the sound on');
    assert.match(held.heard, /^The browser holds the sound back, and the show waits for it: press a key/);
    // The show's clock is the music's: it stands while nothing plays.
    assert.ok(held.time < 0.02, `the picture ran on to ${held.time} units without its music`);

    // A key of no meaning to the show is a gesture: the sound comes, and the show with it.
    await page.keyboard.press('Space');
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: timeLimit(5) * 1000 });
    await page.waitForFunction(() => document.getElementById('sound-blocked').hidden, { timeout: timeLimit(5) * 1000 });
    const level = await loudestLevel(page, 1500);
    const time = await page.evaluate(() => Module._webDemoTime());
    console.log(`after the key: RMS ${level.toFixed(3)}, ${time.toFixed(2)} units`);
    assert.ok(level > 0.01, `still silent (RMS ${level})`);
    assert.ok(time > 0.2, `the show stands at ${time} units`);
    assert.equal(await page.evaluate(() => window.announced.at(-1)), 'The sound is on.');
    assert.equal(await page.evaluate(() => page.state), 'playing');
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});

// Before the page's script: each buffer the show hands to its audio node is kept (the left
// channel, in order from the first, which holds the music's first frame), and an audio
// worklet module that reports what the node plays, quantum by quantum, in the audio time.
function recordMusic() {
  window.handed = { samples: new Float32Array(48000 * 120), length: 0 };
  const property = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    configurable: true,
    get() {
      return this.ownHandler;
    },
    set(handler) {
      this.ownHandler = handler;
      property.set.call(this, (event) => {
        handler(event);
        const left = event.outputBuffer.getChannelData(0);
        const kept = window.handed;
        if (kept.length + left.length <= kept.samples.length) kept.samples.set(left, kept.length);
        kept.length += left.length;
      });
    },
  });
  window.recorderModule = URL.createObjectURL(new Blob([`
    registerProcessor('recorder', class extends AudioWorkletProcessor {
      constructor() { super(); this.batch = []; }
      process(inputs) {
        const left = inputs[0]?.[0];
        if (left) {
          this.batch.push(currentFrame, ...left.subarray(0, 8));
          if (this.batch.length >= 9 * 200) { this.port.postMessage(this.batch); this.batch = []; }
        }
        return true;
      }
    });`], { type: 'text/javascript' }));
}

test('under a four times slower CPU the picture stays within 0.1 s of the music it plays to', async () => {
  const browser = await launchBrowser(1280, 720);
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(recordMusic);
    const problems = [];
    page.on('pageerror', (error) => problems.push(String(error)));
    await page.goto(server.url + 'index.html');
    await page.waitForFunction(() => page.state === 'ready', { timeout: 60000 });
    await page.click('#play');
    await page.waitForFunction(() => page.frames > 5, { timeout: 30000 });
    // Every quantum played: its first frame in the audio time and its first eight samples.
    await page.evaluate(async () => {
      const context = Module.SDL2.audioContext;
      await context.audioWorklet.addModule(window.recorderModule);
      const recorder = new AudioWorkletNode(context, 'recorder', { numberOfOutputs: 0 });
      window.played = [];
      recorder.port.onmessage = (message) => window.played.push(...message.data);
      Module.SDL2.audio.scriptProcessorNode.connect(recorder);
      // As each frame starts to draw: the show's time it draws (the show's idle calls
      // set it) and the audio time heard then.
      window.frames = [];
      const showStep = Module.preMainLoop;
      Module.preMainLoop = () => {
        showStep();
        const stamp = context.getOutputTimestamp();
        const heard = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
        window.frames.push([Module._webDemoTime(), heard, performance.now()]);
      };
    });
    const session = await page.createCDPSession();
    const seconds = 45;
    await session.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    await session.send('Emulation.setCPUThrottlingRate', { rate: 1 });

    // For each frame: where the music heard at its moment is in the music handed over
    // (the played quantum's samples found there, near the picture's time), against the
    // picture's time.
    const result = await page.evaluate((unitSeconds) => {
      const rate = Module.SDL2.audioContext.sampleRate;
      const { samples, length } = window.handed;
      const quanta = new Map();
      for (let i = 0; i + 9 <= window.played.length; i += 9) {
        quanta.set(window.played[i], window.played.slice(i + 1, i + 9));
      }
      const find = (values, near) => {
        if (Math.max(...values.map(Math.abs)) < 1e-3) return null;
        const from = Math.max(0, near - rate);
        const to = Math.min(length, samples.length, near + rate) - 8;
        let best = null;
        for (let i = from; i < to; i++) {
          if (samples[i] !== values[0]) continue;
          if (values.every((value, k) => samples[i + k] === value) &&
            (best === null || Math.abs(i - near) < Math.abs(best - near))) best = i;
        }
        return best;
      };
      // The music frame heard at audio frame `frame`, looked for near `near`; null in silence.
      const musicAt = (frame, near) => {
        const start = frame - (frame % 128);
        const values = quanta.get(start);
        const at = values && find(values, near);
        return at === null || at === undefined ? null : at + frame - start;
      };
      const differences = [];
      const details = [];
      let unmatched = 0;
      let dropouts = 0;
      let stalled = 0;
      let previousFrame = null;
      // The music must play on for 4096 frames (some 90 ms, longer than the two buffers a
      // browser replays when the page hands them over late) before and after the moment;
      // in such a dropout, or where the music skips ahead after one, no steady music is
      // heard to follow.
      const steady = 4096;
      for (const [time, heard, shown] of window.frames) {
        // After the page itself stood still for over half a second (the machine's load
        // on top of the throttling: the buffers handed over late come in a burst), the
        // first frames are not judged.
        const afterStall = previousFrame !== null && shown - previousFrame > 500;
        previousFrame = shown;
        if (afterStall) {
          stalled++;
          continue;
        }
        const frame = Math.floor(heard * rate);
        const near = Math.round(time * unitSeconds * rate);
        const music = musicAt(frame, near);
        const before = musicAt(frame - steady, near - steady);
        const later = musicAt(frame + steady, near + steady);
        if (music === null || before === null || later === null) {
          unmatched++;
        } else if (Math.abs(music - before - steady) > 128 || Math.abs(later - music - steady) > 128) {
          dropouts++;
        } else {
          differences.push(time * unitSeconds - music / rate);
          details.push([time * unitSeconds, heard, music / rate]);
        }
      }
      return { differences, details, unmatched, dropouts, stalled, frames: window.frames.length, lastTime: window.frames.at(-1)?.[0] };
    }, unitSeconds);
    // Each frame's show time, audio time and the music heard then, for a person to look at.
    writeFileSync(path.join(ensureOutputDir(), 'page-sync-throttled.json'), JSON.stringify(result.details));
    const worst = Math.max(...result.differences.map(Math.abs));
    const mean = result.differences.reduce((sum, d) => sum + d, 0) / result.differences.length;
    console.log(`${result.frames} frames in ${seconds} s at 4x CPU, show at ${(result.lastTime * unitSeconds).toFixed(1)} s; ` +
      `${result.differences.length} matched to the music heard (${result.unmatched} in silence or unmatched, ` +
      `${result.dropouts} in dropouts, ${result.stalled} after the page stood still over 0.5 s): ` +
      `picture - music mean ${mean.toFixed(3)} s, worst ${worst.toFixed(3)} s`);
    // A busy machine drops out often under the throttling; enough frames must be judged,
    // some of them in the last third, where a clock of its own would have drifted most.
    const late = result.details.filter(([time]) => time > (result.lastTime * unitSeconds * 2) / 3).length;
    assert.ok(result.differences.length >= 20 && late >= 5,
      `too few frames judged against the music: ${result.differences.length}, ${late} in the last third`);
    assert.ok(worst < 0.1, `the picture strays ${worst.toFixed(3)} s from the music`);
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
  }
});
