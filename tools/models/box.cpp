// SPDX-License-Identifier: MIT
// The crate of the box grid: a unit cube with chamfered edges and corners and a
// recessed panel on each side, every flat piece with vertices of its own.
#include "tools/models/designs.h"

#include <cmath>

// A flat convex polygon with vertices of its own, wound to face away from the origin
// (every piece of the crate faces outward that way).
static void addFacet(Shape& shape, std::vector<P3> corners, const Xform& place) {
    for (P3& p : corners)
        p = xformApply(place, p);
    P3 normal = {0, 0, 0}, centre = {0, 0, 0};
    for (size_t i = 0; i < corners.size(); i++) {
        P3 a = corners[i], b = corners[(i + 1) % corners.size()];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
        centre = {centre.x + a.x, centre.y + a.y, centre.z + a.z};
    }
    if (normal.x * centre.x + normal.y * centre.y + normal.z * centre.z < 0)
        corners.assign(corners.rbegin(), corners.rend());
    int first = int(shape.points.size());
    shape.points.insert(shape.points.end(), corners.begin(), corners.end());
    for (int i = 1; i + 1 < int(corners.size()); i++)
        shape.triangles.insert(shape.triangles.end(), {first, first + i, first + i + 1});
}

// One side of the crate, facing +z: the recessed panel, its sloped rim, the flat
// border, and this side's halves of the edge chamfers and thirds of the corners.
static void addSide(Shape& shape, const Xform& place) {
    const double h = 0.5;         // half the crate's size
    const double a = h - 0.05;    // where the chamfers begin
    const double p = a - 0.08;    // inner edge of the border
    const double q = p - 0.035;   // edge of the recessed panel
    const double depth = 0.035;   // how deep the panel lies
    const double c = (a + h) / 2; // middle of a chamfer
    const double g = (2 * a + h) / 3;
    addFacet(shape,
             {{-q, -q, h - depth}, {q, -q, h - depth}, {q, q, h - depth}, {-q, q, h - depth}},
             place);
    for (int k = 0; k < 4; k++) {
        Xform turn = xformMul(place, xformRotateZ(90.0 * k));
        addFacet(shape, {{p, -p, h}, {p, p, h}, {q, q, h - depth}, {q, -q, h - depth}}, turn);
        addFacet(shape, {{a, -a, h}, {a, a, h}, {p, p, h}, {p, -p, h}}, turn);
        addFacet(shape, {{a, -a, h}, {c, -a, c}, {c, a, c}, {a, a, h}}, turn);
        addFacet(shape, {{a, a, h}, {c, a, c}, {g, g, g}, {a, c, c}}, turn);
    }
}

std::vector<Shape> buildBoxModel() {
    Shape crate;
    crate.name = "crate";
    // The box grid draws without a depth test, so later sides cover earlier ones
    // wherever they overlap, the far side included. This order showed the most lit
    // (near) sides over the show's box-grid frames (demoTime 0.5 to 6 and 25 to 30):
    // top, the walls facing +x, +y, -y and -x, then the bottom.
    const double wallTurns[4] = {0, 90, 270, 180};
    addSide(crate, xformIdentity());
    for (double turn : wallTurns)
        addSide(crate, xformMul(xformRotateZ(turn), xformRotateY(90)));
    addSide(crate, xformRotateX(180));
    return {crate};
}
