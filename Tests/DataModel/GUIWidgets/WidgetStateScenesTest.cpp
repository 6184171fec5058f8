// The image-per-state graphics against their reference pictures.

#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include <gtest/gtest.h>

namespace {

TEST(WidgetStateScenesTest, EachStateShowsItsPicture)
{
    const int seen = SceneChecks::CheckScenes("pushable-state-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "DataModel", scene.name));
    });
    // Pins how many scenes the prefix selects: with none selected, the picture check in the lambda
    // would never run and the test would still pass.
    EXPECT_EQ(seen, 2);
}

} // namespace
