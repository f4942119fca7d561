// SPDX-License-Identifier: MIT
// The battle tank, in metres with +X forward, +Y left and +Z up on the ground z = 0:
// hull, skirts, turret with fittings, gun, running gear and cleated tracks.
#include "tools/models/designs.h"

#include "tools/models/outline.h"

#include <cmath>

// Ground-to-deck heights and the running gear's layout.
static const double deckZ = 1.62;
static const double trackY = 1.43; // middle of each track
static const double trackWidth = 0.58;
static const double wheelZ = 0.415;
static const double wheelR = 0.335;
static const double wheelX[6] = {-2.2, -1.33, -0.46, 0.41, 1.28, 2.15};
static const P2 sprocket = {-3.0, 0.72};
static const P2 idler = {3.0, 0.72};
static const P3 turretAt = {0.35, 0, deckZ};

// Places a part drawn in the side view (x right, z up in its x, y) as a slab from
// y = -halfWidth to +halfWidth.
static Xform sideView(double y) {
    return xformMul(xformTranslate(0, y, 0), xformRotateX(90));
}

// An axle along +y at (x, y, z): local z runs along the axle.
static Xform axleAt(double x, double y, double z) {
    return xformMul(xformTranslate(x, y, z), xformRotateX(-90));
}

// Both sides: the part as given for the left side (y > 0) and mirrored for the right.
template <typename Build> static void bothSides(Build build) {
    build(xformIdentity());
    build(xformScale(1, -1, 1));
}

static Shape buildHull() {
    Shape hull;
    hull.name = "hull";
    // Lower hull between the tracks, with the lower front plate and the long glacis.
    std::vector<P2> lower = {{-3.25, 0.45}, {2.95, 0.45},  {3.45, 0.95}, {1.75, deckZ},
                             {-3.2, deckZ}, {-3.38, 1.45}, {-3.38, 0.75}};
    addExtrusion(hull, lower, {}, -1.1, 1.1, 0.03, sideView(0));
    // Upper hull over the tracks, sharing the glacis line.
    double glacisX = 3.45 - (1.22 - 0.95) * (3.45 - 1.75) / (deckZ - 0.95);
    std::vector<P2> upper = {
        {-3.3, 1.22}, {glacisX, 1.22}, {1.75, deckZ}, {-3.2, deckZ}, {-3.3, 1.5}};
    addExtrusion(hull, upper, {}, -1.74, 1.74, 0.03, sideView(0));
    bothSides([&](const Xform& side) {
        // Front mudguard over the idler, tilted down toward the nose.
        addBox(
            hull, {0.9, 0.6, 0.04}, 0.01,
            xformMul(side, xformMul(xformTranslate(3.25, trackY + 0.02, 1.12), xformRotateY(14))));
        // Stowage boxes along the fender.
        const double boxX[3] = {-2.4, -1.3, 0.9};
        const double boxLength[3] = {0.95, 1.0, 1.3};
        for (int k = 0; k < 3; k++)
            addBox(hull, {boxLength[k], 0.42, 0.28}, 0.03,
                   xformMul(side, xformTranslate(boxX[k], 1.47, deckZ + 0.14)));
        // Headlight on a short post at the front corner of the deck.
        addCylinder(
            hull, 0.08, 0, 0.12, 12,
            xformMul(side, xformMul(xformTranslate(2.0, 0.95, deckZ + 0.14), xformRotateY(90))));
        addCylinder(hull, 0.03, 0, 0.14, 8, xformMul(side, xformTranslate(2.06, 0.95, deckZ)));
    });
    // Reactive armour blocks in three rows on the glacis.
    double glacisTilt = std::atan2(3.45 - 1.75, deckZ - 0.95); // from the vertical
    for (int row = 0; row < 3; row++) {
        double f = 0.28 + 0.22 * row;
        P3 at = {3.45 - 1.7 * f + 0.04 * std::cos(glacisTilt), 0,
                 0.95 + (deckZ - 0.95) * f + 0.04 * std::sin(glacisTilt)};
        for (int k = 0; k < 7; k++)
            addBox(hull, {0.3, 0.29, 0.08}, 0.015,
                   xformMul(xformTranslate(at.x, -0.93 + 0.31 * k, at.z),
                            xformRotateY(90 - glacisTilt * 180 / M_PI)));
    }
    // Belly plates and the escape hatch underneath.
    for (int k = 0; k < 3; k++)
        addBox(hull, {1.7, 1.7, 0.04}, 0.015, xformTranslate(-2.15 + 2.05 * k, 0, 0.44));
    addLathe(hull, {{0, -0.05}, {0.3, -0.05}, {0.32, -0.02}, {0.32, 0}, {0, 0}}, {0, 1, 1, 1, 0},
             20, xformTranslate(0.9, 0.45, 0.43));
    // Driver's hatch, engine grilles and exhaust.
    addLathe(hull, {{0, 0}, {0.34, 0}, {0.34, 0.05}, {0.28, 0.09}, {0, 0.1}}, {0, 1, 1, 0, 0}, 24,
             xformTranslate(2.05, 0, deckZ - 0.02));
    for (int k = 0; k < 3; k++)
        addBox(hull, {0.5, 1.9, 0.06}, 0.02, xformTranslate(-2.9 + 0.58 * k, 0, deckZ + 0.02));
    addBox(hull, {0.3, 0.7, 0.22}, 0.03, xformTranslate(-3.38, -0.55, 1.35));
    // Unditching log across the rear and two fuel drums on the rear plate.
    addCylinder(hull, 0.14, -1.6, 1.6, 14,
                xformMul(xformTranslate(-3.5, 0, 1.72), xformRotateX(-90)));
    for (int k = 0; k < 2; k++) {
        double y = k == 0 ? 0.55 : -0.55;
        addLathe(hull,
                 {{0, -0.46},
                  {0.26, -0.46},
                  {0.3, -0.42},
                  {0.3, -0.2},
                  {0.28, -0.18},
                  {0.3, -0.16},
                  {0.3, 0.16},
                  {0.28, 0.18},
                  {0.3, 0.2},
                  {0.3, 0.42},
                  {0.26, 0.46},
                  {0, 0.46}},
                 {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 20, axleAt(-3.7, y, 1.22));
    }
    return hull;
}

static Shape buildSkirts() {
    Shape skirts;
    skirts.name = "skirts";
    bothSides([&](const Xform& side) {
        // Six rubber panels hanging from the fender edge, the front one angled.
        for (int k = 0; k < 6; k++) {
            double x = -2.55 + 0.98 * k;
            addBox(skirts, {0.95, 0.04, 0.4}, 0.012, xformMul(side, xformTranslate(x, 1.76, 1.04)));
        }
    });
    return skirts;
}

static Shape buildTurret() {
    Shape turret;
    turret.name = "turret";
    Xform base = xformTranslate(turretAt.x, turretAt.y, turretAt.z);
    // A low dome, longer than wide, its front a little fuller than its back.
    std::vector<P2> dome = {{0, 0},       {1.04, 0},    {1.12, 0.1},  {1.13, 0.22}, {1.08, 0.38},
                            {0.95, 0.52}, {0.75, 0.62}, {0.45, 0.68}, {0, 0.7}};
    std::vector<char> creases = {0, 1, 0, 0, 0, 0, 0, 0, 0};
    addLathe(turret, dome, creases, 48, xformMul(base, xformScale(1.3, 1.0, 1.0)));
    // Turret ring collar.
    addLathe(turret, {{0, -0.08}, {1.0, -0.08}, {1.0, 0.02}, {0, 0.02}}, {0, 1, 1, 0}, 40, base);
    // Stowage bin around the back.
    addBox(turret, {0.55, 1.7, 0.38}, 0.04, xformMul(base, xformTranslate(-1.45, 0, 0.24)));
    // Snorkel tube along the bin's back.
    addCylinder(turret, 0.09, -0.8, 0.8, 14,
                xformMul(base, xformMul(xformTranslate(-1.78, 0, 0.3), xformRotateX(-90))));
    // Commander's cupola with its hatch, and the heavy machine gun on it.
    Xform cupola = xformMul(base, xformTranslate(-0.15, 0.45, 0.6));
    addLathe(turret,
             {{0, 0}, {0.38, 0}, {0.38, 0.18}, {0.34, 0.2}, {0.3, 0.24}, {0.16, 0.3}, {0, 0.31}},
             {0, 1, 1, 1, 0, 0, 0}, 32, cupola);
    addBox(turret, {0.7, 0.16, 0.14}, 0.02, xformMul(cupola, xformTranslate(0.2, 0, 0.42)));
    addBox(turret, {0.12, 0.08, 0.16}, 0.01, xformMul(cupola, xformTranslate(0.05, 0, 0.3)));
    addTube(turret, {{0.5, 0, 0.43}, {1.65, 0, 0.43}}, {0.035, 0.03}, 10, tubeFlat, tubeFlat,
            cupola);
    // Gunner's sight block on the right.
    addBox(turret, {0.45, 0.3, 0.3}, 0.04, xformMul(base, xformTranslate(0.35, -0.5, 0.72)));
    // Searchlight beside the gun.
    Xform light = xformMul(base, xformTranslate(1.25, 0.62, 0.55));
    addLathe(turret, {{0, -0.1}, {0.18, -0.1}, {0.18, 0.12}, {0.15, 0.14}, {0, 0.14}},
             {0, 1, 1, 1, 0}, 20, xformMul(light, xformRotateY(90)));
    addBox(turret, {0.12, 0.1, 0.22}, 0.01, xformMul(light, xformTranslate(0, 0, -0.22)));
    // Reactive armour blocks around the front of the dome.
    bothSides([&](const Xform& side) {
        for (int k = 0; k < 4; k++) {
            double a = (18 + 15 * k) * M_PI / 180;
            double facing = std::atan2(std::sin(a), std::cos(a) / 1.3) * 180 / M_PI;
            Xform block =
                xformMul(xformTranslate(1.3 * 1.08 * std::cos(a), 1.08 * std::sin(a), 0.3),
                         xformRotateZ(facing));
            addBox(turret, {0.14, 0.34, 0.3}, 0.02, xformMul(side, xformMul(base, block)));
        }
    });
    // Smoke grenade launchers: four tubes on each front cheek, aimed up and out.
    bothSides([&](const Xform& side) {
        for (int k = 0; k < 4; k++) {
            Xform tube = xformMul(side, xformMul(base, xformTranslate(0.7 - 0.17 * k, 1.02, 0.3)));
            addCylinder(turret, 0.05, 0, 0.28, 10,
                        xformMul(tube, xformMul(xformRotateZ(-50 + 8 * k), xformRotateY(60))));
        }
    });
    return turret;
}

static Shape buildGun() {
    Shape gun;
    gun.name = "gun";
    // Mantlet collar, thermal-sleeved barrel with its fume extractor, and the muzzle bore.
    std::vector<P2> profile = {
        {0, 0},        {0.34, 0},     {0.34, 0.3},   {0.22, 0.46},  {0.14, 0.5},  {0.14, 1.5},
        {0.125, 1.55}, {0.125, 1.65}, {0.14, 1.7},   {0.14, 2.4},   {0.19, 2.55}, {0.19, 3.1},
        {0.14, 3.25},  {0.14, 3.9},   {0.125, 3.95}, {0.125, 4.05}, {0.13, 4.1},  {0.13, 5.25},
        {0.08, 5.25},  {0.08, 5.05},  {0, 5.05}};
    std::vector<char> creases(profile.size(), 1);
    creases.front() = creases.back() = 0;
    addLathe(gun, profile, creases, 28,
             xformMul(xformTranslate(turretAt.x + 1.05, 0, deckZ + 0.4), xformRotateY(90)));
    return gun;
}

// Profile of a paired road wheel across its axle (local z), rubber rims at r = radius.
static std::vector<P2> wheelProfile(double radius) {
    double r = radius;
    return {{0, -0.26},        {r - 0.12, -0.26}, {r - 0.04, -0.25}, {r, -0.21},   {r, -0.04},
            {r - 0.05, -0.03}, {r - 0.05, 0.03},  {r, 0.04},         {r, 0.21},    {r - 0.04, 0.25},
            {r - 0.12, 0.26},  {0.2, 0.27},       {0.13, 0.27},      {0.11, 0.33}, {0, 0.34}};
}

static Shape buildWheels() {
    Shape wheels;
    wheels.name = "wheels";
    std::vector<P2> profile = wheelProfile(wheelR);
    std::vector<char> creases(profile.size(), 1);
    creases.front() = creases.back() = 0;
    creases[1] = creases[2] = creases[9] = creases[10] = 0;
    bothSides([&](const Xform& side) {
        for (double x : wheelX)
            addLathe(wheels, profile, creases, 28, xformMul(side, axleAt(x, trackY, wheelZ)));
        std::vector<P2> small = wheelProfile(0.3);
        addLathe(wheels, small, creases, 28, xformMul(side, axleAt(idler.x, trackY, idler.y)));
        // Drive sprocket: two toothed rings on a hub.
        Xform hub = xformMul(side, axleAt(sprocket.x, trackY, sprocket.y));
        addLathe(wheels, {{0, -0.22}, {0.2, -0.22}, {0.2, 0.24}, {0.12, 0.3}, {0, 0.31}},
                 {0, 1, 1, 1, 0}, 24, hub);
        std::vector<P2> gear;
        const int teeth = 13;
        for (int k = 0; k < teeth; k++) {
            double a = 2 * M_PI * k / teeth, step = 2 * M_PI / teeth;
            gear.push_back({0.31 * std::cos(a), 0.31 * std::sin(a)});
            gear.push_back({0.31 * std::cos(a + 0.3 * step), 0.31 * std::sin(a + 0.3 * step)});
            gear.push_back({0.37 * std::cos(a + 0.42 * step), 0.37 * std::sin(a + 0.42 * step)});
            gear.push_back({0.37 * std::cos(a + 0.58 * step), 0.37 * std::sin(a + 0.58 * step)});
            gear.push_back({0.31 * std::cos(a + 0.7 * step), 0.31 * std::sin(a + 0.7 * step)});
        }
        for (double z : {-0.16, 0.14})
            addExtrusion(wheels, gear, {}, z, z + 0.06, 0, hub);
    });
    return wheels;
}

// The inner surface of a track: the belt around sprocket, road wheels, idler and
// the rollers that carry the top run, in the side view (x, z), counter-clockwise.
static std::vector<P2> trackBelt() {
    std::vector<P2> around;
    auto circle = [&](P2 c, double r) {
        std::vector<P2> points = circleOutline(c, r, 72);
        around.insert(around.end(), points.begin(), points.end());
    };
    circle(sprocket, 0.31);
    circle(idler, 0.3);
    for (double x : wheelX)
        circle({x, wheelZ}, wheelR);
    for (double x : {-1.75, -0.05, 1.65})
        circle({x, 0.955}, 0.09);
    return convexHull(around);
}

static Shape buildTracks() {
    Shape tracks;
    tracks.name = "tracks";
    std::vector<P2> belt = trackBelt();
    double perimeter = 0;
    for (size_t i = 0; i < belt.size(); i++) {
        P2 a = belt[i], b = belt[(i + 1) % belt.size()];
        perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    const int perLink = 8;
    int links = int(std::lround(perimeter / 0.17));
    std::vector<P2> path = resampleClosed(belt, links * perLink);
    // Link thickness along one link: a raised cleat over its first half.
    const double thickness[perLink] = {0.05, 0.095, 0.095, 0.095, 0.095, 0.05, 0.05, 0.05};
    bothSides([&](const Xform& side) {
        Sweep sweep;
        sweep.closedRings = true;
        sweep.profileCreases = {1, 1, 1, 1};
        int n = int(path.size());
        for (int i = 0; i < n; i++) {
            P2 prev = path[(i + n - 1) % n], next = path[(i + 1) % n];
            double tx = next.x - prev.x, tz = next.y - prev.y, l = std::hypot(tx, tz);
            tx /= l;
            tz /= l;
            // Outward normal of a counter-clockwise loop in (x, z), and the ring frame
            // (u outward, v = t x u across the track) with u x v = t.
            P3 u = {tz, 0, -tx}, t = {tx, 0, tz};
            P3 v = {t.y * u.z - t.z * u.y, t.z * u.x - t.x * u.z, t.x * u.y - t.y * u.x};
            P3 p = {path[i].x, trackY, path[i].y};
            double h = thickness[i % perLink], w = trackWidth / 2;
            auto at = [&](double a, double b) {
                return P3{p.x + u.x * a + v.x * b, p.y + u.y * a + v.y * b,
                          p.z + u.z * a + v.z * b};
            };
            sweep.rings.push_back({at(0, -w), at(h, -w), at(h, w), at(0, w)});
            sweep.ringCreases.push_back(1);
        }
        addSweep(tracks, sweep, side);
    });
    return tracks;
}

std::vector<Shape> buildTankModel() {
    return {buildHull(), buildSkirts(), buildWheels(), buildTracks(), buildTurret(), buildGun()};
}
