// SPDX-License-Identifier: MIT
// The page's side of the show: loads the program and its data with a progress figure and
// checks them against files.json, starts a fresh instance of it on each start button, full
// screen on a click, tap or 'f', the sound resumed on a key or click where the browser
// holds it back, the end screen on exit, a failure screen that says what to do, and each
// change of screen announced to screen readers.
'use strict';

const page = {
  // Frames drawn in the current run (the show's display callback), for the frame rate.
  frames: 0,
  // 'loading', 'ready', 'starting', 'playing', 'ended' or 'failed'.
  state: 'loading',
  // The exit status of the last run; null while it runs.
  exitStatus: null,
  // The program's last lines on standard output and standard error, in order (its
  // message when it fails).
  messages: [],
  // The arguments the current run was started with (after the program's name).
  arguments: null,
  // Runs started since the page loaded.
  runs: 0,
};

const programFile = 'signalred.wasm';
const dataFile = 'signalred.data';
const scriptFile = 'signalred.js';
// The exact size and SHA-256 of the program and the data, written by the build.
const manifestFile = 'files.json';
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
  showScreen('failure', `${message} ${advice}`);
}

// A file that could not be fetched or used; its message says which and why, and
// `advice` what to do.
class LoadError extends Error {
  constructor(message, advice = missingAdvice) {
    super(message);
    this.advice = advice;
  }
}

// Says `text` to screen readers once (a polite status region).
function announce(text) {
  element('announcer').textContent = text;
}

// Shows the screen `id` (null: the picture alone) and announces `announcement`. The
// page's one heading heads the screen shown; the flash warning and the calm choice go
// to the start or the end screen, above its button.
function showScreen(id, announcement) {
  for (const screen of document.querySelectorAll('.screen')) screen.hidden = screen.id !== id;
  const title = element('title');
  const titled = id === 'start' || id === 'end' || id === 'failure';
  if (titled) element(id).prepend(title);
  else element('stage').prepend(title);
  title.classList.toggle('unseen', !titled);
  if (id === 'start' || id === 'end') element(id).querySelector('button').before(element('choice'));
  if (announcement) announce(announcement);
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
  element('sound-blocked').hidden = true;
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

// Keeps a line the program wrote (the last few are its message when it fails).
function noteMessage(text) {
  if (text.trim() === '') return;
  page.messages.push(text.trim());
  page.messages.splice(0, page.messages.length - 4);
}

// A new instance of the program on a fresh canvas, ready for callMain.
function createProgram() {
  const canvas = freshCanvas(program);
  return createSignalRed({
    canvas,
    print: (text) => {
      noteMessage(text);
      console.log(text);
    },
    printErr: (text) => {
      // The GL emulation announces itself once per run; this build relies on it knowingly.
      if (text.startsWith('WARNING: using emscripten GL')) return;
      noteMessage(text);
      console.warn(text);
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
      if (page.frames++ === 0) showScreen(null, playingAnnouncement);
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
const missingAdvice = 'Reload the page to load it again. If this goes on, the site ' +
  'is missing the file or holds a broken copy.';
const damagedAdvice = 'The site\'s copy of the show is damaged, not your browser: reload ' +
  'the page in a while, and if it stays so, tell the site\'s keeper that the file must be ' +
  'copied to the site again.';
const soundAdvice = 'Try again; if it stops the same way, check that the browser may play ' +
  'sound and has a sound output, or try another browser.';
const playingAnnouncement = 'The show is playing. Press Escape to end it, plus to jump ' +
  'ahead, F for full screen.';
// The program's messages about its data (the models and the music in signalred.data).
const dataMessage = /3ds file|not a 3ds|can't play the file|file not found|not a regular file|cannot read file|too large/;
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
  const said = page.messages.at(-1) ?? '';
  if (!program.ctx) {
    fail(`${message} The browser gave it no WebGL (3D drawing) context.`, webglAdvice);
  } else if (reason?.name !== 'ExitStatus') {
    fail(`${message} ${reason}`, reloadAdvice);
  } else if (said.startsWith('Error(3)')) {
    fail(`${message} ${said}`, soundAdvice);
  } else if (dataMessage.test(said)) {
    fail(`${message} The show's data (${dataFile}) is damaged: ${said}.`, damagedAdvice);
  } else {
    fail(`${message} ${said}`.trim(), reloadAdvice);
  }
}

function showEnd() {
  page.state = 'ended';
  const again = element('again');
  again.disabled = true;
  showScreen('end', 'The show is over. You can watch it again, in calm mode or not.');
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
  page.messages = [];
  page.arguments = ['-window', ...(element('calm').checked ? ['-calm'] : [])];
  showScreen('starting', 'Starting the show\u2026');
  const instance = await nextProgram;
  const AudioContextClass = window.AudioContext ?? window.webkitAudioContext;
  if (AudioContextClass) {
    instance.SDL2 = { audioContext: new AudioContextClass() };
    watchSound(instance.SDL2.audioContext);
  }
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

// Where the browser holds the sound back (its autoplay rule), the notice over the picture
// says so and how to start it; the next key, click or touch resumes it, and the show,
// whose clock is the music's, waits meanwhile. Judged a second after the start, as a
// context that may play starts suspended for a moment too, and again on each change.
let soundWatch = null;
function watchSound(context) {
  clearTimeout(soundWatch?.timer);
  soundWatch = { context, judged: false };
  const judge = () => {
    if (soundWatch?.context !== context) return;
    soundWatch.judged = true;
    const notice = element('sound-blocked');
    const blocked = page.state === 'playing' && context.state === 'suspended';
    if (blocked === !notice.hidden) return;
    notice.hidden = !blocked;
    if (blocked) {
      announce('The browser holds the sound back, and the show waits for it: press a key, ' +
        'or the button "Turn the sound on".');
    } else if (page.state === 'playing') {
      announce('The sound is on.');
      if (document.activeElement === element('sound-on')) program.canvas.focus();
    }
  };
  soundWatch.timer = setTimeout(judge, 1000);
  context.addEventListener('statechange', () => {
    if (soundWatch?.judged) judge();
  });
}

function resumeSound() {
  const context = program?.SDL2?.audioContext;
  if (page.state === 'playing' && context?.state === 'suspended') context.resume().catch(() => {});
}

// The manifest of the program's and the data's exact sizes and digests.
async function fetchManifest() {
  let response;
  try {
    response = await fetch(manifestFile, { cache: 'no-cache' });
  } catch {
    throw new LoadError(`${manifestFile} could not be loaded: the connection failed.`);
  }
  if (!response.ok) {
    throw new LoadError(`A file of the show is missing: ${manifestFile} ` +
      `(${response.status} ${response.statusText}).`.replace(' )', ')'));
  }
  let manifest;
  try {
    manifest = await response.json();
  } catch {
    manifest = null;
  }
  const valid = (entry) => Number.isSafeInteger(entry?.size) && /^[0-9a-f]{64}$/.test(entry?.sha256);
  if (!valid(manifest?.[programFile]) || !valid(manifest?.[dataFile])) {
    throw new LoadError(`The site's copy of ${manifestFile} is damaged.`, damagedAdvice);
  }
  return manifest;
}

// Throws unless `bytes` are exactly the file `name` of the manifest: its size, and its
// SHA-256 digest where the browser offers one (a page served over plain HTTP from
// another machine has none; its size is still checked).
async function checkFile(name, bytes, manifest) {
  const expected = manifest[name];
  if (bytes.length !== expected.size) {
    throw new LoadError(`The site's copy of ${name} is damaged: it holds ${bytes.length} ` +
      `bytes of the ${expected.size} it should.`, damagedAdvice);
  }
  if (!globalThis.crypto?.subtle) return;
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  const hex = [...digest].map((byte) => byte.toString(16).padStart(2, '0')).join('');
  if (hex !== expected.sha256) {
    throw new LoadError(`The site's copy of ${name} is damaged: its content differs from ` +
      'the one the show was built with.', damagedAdvice);
  }
}

// Fetches `name` whole, reporting each chunk's size to `progress`, which expects `size`
// bytes.
async function fetchBytes(name, size, progress) {
  let response;
  try {
    response = await fetch(name, { cache: 'no-cache' });
  } catch {
    throw new LoadError(`${name} could not be loaded: the connection failed.`);
  }
  if (!response.ok) {
    throw new LoadError(`A file of the show is missing: ${name} ` +
      `(${response.status} ${response.statusText}).`.replace(' )', ')'));
  }
  progress.expect(name, size);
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
// cent once both sizes are known; screen readers hear it in steps of 10 %.
function loadingProgress() {
  const sizes = new Map();
  let loaded = 0;
  let announced = 0;
  const megabytes = (bytes) => (bytes / 1e6).toFixed(1);
  const show = () => {
    const total = [...sizes.values()].reduce((sum, size) => sum + size, 0);
    const known = sizes.size === 2 && ![...sizes.values()].includes(0) && loaded <= total;
    const percent = Math.floor((100 * loaded) / total);
    element('progress').textContent = known
      ? `${megabytes(loaded)} of ${megabytes(total)} MB (${percent} %)`
      : `${megabytes(loaded)} MB`;
    // 100 % is left to the announcement that the show is ready.
    const step = known ? Math.min(90, percent - (percent % 10)) : 0;
    if (step > announced) {
      announced = step;
      announce(`Loading: ${step} %`);
    }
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
    const manifest = await fetchManifest();
    const [programBytes, data] = await Promise.all([
      fetchBytes(programFile, manifest[programFile].size, progress),
      fetchBytes(dataFile, manifest[dataFile].size, progress), loadScript(scriptFile)]);
    await checkFile(programFile, programBytes, manifest);
    await checkFile(dataFile, data, manifest);
    packageData = data.buffer;
    try {
      compiledProgram = await WebAssembly.compile(programBytes);
    } catch (error) {
      throw new LoadError(`The program file ${programFile} is damaged (${error.message}).`,
        damagedAdvice);
    }
    recordProgramListeners();
    await prepareNextProgram();
  } catch (error) {
    if (error instanceof LoadError) {
      fail(error.message, error.advice);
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
  announce('The show is loaded and ready to start.');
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
element('sound-on').addEventListener('click', resumeSound);
// Any key, click or touch brings back sound the browser held back (it lets a page start
// sound only in answer to one).
for (const type of ['keydown', 'mousedown', 'pointerup', 'touchend'])
  window.addEventListener(type, resumeSound, true);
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
