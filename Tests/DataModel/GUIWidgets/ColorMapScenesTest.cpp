// The scenes of the XY curves, colour scales and colour maps against their reference pictures.

#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include <gtest/gtest.h>

namespace {

// A small tolerance for the rounding of bilinearly stretched bitmaps.
TEST(ColorMapScenesTest, ScenesMatchTheirReferences)
{
    const int seen = SceneChecks::CheckScenes("colormap-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "DataModel", scene.name, {6, 20}));
    });
    EXPECT_EQ(seen, 5);
}

} // namespace
