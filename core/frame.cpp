// The per-frame values with their values before the first frame: brightness 1,
// sceneTime 0, widthFactor 1.
#include "core/frame.h"

float brightness = 1.0f;
float sceneTime = 0.0f;
float widthFactor = 1.0f;
