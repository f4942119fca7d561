// The multisampling the headless context can offer, asked of EGL before any context
// is made, so that a sample count out of reach is refused with the reason.
#pragma once

// The largest EGL_SAMPLES of a desktop-OpenGL pbuffer configuration with 8 bits a
// colour channel on the surfaceless display; 0 when there is none or no display.
int largestSampleCount();
