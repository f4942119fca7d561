// Appended to the program's script: GLUT's key events reach the program through
// callUserCallback, as its timers and frames do, so an exit() inside a key (ESC) ends
// the program quietly instead of escaping to the page as an uncaught exception.
(() => {
  const onKeydown = GLUT.onKeydown;
  GLUT.onKeydown = (event) => callUserCallback(() => onKeydown(event));
})();
