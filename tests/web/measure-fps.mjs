// SPDX-License-Identifier: MIT
// Measures the frame rate of the page in headless Chromium, segment by segment of the
// script: jumps into each segment with '+', then counts the frames drawn for a while.
// Run after scripts/build-web:  node tests/web/measure-fps.mjs [seconds per segment]
import { launchBrowser, openShowPage, startServer } from './support.mjs';

const secondsPerUnit = 960 / 184.1;
const window = Number(process.argv[2] ?? 3);
// [first unit, end unit, name] of every segment of the script.
const segments = [
  [0, 6, 'opening box grid'], [6, 14, 'lit cut'], [14, 18, 'glow cut'], [18, 22, 'orbit'],
  [22, 25, 'mini-me cut'], [25, 26, 'finale'], [26, 30, 'rotating scenes'], [30, 34, 'orbit photo'],
];

const server = await startServer();
const browser = await launchBrowser();
try {
  const { page, errors } = await openShowPage(browser, server.url);
  await page.click('#play');
  await page.waitForFunction(() => page.frames > 0, { timeout: 30000 });
  const demoTime = () => page.evaluate(() => Module._webDemoTime());
  console.log('segment              units     frames  seconds  fps');
  for (const [first, end, name] of segments) {
    const target = first + 0.1;
    // Each press moves the clock one unit at the next idle call; wait for it to show.
    for (let now = await demoTime(); now < target - 1; now = await demoTime()) {
      await page.keyboard.press('+');
      await page.waitForFunction((now) => Module._webDemoTime() >= now + 1, { timeout: 10000 }, now);
    }
    await page.waitForFunction((target) => Module._webDemoTime() >= target, { timeout: 30000 }, target);
    const seconds = Math.min(window, (end - target - 0.05) * secondsPerUnit);
    const before = await page.evaluate(() => [page.frames, performance.now()]);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const after = await page.evaluate(() => [page.frames, performance.now(), Module._webDemoTime()]);
    const elapsed = (after[1] - before[1]) / 1000;
    const frames = after[0] - before[0];
    console.log(`${name.padEnd(20)} ${String(first).padStart(2)}-${String(end).padEnd(2)} ` +
      `${String(frames).padStart(9)} ${elapsed.toFixed(2).padStart(8)} ${(frames / elapsed).toFixed(1).padStart(5)}` +
      (after[2] >= end ? '  (ran past the segment)' : ''));
  }
  if (errors.length) console.log('page errors:', errors);
} finally {
  await browser.close();
  server.stop();
}
