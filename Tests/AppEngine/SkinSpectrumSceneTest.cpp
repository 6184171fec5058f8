// The spectrum skin scene: a skin document's curve graphs, grid and scales bound to the model's
// curves, drawn in a window, against reference pictures and at the frequency of the peak.

#include "Support/AppKitTestSupport.h"
#include "Support/FontTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Support/SkinSpectrumScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The column of the graph where a curve reaches highest.
int SpectrumPeakColumn(cairo_surface_t* picture, double scale)
{
    int best = -1;
    int bestRow = 1 << 30;
    for (int x = 0; x < SkinSpectrumScene::kGraphWidth; ++x)
        for (int y = 0; y < SkinSpectrumScene::kGraphHeight && y < bestRow; ++y)
        {
            const std::uint32_t rgb = SceneChecks::PointColor(picture, scale, SkinSpectrumScene::kGraphLeft + x, y);
            const int r = static_cast<int>((rgb >> 16) & 0xFF);
            const int g = static_cast<int>((rgb >> 8) & 0xFF);
            const int b = static_cast<int>(rgb & 0xFF);
            // A curve's colour, not the grey of the ground and the grid.
            if (std::max({r, g, b}) - std::min({r, g, b}) > 60)
            {
                bestRow = y;
                best = x;
            }
        }
    return best;
}

TEST(SkinSpectrumScene, MatchesItsReferencesAndPeaksAtItsFrequency)
{
    const int seen =
        SceneChecks::CheckScenes("spectrum-skin", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "AppEngine", scene.name, {8, 20}));
            cairo_surface_t* picture = NSWindowTestCopyContent(window);
            ASSERT_NE(picture, nullptr);
            const int expected = static_cast<int>(
                std::lround(SkinSpectrumScene::kPeakHz / 20000.0 * (SkinSpectrumScene::kGraphWidth - 1)));
            EXPECT_NEAR(SpectrumPeakColumn(picture, scene.scale), expected, 2);
            cairo_surface_destroy(picture);
        });
    EXPECT_EQ(seen, 2);
}

TEST(SkinSpectrumScene, DisplayElementsMatchTheirReferences)
{
    const int seen =
        SceneChecks::CheckScenes("display-elements-skin", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "AppEngine", scene.name, {8, 20}));
        });
    EXPECT_EQ(seen, 2);
}

} // namespace
