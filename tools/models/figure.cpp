// SPDX-License-Identifier: MIT
// The small figure, in units of its standing height: big head, tall pointed cap that
// brings the fitted centre to the face, coat, one waving hand, legs and boots.
#include "tools/models/designs.h"

#include "tools/models/outline.h"

#include <cmath>

// Feet at z = 0, crown at z = 1, the cap's tip at z = 1.5; shoulders along X, facing -Y.
// A part on both sides: as given for x > 0 and mirrored for x < 0.
template <typename Build> static void bothSides(Build build) {
    build(xformIdentity());
    build(xformScale(-1, 1, 1));
}

static Shape buildHead() {
    Shape head;
    head.name = "head";
    addEllipsoid(head, {0.2, 0.19, 0.2}, 40, 24, xformTranslate(0, 0, 0.8));
    // Ears, a little turned forward.
    bothSides([&](const Xform& side) {
        addEllipsoid(head, {0.028, 0.05, 0.07}, 16, 10,
                     xformMul(side, xformMul(xformTranslate(0.195, 0.0, 0.8), xformRotateZ(-20))));
    });
    // Tufts of hair below the cap at the back and the sides.
    for (int k = 0; k < 7; k++) {
        double a = (10 + 160.0 * k / 6) * M_PI / 180;
        addEllipsoid(head, {0.06, 0.045, 0.055}, 16, 10,
                     xformMul(xformTranslate(0.17 * std::cos(a), 0.165 * std::sin(a), 0.86),
                              xformRotateZ(a * 180 / M_PI)));
    }
    return head;
}

static Shape buildFace() {
    Shape face;
    face.name = "face";
    // A round nose, big eyes and a smile.
    addEllipsoid(face, {0.055, 0.05, 0.048}, 24, 14, xformTranslate(0, -0.2, 0.755));
    bothSides([&](const Xform& side) {
        addEllipsoid(face, {0.048, 0.03, 0.058}, 20, 12,
                     xformMul(side, xformTranslate(0.074, -0.157, 0.83)));
        addEllipsoid(face, {0.024, 0.016, 0.03}, 12, 8,
                     xformMul(side, xformTranslate(0.07, -0.185, 0.822)));
    });
    // The smile follows the face's surface.
    std::vector<P3> smile;
    for (int k = 0; k <= 10; k++) {
        double a = (-55 + 110.0 * k / 10) * M_PI / 180;
        double x = 0.085 * std::sin(a), z = 0.672 + 0.04 * (1 - std::cos(a));
        double inside = 1 - (x / 0.2) * (x / 0.2) - ((z - 0.8) / 0.2) * ((z - 0.8) / 0.2);
        smile.push_back({x, -0.19 * std::sqrt(inside) + 0.002, z});
    }
    addTube(face, smile, std::vector<double>(smile.size(), 0.009), 8, tubeRound, tubeRound,
            xformIdentity());
    return face;
}

static Shape buildCap() {
    Shape cap;
    cap.name = "cap";
    // A soft cone that leans back as it rises, with a rolled brim and a bobble.
    std::vector<P3> spine;
    std::vector<double> radii;
    const int steps = 24;
    for (int k = 0; k <= steps; k++) {
        double f = double(k) / steps;
        spine.push_back({0, 0.1 * f * f, 0.9 + 0.56 * f});
        radii.push_back(0.212 * (1 - f) + 0.012 * f);
    }
    addTube(cap, spine, radii, 36, tubeFlat, tubeRound, xformIdentity());
    std::vector<P3> brim;
    for (int k = 0; k < 48; k++) {
        double a = 2 * M_PI * k / 48;
        brim.push_back({0.212 * std::cos(a), 0.205 * std::sin(a), 0.9});
    }
    addLoop(cap, brim, 0.03, 14, xformIdentity());
    addEllipsoid(cap, {0.04, 0.04, 0.04}, 20, 12, xformTranslate(0, 0.1, 1.47));
    return cap;
}

static Shape buildBody() {
    Shape body;
    body.name = "body";
    // Round-bellied coat from the hips to the neck, its collar, belt and buckle.
    std::vector<P2> profile = {{0, 0.25},     {0.12, 0.26},  {0.168, 0.3}, {0.185, 0.36},
                               {0.19, 0.42},  {0.182, 0.48}, {0.16, 0.54}, {0.12, 0.59},
                               {0.07, 0.625}, {0, 0.64}};
    addLathe(body, profile, {}, 40, xformScale(1, 0.85, 1));
    std::vector<P3> collar, belt;
    for (int k = 0; k < 40; k++) {
        double a = 2 * M_PI * k / 40;
        collar.push_back({0.1 * std::cos(a), 0.09 * std::sin(a), 0.612});
        belt.push_back({0.188 * std::cos(a), 0.85 * 0.188 * std::sin(a), 0.4});
    }
    addLoop(body, collar, 0.028, 12, xformIdentity());
    addLoop(body, belt, 0.022, 10, xformIdentity());
    addBox(body, {0.09, 0.03, 0.07}, 0.008, xformTranslate(0, -0.165, 0.4));
    for (double z : {0.47, 0.535})
        addCylinder(body, 0.018, 0, 0.012, 12,
                    xformMul(xformTranslate(0, -0.15 + (z - 0.47) * 0.35, z), xformRotateX(90)));
    return body;
}

static Shape buildArms() {
    Shape arms;
    arms.name = "arms";
    // The right arm hangs; the left is raised to wave.
    std::vector<P3> hanging = smoothPath(
        {{-0.14, 0, 0.56}, {-0.21, -0.01, 0.47}, {-0.245, -0.03, 0.38}, {-0.255, -0.05, 0.31}}, 4);
    std::vector<P3> raised =
        smoothPath({{0.14, 0, 0.56}, {0.24, 0, 0.56}, {0.3, -0.02, 0.64}, {0.32, -0.04, 0.74}}, 4);
    for (const auto& path : {hanging, raised}) {
        std::vector<double> radii;
        for (size_t k = 0; k < path.size(); k++)
            radii.push_back(0.05 - 0.012 * double(k) / (path.size() - 1));
        addTube(arms, path, radii, 18, tubeRound, tubeRound, xformIdentity());
    }
    return arms;
}

static Shape buildHands() {
    Shape hands;
    hands.name = "hands";
    // Mittens with a thumb each.
    addEllipsoid(hands, {0.045, 0.04, 0.055}, 20, 12, xformTranslate(-0.26, -0.055, 0.27));
    addEllipsoid(hands, {0.018, 0.018, 0.03}, 12, 8,
                 xformMul(xformTranslate(-0.235, -0.09, 0.285), xformRotateX(30)));
    addEllipsoid(hands, {0.04, 0.045, 0.055}, 20, 12, xformTranslate(0.325, -0.045, 0.8));
    addEllipsoid(hands, {0.018, 0.018, 0.03}, 12, 8,
                 xformMul(xformTranslate(0.29, -0.07, 0.79), xformRotateY(-40)));
    return hands;
}

static Shape buildLegs() {
    Shape legs;
    legs.name = "legs";
    bothSides([&](const Xform& side) {
        addTube(legs, {{0.085, 0, 0.07}, {0.088, 0, 0.18}, {0.09, 0, 0.3}}, {0.052, 0.056, 0.06},
                18, tubeRound, tubeRound, side);
    });
    return legs;
}

static Shape buildBoots() {
    Shape boots;
    boots.name = "boots";
    // Rounded boots with a sole under each.
    bothSides([&](const Xform& side) {
        addEllipsoid(boots, {0.07, 0.11, 0.06}, 24, 14,
                     xformMul(side, xformTranslate(0.09, -0.035, 0.06)));
        std::vector<P2> sole = circleOutline({0, 0}, 1, 24);
        for (P2& p : sole)
            p = {0.072 * p.x, 0.112 * p.y};
        addExtrusion(boots, sole, std::vector<char>(sole.size(), 0), 0, 0.025, 0.006,
                     xformMul(side, xformTranslate(0.09, -0.035, 0)));
    });
    return boots;
}

std::vector<Shape> buildFigureModel() {
    return {buildBoots(), buildLegs(), buildBody(), buildArms(),
            buildHands(), buildHead(), buildFace(), buildCap()};
}
