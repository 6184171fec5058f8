// The system param and string widget scenes against their reference pictures.

#include "Platform/AppKitTestFixture.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include <gtest/gtest.h>

namespace {

using SysWidgetScenesTest = AppKitTestBase;

TEST_F(SysWidgetScenesTest, ScenesMatchTheirReferences)
{
    AppKitTestResetModal();
    const int seen = SceneChecks::CheckScenes("syswidgets-", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "DataModel", scene.name, {8, 0}));
    });
    EXPECT_EQ(seen, 3);
    AppKitTestResetModal();
}

} // namespace
