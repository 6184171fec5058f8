// The image scenes, drawn by native widgets, against their reference pictures.

#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SnapshotScenes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ImageScenesTest = AppKitTestBase;

} // namespace

// At scale 1 and 2 (references named <scene>@2x): at scale 2 no part blends in the pixels
// around it and stretched pictures are made at the screen's resolution.
TEST_F(ImageScenesTest, ScenesMatchTheirReferences)
{
    int seen = 0;
    for (const SnapshotScenes::Scene& scene : SnapshotScenes::All())
    {
        if (scene.name.rfind("image-", 0) != 0)
            continue;
        ++seen;
        for (int scale : {1, 2})
        {
            SCOPED_TRACE(scene.name + " at scale " + std::to_string(scale));
            ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, scale));
            NSWindow* window = scene.build({});
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "Graphics", scene.name + (scale == 2 ? "@2x" : ""),
                                                         {2, 0}));
            AppKitTest::Msg(window, "close");
        }
    }
    EXPECT_EQ(seen, 5);
}
