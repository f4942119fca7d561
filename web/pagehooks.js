// SPDX-License-Identifier: MIT
// Appended to the program's script: what the page needs of GLUT and the program. Key
// events reach the program through callUserCallback, as its timers and frames do, so an
// exit() inside a key (ESC) ends the program quietly instead of escaping to the page.
(() => {
  const onKeydown = GLUT.onKeydown;
  GLUT.onKeydown = (event) => callUserCallback(() => onKeydown(event));
  // The show reads no mouse: a touch on the picture is left to the browser, which turns
  // a tap into a click (full screen) and cancels nothing.
  GLUT.touchHandler = () => {};
  // After the end: no more idle calls or frames (the page removes the key listeners).
  Module.stopShow = () => {
    GLUT.idleFunc = null;
    Module.preMainLoop = () => false;
  };
  // Ends the show if its clock has passed the end (a hidden page draws no frames).
  Module.endIfDue = () => callUserCallback(() => _webEndIfDue());
  // A key of the show ('+' is 43, ESC 27) from a touch gesture.
  Module.pressKey = (key) => callUserCallback(() => _webKey(key));
})();
