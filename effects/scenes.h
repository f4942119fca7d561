// SPDX-License-Identifier: MIT
// The five scenes of the show. Each clears the picture, draws its models and leaves
// every GL state and both matrices as it found them.
#pragma once
#include "core/frame.h"
#include "geometry/models.h"
#include "textures/binder.h"

// The opening's sparse grid of boxes under a tumbling camera.
void drawBoxGridScene(const FrameValues& frame);
// A close-up of the mini_me model circling at unit distance; `sphereMapped` non-zero
// reflects the texture, zero uses the model's own texture coordinates.
void drawOrbitScene(const FrameValues& frame, TextureBinder binder, int sphereMapped);
// The model flat-lit in grey under jump cuts; zoom streaks when streakAmount > 0.01.
// Returns its jump-cut time, the scene time of the rest of the frame.
float drawLitCutScene(const FrameValues& frame, ModelDrawer model, float streakAmount);
// The model added as a sphere-mapped glowing ghost under jump cuts.
// Returns its jump-cut time, the scene time of the rest of the frame.
float drawGlowCutScene(const FrameValues& frame, ModelDrawer model, TextureBinder binder);
// The box grid pulsing, with streaks of the poster (the script adds the noise filter).
void drawFinaleScene(const FrameValues& frame);
