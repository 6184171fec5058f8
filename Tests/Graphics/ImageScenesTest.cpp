// The image scenes, drawn by native widgets, against their reference pictures.

#include "Platform/AppKitTestFixture.h"
#include "Support/AppKitTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SnapshotScenes.h"

#include <gtest/gtest.h>

namespace {

using ImageScenesTest = AppKitTestBase;

} // namespace

TEST_F(ImageScenesTest, ScenesMatchTheirReferences)
{
    int seen = 0;
    for (const SnapshotScenes::Scene& scene : SnapshotScenes::All())
    {
        if (scene.name.rfind("image-", 0) != 0)
            continue;
        SCOPED_TRACE(scene.name);
        ++seen;
        NSWindow* window = scene.build({});
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "Graphics", scene.name, {2, 0}));
        AppKitTest::Msg(window, "close");
    }
    EXPECT_EQ(seen, 5);
}
