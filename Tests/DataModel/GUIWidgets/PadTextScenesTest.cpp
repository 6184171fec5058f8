// The joystick, the zoom selector and the text widgets against their reference pictures.

#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include <gtest/gtest.h>

namespace {

TEST(PadTextScenesTest, JoysticksZoomSelectorAndTextWidgetsMatchTheirPictures)
{
    const int seen = SceneChecks::CheckScenes("padtext-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "DataModel", scene.name));
    });
    EXPECT_EQ(seen, 6);
}

} // namespace
