// SPDX-License-Identifier: MIT
// Plane outlines for the model generator: circles, arcs, filleted corners, inset
// copies, belts around wheels, even resampling and triangulation of simple polygons.
#pragma once
#include "tools/models/shapes.h"

#include <vector>

// Twice the signed area; positive for counter-clockwise outlines.
double outlineArea2(const std::vector<P2>& outline);
// The outline in counter-clockwise order (reversed when it runs clockwise).
std::vector<P2> outlineCounterClockwise(std::vector<P2> outline);

// `count` points of a circle of radius r around c, counter-clockwise from angle `phase`
// (radians).
std::vector<P2> circleOutline(P2 c, double r, int count, double phase = 0);
// count + 1 points of an arc from angle a0 to a1 (radians), both ends included.
std::vector<P2> arcPoints(P2 c, double r, double a0, double a1, int count);

// Replaces each corner whose radius is above 0 by a circular arc of `steps` + 1
// points tangent to both edges (shortened when the edges are too short for it). The
// flags in `creases` (if given) come out 1 for corners kept sharp, 0 on arcs.
std::vector<P2> filletOutline(const std::vector<P2>& outline, const std::vector<double>& radii,
                              int steps, std::vector<char>* creases);

// The counter-clockwise outline moved inward by d, each corner along its mitre.
std::vector<P2> insetOutline(const std::vector<P2>& outline, double d);

// The convex hull, counter-clockwise, without collinear points.
std::vector<P2> convexHull(std::vector<P2> points);

// `count` points spaced evenly along the closed outline, starting at its first point.
std::vector<P2> resampleClosed(const std::vector<P2>& outline, int count);

// Triangles (three indices each) covering a simple counter-clockwise polygon, by ear
// clipping; collinear points are allowed.
std::vector<int> triangulateOutline(const std::vector<P2>& outline);
