// The action and param buttons, momentary switches and group boxes against their pictures.

#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include <gtest/gtest.h>

namespace {

TEST(ButtonScenesTest, ButtonsSwitchesAndGroupBoxesMatchTheirPictures)
{
    const int seen = SceneChecks::CheckScenes("button-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "DataModel", scene.name));
    });
    EXPECT_EQ(seen, 6);
}

} // namespace
