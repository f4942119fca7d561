// SPDX-License-Identifier: MIT
// Pieces the scenes share: the frame that brackets every scene's state and matrices,
// the camera phase and orbit eye, the box grid, the jump-cut time and the model pose.
#pragma once

// A camera position in world units; the scenes look from it at the origin, +Z up.
struct CameraEye {
    float x, y, z;
};

// One candidate cell of the box grid: i is the row (-2..2), j the layer (-1..0),
// k the column (-2..2).
struct BoxCell {
    int i, j, k;
};

// Largest number of cells the box grid can hold.
const int boxGridCandidates = 50;

// Whether a scene draws anything with the depth test on.
enum SceneDepth { sceneDepthTested, sceneDepthUntested };

// Opens a scene: pushes all attributes and clears colour to the given colour, and depth
// when the scene tests it. A scene that never tests depth leaves the depth buffer as it
// was: nothing in its frame reads it, and every depth-tested scene clears it afresh.
void sceneFrameOpen(float red, float green, float blue, float alpha, SceneDepth depth);
// Pushes the projection and multiplies the frustum onto it (far plane 500), then
// pushes the modelview and loads identity into it. A frustum with left == right or
// bottom == top, which OpenGL rejects, is skipped, so the scene is drawn through the
// caller's projection and no GL error is left pending.
void sceneFrameProject(float left, float right, float bottom, float top, float nearPlane);
// gluLookAt from `eye` to the origin with up (0, 0, 1).
void sceneFrameLook(CameraEye eye);
// Pops the modelview, the projection and the attributes (which restore the matrix mode).
void sceneFrameClose();

// The smoothed, never decreasing camera phase of `time` (timeline units).
float cameraPhase(float time);
// The tumbling orbit eye: radii times the sines of three frequencies of cameraPhase(time).
CameraEye orbitEye(float time, float radiusX, float radiusY, float radiusZ);
// The close-up eye: on the unit circle about the vertical axis, bobbing by at most 0.25.
CameraEye circleEye(float time);

// True when the grid cell holds a box: noiseHash(j, i, k) is even. Builds the hash
// table on the first call (8192 random draws), like every noiseHash caller.
bool boxGridCellFilled(int i, int j, int k);
// The filled cells in drawing order (i outer, j middle, k inner); returns the count.
int boxGridCells(BoxCell cells[boxGridCandidates]);
// Where the box of a cell stands (glTranslatef arguments).
CameraEye boxGridPosition(BoxCell cell);
// Draws the filled cells with drawBoxModel, each with the front material (grey, grey,
// grey, alpha) scaled by `brightness` and its own matrix push.
void drawBoxGrid(float brightness, float grey, float alpha);

// The jump-cut time: creeps 0.3 per sixteenth of a unit, lies 7 higher on odd
// sixteenths and drops by 56 every half unit.
float jumpCutTime(float time);
// The cut scenes' pose: turned 150 degrees about the vertical axis and scaled by 4.
void applyModelPose();
