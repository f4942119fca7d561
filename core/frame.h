// The per-frame values the timeline sets before it draws and the scenes read: the
// strobe brightness, the scenes' animation time and the box grid's frustum width.
#pragma once

// Global brightness, written by the timeline every frame; scales red, green, blue.
extern float brightness;
// The animation time of the scenes; set to demoTime every frame, offset by the
// opening and overwritten by the jump-cut scenes.
extern float sceneTime;
// Horizontal frustum factor of the box grid scenes; 1 except for demoTime in (5.5, 6].
extern float widthFactor;
