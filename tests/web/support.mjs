// SPDX-License-Identifier: MIT
// Shared pieces of the browser tests: the page server (scripts/serve-web), headless
// Chromium through puppeteer-core, and picture comparison done by the browser's decoder.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, readFileSync } from 'node:fs';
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

// Starts scripts/serve-web on a free port; resolves to { url, stop }.
export function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn(path.join(root, 'scripts/serve-web'), ['0'], {
      env: { ...process.env, WEB_DIR: webDir },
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
