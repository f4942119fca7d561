// The page's side of the show: loads the program (models and soundtrack come with it),
// starts it on the button, full screen on a click or 'f', and the end screen on exit.
'use strict';

const page = {
  // Frames drawn so far (the show's display callback), for the frame rate.
  frames: 0,
  // 'loading', 'ready', 'playing', 'ended' or 'failed'.
  state: 'loading',
  exitStatus: null,
  // The program's last line on standard output (its message when it fails).
  lastLine: '',
};

function showScreen(id) {
  for (const screen of document.querySelectorAll('.screen')) screen.hidden = screen.id !== id;
}

function fail(message) {
  if (page.state === 'ended') return;
  page.state = 'failed';
  document.getElementById('failure-text').textContent = message;
  showScreen('failure');
}

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    document.getElementById('stage').requestFullscreen().catch(() => {});
  }
}

var Module = {
  canvas: document.getElementById('canvas'),
  arguments: ['-window'],
  print: (text) => {
    page.lastLine = text;
    console.log(text);
  },
  printErr: (text) => console.warn(text),
  onRuntimeInitialized() {
    if (page.state !== 'loading') return;
    page.state = 'ready';
    const play = document.getElementById('play');
    play.disabled = false;
    play.textContent = 'Start the show';
  },
  postMainLoop() {
    page.frames++;
  },
  // The program ended (exit(), from the end of the script, ESC or a failure). The page
  // lives on, so the frames and the sound are stopped here; `toThrow` unwinds the
  // program's stack as exit() requires.
  quit(status, toThrow) {
    if (page.exitStatus === null) {
      page.exitStatus = status;
      Module.preMainLoop = () => false;
      Module.SDL2?.audioContext?.close();
      if (document.fullscreenElement) document.exitFullscreen();
      if (status === 0) {
        page.state = 'ended';
        showScreen('end');
      } else {
        fail(`The show stopped with status ${status}. ${page.lastLine}`.trim());
      }
    }
    throw toThrow;
  },
  onAbort(what) {
    fail('The show stopped: ' + what);
  },
};

document.getElementById('play').addEventListener('click', () => {
  if (page.state !== 'ready') return;
  page.state = 'playing';
  showScreen(null);
  document.getElementById('canvas').focus();
  // The sound starts inside this click, which browsers require.
  Module.callMain(Module.arguments);
});

document.getElementById('again').addEventListener('click', () => location.reload());
document.getElementById('canvas').addEventListener('click', toggleFullScreen);
window.addEventListener('keydown', (event) => {
  if (page.state === 'playing' && (event.key === 'f' || event.key === 'F')) toggleFullScreen();
});
window.addEventListener('error', (event) => fail(String(event.message)));
