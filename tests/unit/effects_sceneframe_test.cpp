// SPDX-License-Identifier: MIT
// The scenes' shared arithmetic: camera phase, orbit and close-up eyes, jump-cut
// time and the box grid's cells, all without a GL context.
#include "core/state.h"
#include "core/random.h"
#include "core/render.h"
#include "effects/sceneframe.h"

#include <cmath>
#include "tests/support/frame.h"

#include <gtest/gtest.h>
#include <set>
#include <tuple>

namespace {

// One time, with the expected phase and the eyes derived from that phase.
struct EyeCase {
    float time;
    float phase;
    CameraEye grid;   // radii (5.5, 5.5, 5.5)
    CameraEye cut;    // radii (4.5, 1.5, 4.5)
    CameraEye circle; // the close-up eye
};

// Reference values computed independently in double precision with single-precision
// rounding of the stored values.
const EyeCase eyeCases[] = {
    {0.0f, 0.0f, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}},
    {0.25f,
     0.22207239f,
     {1.616653f, 1.357634f, 1.975802f},
     {1.322716f, 0.370264f, 1.616565f},
     {0.293937f, 0.955825f, 0.061711f}},
    {1.0f,
     1.3878499f,
     {5.264469f, 5.499602f, 4.114573f},
     {4.307293f, 1.499891f, 3.366469f},
     {0.957176f, -0.289506f, 0.249982f}},
    {7.81f,
     15.555689f,
     {4.883699f, -5.398292f, 3.134177f},
     {3.995754f, -1.472261f, 2.564327f},
     {0.887945f, -0.459949f, -0.245377f}},
    {25.5f,
     50.605949f,
     {-4.970684f, 1.569597f, 4.872304f},
     {-4.066924f, 0.428072f, 3.986431f},
     {-0.903761f, 0.428038f, 0.071345f}},
    {-672.0f,
     -1344.3300f,
     {-2.018062f, -5.168583f, -0.737629f},
     {-1.651142f, -1.409614f, -0.603515f},
     {-0.366920f, -0.930252f, -0.234936f}},
    {-1120.0f,
     -2240.0325f,
     {1.488952f, -2.748320f, 3.249195f},
     {1.218233f, -0.749542f, 2.658432f},
     {0.270719f, 0.962659f, -0.124924f}},
};

// Each coordinate is allowed an absolute error of 2e-5.
void expectEye(const CameraEye& expected, const CameraEye& actual, float time) {
    EXPECT_NEAR(expected.x, actual.x, 2e-5) << "time " << time;
    EXPECT_NEAR(expected.y, actual.y, 2e-5) << "time " << time;
    EXPECT_NEAR(expected.z, actual.z, 2e-5) << "time " << time;
}

TEST(CameraPhase, MatchesReferenceValuesAndEyes) {
    for (const EyeCase& c : eyeCases) {
        // The tolerance is relative plus a floor. At phase -2240.0325 it is about 0.00224, and at
        // phase 0 it is 1e-7.
        EXPECT_NEAR(c.phase, cameraPhase(c.time), std::fabs(c.phase) * 1e-6 + 1e-7)
            << "time " << c.time;
        expectEye(c.grid, orbitEye(c.time, 5.5f, 5.5f, 5.5f), c.time);
        expectEye(c.cut, orbitEye(c.time, 4.5f, 1.5f, 4.5f), c.time);
        expectEye(c.circle, circleEye(c.time), c.time);
    }
}

TEST(CameraPhase, NeverRunsBackwardsAndKeepsItsPace) {
    float previous = cameraPhase(0.0f);
    // 4000 steps of 0.005 cover times from 0 to 20. At twice the time's pace, each step would add
    // 0.01 to the phase.
    for (int n = 1; n <= 4000; n++) {
        float time = n * 0.005f;
        float step = cameraPhase(time) - previous;
        ASSERT_GE(step, 0.0f) << "time " << time;
        // Pace between 0.4275 and 1.7325 times that of 2 x time, with rounding slack.
        EXPECT_GE(step, 0.4275f * 0.01f * 0.99f) << "time " << time;
        EXPECT_LE(step, 1.7325f * 0.01f * 1.01f) << "time " << time;
        previous += step;
    }
}

TEST(CameraPhase, IsOddInTime) {
    for (float time : {0.3f, 2.0f, 13.7f, 600.25f})
        EXPECT_FLOAT_EQ(-cameraPhase(time), cameraPhase(-time));
}

TEST(CircleEye, StaysOnTheUnitCylinder) {
    // Times from -74 to 74 in steps of 0.37 check both the circle of radius 1 in x and y and the
    // bound on z.
    for (int n = -200; n <= 200; n++) {
        CameraEye eye = circleEye(n * 0.37f);
        EXPECT_NEAR(1.0, std::hypot(double(eye.x), double(eye.y)), 1e-6);
        EXPECT_LE(std::fabs(eye.z), 0.25f);
    }
}

TEST(JumpCutTime, MatchesTheScript) {
    // Pairs of scene time and expected jump-cut time. For example, 6.0 maps to -672 and 10.0 maps
    // to -1120.
    const std::pair<float, float> cases[] = {
        {6.0f, -672.0f},   {6.03125f, -671.85f}, {6.0625f, -665.0f},
        {6.5f, -728.0f},   {10.0f, -1120.0f},    {14.0f, -1568.0f},
        {0.0f, 0.0f},      {0.0625f, 7.0f},      {0.46875f, 7.0f + 0.3f * 0.5f},
        {22.0f, -2464.0f}, {26.125f, -2912.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.second, jumpCutTime(c.first), 1e-3) << c.first;
}

TEST(JumpCutTime, CreepsWithinASixteenthAndCutsBetweenThem) {
    // Within one sixteenth the time advances by 0.3 per sixteenth (4.8 per unit).
    float a = jumpCutTime(6.0f + 1.0f / 64);
    // 1/64 is a quarter of a sixteenth, so b - a should be 0.3 / 4 = 0.075.
    float b = jumpCutTime(6.0f + 2.0f / 64);
    EXPECT_NEAR(0.3f / 4, b - a, 1e-3);
    // Alternate sixteenths lie 7 apart; every half unit the pair drops by 56.
    EXPECT_NEAR(7.0f, jumpCutTime(8.0625f) - jumpCutTime(8.0f), 1e-3);
    EXPECT_NEAR(-56.0f, jumpCutTime(8.5f) - jumpCutTime(8.0f), 1e-3);
}

TEST(JumpCutTime, NegativeTimesUseTwosComplementBits) {
    // v = -1.5: n = -1, n & 1 = 1, n & ~7 = -8; fmod keeps the sign of v.
    EXPECT_NEAR(0.3 * -0.5 + 7 + 56, jumpCutTime(-1.5f / 16), 1e-4);
}

// The cells filled in a run of the show: the hash table is shuffled right after the
// 262,240 draws of the start-up textures.
std::set<std::tuple<int, int, int>> showCells() {
    std::set<std::tuple<int, int, int>> cells;
    // `add` takes j and k first, then the list of i values, for a total of 3+2+3+1+3+2+5+2+5+1 =
    // 27 cells.
    auto add = [&](int j, int k, std::initializer_list<int> rows) {
        for (int i : rows)
            cells.insert(std::make_tuple(i, j, k));
    };
    add(-1, 2, {-2, 0, 2});
    add(-1, 1, {1, 2});
    add(-1, 0, {-2, -1, 0});
    add(-1, -1, {2});
    add(-1, -2, {-2, 0, 1});
    add(0, 2, {-2, 1});
    add(0, 1, {-2, -1, 0, 1, 2});
    add(0, 0, {-2, 1});
    add(0, -1, {-2, -1, 0, 1, 2});
    add(0, -2, {2});
    return cells;
}

TEST(BoxGrid, FillsTheShowsTwentySevenCellsInVisitingOrder) {
    // The generator is reset to the show's start, so the shuffled table, and with it the filled
    // cells, match a run of the show.
    startAsTheShow();
    BoxCell cells[boxGridCandidates];
    int count = boxGridCells(cells);
    ASSERT_EQ(27, count);
    std::set<std::tuple<int, int, int>> drawn;
    for (int n = 0; n < count; n++) {
        drawn.insert(std::make_tuple(cells[n].i, cells[n].j, cells[n].k));
        EXPECT_TRUE(boxGridCellFilled(cells[n].i, cells[n].j, cells[n].k));
        if (n == 0) continue;
        // i outer, j middle, k inner (k counts up).
        const BoxCell& a = cells[n - 1];
        const BoxCell& b = cells[n];
        // A strictly increasing tuple order fixes the visiting order and also rules out repeated
        // cells.
        EXPECT_TRUE(std::make_tuple(a.i, a.j, a.k) < std::make_tuple(b.i, b.j, b.k));
    }
    EXPECT_EQ(showCells(), drawn);
}

TEST(BoxGrid, CellsStayTheSameFromCallToCall) {
    startAsTheShow();
    BoxCell first[boxGridCandidates], second[boxGridCandidates];
    int count = boxGridCells(first);
    uint32_t state = showState.random.state;
    // The second call must not draw again from the generator. Only the i values are then compared
    // between the two calls.
    ASSERT_EQ(count, boxGridCells(second));
    EXPECT_EQ(state, showState.random.state) << "the table is shuffled once";
    for (int n = 0; n < count; n++)
        EXPECT_EQ(first[n].i, second[n].i);
}

TEST(BoxGrid, PositionsOfTheTwoLayers) {
    // One cell from each layer, with positions checked against fixed values.
    CameraEye back = boxGridPosition(BoxCell{0, -1, 0});
    EXPECT_FLOAT_EQ(-1.4f, back.x);
    EXPECT_NEAR(0.5048826f, back.y, 1e-6);
    EXPECT_NEAR(0.3241814f, back.z, 1e-6);
    CameraEye front = boxGridPosition(BoxCell{2, 0, -1});
    EXPECT_FLOAT_EQ(0.0f, front.x);
    EXPECT_NEAR(2.1f + 0.5455785f, front.y, 1e-6);
    EXPECT_NEAR(-1.05f + 0.6f, front.z, 1e-6);
}

} // namespace
