// The script-drawn 3D object running real OpenGL render scripts: what it draws, its children,
// and nothing of its own once disconnected; and a skin drawing with both kinds of scripts.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "GUI/GLFeedbackTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Vantry/AppEngine/C3DGLScriptObject.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using Vantry::AppEngine::C3DGLScriptObject;

TEST(GLScriptObject, DrawsItsScriptThenItsChildrenAndOnlyTheChildrenOnceDisconnected)
{
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngineAngelScript::CASAppScriptEngine app;
    ASSERT_TRUE(app.Init());
    app.GetEngine().SetMessageLog(&log);
    // The gl names used by the scripts come from this module, so it is required before they are
    // built.
    ASSERT_TRUE(app.RequireModule("OpenGL"));
    std::unique_ptr<Vantry::Core::ICommand> triangle(app.CreateCommand(
        "glBegin(GL_TRIANGLES); glColor3f(1, 0, 0); glVertex3f(0, 0, 0); glVertex3f(1, 0, 0); glVertex3f(0, 1, 0);"
        " glEnd();",
        nullptr, "triangle", 0));
    std::unique_ptr<Vantry::Core::ICommand> point(
        app.CreateCommand("glBegin(GL_POINTS); glColor3f(0, 0, 1); glVertex3f(0, 0, 0); glEnd();", nullptr, "point", 0));
    ASSERT_TRUE(app.Build(&log));

    C3DGLScriptObject object(triangle.get());
    object.SetPosition(1, 1, 0);
    auto* pChild = new C3DGLScriptObject(point.get());
    object.AddChild(pChild, nullptr);
    GLFeedbackTest::CContext context;
    auto primitives = context.Record([&] { object.Render(); });
    // One polygon, then one point: the object's own script is recorded before its child's.
    ASSERT_EQ(primitives.size(), 2u);
    ASSERT_EQ(primitives[0].kind, GLFeedbackTest::EKind::kPolygon);
    ASSERT_EQ(primitives[0].vertices.size(), 3u);
    // The script's corners (0, 0), (1, 0) and (0, 1), moved by the object's position (1, 1).
    const double corners[3][2] = {{1, 1}, {2, 1}, {1, 2}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(primitives[0].vertices[i].x, corners[i][0], 1e-3) << "at the object's position";
        EXPECT_NEAR(primitives[0].vertices[i].y, corners[i][1], 1e-3);
        EXPECT_EQ(primitives[0].vertices[i].red, 1.0);
    }
    EXPECT_EQ(primitives[1].kind, GLFeedbackTest::EKind::kPoint);

    // Disconnecting silences only this object's own script; the child still renders, and its blue
    // colour shows that the remaining primitive is the point.
    object.Disconnect();
    primitives = context.Record([&] { object.Render(); });
    ASSERT_EQ(primitives.size(), 1u);
    EXPECT_EQ(primitives[0].kind, GLFeedbackTest::EKind::kPoint);
    EXPECT_EQ(primitives[0].vertices[0].blue, 1.0);
    app.Disconnect();
    // The log is printed only after a failure, to show any script messages behind it.
    if (::testing::Test::HasFailure())
        for (const auto& entry : log.GetEntries())
            std::printf("log %d: %s\n", entry.type, entry.text.GetString());
}

} // namespace

TEST(ScriptDrawingScene, MatchesItsReference)
{
    // The comparison with the stored picture happens inside the callback, once for each scene
    // handed over.
    const int seen =
        SceneChecks::CheckScenes("script-drawing-skin", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "AppEngineAngelScript", scene.name, {8, 20}));
        });
    // Without this count the test would pass with no picture compared if no scene were found under
    // that name.
    EXPECT_EQ(seen, 1);
}
