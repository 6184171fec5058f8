// The film-strip knobs and meters and the linear gauges against their reference pictures.

#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include <gtest/gtest.h>

namespace {

TEST(KnobScenesTest, KnobsMetersAndLinearGaugesMatchTheirPictures)
{
    const int seen = SceneChecks::CheckScenes("knob-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "DataModel", scene.name));
    });
    EXPECT_EQ(seen, 6);
}

} // namespace
