// SPDX-License-Identifier: MIT
// The pistol: frame, raked grip with panels, receiver, barrel, toggle, trigger guard,
// trigger, magazine base and levers, drawn in millimetres and then laid on its side.
#include "tools/models/designs.h"

#include "tools/models/outline.h"

#include <algorithm>
#include <cmath>

// Before it is laid down: +X toward the muzzle, +Y to the left, +Z up.
static const double boreZ = 113; // height of the barrel's axis

// Places a part drawn in the side view (its x forward, its y up) as a slab whose
// thickness runs along y from the extrusion's z0 to z1.
static Xform sideView() {
    return xformMul(xformScale(1, -1, 1), xformRotateX(90));
}

// An axis along +y through (x, z): local z runs along y.
static Xform acrossAt(double x, double z) {
    return xformMul(xformTranslate(x, 0, z), xformRotateX(-90));
}

// A side-view outline (either way round) with rounded corners, extruded across y from y0 to y1.
static void addSideSlab(Shape& shape, const std::vector<P2>& corners,
                        const std::vector<double>& radii, double y0, double y1, double bevel,
                        const Xform& place = xformIdentity()) {
    std::vector<P2> around = corners;
    std::vector<double> rounding = radii;
    if (outlineArea2(around) < 0) {
        std::reverse(around.begin(), around.end());
        std::reverse(rounding.begin(), rounding.end());
    }
    addRoundedExtrusion(shape, around, rounding, 4, y0, y1, bevel, xformMul(place, sideView()));
}

// A part on both sides: as given for the left (y > 0) and mirrored for the right.
template <typename Build> static void bothSides(Build build) {
    build(xformIdentity());
    build(xformScale(1, -1, 1));
}

static Shape buildFrame() {
    Shape frame;
    frame.name = "frame";
    // Frame and raked grip in one piece, the ears at the back carrying the toggle.
    std::vector<P2> corners = {{10, 8},    {56, 80},  {66, 85},  {108, 87}, {121, 92},
                               {121, 100}, {54, 100}, {32, 100}, {29, 112}, {21, 117},
                               {12, 109},  {10, 94},  {15, 68},  {-11, 20}};
    std::vector<double> radii = {4, 5, 3, 4, 5, 2, 0, 3, 4, 6, 5, 10, 12, 4};
    addSideSlab(frame, corners, radii, -10.5, 10.5, 1.2);
    return frame;
}

static Shape buildGrips() {
    Shape grips;
    grips.name = "grips";
    std::vector<P2> panel = {{9, 14}, {51, 79}, {40, 90}, {17, 91}, {19, 68}, {-4, 25}};
    std::vector<double> radii = {3, 4, 4, 6, 10, 3};
    bothSides([&](const Xform& side) {
        addSideSlab(grips, panel, radii, 10, 13.2, 1.4, side);
        // Grip screw.
        addLathe(grips, {{0, 0}, {3.2, 0}, {3.2, 0.8}, {2.4, 1.5}, {0, 1.7}}, {0, 1, 1, 0, 0}, 16,
                 xformMul(side, xformMul(acrossAt(24, 55), xformTranslate(0, 0, 13))));
    });
    return grips;
}

static Shape buildBarrel() {
    Shape barrel;
    barrel.name = "barrel";
    // Shank, tapered barrel, crowned muzzle with its bore.
    std::vector<P2> profile = {{0, 100},   {11.5, 100}, {11.5, 125}, {9.5, 127},
                               {9.2, 140}, {8.0, 215},  {8.3, 217},  {8.3, 222},
                               {4.5, 222}, {4.5, 210},  {0, 210}};
    std::vector<char> creases = {0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0};
    addLathe(barrel, profile, creases, 32, xformMul(xformTranslate(0, 0, boreZ), xformRotateY(90)));
    // Front sight blade on its base.
    addSideSlab(barrel, {{210, 119}, {220, 119}, {219, 124}, {216, 127}, {213, 127}},
                {0, 0, 1, 1, 0}, -1.3, 1.3, 0.3);
    addSideSlab(barrel, {{207, 118}, {221, 118}, {221, 121.5}, {207, 121.5}}, {0, 0, 1, 1}, -3.2,
                3.2, 0.5);
    return barrel;
}

static Shape buildReceiver() {
    Shape receiver;
    receiver.name = "receiver";
    addSideSlab(receiver, {{50, 98}, {121, 98}, {121, 112}, {116, 115}, {100, 115}, {50, 115}},
                {1, 2, 3, 0, 1, 1}, -10, 10, 1.4);
    // Breechblock: the toggle's front link, riding in the receiver.
    addSideSlab(receiver, {{58, 110}, {101, 110}, {101, 120}, {97, 124.5}, {60, 124.5}},
                {0, 0, 3, 2, 0}, -7.5, 7.5, 1.0);
    return receiver;
}

static Shape buildToggle() {
    Shape toggle;
    toggle.name = "toggle";
    // Rear link between the frame's ears and the knee.
    addSideSlab(toggle, {{22, 112}, {60, 115}, {60, 124}, {32, 125}, {22, 120}}, {3, 2, 2, 4, 3},
                -6.5, 6.5, 1.0);
    // Knee joint and rear pivot pins.
    addCylinder(toggle, 6.5, -8.5, 8.5, 20, acrossAt(60, 120.5));
    addCylinder(toggle, 4.5, -11.5, 11.5, 16, acrossAt(21, 114));
    // Knurled knobs on both sides, each on a short hub.
    std::vector<P2> knurl;
    const int ridges = 30;
    for (int k = 0; k < ridges; k++) {
        double a = 2 * M_PI * k / ridges, step = 2 * M_PI / ridges;
        knurl.push_back({10.8 * std::cos(a), 10.8 * std::sin(a)});
        knurl.push_back({9.8 * std::cos(a + step / 2), 9.8 * std::sin(a + step / 2)});
    }
    bothSides([&](const Xform& side) {
        Xform knob = xformMul(side, acrossAt(32, 119));
        addCylinder(toggle, 5, 5, 9, 16, knob);
        addExtrusion(toggle, knurl, {}, 9, 13.5, 0, knob);
        addLathe(toggle, {{0, 13.5}, {9.5, 13.5}, {9.0, 15.5}, {7, 16.8}, {0, 17.3}},
                 {0, 1, 0, 0, 0}, 30, knob);
    });
    return toggle;
}

static Shape buildTrigger() {
    Shape trigger;
    trigger.name = "trigger";
    // Trigger guard: a flat band looping under the frame.
    std::vector<P3> corners;
    for (P2 p : std::vector<P2>{{64, 87},
                                {62, 76},
                                {65, 67},
                                {73, 60.5},
                                {84, 58},
                                {95, 60.5},
                                {102, 67},
                                {105, 77},
                                {104, 89}})
        corners.push_back({p.x, 0, p.y});
    std::vector<P3> path = smoothPath(corners, 4);
    std::vector<double> radii(path.size(), 2.8);
    addTube(trigger, path, radii, 12, tubeRound, tubeRound, xformScale(1, 1.9, 1));
    // Trigger blade curling down inside the guard.
    addSideSlab(trigger,
                {{75, 86}, {82, 86}, {81, 78}, {78, 71}, {72, 64}, {71, 66}, {74, 73}, {76, 80}},
                {0, 0, 3, 4, 1.5, 1, 4, 3}, -3, 3, 0.8);
    return trigger;
}

static Shape buildMagazine() {
    Shape magazine;
    magazine.name = "magazine";
    // Base plate across the grip's bottom and the wooden knob under it.
    // The grip's bottom edge falls 30 degrees toward the front.
    addBox(magazine, {24, 19, 4}, 0.8, xformMul(xformTranslate(-1, 0, 13.2), xformRotateY(29.7)));
    addLathe(magazine, {{0, -9}, {4.8, -9}, {5.5, -8}, {5.5, 8}, {4.8, 9}, {0, 9}},
             {0, 1, 1, 1, 1, 0}, 20, acrossAt(-2, 10));
    return magazine;
}

static Shape buildLevers() {
    Shape levers;
    levers.name = "levers";
    // Side plate, takedown lever and safety lever on the left, hold-open latch on the right.
    addSideSlab(levers, {{72, 86}, {104, 88}, {106, 98}, {74, 98}}, {3, 3, 2, 2}, 10, 11.6, 0.5);
    addSideSlab(levers, {{101, 86}, {106, 86}, {106, 99}, {101, 99}}, {1.5, 1.5, 1.5, 1.5}, 11.6,
                13.5, 0.5);
    addSideSlab(levers, {{14, 96}, {30, 94}, {31, 98}, {16, 101}}, {2, 1, 1, 2}, 10, 12.2, 0.5);
    addSideSlab(levers, {{40, 99}, {52, 99}, {52, 104}, {40, 104}}, {1, 1, 1, 1}, -11.6, -10, 0.4);
    return levers;
}

std::vector<Shape> buildLugerModel() {
    std::vector<Shape> parts = {buildFrame(),  buildGrips(),   buildReceiver(), buildBarrel(),
                                buildToggle(), buildTrigger(), buildMagazine(), buildLevers()};
    // The pistol lies on its right side: muzzle toward -X, its top toward +Y and its
    // left side facing up (+Z), the way the glow scene's cameras, mostly above and
    // below the model, see it best.
    const Xform lying = {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}};
    for (Shape& part : parts)
        shapeTransform(part, lying);
    return parts;
}
