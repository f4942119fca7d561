// SPDX-License-Identifier: MIT
// The table of scenes and overlays: a kind without its row is caught, and every row says
// truly what its drawing takes from the show's generator.
#include "core/random.h"
#include "core/render.h"
#include "core/state.h"
#include "effects/kinds.h"
#include "geometry/models.h"
#include "tests/support/frame.h"
#include "tests/support/gl_context.h"
#include "textures/procedural.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

// A small set of kinds and tables of it, to show what the tables' check catches.
enum Shade { shadeLight, shadeDark, shadeGrey, shadeCount };
struct ShadeRow {
    Shade kind;
};
constexpr ShadeRow everyShade[] = {{shadeLight}, {shadeDark}, {shadeGrey}};
constexpr ShadeRow shadeMissing[] = {{shadeLight}, {shadeDark}};
constexpr ShadeRow shadeSkipped[] = {{shadeLight}, {shadeGrey}};
constexpr ShadeRow shadesSwapped[] = {{shadeLight}, {shadeGrey}, {shadeDark}};
constexpr ShadeRow shadeTwice[] = {{shadeLight}, {shadeDark}, {shadeGrey}, {shadeGrey}};

// The check is a constant expression: the show's tables are held to it when compiled.
static_assert(coversEveryKind(everyShade, shadeCount), "a whole table passes");
static_assert(!coversEveryKind(shadeMissing, shadeCount), "the last kind missing");

TEST(Kinds, ATableWithoutARowForEveryKindInOrderIsRefused) {
    EXPECT_TRUE(coversEveryKind(everyShade, shadeCount));
    EXPECT_FALSE(coversEveryKind(shadeMissing, shadeCount));
    EXPECT_FALSE(coversEveryKind(shadeSkipped, shadeCount - 1)); // right length, wrong kind
    EXPECT_FALSE(coversEveryKind(shadesSwapped, shadeCount));
    EXPECT_FALSE(coversEveryKind(shadeTwice, shadeCount));
}

TEST(Kinds, TheShowsTablesCoverEveryKindTheScriptNames) {
    for (int s = 0; s < sceneFourInTurn; s++) {
        EXPECT_EQ(sceneKinds[s].kind, s);
        EXPECT_NE(sceneKinds[s].draw, nullptr) << sceneKinds[s].name;
        EXPECT_GT(sceneKinds[s].calmLight, 0.0) << sceneKinds[s].name;
        EXPECT_LE(sceneKinds[s].calmLight, 1.0) << sceneKinds[s].name;
    }
    for (int o = 0; o < scriptOverlayCount; o++) {
        EXPECT_EQ(overlayKinds[o].kind, o);
        EXPECT_NE(overlayKinds[o].draw, nullptr) << overlayKinds[o].name;
        EXPECT_NE(overlayKinds[o].strength, nullptr) << overlayKinds[o].name;
    }
}

class KindsDrawn : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { requireShowModels(); }
    void SetUp() override {
        saved = showState;
        beginDrawingPass();
        // Every texture made, so that no first use draws from the generator below.
        for (int s = 0; s < sceneFourInTurn; s++)
            sceneKinds[s].draw(testFrame(26.3f), 0.0f);
        bindNoiseTexture();
    }
    // Later tests of this process find OpenGL's initial state and the show's state again.
    void TearDown() override {
        endDrawingPass();
        showState = saved;
    }
    ShowState saved;

    // The generator's state after `draws` more values from `from`.
    static uint32_t advanced(Random from, int draws) {
        for (int k = 0; k < draws; k++)
            from.next();
        return from.state;
    }
};

// A scene takes the hash table's shuffle (8192 values) from the generator when its row
// says it looks the hash up, and nothing else: so the timeline's shuffle before the scene
// leaves the same draws to a painter that draws nothing.
TEST_F(KindsDrawn, AScenesDrawsAreTheHashShuffleItsRowNames) {
    for (int s = 0; s < sceneFourInTurn; s++) {
        const SceneKind& kind = sceneKinds[s];
        for (float t : {0.3f, 12.7f, 26.9f}) {
            noiseHashReset();
            const Random before = showState.random;
            kind.draw(testFrame(t), 2.0f);
            EXPECT_EQ(showState.noiseTableBuilt, kind.usesHash) << kind.name << " at " << t;
            EXPECT_EQ(showState.random.state, advanced(before, kind.usesHash ? 8192 : 0))
                << kind.name << " at " << t;
        }
    }
}

TEST_F(KindsDrawn, AnOverlayTakesFromTheGeneratorWhatItsRowSays) {
    noiseHash(0, 0, 0);
    for (int o = 0; o < scriptOverlayCount; o++) {
        const OverlayKind& kind = overlayKinds[o];
        for (int frame = 0; frame < 3; frame++) {
            const Random before = showState.random;
            kind.draw(testFrame(30.0f + frame), 0.6f);
            EXPECT_EQ(showState.random.state, advanced(before, kind.drawDraws))
                << kind.name << ", frame " << frame;
        }
    }
}

} // namespace
