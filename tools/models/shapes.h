// SPDX-License-Identifier: MIT
// Mesh building for the model generator: objects of points and triangles, affine
// placement, and the primitives the models are made of (extrusions, lathes, tubes, boxes).
#pragma once
#include "geometry/write3ds.h"

#include <string>
#include <vector>

struct P2 {
    double x, y;
};

struct P3 {
    double x, y, z;
};

// The affine map p -> origin + p.x * ax + p.y * ay + p.z * az.
struct Xform {
    P3 ax, ay, az, origin;
};

Xform xformIdentity();
Xform xformTranslate(double x, double y, double z);
Xform xformScale(double sx, double sy, double sz);
// Rotations by `degrees` about the axes, counter-clockwise looking down the axis.
Xform xformRotateX(double degrees);
Xform xformRotateY(double degrees);
Xform xformRotateZ(double degrees);
// outer(inner(p)): `inner` applies first.
Xform xformMul(const Xform& outer, const Xform& inner);
P3 xformApply(const Xform& xform, P3 p);

// One named object of a model file. Triangles wind counter-clockwise seen from
// outside, so the reader's cross products point out of closed parts. Vertices shared
// by triangles smooth the normals there; creases use separate vertices.
struct Shape {
    std::string name;
    std::vector<P3> points;
    std::vector<int> triangles; // three point indices per triangle
};

// A surface through rings of points: point j of ring i is joined to point j + 1 and
// to point j of ring i + 1 by quads. Seen with the profile (the points of one ring)
// counter-clockwise in a plane (u, v), the rings must advance along u x v for the
// quads to face outward. A crease flag splits the vertices along that profile point
// (`profileCreases`) or that ring (`ringCreases`); empty vectors mean no creases.
// Rings or profile columns whose points all coincide collapse into one vertex.
struct Sweep {
    std::vector<std::vector<P3>> rings;
    bool closedProfile = true;
    bool closedRings = false;
    std::vector<char> profileCreases;
    std::vector<char> ringCreases;
};

void addSweep(Shape& shape, const Sweep& sweep, const Xform& place);

// A flat polygon (simple, counter-clockwise in x, y) at height z, facing +z, or -z
// when `down`.
void addPolygon(Shape& shape, const std::vector<P2>& outline, double z, bool down,
                const Xform& place);

// A prism of the counter-clockwise outline (x, y) from z0 to z1 with flat end faces.
// Side edges at outline points whose crease flag is set are sharp, elsewhere smooth
// (an empty vector makes every point a crease). bevel > 0 chamfers the end faces'
// edges by that width.
void addExtrusion(Shape& shape, const std::vector<P2>& outline, const std::vector<char>& creases,
                  double z0, double z1, double bevel, const Xform& place);

// The same for the outline with corners `corners` rounded by `radii` (filletOutline,
// `steps` segments a corner): rounded corners are smooth, the others sharp. The end
// faces' rounding shrinks by the bevel so that the chamfer keeps its width.
void addRoundedExtrusion(Shape& shape, const std::vector<P2>& corners,
                         const std::vector<double>& radii, int steps, double z0, double z1,
                         double bevel, const Xform& place);

// A box of the given full size centred on the origin, all edges chamfered by `bevel`.
void addBox(Shape& shape, P3 size, double bevel, const Xform& place);

// Revolves the profile (r, z) about the z axis in `segments` steps. The profile runs
// from bottom to top on the r > 0 side; a point with r = 0 closes the surface there.
// Profile points with their crease flag set are sharp rings.
void addLathe(Shape& shape, const std::vector<P2>& profile, const std::vector<char>& creases,
              int segments, const Xform& place);

// An ellipsoid with radii (rx, ry, rz) around the origin.
void addEllipsoid(Shape& shape, P3 radii, int segments, int stacks, const Xform& place);

// A cylinder of radius r along z from z0 to z1 with flat ends.
void addCylinder(Shape& shape, double r, double z0, double z1, int segments, const Xform& place);

// A Catmull-Rom curve through the points, `steps` segments between neighbours; the
// first and last points are kept.
std::vector<P3> smoothPath(const std::vector<P3>& points, int steps);

// How a tube ends.
enum TubeEnd { tubeFlat, tubeRound, tubeOpen };

// A round tube along the polyline `path` with one radius per path point; each end
// flat, rounded into a half-ellipsoid or left open.
void addTube(Shape& shape, const std::vector<P3>& path, const std::vector<double>& radii, int sides,
             TubeEnd start, TubeEnd end, const Xform& place);
// A closed round tube (a ring) through the points of `path`, last joined to first.
void addLoop(Shape& shape, const std::vector<P3>& path, double radius, int sides,
             const Xform& place);

// Moves every point of the shape by a rotation (and translation); a mirroring map
// would turn the shape inside out and ends the program.
void shapeTransform(Shape& shape, const Xform& rotation);

// Six times the signed volume enclosed by triangles [firstTriangle, end): the sum of
// a . (b x c); positive for closed parts that face outward.
double shapeVolume6(const Shape& shape, size_t firstTriangle);

// The object for the 3DS writer: float positions, planar mapping coordinates and
// 16-bit faces. Ends the program when the shape exceeds the file's or the show's
// limits (65535 vertices, 29999 triangles) or has a vertex no triangle uses.
Object3ds shapeToObject(const Shape& shape);
