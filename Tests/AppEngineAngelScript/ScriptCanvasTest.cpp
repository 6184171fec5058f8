// The script canvas running real render scripts of an application script engine: the drawing
// scale, the surface state around the script, the flags, and canvases that draw nothing.

#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "Vantry/AppEngine/CScriptCanvasGraphics.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CurrentDrawSurface.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vantry::AppEngine::CScriptCanvasGraphics;
using Vantry::Graphics::RGBColor;

// Fills a 10 by 10 square at the origin in the exact red that RedPixels counts, so the area
// covered can be read as a pixel count.
constexpr char kCanvasRedSquare[] = "Vn::Graphics::Context@ c = Vn::Graphics::GetCurrentContext();\n"
                                    "c.source.SetRGB(1, 0, 0); c.path.Rectangle(0, 0, 10, 10); c.FillPath();\n";

// The bool parameter decides whether the generic calling convention is forced, so the tests run
// once with it and once without. The surface draws into the bitmap, and the tests read the result
// back from the bitmap's pixels.
class ScriptCanvas : public ::testing::TestWithParam<bool>
{
protected:
    // The surface is made from the bitmap, so the bitmap must be declared first; members are
    // initialised in declaration order.
    ScriptCanvas() : bitmap(Vantry::Core::C2DSize(20, 20), 32), surface(bitmap.CreateDrawSurface()) {}

    void SetUp() override
    {
        Vantry::AngelScriptEngine::ForceGenericCallingConvention(GetParam());
        ASSERT_TRUE(app.Init());
        app.GetEngine().SetMessageLog(&log);
        ASSERT_TRUE(app.RequireModule("Vn::Graphics"));
    }
    void TearDown() override
    {
        app.Disconnect();
        // The forced convention would otherwise carry over to whatever test runs next.
        Vantry::AngelScriptEngine::ForceGenericCallingConvention(false);
        if (HasFailure())
            for (const auto& entry : log.GetEntries())
                std::printf("log %d: %s\n", entry.type, entry.text.GetString());
    }

    // A command of the engine, built.
    Vantry::Core::ICommand* Command(const char* pCode)
    {
        // The fixture owns the command and the caller borrows it. Growth of the vector moves the
        // unique_ptr but not the command, so earlier pointers stay valid. The result of Build is
        // not checked here because one test passes a script that cannot compile.
        commands.emplace_back(app.CreateCommand(pCode, nullptr, "canvas", 0));
        app.Build(&log);
        return commands.back().get();
    }
    RGBColor Pixel(int x, int y) const
    {
        const std::unique_ptr<const Vantry::Graphics::IRGBPixelAccess> pAccess(bitmap.GetPixelAccess());
        return pAccess->GetPixel(Vantry::Core::C2DPoint(x, y));
    }
    // The number of red pixels.
    int RedPixels() const
    {
        int count = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                count += Pixel(x, y) == RGBColor{255, 0, 0} ? 1 : 0;
        // The match is exact, so a pixel blended at an edge does not count.
        return count;
    }
    cairo_t* Cairo() const
    {
        return static_cast<cairo_t*>(surface->QueryInterface(Vantry::Graphics::kCairoContextInterfaceId));
    }

    // Declared before the engine, which is given its address, so that it is destroyed after it.
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngineAngelScript::CASAppScriptEngine app;
    std::vector<std::unique_ptr<Vantry::Core::ICommand>> commands;
    Vantry::Graphics::CDIBBitmap bitmap;
    std::unique_ptr<Vantry::Graphics::IDrawSurface> surface;
};

INSTANTIATE_TEST_SUITE_P(Conventions, ScriptCanvas, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(ScriptCanvas, AZoomScalesTheScriptsDrawing)
{
    CScriptCanvasGraphics canvas(Command(kCanvasRedSquare), false, false);
    canvas.SetDrawingScale(1.5);
    canvas.Draw(*surface);
    // 10 units at scale 1.5 are 15 pixels, a whole number, so the edges fall between pixels and
    // 225 pixels are fully red. Pixel 14 is the last one inside and 15 the first outside.
    EXPECT_EQ(RedPixels(), 15 * 15);
    EXPECT_EQ(Pixel(14, 14), (RGBColor{255, 0, 0}));
    EXPECT_EQ(Pixel(15, 14), (RGBColor{0, 0, 0}));
    EXPECT_EQ(Pixel(14, 15), (RGBColor{0, 0, 0}));
}

TEST_P(ScriptCanvas, TheSurfaceStateIsTheSameAfterTheScript)
{
    // The script changes transform, clip, source and line width and restores none of them, so the
    // canvas has to do it.
    CScriptCanvasGraphics canvas(Command("Vn::Graphics::Context@ c = Vn::Graphics::GetCurrentContext();\n"
                                         "c.transform.Translate(3, 4); c.transform.Rotate(30);\n"
                                         "c.path.Rectangle(0, 0, 2, 2); c.ClipWithPath(); c.path.Clear();\n"
                                         "c.source.SetRGB(0, 1, 0); c.settings.lineWidth = 7;"),
                                 false, false);
    canvas.SetDrawingScale(2.0);
    cairo_t* pCairo = Cairo();
    cairo_pattern_t* pSource = cairo_get_source(pCairo);
    double before[4];
    cairo_clip_extents(pCairo, &before[0], &before[1], &before[2], &before[3]);
    // A second surface is made the shared one before the draw, to show that the draw puts back
    // what it found and not just null.
    Vantry::Graphics::IDrawSurface* pOther = bitmap.CreateDrawSurface();
    Vantry::Graphics::SetSharedDrawSurface(pOther);
    canvas.Draw(*surface);
    // SetSharedDrawSurface returns the previous surface. Passing null also clears the pointer
    // before pOther is deleted.
    EXPECT_EQ(Vantry::Graphics::SetSharedDrawSurface(nullptr), pOther) << "the shared surface is put back";
    delete pOther;
    cairo_matrix_t matrix;
    cairo_get_matrix(pCairo, &matrix);
    EXPECT_EQ(matrix.xx, 1.0);
    EXPECT_EQ(matrix.yx, 0.0);
    EXPECT_EQ(matrix.x0, 0.0);
    double after[4];
    cairo_clip_extents(pCairo, &after[0], &after[1], &after[2], &after[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(cairo_get_source(pCairo), pSource);
    // 2.0 is cairo's default width; the script had set 7.
    EXPECT_EQ(cairo_get_line_width(pCairo), 2.0);
    EXPECT_TRUE(log.GetEntries().empty());
}

TEST_P(ScriptCanvas, HitTestAndOpacityAnswerTheFlags)
{
    for (const bool mouseSensitive : {false, true})
        for (const bool handlesOpacity : {false, true})
        {
            CScriptCanvasGraphics canvas(nullptr, mouseSensitive, handlesOpacity);
            canvas.SetSize(Vantry::Core::C2DSize(10, 10));
            // The last point lies outside the 10 by 10 size and still gets the flag's answer, so
            // HitTest does not depend on the bounds.
            for (const auto& point : {Vantry::Core::C2DPoint(0, 0), Vantry::Core::C2DPoint(5, 5),
                                      Vantry::Core::C2DPoint(-3, 40)})
                EXPECT_EQ(canvas.HitTest(point), mouseSensitive);
            EXPECT_EQ(canvas.SetOpacity(0.25), handlesOpacity);
            EXPECT_TRUE(canvas.IsTransparent());
        }
}

TEST_P(ScriptCanvas, ABrokenOrDisconnectedCanvasPaintsNothing)
{
    CScriptCanvasGraphics broken(Command("this is not a script"), true, false);
    broken.Draw(*surface);
    EXPECT_EQ(RedPixels(), 0);

    CScriptCanvasGraphics canvas(Command(kCanvasRedSquare), true, false);
    canvas.SetSize(Vantry::Core::C2DSize(10, 10));
    // Disconnecting stops the drawing, while the size and the mouse flag keep answering as before.
    canvas.Disconnect();
    canvas.Draw(*surface);
    EXPECT_EQ(RedPixels(), 0);
    EXPECT_EQ(canvas.GetSize(), Vantry::Core::C2DSize(10, 10));
    EXPECT_TRUE(canvas.HitTest(Vantry::Core::C2DPoint(1, 1)));
}

} // namespace
