// SPDX-License-Identifier: MIT
// The four models of the show, each built from primitives as a list of named objects
// in the order they are written to its file.
#pragma once
#include "tools/models/shapes.h"

#include <vector>

// "box2.3ds": a unit crate with chamfered edges and a recessed panel on every side.
std::vector<Shape> buildBoxModel();
// "t80.3ds": a battle tank with hull, turret, gun, road wheels and tracks; +Z up, the
// gun along +X.
std::vector<Shape> buildTankModel();
// "p08luger.3ds": a toggle-locked pistol with barrel, grip and trigger guard, lying on
// its right side (muzzle toward -X, top toward +Y).
std::vector<Shape> buildLugerModel();
// "mini_me4.3ds": a small standing figure with a big head; +Z up, facing +X, wider
// (shoulders along X) than deep.
std::vector<Shape> buildFigureModel();
