// SPDX-License-Identifier: MIT
// Appended to the program's script: what the page needs of GLUT and the program: keys by
// the character typed, the show's clock read from the music as the browser plays it.
(() => {
  // The show's key for a keydown: the character typed (KeyboardEvent.key), whatever the
  // layout and whichever key code the browser gives it ('+' is Shift+= on a US keyboard,
  // a key of its own on a German one, 187 in Chromium and 61 in Firefox); Escape, Tab,
  // Enter and Backspace by name. Null for keys the show never reads (arrows, F1, ...) and
  // for shortcuts with Ctrl, Alt or Meta, which stay the browser's.
  const namedKeys = { Escape: 27, Esc: 27, Tab: 9, Enter: 13, Backspace: 8 };
  const showKey = (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return null;
    if (event.key in namedKeys) return namedKeys[event.key];
    if (event.key.length === 1 && event.key.charCodeAt(0) < 128) return event.key.charCodeAt(0);
    return null;
  };
  // Key events reach the program through callUserCallback, as its timers and frames do,
  // so an exit() inside a key (ESC) ends the program quietly instead of escaping to the
  // page. A key the show takes is not the browser's (Tab, Space, Enter do nothing else).
  GLUT.onKeydown = (event) => {
    const key = showKey(event);
    if (key === null || !GLUT.keyboardFunc) return;
    event.preventDefault();
    callUserCallback(() => _webKey(key));
  };
  // The show reads no mouse: a touch on the picture is left to the browser, which turns
  // a tap into a click (full screen) and cancels nothing.
  GLUT.touchHandler = () => {};
  // Each frame shows the clock as it is when it is drawn.
  Module.preMainLoop = () => {
    if (GLUT.idleFunc) callUserCallback(() => _webBeforeFrame());
  };
  // After the end: no more idle calls or frames (the page removes the key listeners).
  Module.stopShow = () => {
    GLUT.idleFunc = null;
    Module.preMainLoop = () => false;
  };
  // Ends the show if its clock has passed the end (a hidden page draws no frames).
  Module.endIfDue = () => callUserCallback(() => _webEndIfDue());
  // A key of the show ('+' is 43, ESC 27) from a touch gesture.
  Module.pressKey = (key) => callUserCallback(() => _webKey(key));

  // The show's clock: the music's position as heard, in nanoseconds after an arbitrary
  // origin, never going back. The browser asks SDL's audio node for each buffer
  // (`onaudioprocess`) and says when it will be played (`playbackTime`), so the frame
  // heard at audio time t is the count of frames handed over before the latest buffer
  // plus t less that buffer's playback time, up to its length. (The buffers of a page
  // late by a second come in a burst; Chromium plays the latest of them, not all in
  // turn.) When the browser plays a buffer late
  // (a busy page), the music falls behind the audio time, and so does this clock:
  // the picture follows the music. The count starts at the first reading, which the
  // show takes right after it starts the music (its first frame is in the next buffer).
  // While no buffer plays (the browser holds the sound back), the clock stands.
  const origin = 1e9;
  const audio = { node: null, handed: 0, latest: null, last: origin, wall: null };
  const attach = (node) => {
    audio.node = node;
    const fill = node.onaudioprocess;
    node.onaudioprocess = (event) => {
      audio.latest = { frame: audio.handed, time: event.playbackTime };
      audio.handed += event.outputBuffer.length;
      fill(event);
    };
  };
  // The audio time now: the output's own time stamp where the browser gives one (the
  // sample at the speaker), else the time of the sample being computed.
  const heardTime = (context) => {
    // (No optional chaining here: emscripten's minifier predates it.)
    const stamp = context.getOutputTimestamp && context.getOutputTimestamp();
    if (stamp && stamp.performanceTime > 0 && stamp.contextTime > 0)
      return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    return context.currentTime;
  };
  Module.audioClockNanoseconds = () => {
    const sdl = Module.SDL2 || {};
    const context = sdl.audioContext;
    const node = sdl.audio && sdl.audio.scriptProcessorNode;
    // Without the audio node (not opened yet), the page's own clock moves it on.
    const wall = performance.now();
    const sinceLast = audio.wall === null ? 0 : (wall - audio.wall) * 1e6;
    audio.wall = wall;
    if (!context || !node) return (audio.last += sinceLast);
    if (audio.node !== node) attach(node);
    const latest = audio.latest;
    if (!latest) return audio.last;
    const rate = context.sampleRate;
    const ahead = Math.min((heardTime(context) - latest.time) * rate, audio.handed - latest.frame);
    const heard = Math.max(0, latest.frame + ahead);
    audio.last = Math.max(audio.last, origin + (heard / rate) * 1e9);
    return audio.last;
  };
})();
