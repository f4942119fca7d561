// SPDX-License-Identifier: MIT
// The page's side of the show: loads the program and its data with a progress figure,
// starts a fresh instance of it on each start button, full screen on a click, tap or 'f',
// the end screen on exit, and a failure screen that says what to do.
'use strict';

const page = {
  // Frames drawn in the current run (the show's display callback), for the frame rate.
  frames: 0,
  // 'loading', 'ready', 'starting', 'playing', 'ended' or 'failed'.
  state: 'loading',
  // The exit status of the last run; null while it runs.
  exitStatus: null,
  // The program's last line on standard output (its message when it fails).
  lastLine: '',
  // The arguments the current run was started with (after the program's name).
  arguments: null,
  // Runs started since the page loaded.
  runs: 0,
};

const programFile = 'signalred.wasm';
const dataFile = 'signalred.data';
const scriptFile = 'signalred.js';
// '+' as the show's keyboard handler receives it.
const keyPlus = 43;
// A horizontal move of at least this many CSS pixels is a swipe, not a tap.
const swipeDistance = 60;

const element = (id) => document.getElementById(id);

// The compiled program and the data package, fetched once and shared by every run.
let compiledProgram = null;
let packageData = null;
// The instance that runs now or runs next, and the promise of the next one.
let program = null;
let nextProgram = null;
// The hidden page's check of the show's clock (an interval id).
let endCheck = null;

// What a failure says: what happened and what to do; the page stops there.
function fail(message, advice) {
  // The first failure is the one to tell.
  if (page.state === 'failed') return;
  page.state = 'failed';
  if (program) stopProgram(program);
  element('failure-text').textContent = message;
  element('failure-advice').textContent = advice;
  showScreen('failure');
}

// A file that could not be fetched or used; its message says which and why.
class LoadError extends Error {}

function showScreen(id) {
  for (const screen of document.querySelectorAll('.screen')) screen.hidden = screen.id !== id;
  // The screen's button takes the keyboard, so Enter or Space presses it at once.
  const button = id && element(id).querySelector('button');
  if (button && !button.disabled) button.focus();
}

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    element('stage').requestFullscreen().catch(() => {});
  }
}

// Listeners the program adds to the window and the document (GLUT's keys and mouse,
// the audio's resume, the browser helpers), removed when its run ends so that the keys
// reach the page's buttons again. The page adds its own before this starts.
const programListeners = [];
function recordProgramListeners() {
  const add = EventTarget.prototype.addEventListener;
  EventTarget.prototype.addEventListener = function (type, listener, options) {
    if (this === window || this === document) programListeners.push([this, type, listener, options]);
    return add.call(this, type, listener, options);
  };
}

// Ends what a finished program leaves running: idle calls, frames, listeners, sound.
function stopProgram(instance) {
  clearInterval(endCheck);
  endCheck = null;
  instance.stopShow?.();
  for (const [target, type, listener, options] of programListeners.splice(0))
    target.removeEventListener(type, listener, options);
  const sound = instance.SDL2?.audioContext;
  if (sound && sound.state !== 'closed') sound.close();
  if (document.fullscreenElement) document.exitFullscreen();
}

// A canvas of its own for each instance: a WebGL context keeps the state of the program
// that made it. The previous program's context is given up at once.
function freshCanvas(previous) {
  previous?.ctx?.getExtension('WEBGL_lose_context')?.loseContext();
  const old = element('canvas');
  const canvas = old.cloneNode(false);
  old.replaceWith(canvas);
  return canvas;
}

// A new instance of the program on a fresh canvas, ready for callMain.
function createProgram() {
  const canvas = freshCanvas(program);
  return createSignalRed({
    canvas,
    print: (text) => {
      page.lastLine = text;
      console.log(text);
    },
    printErr: (text) => {
      // The GL emulation announces itself once per run; this build relies on it knowingly.
      if (!text.startsWith('WARNING: using emscripten GL')) console.warn(text);
    },
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiledProgram, imports).then(
        (instance) => receive(instance, compiledProgram),
        (error) => fail(`The program could not be started: ${error.message}.`, reloadAdvice));
      return {};
    },
    getPreloadedPackage: () => packageData,
    postMainLoop() {
      // "Starting the show" stays until the first frame is there.
      if (page.frames++ === 0) showScreen(null);
    },
    // The program ended (exit(): the end of the script, ESC or a failure). The page lives
    // on, so what runs is stopped here; `toThrow` unwinds the program's stack as exit()
    // requires.
    quit(status, toThrow) {
      if (page.state === 'playing') finishRun(status, toThrow);
      throw toThrow;
    },
    onAbort(what) {
      fail(`The show stopped: ${what}.`, reloadAdvice);
    },
  });
}

const reloadAdvice = 'Reload the page to try again. If it happens again, try another browser.';
const webglAdvice = 'Turn on hardware acceleration (graphics acceleration) in the ' +
  'browser\'s settings and restart it, or try another browser.';

function prepareNextProgram() {
  nextProgram = createProgram().then((instance) => {
    program = instance;
    window.Module = instance;
    return instance;
  });
  return nextProgram;
}

// `reason` is what exit() threw, or the error the program stopped on.
function finishRun(status, reason) {
  page.exitStatus = status;
  stopProgram(program);
  if (status === 0) {
    showEnd();
    return;
  }
  const message = `The show stopped with status ${status}.`;
  if (!program.ctx) {
    fail(`${message} The browser gave it no WebGL (3D drawing) context.`, webglAdvice);
  } else if (reason?.name !== 'ExitStatus') {
    fail(`${message} ${reason}`, reloadAdvice);
  } else if (page.lastLine.startsWith('Error(')) {
    fail(`${message} ${page.lastLine}`, 'Try again; if it stops the same way, check that ' +
      'the browser may play sound and has a sound output, or try another browser.');
  } else {
    fail(`${message} ${page.lastLine}`.trim(), reloadAdvice);
  }
}

function showEnd() {
  page.state = 'ended';
  const again = element('again');
  again.disabled = true;
  showScreen('end');
  // The next run's instance is made while the end screen shows.
  setTimeout(() => prepareNextProgram().then(() => {
    again.disabled = false;
    if (element('end').hidden === false) again.focus();
  }, (error) => fail(`The program could not be started again: ${error}.`, reloadAdvice)), 0);
}

// Starts a run: the sound's context is made inside the click (browsers let a page make
// sound only then); the start-up, which holds the page for about a second, waits for one
// frame so that "Starting the show" is on screen meanwhile, until the first frame.
async function startRun() {
  if (page.state !== 'ready' && page.state !== 'ended') return;
  page.state = 'starting';
  page.runs++;
  page.frames = 0;
  page.exitStatus = null;
  page.lastLine = '';
  page.arguments = ['-window', ...(element('calm').checked ? ['-calm'] : [])];
  showScreen('starting');
  const instance = await nextProgram;
  const AudioContextClass = window.AudioContext ?? window.webkitAudioContext;
  if (AudioContextClass) instance.SDL2 = { audioContext: new AudioContextClass() };
  // Two animation frames: the second comes once the frame showing the message is out.
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  if (page.state !== 'starting') return;
  page.state = 'playing';
  instance.canvas.focus();
  try {
    instance.callMain(page.arguments);
  } catch (error) {
    // The program stopped on an error; quit() has shown it with the exit status.
    if (page.state !== 'failed') fail(`The show stopped: ${error}`, reloadAdvice);
  }
  if (page.state === 'playing') {
    // A hidden page draws no frames, and the frames decide the end: the clock does it.
    endCheck = setInterval(() => {
      if (document.hidden && page.state === 'playing') instance.endIfDue();
    }, 250);
  }
}

// Fetches `name` whole, reporting each chunk's size to `progress`.
async function fetchBytes(name, progress) {
  let response;
  try {
    response = await fetch(name);
  } catch {
    throw new LoadError(`${name} could not be loaded: the connection failed.`);
  }
  if (!response.ok) {
    throw new LoadError(`A file of the show is missing: ${name} ` +
      `(${response.status} ${response.statusText}).`.replace(' )', ')'));
  }
  progress.expect(name, Number(response.headers.get('Content-Length')) || 0);
  const reader = response.body.getReader();
  const chunks = [];
  let length = 0;
  for (;;) {
    let part;
    try {
      part = await reader.read();
    } catch {
      throw new LoadError(`${name} could not be loaded: the connection broke off.`);
    }
    if (part.done) break;
    chunks.push(part.value);
    length += part.value.length;
    progress.add(part.value.length);
  }
  const bytes = new Uint8Array(length);
  let offset = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, offset);
    offset += chunk.length;
  }
  return bytes;
}

// The loading figure under the start button: megabytes so far, of the total and in per
// cent when the server gives the sizes.
function loadingProgress() {
  const sizes = new Map();
  let loaded = 0;
  const megabytes = (bytes) => (bytes / 1e6).toFixed(1);
  const show = () => {
    const total = [...sizes.values()].reduce((sum, size) => sum + size, 0);
    const known = sizes.size === 2 && ![...sizes.values()].includes(0) && loaded <= total;
    element('progress').textContent = known
      ? `${megabytes(loaded)} of ${megabytes(total)} MB (${Math.floor((100 * loaded) / total)} %)`
      : `${megabytes(loaded)} MB`;
  };
  return {
    expect(name, size) {
      sizes.set(name, size);
      show();
    },
    add(bytes) {
      loaded += bytes;
      show();
    },
  };
}

function loadScript(name) {
  return new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = name;
    script.onload = resolve;
    script.onerror = () => reject(new LoadError(`A file of the show is missing: ${name}.`));
    document.body.append(script);
  });
}

function webglAvailable() {
  try {
    const probe = document.createElement('canvas');
    const context = probe.getContext('webgl') ?? probe.getContext('experimental-webgl');
    if (!context) return false;
    context.getExtension('WEBGL_lose_context')?.loseContext();
    return true;
  } catch {
    return false;
  }
}

async function load() {
  if (location.protocol === 'file:') {
    fail('This page was opened as a file, and a browser does not let such a page load ' +
      'its program.',
    'Serve the folder with a web server and open its address: scripts/serve-web in the ' +
      'source tree, or "python3 -m http.server" in this folder, then http://127.0.0.1:8000/.');
    return;
  }
  if (!webglAvailable()) {
    fail('This browser cannot draw the show: WebGL (3D drawing) is off or not available.',
      webglAdvice);
    return;
  }
  const progress = loadingProgress();
  try {
    const [programBytes, data] = await Promise.all([
      fetchBytes(programFile, progress), fetchBytes(dataFile, progress), loadScript(scriptFile)]);
    packageData = data.buffer;
    try {
      compiledProgram = await WebAssembly.compile(programBytes);
    } catch (error) {
      throw new LoadError(`The program file ${programFile} is damaged (${error.message}).`);
    }
    recordProgramListeners();
    await prepareNextProgram();
  } catch (error) {
    if (error instanceof LoadError) {
      fail(error.message, 'Reload the page to load it again. If this goes on, the site ' +
        'is missing the file or holds a broken copy.');
    } else {
      fail(`The show could not be loaded: ${error}.`, reloadAdvice);
    }
    return;
  }
  if (page.state !== 'loading') return;
  page.state = 'ready';
  const play = element('play');
  play.disabled = false;
  play.textContent = 'Start the show';
  element('progress').textContent = '';
  if (document.activeElement === document.body) play.focus();
}

// Touch: a tap is a click (full screen); a swipe to the left jumps ahead as '+' does.
let touchStart = null;
function onTouchStart(event) {
  touchStart = event.changedTouches.length === 1 ? event.changedTouches[0] : null;
}
function onTouchEnd(event) {
  if (!touchStart || page.state !== 'playing') return;
  const end = event.changedTouches[0];
  const dx = end.clientX - touchStart.clientX;
  const dy = end.clientY - touchStart.clientY;
  touchStart = null;
  if (dx <= -swipeDistance && Math.abs(dy) < Math.abs(dx) / 2) program.pressKey(keyPlus);
}

element('calm').checked = matchMedia('(prefers-reduced-motion: reduce)').matches;
element('play').addEventListener('click', startRun);
element('again').addEventListener('click', startRun);
element('retry').addEventListener('click', () => location.reload());
const stage = element('stage');
stage.addEventListener('click', (event) => {
  if (event.target.id === 'canvas' && page.state === 'playing') toggleFullScreen();
});
stage.addEventListener('touchstart', onTouchStart, { passive: true });
stage.addEventListener('touchend', onTouchEnd, { passive: true });
window.addEventListener('keydown', (event) => {
  if (page.state === 'playing' && (event.key === 'f' || event.key === 'F')) toggleFullScreen();
});
window.addEventListener('error', (event) => {
  // After the end, the end screen stays.
  if (page.state !== 'ended') fail(`The page stopped: ${event.message}`, reloadAdvice);
});
load();
