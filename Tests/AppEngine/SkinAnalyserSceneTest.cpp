// The spectrum skin scene: a skin document's curve graphs, grid and scales bound to the model's
// curves, drawn in a window, against reference pictures and at the frequency of the peak.

#include "Support/AppKitTestSupport.h"
#include "Support/FontTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Support/SkinAnalyserChecks.h"
#include "Support/SkinAnalyserScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

TEST(SkinAnalyserScene, MatchesItsReferencesAndPeaksAtItsFrequency)
{
    const int seen =
        SceneChecks::CheckScenes("analyser-skin", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "AppEngine", scene.name, {8, 20}));
            cairo_surface_t* picture = NSWindowTestCopyContent(window);
            ASSERT_NE(picture, nullptr);
            const int expected = static_cast<int>(
                std::lround(SkinAnalyserScene::kPeakHz / 20000.0 * (SkinAnalyserScene::kGraphWidth - 1)));
            EXPECT_NEAR(SkinAnalyserScene::PeakColumn(picture, scene.scale), expected, 2);
            cairo_surface_destroy(picture);
        });
    EXPECT_EQ(seen, 2);
}

TEST(SkinAnalyserScene, DisplayElementsMatchTheirReferences)
{
    const int seen =
        SceneChecks::CheckScenes("display-elements-skin", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "AppEngine", scene.name, {8, 20}));
        });
    EXPECT_EQ(seen, 2);
}

} // namespace
