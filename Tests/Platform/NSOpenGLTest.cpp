// OpenGL pixel formats, contexts and views over Mesa's EGL, headless.

#include "AppKitTestFixture.h"
#include "CGTestSupport.h"

#include <AppKit/NSOpenGLView.h>
#include <OpenGL/OpenGLTestHooks.h>
#include <OpenGL/gl.h>

#include <string>
#include <thread>
#include <vector>

using namespace AppKitTest;
using CGTest::Pixel;
using CGTest::PixelAt;

namespace {

// The bytes are blue, green, red, alpha, so {255, 0, 0, 255} is opaque blue. The grey is what the
// window shows where no OpenGL frame covers it.
constexpr Pixel kBackground{236, 236, 236, 255};
constexpr Pixel kOpenGLBlue{255, 0, 0, 255};
constexpr Pixel kOpenGLGreen{0, 255, 0, 255};

// Adds the 0 that ends an attribute list, so callers leave it out. The caller owns the result,
// which is nil when no format can be made.
id NewFormat(std::vector<NSOpenGLPixelFormatAttribute> attributes)
{
    attributes.push_back(0);
    return Msg<id>(Msg<id>(ClassObject("NSOpenGLPixelFormat"), "alloc"), "initWithAttributes:", attributes.data());
}

id NewOpenGLView(CGRect frame, id format)
{
    return Msg<id>(Msg<id>(ClassObject("NSOpenGLView"), "alloc"), "initWithFrame:pixelFormat:", frame, format);
}

id CurrentContext()
{
    return Msg<id>(ClassObject("NSOpenGLContext"), "currentContext");
}

void ClearCurrent()
{
    Msg(ClassObject("NSOpenGLContext"), "clearCurrentContext");
}

// Gives each test a double-buffered format with a 24-bit depth buffer, and resets the pixel format
// hooks around it.
class NSOpenGLTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        // Clears refusals set by an earlier test, which could keep the fixture's own format from
        // being made.
        NSOpenGLPixelFormatTestReset();
        format = NewFormat({NSOpenGLPFADoubleBuffer, NSOpenGLPFADepthSize, 24});
        ASSERT_NE(format, nil);
        // Forgets the attempt just made, because the parameterized test expects to find exactly
        // one, its own.
        NSOpenGLPixelFormatTestReset();
    }
    void TearDown() override
    {
        // A context left current would show up in the next test, which may expect none.
        ClearCurrent();
        Msg(format, "release");
        NSOpenGLPixelFormatTestReset();
        AppKitTestBase::TearDown();
    }
    // A borderless window showing an OpenGL view at (10, 20) from its bottom left.
    id ShowView(double width, double height)
    {
        window = NewWindow(CGRectMake(0, 0, 60, 50), NSWindowStyleMaskBorderless);
        view = NewOpenGLView(CGRectMake(10, 20, width, height), format);
        Msg(Msg<id>(window, "contentView"), "addSubview:", view);
        // The content view holds the view from here on, so the member is a borrowed pointer.
        Msg(view, "release");
        Msg(window, "orderFront:", nil);
        // Draws at once, so the first reshape has already happened when a test gets the context.
        Msg(window, "display");
        return Msg<id>(view, "openGLContext");
    }

    id format = nil;
    id window = nil;
    id view = nil;
};

struct FormatCase
{
    std::vector<NSOpenGLPixelFormatAttribute> attributes;
    // Sample counts that the test hook is told to refuse for this case.
    std::vector<int> refused;
    bool made;
};

class NSOpenGLPixelFormatTest : public NSOpenGLTest, public ::testing::WithParamInterface<FormatCase>
{
};

} // namespace

TEST_P(NSOpenGLPixelFormatTest, AFormatIsMadeWhenAConfigurationMatches)
{
    const FormatCase& c = GetParam();
    for (int samples : c.refused)
        NSOpenGLPixelFormatTestRefuseSamples(samples);
    id made = NewFormat(c.attributes);
    EXPECT_EQ(made != nil, c.made);
    // A refused format also counts as one attempt. It is recorded without the closing 0, so it
    // equals the case's own list.
    ASSERT_EQ(NSOpenGLPixelFormatTestAttempts().size(), 1u);
    EXPECT_EQ(NSOpenGLPixelFormatTestAttempts()[0], c.attributes);
    Msg(made, "release");
}

// The first and third cases share one list, and only the refusal of 4 turns success into failure.
// The shorter list {73, 5, 12, 32} is still made with 4 and 2 refused, but not with 0 refused.
INSTANTIATE_TEST_SUITE_P(
    Lists, NSOpenGLPixelFormatTest,
    ::testing::Values(FormatCase{{73, 5, 72, 12, 32, 55, 1, 56, 4}, {}, true},
                      FormatCase{{73, 5, 72, 12, 32, 55, 1, 56, 2}, {}, true}, // 4 samples are at least 2
                      FormatCase{{73, 5, 72, 12, 32, 55, 1, 56, 4}, {4}, false},
                      FormatCase{{73, 5, 12, 32}, {4, 2}, true}, FormatCase{{73, 5, 12, 32}, {0}, false},
                      FormatCase{{12, 0}, {}, true},   // a value of 0 is not the end
                      FormatCase{{12, 64}, {}, false})); // no such depth

TEST_F(NSOpenGLTest, AnAttributeThePlatformDoesNotProvideMakesNoFormat)
{
    // One attribute that is not provided fails the whole format instead of being skipped.
    EXPECT_EQ(NewFormat({NSOpenGLPFADoubleBuffer, 99, 0x3200}), nil);
}

TEST_F(NSOpenGLTest, AContextIsCurrentUntilCleared)
{
    id context = Msg<id>(Msg<id>(ClassObject("NSOpenGLContext"), "alloc"), "initWithFormat:shareContext:", format, nil);
    ASSERT_NE(context, nil);
    EXPECT_EQ(Msg<id>(context, "view"), nil);
    EXPECT_EQ(CurrentContext(), nil);
    Msg(context, "makeCurrentContext");
    EXPECT_EQ(CurrentContext(), context);
    EXPECT_NE(glGetString(GL_VENDOR), nullptr);
    // Being current does not keep a context alive, so this release is the last one.
    Msg(context, "release");
    EXPECT_EQ(CurrentContext(), nil) << "a context going away is no longer current";
    // glGetString answers null without a current context, so OpenGL itself has let go too, not
    // just currentContext.
    EXPECT_EQ(glGetString(GL_VENDOR), nullptr);
    EXPECT_EQ(Msg<id>(Msg<id>(ClassObject("NSOpenGLContext"), "alloc"), "initWithFormat:shareContext:", nil, nil),
              nil);
}

TEST_F(NSOpenGLTest, AViewMakesItsContextOnceFromItsFormat)
{
    id plain = NewOpenGLView(CGRectMake(0, 0, 10, 10), format);
    EXPECT_EQ(Msg<id>(plain, "pixelFormat"), format);
    id context = Msg<id>(plain, "openGLContext");
    ASSERT_NE(context, nil);
    // A second request gives the same context. It belongs to the view, so the test does not
    // release it.
    EXPECT_EQ(Msg<id>(plain, "openGLContext"), context);
    EXPECT_EQ(Msg<id>(context, "view"), plain);
    Msg(plain, "release");

    // Without a format the view is still made, but it has no context to offer.
    id bare = NewOpenGLView(CGRectMake(0, 0, 10, 10), nil);
    EXPECT_EQ(Msg<id>(bare, "pixelFormat"), nil);
    EXPECT_EQ(Msg<id>(bare, "openGLContext"), nil);
    Msg(bare, "release");
}

TEST_F(NSOpenGLTest, FrameChangesAndTheFirstDrawingReshapeTheView)
{
    // The counter covers the whole process, so the checks are relative to this value.
    const unsigned long before = NSOpenGLViewTestReshapeCount();
    ShowView(30, 20);
    EXPECT_EQ(NSOpenGLViewTestReshapeCount(), before + 1) << "before its first drawing";
    // A new size reshapes the view right away, without a drawing; the display that follows finds
    // the size unchanged and adds no reshape.
    Msg(view, "setFrameSize:", CGSizeMake(40, 20));
    EXPECT_EQ(NSOpenGLViewTestReshapeCount(), before + 2);
    Msg(window, "display");
    EXPECT_EQ(NSOpenGLViewTestReshapeCount(), before + 2) << "the size in pixels did not change since";
    EXPECT_EQ(CurrentContext(), Msg<id>(view, "openGLContext")) << "drawing makes the context current";
    Msg(window, "close");
}

// The frame shows at the view's place with its rows upright: the upper half of the buffer
// (OpenGL's rows from the middle up) is green, the lower half blue.
TEST_F(NSOpenGLTest, FlushBufferShowsTheFrameWhereTheViewIs)
{
    for (double scale : {1.0, 2.0})
    {
        SCOPED_TRACE(scale);
        ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, scale));
        id context = ShowView(30, 20);
        ASSERT_NE(context, nil);
        Msg(context, "makeCurrentContext");
        // Buffer and window content are measured in pixels: at scale 2 the 30 x 20 view has 60 x
        // 40 of them, so the coordinates below are multiplied by s.
        const auto s = static_cast<int>(scale);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // glClear respects the scissor box. At scale 1 the box covers rows 10 to 19 counted from
        // the bottom, the upper half, so the blue of the first clear remains in rows 0 to 9.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 10 * s, 30 * s, 10 * s);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        const unsigned long flushes = NSOpenGLContextTestFlushCount();
        Msg(context, "flushBuffer");
        EXPECT_EQ(NSOpenGLContextTestFlushCount(), flushes + 1);

        // The test owns this copy and destroys it below.
        cairo_surface_t* content = NSWindowTestCopyContent(static_cast<NSWindow*>(window));
        ASSERT_NE(content, nullptr);
        // The view spans x 10-40 and, from the top, y 10-30.
        EXPECT_EQ(PixelAt(content, 10 * s, 10 * s), kOpenGLGreen);
        EXPECT_EQ(PixelAt(content, 39 * s, 19 * s), kOpenGLGreen);
        EXPECT_EQ(PixelAt(content, 10 * s, 20 * s), kOpenGLBlue);
        // The last pixel of the view's bottom right corner: (39, 29) at scale 1, (79, 59) at scale
        // 2.
        EXPECT_EQ(PixelAt(content, 39 * s + s - 1, 29 * s + s - 1), kOpenGLBlue);
        // These three points lie just left of, below and above the view, so a frame shifted by one
        // point in those directions would be noticed.
        EXPECT_EQ(PixelAt(content, 9 * s, 15 * s), kBackground);
        EXPECT_EQ(PixelAt(content, 20 * s, 30 * s), kBackground);
        EXPECT_EQ(PixelAt(content, 20 * s, 9 * s), kBackground);
        cairo_surface_destroy(content);
        Msg(window, "close");
    }
}

TEST_F(NSOpenGLTest, AViewOfSizeZeroHasNoBufferAndShowsNothing)
{
    // The context can still be made current and drawn with, but the flush must leave the window as
    // it was.
    id context = ShowView(0, 0);
    ASSERT_NE(context, nil);
    Msg(context, "makeCurrentContext");
    EXPECT_EQ(CurrentContext(), context);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Msg(context, "flushBuffer");
    cairo_surface_t* content = NSWindowTestCopyContent(static_cast<NSWindow*>(window));
    ASSERT_NE(content, nullptr);
    // The empty view sits 20 above the bottom of a window 50 high, at row 30 from the top, so the
    // rows on both sides of that edge are checked.
    EXPECT_EQ(PixelAt(content, 10, 29), kBackground);
    EXPECT_EQ(PixelAt(content, 10, 30), kBackground);
    cairo_surface_destroy(content);
    Msg(window, "close");
}

TEST_F(NSOpenGLTest, MakingAContextCurrentOffTheMainThreadIsReported)
{
    m_expectOffMainCalls = true;
    id context = Msg<id>(Msg<id>(ClassObject("NSOpenGLContext"), "alloc"), "initWithFormat:shareContext:", format, nil);
    // Taken before the thread starts. The worker sends three messages, yet the count may grow by
    // only 1.
    const unsigned long before = AppKitTestOffMainThreadCalls();
    id current = nil;
    std::thread other([&] {
        Msg(context, "makeCurrentContext");
        current = CurrentContext();
        // The current context is kept per thread, so the worker has to clear its own before it
        // ends.
        ClearCurrent();
    });
    other.join();
    EXPECT_EQ(current, context);
    EXPECT_EQ(AppKitTestOffMainThreadCalls(), before + 1);
    Msg(context, "release");
}
