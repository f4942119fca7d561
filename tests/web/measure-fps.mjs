// SPDX-License-Identifier: MIT
// Measures the frame rate and pacing of the page in headless Chromium, stretch by stretch
// of the script, and optionally a reference build's side by side in the same run.
// Run after scripts/build-web:  node tests/web/measure-fps.mjs [options]
//   --window S       jump into each stretch with '+' and time S seconds of it (default 3)
//   --whole          play the whole show through instead (about three minutes a run)
//   --reference DIR  also measure the site in DIR (e.g. a copy of build/web before a change)
//   --rounds N       runs of each build, alternated (default 1); the figures are the
//                    runs' frames pooled
import { loadavg } from 'node:os';
import path from 'node:path';
import { launchBrowser, openShowPage, startServer, webDir } from './support.mjs';

const secondsPerUnit = 960 / 184.1;
// [first unit, end unit, name] of every stretch timed; together they cover the script.
const stretches = [
  [0, 6, 'box grid'], [6, 10, 'lit cut, panel'], [10, 14, 'lit cut, streaks'],
  [14, 18, 'glow cut'], [18, 22, 'orbit, mask'], [22, 25, 'mini_me'], [25, 26, 'finale'],
  [26, 30, 'four scenes'], [30, 34, 'orbit, photo'],
];
const showEnd = 34;

function parseArguments(list) {
  const options = { window: 3, whole: false, reference: null, rounds: 1 };
  for (let i = 0; i < list.length; i++) {
    const value = () => {
      if (i + 1 >= list.length) throw new Error(`${list[i]} needs a value`);
      return list[++i];
    };
    if (list[i] === '--window') options.window = Number(value());
    else if (list[i] === '--whole') options.whole = true;
    else if (list[i] === '--reference') options.reference = path.resolve(value());
    else if (list[i] === '--rounds') options.rounds = Number(value());
    else if (/^\d+(\.\d+)?$/.test(list[i])) options.window = Number(list[i]);
    else throw new Error(`unknown argument ${list[i]}`);
  }
  if (!(options.window > 0) || !(options.rounds >= 1)) throw new Error('bad --window or --rounds');
  return options;
}

// Index of the stretch holding timeline unit `time`, or -1 past the end.
function stretchAt(time) {
  return stretches.findIndex(([first, end]) => time >= first && time < end);
}

// Starts recording every frame the page shows: [performance.now(), demo time] pairs.
function startRecording(page) {
  return page.evaluate(() => {
    window.frameLog = [];
    const shown = Module.postMainLoop;
    Module.postMainLoop = function () {
      window.frameLog.push(performance.now(), Module._webDemoTime());
      return shown.apply(this, arguments);
    };
  });
}

// The frames recorded since `from` (a frameLog index): [performance.now(), demo time].
async function takeFrames(page, from) {
  const log = await page.evaluate((from) => window.frameLog.slice(from), from);
  const frames = [];
  for (let i = 0; i < log.length; i += 2) frames.push([log[i], log[i + 1]]);
  return frames;
}

// A stretch's measurement: its frame intervals (ms), the frames shown and the seconds
// they were counted in.
function emptyMeasurement() {
  return { intervals: [], frames: 0, seconds: 0 };
}

// One run of the site served from `dir`: a measurement per stretch.
async function measureRun(dir, options) {
  const server = await startServer(dir);
  const browser = await launchBrowser();
  const perStretch = stretches.map(emptyMeasurement);
  try {
    const { page, errors } = await openShowPage(browser, server.url);
    await page.click('#play');
    await page.waitForFunction(() => page.frames > 0, { timeout: 60000 });
    await startRecording(page);
    const demoTime = () => page.evaluate(() => Module._webDemoTime());
    if (options.whole) {
      // Played through in real time: every frame falls in its stretch.
      // Polled from here: one wait in the page would outlast the browser protocol's timeout.
      const until = Date.now() + 400000;
      while ((await page.evaluate(() => page.state)) === 'playing') {
        if (Date.now() > until) throw new Error('the show did not end within 400 s');
        await new Promise((resolve) => setTimeout(resolve, 1000));
      }
      // Each interval belongs to the stretch its frame ends in; together they tile it.
      const frames = await takeFrames(page, 0);
      for (let i = 1; i < frames.length; i++) {
        const index = stretchAt(frames[i][1]);
        if (index < 0) continue;
        const ms = frames[i][0] - frames[i - 1][0];
        perStretch[index].intervals.push(ms);
        perStretch[index].frames++;
        perStretch[index].seconds += ms / 1000;
      }
    } else {
      for (const [index, [first, end]] of stretches.entries()) {
        const target = first + 0.1;
        // Each press moves the clock one unit at the next idle call; wait for it to show.
        for (let now = await demoTime(); now < target - 1; now = await demoTime()) {
          await page.keyboard.press('+');
          await page.waitForFunction((now) => Module._webDemoTime() >= now + 1, { timeout: 10000 }, now);
        }
        await page.waitForFunction((target) => Module._webDemoTime() >= target, { timeout: 30000 }, target);
        const [from, opened] = await page.evaluate(() => [window.frameLog.length, performance.now()]);
        const seconds = Math.min(options.window, (end - target - 0.05) * secondsPerUnit);
        await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
        const closed = await page.evaluate(() => performance.now());
        // The frames shown in the window count; an interval counts when both its frames
        // are in the window and in the stretch.
        // The frame before the window opened is taken too, so that a stall at the
        // opening shows as the interval that ends in it.
        const previous = Math.max(0, from - 2);
        const frames = (await takeFrames(page, previous)).filter(([at]) => at <= closed);
        const measurement = perStretch[index];
        measurement.seconds += (closed - opened) / 1000;
        for (let i = 0; i < frames.length; i++) {
          if (frames[i][0] < opened || stretchAt(frames[i][1]) !== index) continue;
          measurement.frames++;
          if (i > 0) measurement.intervals.push(frames[i][0] - frames[i - 1][0]);
        }
      }
    }
    if (errors.length) console.log('page errors:', errors);
  } finally {
    await browser.close();
    server.stop();
  }
  return perStretch;
}

// fps, slowest frame and 99th percentile (ms) of a measurement; null without frames.
function summarize(measurement) {
  if (measurement.frames === 0 || measurement.seconds <= 0) return null;
  const sorted = [...measurement.intervals].sort((a, b) => a - b);
  if (sorted.length === 0) sorted.push(measurement.seconds * 1000);
  return {
    fps: measurement.frames / measurement.seconds,
    slowest: sorted[sorted.length - 1],
    p99: sorted[Math.min(sorted.length - 1, Math.ceil(0.99 * sorted.length) - 1)],
  };
}

function cell(summary) {
  if (!summary) return '-'.padStart(22);
  return `${summary.fps.toFixed(1).padStart(6)} ${summary.p99.toFixed(0).padStart(6)} ${summary.slowest.toFixed(0).padStart(7)}`;
}

// The whole show's figures: measured through, or from the windows with each stretch
// weighted by its length (the frames a run through would draw there).
function wholeShow(perStretch, whole) {
  const all = emptyMeasurement();
  for (const measurement of perStretch) {
    all.intervals.push(...measurement.intervals);
    all.frames += measurement.frames;
    all.seconds += measurement.seconds;
  }
  const summary = summarize(all);
  if (!summary || whole) return summary;
  let frames = 0;
  for (const [index, [first, end]] of stretches.entries()) {
    const part = summarize(perStretch[index]);
    if (part) frames += part.fps * (end - first);
  }
  return { ...summary, fps: frames / showEnd };
}

const options = parseArguments(process.argv.slice(2));
const builds = [{ name: 'this build', dir: webDir }];
if (options.reference) builds.push({ name: 'reference', dir: options.reference });
for (const build of builds) build.perStretch = stretches.map(emptyMeasurement);

const loadBefore = loadavg();
for (let round = 0; round < options.rounds; round++) {
  // Alternated, the reference first in odd rounds, so a change of load hits both alike.
  const order = round % 2 === 0 ? builds : [...builds].reverse();
  for (const build of order) {
    const runStretches = await measureRun(build.dir, options);
    runStretches.forEach((measurement, index) => {
      const pooled = build.perStretch[index];
      pooled.intervals.push(...measurement.intervals);
      pooled.frames += measurement.frames;
      pooled.seconds += measurement.seconds;
    });
  }
}
const loadAfter = loadavg();

const mode = options.whole ? 'the whole show played through' : `${options.window} s of each stretch`;
console.log(`headless Chromium, SwiftShader; ${mode}, ${options.rounds} run(s) of each build`);
console.log(`load average before: ${loadBefore.map((x) => x.toFixed(2)).join(' ')}` +
  `   after: ${loadAfter.map((x) => x.toFixed(2)).join(' ')}`);
const header = builds.map((build) => `${build.name}: fps   p99 ms  max ms`.padStart(34)).join('');
console.log(`${'stretch'.padEnd(24)}${header}`);
for (const [index, [first, end, name]] of stretches.entries()) {
  const label = `${first}-${end} ${name}`.padEnd(24);
  console.log(label + builds.map((build) => cell(summarize(build.perStretch[index])).padStart(34)).join(''));
}
console.log('whole show'.padEnd(24) +
  builds.map((build) => cell(wholeShow(build.perStretch, options.whole)).padStart(34)).join(''));
if (options.reference) {
  const [mine, reference] = builds.map((build) => wholeShow(build.perStretch, options.whole));
  if (mine && reference) console.log(`whole show, this build / reference: ${(mine.fps / reference.fps).toFixed(2)} x`);
}
