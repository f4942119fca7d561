// SPDX-License-Identifier: MIT
// Shared pieces of the browser tests: the page server (scripts/serve-web), headless
// Chromium through puppeteer-core, picture comparison done by the browser's decoder, the
// data package's table of files, axe-core's accessibility check, and time limits that
// follow the machine's load.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.WEB_DIR ?? path.join(root, 'build/web');
export const depsDir = path.join(root, 'build/web-deps');
export const goldenDir = path.join(root, 'tests/golden');
// Pictures the tests took, kept for a person to look at (outside the site folder).
export const outputDir = path.join(root, 'build/web-test-output');

const require = createRequire(path.join(depsDir, 'node/'));
const puppeteer = require('puppeteer-core');

// Where the file `name` (t80.3ds, tembrix2.mp3, ...) lies in signalred.data: { start, end }
// in bytes, from the package table in signalred.js.
export function packagedFile(name) {
  const script = readFileSync(path.join(webDir, 'signalred.js'), 'utf8');
  const match = script.match(new RegExp(`"filename":\\s*"/${name.replace('.', '\\.')}",\\s*"start":\\s*(\\d+),\\s*"end":\\s*(\\d+)`));
  if (!match) throw new Error(`${name} is not in the data package's table`);
  return { start: Number(match[1]), end: Number(match[2]) };
}

// Runs axe-core over the page as it is; resolves to its violations of any impact, each
// as "rule (impact): the elements".
export async function accessibilityViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  }
  const violations = await page.evaluate(async () =>
    (await window.axe.run(document, { resultTypes: ['violations'] })).violations.map((rule) =>
      `${rule.id} (${rule.impact}): ${rule.nodes.map((node) => node.target.join(' ')).join(', ')}`));
  return violations;
}

// Before the page's own script: every text the page's status region announces, in order,
// in window.announced.
export function recordAnnouncements() {
  window.announced = [];
  document.addEventListener('DOMContentLoaded', () => {
    const region = document.getElementById('announcer');
    new MutationObserver(() => {
      if (region.textContent !== '') window.announced.push(region.textContent);
    }).observe(region, { childList: true, characterData: true, subtree: true });
  });
}

// Starts scripts/serve-web serving the site in `dir` on a free port; resolves to
// { url, stop }.
export function startServer(dir = webDir) {
  return new Promise((resolve, reject) => {
    const server = spawn(path.join(root, 'scripts/serve-web'), ['0'], {
      env: { ...process.env, WEB_DIR: dir },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const match = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (match) resolve({ url: match[0], stop: () => server.kill('SIGTERM') });
    });
    server.on('exit', (code) => reject(new Error(`serve-web ended with status ${code}: ${text}`)));
  });
}

// Headless Chromium with SwiftShader's WebGL and no sandbox (the tests run as root).
// `extraArgs` are further Chromium switches.
export function launchBrowser(width = 640, height = 480, extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--hide-scrollbars', ...extraArgs],
    defaultViewport: { width, height, deviceScaleFactor: 1 },
  });
}

// Opens the page and waits until the program is loaded (the start button is enabled).
// Page errors are collected in the returned list.
export async function openShowPage(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url + 'index.html');
  await page.waitForFunction(() => page.state === 'ready', { timeout: 60000 });
  return { page, errors };
}

// The PNG picture file as a data URL.
export function pngDataUrl(file) {
  return 'data:image/png;base64,' + readFileSync(file).toString('base64');
}

// Compares two PNG pictures (data URLs) in the page: the count of pixels whose largest
// channel difference exceeds `tolerance`, the PSNR over RGB and the size of each.
export function comparePictures(page, first, second, tolerance = 8) {
  return page.evaluate(async (a, b, tolerance) => {
    const decode = async (url) => {
      const image = new Image();
      image.src = url;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height);
    };
    const [x, y] = [await decode(a), await decode(b)];
    if (x.width !== y.width || x.height !== y.height)
      return { sizes: [[x.width, x.height], [y.width, y.height]], beyond: -1, psnr: 0 };
    let beyond = 0;
    let squares = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      let largest = 0;
      for (let c = 0; c < 3; c++) {
        const d = Math.abs(x.data[i + c] - y.data[i + c]);
        largest = Math.max(largest, d);
        squares += d * d;
      }
      if (largest > tolerance) beyond++;
    }
    const mse = squares / (x.width * x.height * 3);
    const psnr = mse === 0 ? Infinity : 10 * Math.log10((255 * 255) / mse);
    return { sizes: [[x.width, x.height]], beyond, psnr };
  }, first, second, tolerance);
}

// A screenshot of the show's canvas as it is on screen, as a PNG data URL.
export async function canvasScreenshot(page) {
  const canvas = await page.$('#canvas');
  const png = await canvas.screenshot({ type: 'png', encoding: 'base64' });
  return 'data:image/png;base64,' + png;
}

export function ensureOutputDir() {
  mkdirSync(outputDir, { recursive: true });
  return outputDir;
}

// The golden frames: [{ time, name }] from tests/golden/frames.txt.
export function goldenFrames() {
  return readFileSync(path.join(goldenDir, 'frames.txt'), 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => {
      const [time, name] = line.trim().split(/\s+/);
      return { time: Number(time), name };
    });
}

// How many times slower than when idle this machine runs now: at least 1, at most 20; the
// larger of the one-minute load average per core and the wall time a 30 ms busy loop
// takes against the processor time it was given (as the desktop tests measure it).
export function machineSlowdown() {
  let slowdown = Math.max(1, os.loadavg()[0] / os.cpus().length);
  const wallStart = performance.now();
  const cpuStart = process.cpuUsage();
  let spin = 0;
  while (performance.now() - wallStart < 30) for (let i = 0; i < 10000; i++) spin += i;
  const cpu = process.cpuUsage(cpuStart);
  const cpuMs = (cpu.user + cpu.system) / 1000;
  if (cpuMs > 0 && spin >= 0) slowdown = Math.max(slowdown, (performance.now() - wallStart) / cpuMs);
  return Math.min(slowdown, 20);
}

// A limit in seconds for something that takes at most `idleSeconds` on an idle machine,
// stretched by machineSlowdown() measured now (call it after the timed event).
export function timeLimit(idleSeconds) {
  return idleSeconds * machineSlowdown();
}
