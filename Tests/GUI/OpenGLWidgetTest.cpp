// The OpenGL widget base over Mesa: the pixel-format fallbacks, the implementation's strings,
// reshape, drawing with one flush, and the pictures it leaves in its window.

#include "WidgetTestSupport.h"

#include <AppKit/NSOpenGL.h>
#include <OpenGL/OpenGLTestHooks.h>

#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Support/TriangleWidget.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace Vantry;
using namespace Vantry::GUI;
using namespace WidgetTest;
using Core::C2DPoint;
using Core::C2DSize;
using TestSupport::CTriangleWidget;

namespace {

using Attributes = std::vector<NSOpenGLPixelFormatAttribute>;

// These lists are compared whole with the attempts the hook recorded, so both the values and their
// order count. The first two differ only in the last value, 4 or 2. The third drops the 55, 1, 56
// group and also the 72. None holds a closing zero, unlike the array handed to initWithAttributes:
// further down.
const Attributes kFourSamples{73, 5, 72, 12, 32, 55, 1, 56, 4};
const Attributes kTwoSamples{73, 5, 72, 12, 32, 55, 1, 56, 2};
const Attributes kNoMultisampling{73, 5, 12, 32};

id CurrentContext()
{
    return Msg<id>(ClassObject("NSOpenGLContext"), "currentContext");
}

class OpenGLWidgetTest : public WidgetWindowTest
{
protected:
    // The parent gets its native view here, but the widget is only placed and sized. Each test
    // calls Create() itself, so it can first refuse sample counts or look at the widget before it
    // has a view.
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        NSOpenGLPixelFormatTestReset();
        parent.SetSize(C2DSize(200, 100));
        ASSERT_TRUE(parent.CreateNativeNSView(static_cast<NSView*>(content)));
        widget.SetPosition(C2DPoint(20, 10));
        widget.SetSize(C2DSize(80, 60));
    }
    // The widget closes before the parent that hosts its view. The current context and the hooks'
    // state are shared by the whole process, so both are reset, or a refusal set by one test would
    // change the formats the next one gets.
    void TearDown() override
    {
        widget.Close();
        parent.Close();
        Msg(ClassObject("NSOpenGLContext"), "clearCurrentContext");
        NSOpenGLPixelFormatTestReset();
        WidgetWindowTest::TearDown();
    }
    bool Create() { return widget.CreateIn(static_cast<IWidget*>(&parent)); }
    id View() { return widget.GetNativeHandle(); }
    // Answers nil when the view was made without a pixel format, which the fallback cases rely on.
    id Context() { return Msg<id>(View(), "openGLContext"); }

    // The widget is declared after its parent, so it is destroyed first.
    CTestWidget parent;
    CTriangleWidget widget;
};

struct FallbackCase
{
    // Sample counts to refuse before creation. A 0 refuses the list without multisampling, so 4, 2
    // and 0 together leave no format at all.
    std::set<int> refused;
    std::vector<Attributes> attempts;
    bool hasFormat;
};

class OpenGLFallbackTest : public OpenGLWidgetTest, public ::testing::WithParamInterface<FallbackCase>
{
};

} // namespace

TEST_P(OpenGLFallbackTest, ThePixelFormatFallsBackInOrder)
{
    const FallbackCase& c = GetParam();
    for (int samples : c.refused)
        NSOpenGLPixelFormatTestRefuseSamples(samples);
    // Creation succeeds even when each list is refused: the view then exists with neither pixel
    // format nor context, and the vendor string stays empty.
    ASSERT_TRUE(Create());
    EXPECT_EQ(NSOpenGLPixelFormatTestAttempts(), c.attempts);
    EXPECT_EQ(Msg<id>(View(), "pixelFormat") != nil, c.hasFormat);
    EXPECT_EQ(Context() != nil, c.hasFormat);
    EXPECT_TRUE(widget.IsCreated());
    EXPECT_EQ(std::strlen(widget.GetVendor()) != 0, c.hasFormat);
}

// With 4 refused, the four-sample list fails, the two-sample list succeeds and the third is not
// tried. With 4, 2 and 0 refused the attempts are the same three as with 4 and 2, so nothing is
// tried after the last list.
INSTANTIATE_TEST_SUITE_P(
    Refusals, OpenGLFallbackTest,
    ::testing::Values(FallbackCase{{}, {kFourSamples}, true}, FallbackCase{{4}, {kFourSamples, kTwoSamples}, true},
                      FallbackCase{{4, 2}, {kFourSamples, kTwoSamples, kNoMultisampling}, true},
                      FallbackCase{{4, 2, 0}, {kFourSamples, kTwoSamples, kNoMultisampling}, false}));

TEST_F(OpenGLWidgetTest, TheViewIsOfARunTimeSubclassOfTheOpenGLView)
{
    ASSERT_TRUE(Create());
    Class cls = object_getClass(View());
    const std::string name = class_getName(cls);
    // rfind with position 0 can match only at the start, which makes this a prefix check. The 13
    // below is the length of "_NSOpenGLView".
    EXPECT_EQ(name.rfind("COpenGLWidgetBase_", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 13), "_NSOpenGLView") << name;
    EXPECT_EQ(class_getSuperclass(cls), reinterpret_cast<Class>(ClassObject("NSOpenGLView")));
    void* member = nullptr;
    object_getInstanceVariable(View(), "m_COpenGLWidgetBaseMember", &member);
    // The instance variable comes back as an untyped pointer, so the widget is cast to the base
    // class first. Comparing the address of the derived object could fail if the base lies at an
    // offset in it.
    EXPECT_EQ(member, static_cast<COpenGLWidgetBase*>(&widget));
    widget.Close();
    EXPECT_FALSE(widget.IsCreated());
}

TEST_F(OpenGLWidgetTest, TheStringsAreMesasOnceTheViewExists)
{
    // Before creation the strings are empty rather than null, so callers can read them at once.
    EXPECT_STREQ(widget.GetVendor(), "");
    EXPECT_STREQ(widget.GetRenderer(), "");
    EXPECT_STREQ(widget.GetVersion(), "");
    ASSERT_TRUE(Create());
    EXPECT_EQ(CurrentContext(), nil) << "the context is current only around the queries";

    // A context made independently of the widget supplies the vendor string to compare with. The
    // attribute list must end with 0.
    const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADepthSize, 24, 0};
    id format = Msg<id>(Msg<id>(ClassObject("NSOpenGLPixelFormat"), "alloc"), "initWithAttributes:", attributes);
    id context = Msg<id>(Msg<id>(ClassObject("NSOpenGLContext"), "alloc"), "initWithFormat:shareContext:", format, nil);
    ASSERT_NE(context, nil);
    Msg(context, "makeCurrentContext");
    // The text is copied while the context is still current and alive, because the pointer belongs
    // to the GL implementation.
    const std::string vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    Msg(ClassObject("NSOpenGLContext"), "clearCurrentContext");
    Msg(context, "release");
    Msg(format, "release");

    EXPECT_EQ(widget.GetVendor(), vendor);
    EXPECT_NE(std::string(widget.GetRenderer()), "");
    EXPECT_NE(std::string(widget.GetVersion()), "");
}

TEST_F(OpenGLWidgetTest, MakeCurrentAndClearCurrentBracketOwnCalls)
{
    ASSERT_TRUE(Create());
    widget.MakeCurrent();
    EXPECT_EQ(CurrentContext(), Context());
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
    widget.ClearCurrent();
    EXPECT_EQ(CurrentContext(), nil);
}

TEST_F(OpenGLWidgetTest, ReshapeReachesTheWidgetAfterTheViewsOwn)
{
    ASSERT_TRUE(Create());
    // Creating the view may already have reshaped it, so both counters are read here and only the
    // difference made by SetSize is checked.
    const unsigned long own = NSOpenGLViewTestReshapeCount();
    const int reshapes = widget.reshapes;
    widget.SetSize(C2DSize(90, 70));
    EXPECT_EQ(NSOpenGLViewTestReshapeCount(), own + 1);
    EXPECT_EQ(widget.reshapes, reshapes + 1);
    // The widget noted the view's counter when its own reshape ran. Finding own + 1 there, and not
    // own, proves the order of the two calls.
    EXPECT_EQ(widget.viewReshapesSeen, own + 1) << "the view's own reshape runs first";
}

TEST_F(OpenGLWidgetTest, WithoutAContextReshapeStopsAtTheView)
{
    for (int samples : {4, 2, 0})
        NSOpenGLPixelFormatTestRefuseSamples(samples);
    ASSERT_TRUE(Create());
    const unsigned long own = NSOpenGLViewTestReshapeCount();
    widget.SetSize(C2DSize(90, 70));
    EXPECT_EQ(NSOpenGLViewTestReshapeCount(), own + 1);
    // This is an absolute zero, not a difference: creation did not reach the widget's reshape
    // either.
    EXPECT_EQ(widget.reshapes, 0);
}

TEST_F(OpenGLWidgetTest, AViewWithoutWidgetPassesReshapeToItsSuperclass)
{
    ASSERT_TRUE(Create());
    // The runtime zero-fills a new instance, so this second view of the same class has a null
    // widget member. Its reshape must still reach NSOpenGLView, but must not touch the widget of
    // the first view.
    id view = class_createInstance(object_getClass(View()), 0);
    view = Msg<id>(view, "initWithFrame:", CGRectMake(0, 0, 10, 10));
    ASSERT_NE(Msg<id>(view, "pixelFormat"), nil);
    const unsigned long own = NSOpenGLViewTestReshapeCount();
    const int reshapes = widget.reshapes;
    Msg(view, "reshape");
    EXPECT_EQ(NSOpenGLViewTestReshapeCount(), own + 1);
    EXPECT_EQ(widget.reshapes, reshapes);
    Msg(view, "release");
}

TEST_F(OpenGLWidgetTest, EveryDrawingEndsWithOneFlush)
{
    ASSERT_TRUE(Create());
    for (int round = 1; round <= 2; ++round)
    {
        widget.InvalidateAll();
        Msg(window, "displayIfNeeded");
        EXPECT_EQ(widget.draws, round);
        // The widget stores the flush count as it draws, so one more afterwards means a single
        // flush that came after the drawing.
        EXPECT_EQ(NSOpenGLContextTestFlushCount(), widget.flushesBeforeDraw + 1);
    }
    EXPECT_GE(widget.reshapes, 1) << "the view is reshaped before its first drawing";
}

// The picture: red where the view is, the green triangle pointing up, the window's grey
// around it; at scale 1 and 2.
TEST_F(OpenGLWidgetTest, TriangleScenesMatchTheirReferences)
{
    const int seen = SceneChecks::CheckScenes("opengl-", [](const SnapshotScenes::Scene& scene, NSWindow* sceneWindow) {
        cairo_surface_t* picture = NSWindowTestCopyContent(sceneWindow);
        ASSERT_NE(picture, nullptr);
        auto at = [&](int x, int y) { return SceneChecks::PointColor(picture, scene.scale, x, y); };
        // The view spans (16, 8) to (80, 56); the triangle's apex is 12 points below its top.
        EXPECT_EQ(at(17, 9), 0xFF0000u);
        // The apex lies at y = 8 + 12 = 20 on the centre line x = 48. So y = 16 is still red, 24
        // and 43 are inside the triangle, and 50 is below its base but inside the view.
        EXPECT_EQ(at(48, 16), 0xFF0000u);
        EXPECT_EQ(at(48, 24), 0x00FF00u);
        EXPECT_EQ(at(48, 43), 0x00FF00u);
        EXPECT_EQ(at(48, 50), 0xFF0000u);
        EXPECT_NE(at(10, 30), 0xFF0000u);
        // The copied surface belongs to the caller and has to be destroyed here.
        cairo_surface_destroy(picture);
        EXPECT_TRUE(PictureCompare::MatchesReference(sceneWindow, "GUI", scene.name, {16, 0}));
    });
    // The count guards against a pass without any checks, should no scene name begin with the
    // prefix.
    EXPECT_EQ(seen, 2);
}
