/*
 * Each test here runs AngelScript snippets on an engine with the Vn::Graphics module loaded, then
 * judges them from C++ by pixels, the cairo matrix, returned text or logged messages. A small
 * bitmap with a draw surface over it stands in for a canvas. Its surface must be shared before a
 * script asks for the current context and unshared afterwards, and Render brackets a run in that
 * way. Text and Run called alone leave the sharing to the test. The main suite runs once for each
 * calling convention with a new fixture per test, and a second suite repeats the file-writing
 * check under the sandboxed profile.
 */
#include "AngelScriptEngine/ScriptEngineTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "Support/FontTestSupport.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CurrentDrawSurface.h"
#include "Vantry/Graphics/IDrawSurface.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Vantry::Graphics::RGBColor;

// A 32-bit bitmap with a surface over it, shared as the canvas shares its surface while its
// script runs.
class CGraphicsScriptTarget
{
public:
    // The surface is made from the bitmap, so the bitmap has to be declared first. Members are
    // built in declaration order and destroyed in reverse, which also lets the surface go before
    // the pixels it draws on.
    CGraphicsScriptTarget() : bitmap(Vantry::Core::C2DSize(20, 20), 32), surface(bitmap.CreateDrawSurface()) {}
    // Runs before the members are destroyed, so a test that leaves between Share and Unshare
    // doesn't leave the shared pointer aimed at a deleted surface.
    ~CGraphicsScriptTarget() { Vantry::Graphics::SetSharedDrawSurface(nullptr); }

    // Hands over a plain pointer while this object stays the owner. The member is read at each
    // call, so a test that replaces the surface shares the new one the next time.
    void Share() { Vantry::Graphics::SetSharedDrawSurface(surface.get()); }
    void Unshare() { Vantry::Graphics::SetSharedDrawSurface(nullptr); }
    RGBColor Pixel(int x, int y) const
    {
        // The access object belongs to the caller and lives for this one read.
        const std::unique_ptr<const Vantry::Graphics::IRGBPixelAccess> pAccess(bitmap.GetPixelAccess());
        return pAccess->GetPixel(Vantry::Core::C2DPoint(x, y));
    }

    // Public because tests reach past the helpers: one asks the surface for its cairo context,
    // another makes a second surface from the same bitmap.
    Vantry::Graphics::CDIBBitmap bitmap;
    std::unique_ptr<Vantry::Graphics::IDrawSurface> surface;
};

// The bool parameter selects the calling convention. Each test gets its own fixture object, so it
// starts with a black target and an empty folder whatever ran before.
class GraphicsScriptAPI : public ScriptEngineTest::CScriptEngineFixture
{
protected:
    void SetUp() override
    {
        FontTest::UseTestFonts();
        CScriptEngineFixture::SetUp();
        // A skip or a failed ASSERT in the base SetUp leaves only that function. Without this
        // check the module would be requested from an engine that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(engine.LoadScriptAPIModule("Vn::Graphics"));
    }

    // Runs the code with the target shared, as a canvas\"s render script.
    bool Render(const std::string& code)
    {
        // Run reports failure by its result, so the target is unshared after a failing script too.
        // A later Text call in the same test then finds no current context unless the test shares
        // the target itself.
        target.Share();
        const bool ran = Run(code);
        target.Unshare();
        return ran;
    }
    bool LoggedDeadObjectAccess() const
    {
        // Messages(0) are the errors, and a find result of 0 means the text starts with the
        // phrase. The whole log is searched, so callers clear it before the script they judge.
        for (const std::string& text : Messages(0))
            if (text.find("Exception: Dead object access") == 0)
                return true;
        return false;
    }
    std::string TempPath(const char* pName) { return folder / pName; }

    CGraphicsScriptTarget target;
    TestSupport::CTemporaryFolder folder{"graphics"};
};

INSTANTIATE_TEST_SUITE_P(Conventions, GraphicsScriptAPI, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(GraphicsScriptAPI, ARenderScriptFillsThroughTheCurrentContext)
{
    ASSERT_TRUE(Render("Vn::Graphics::Context@ c = Vn::Graphics::GetCurrentContext();\n"
                       "c.source.SetRGB(1, 0, 0); c.path.Rectangle(2, 3, 4, 5); c.FillPath();\n"
                       "c.settings.lineWidth = 2; c.settings.blendMode = Vn::Graphics::kDrawOpOver;"));
    // The rectangle starts at (2, 3) and is 4 wide and 5 high, so it covers x 2 to 5 and y 3 to 7.
    // (5, 7) is its last pixel, while (6, 3) and (2, 8) are the first ones beyond its right and
    // lower edges.
    EXPECT_EQ(target.Pixel(2, 3), (RGBColor{255, 0, 0}));
    EXPECT_EQ(target.Pixel(5, 7), (RGBColor{255, 0, 0}));
    EXPECT_EQ(target.Pixel(6, 3), (RGBColor{0, 0, 0}));
    EXPECT_EQ(target.Pixel(2, 8), (RGBColor{0, 0, 0}));
}

TEST_P(GraphicsScriptAPI, ArcsMasksAndPathsThatStay)
{
    // The scripts below share one surface, so each starts by clearing the path and can't pick up a
    // shape from the one before. The pixels do carry over, and the later checks count on that.
    const std::string context = "Vn::Graphics::Context@ c = Vn::Graphics::GetCurrentContext(); c.path.Clear();\n";
    // A quarter circle in degrees around (10, 10): only the lower right quadrant.
    ASSERT_TRUE(Render(context + "c.SaveState(); c.transform.Translate(10, 10); c.source.SetRGB(1, 0, 0);\n"
                                 "c.path.MoveTo(0, 0); c.path.Arc(0, 0, 10, 0, 90); c.path.Close(); c.FillPath();\n"
                                 "c.RestoreState();"));
    // y grows downwards, so 0 to 90 degrees sweeps from the right to the bottom. If 90 were taken
    // as radians the arc would go round more than 14 times and also colour (5, 5) and (14, 5),
    // which lie inside the full circle.
    EXPECT_EQ(target.Pixel(14, 14), (RGBColor{255, 0, 0}));
    EXPECT_EQ(target.Pixel(5, 5), (RGBColor{0, 0, 0}));
    EXPECT_EQ(target.Pixel(14, 5), (RGBColor{0, 0, 0}));
    // The stroked path is still there to fill.
    ASSERT_TRUE(Render(context + "c.source.SetRGB(0, 1, 0); c.path.Rectangle(2, 2, 6, 6); c.StrokePath(); c.FillPath();"));
    // This pixel lies three pixels inside the outline, out of reach of a thin stroke, so its green
    // must come from FillPath.
    EXPECT_EQ(target.Pixel(5, 5), (RGBColor{0, 255, 0}));
    // Without a mask PaintWithMask paints as Paint; a transparent mask selected before or inside a
    // saved state stays selected after it is restored.
    ASSERT_TRUE(Render(context + "c.source.SetRGB(0, 0, 1); c.PaintWithMask();"));
    EXPECT_EQ(target.Pixel(5, 5), (RGBColor{0, 0, 255}));
    // The target is blue at this point. Either PaintWithMask would turn it white if restoring the
    // state had dropped the transparent mask, so unchanged blue covers both orders.
    ASSERT_TRUE(Render(context + "c.mask.SetRGBA(0, 0, 0, 0); c.SaveState(); c.RestoreState();\n"
                                 "c.source.SetRGB(1, 1, 1); c.PaintWithMask();\n"
                                 "c.SaveState(); c.mask.SetRGBA(0, 0, 0, 0); c.RestoreState(); c.PaintWithMask();"));
    EXPECT_EQ(target.Pixel(5, 5), (RGBColor{0, 0, 255}));
}

TEST_P(GraphicsScriptAPI, QuarterTurnsAreExact)
{
    // The expected matrix in cairo's terms, where xx and yy hold the cosine, yx the sine and xy
    // the negated sine. The comparison is exact: the computed cosine of a quarter turn is about
    // 6e-17 and not 0, so plain trigonometry would fail here.
    struct SRotation
    {
        const char* pAngle;
        double xx, yx, xy, yy;
    };
    // Angles beyond one turn have to give the same row: 450 is 360 + 90 and -270 is 90 - 360, so
    // both match 90.
    const SRotation rotations[] = {{"90", 0, 1, -1, 0},   {"450", 0, 1, -1, 0}, {"-270", 0, 1, -1, 0},
                                   {"-90", 0, -1, 1, 0},  {"270", 0, -1, 1, 0}, {"0", 1, 0, 0, 1},
                                   {"360", 1, 0, 0, 1}};
    for (const SRotation& rotation : rotations)
    {
        cairo_t* pCairo = static_cast<cairo_t*>(target.surface->QueryInterface(Vantry::Graphics::kCairoContextInterfaceId));
        ASSERT_NE(pCairo, nullptr);
        // All rounds use the same surface, so a rotation would add to the last one. Without the
        // reset, 450 after 90 would end at 180 degrees.
        cairo_identity_matrix(pCairo);
        ASSERT_TRUE(Render(std::string("Vn::Graphics::GetCurrentContext().transform.Rotate(") + rotation.pAngle + ");"));
        cairo_matrix_t matrix;
        cairo_get_matrix(pCairo, &matrix);
        EXPECT_EQ(matrix.xx, rotation.xx) << rotation.pAngle;
        EXPECT_EQ(matrix.yx, rotation.yx) << rotation.pAngle;
        EXPECT_EQ(matrix.xy, rotation.xy) << rotation.pAngle;
        EXPECT_EQ(matrix.yy, rotation.yy) << rotation.pAngle;
        EXPECT_EQ(matrix.x0, 0.0);
        EXPECT_EQ(matrix.y0, 0.0);
    }
}

TEST_P(GraphicsScriptAPI, TextExtentsAndTheTypographicLine)
{
    target.Share();
    // The default size is typographic: "a" and "Wg|" are equally high and only their widths
    // differ. kTextBoundaries measures the ink, which is lower for "a", and its box has a negative
    // y origin because it begins above the baseline. Each comparison adds one word, so a failure
    // shows which of them broke.
    EXPECT_EQ(Text("Vn::Graphics::DrawFont@ f = Vn::Graphics::GetCurrentContext().font;\n"
                   "f.SelectFontFace(\"DejaVu Sans\"); f.SetFontSize(12);\n"
                   "Vn::Graphics::XYCoordinates a = f.GetTextSize(\"a\"), b = f.GetTextSize(\"Wg|\");\n"
                   "Vn::Graphics::Rectangle r = f.GetTextExtents(\"a\", Vn::Graphics::kTextBoundaries);\n"
                   "Vn::Graphics::XYCoordinates ink = f.GetTextSize(\"a\", Vn::Graphics::kTextBoundaries);\n"
                   "return (a.y == b.y ? \"same\" : \"differ\") + (a.y > ink.y ? \" taller\" : \" lower\")\n"
                   "  + (r.size.y == ink.y && r.origin.y < 0 ? \" ink\" : \" ?\") + (b.x > a.x ? \" wider\" : \" ?\");"),
              "same taller ink wider");
    // Shared by hand because Render only tells whether the code ran. The check above is an EXPECT,
    // so this line is reached even when it fails.
    target.Unshare();
}

TEST_P(GraphicsScriptAPI, BitmapsAreMadeSavedLoadedAndUsedAsSource)
{
    // The upper-case extension is deliberate: saving and loading have to work with it as well.
    const std::string png = TempPath("picture.PNG");
    const std::string jpg = TempPath("picture.jpg");
    // The script returns early when saving or loading fails, and Render still reports success
    // then. Such a failure shows in the pixel checks, as the target stays black.
    ASSERT_TRUE(Render("Vn::Graphics::Bitmap@ b = Vn::Graphics::CreateBitmap(32, 32);\n"
                       "Vn::Graphics::Context@ bc = b.BuildContext();\n"
                       "bc.source.SetRGB(0, 0, 1); bc.Paint(); bc.source.SetRGB(0, 1, 0); bc.path.Rectangle(10, 20, 1, 1);\n"
                       "bc.FillPath();\n"
                       "if (!Vn::Graphics::SaveImageFile(b, \"" + png + "\")) return;\n"
                       "Vn::Graphics::SaveImageFile(b, \"" + jpg + "\");\n"
                       "Vn::Graphics::Bitmap@ l = Vn::Graphics::LoadImageFile(\"" + png + "\");\n"
                       "if (l is null || l.width != 32 || l.height != 32) return;\n"
                       "Vn::Graphics::Context@ c = Vn::Graphics::GetCurrentContext();\n"
                       "c.source.SetBitmap(l, 10, 20); c.path.Rectangle(0, 0, 2, 1); c.FillPath();"));
    // The source is placed so that bitmap pixel (10, 20), the only green one, falls on the
    // target's origin. Its neighbour (11, 20) is blue and lands on (1, 0), so an offset with the
    // wrong sign or swapped axes would show.
    EXPECT_EQ(target.Pixel(0, 0), (RGBColor{0, 255, 0})) << "bitmap pixel (10, 20) at the origin";
    EXPECT_EQ(target.Pixel(1, 0), (RGBColor{0, 0, 255}));
    std::ifstream file(jpg, std::ios::binary);
    // A PNG file starts with one non-ASCII byte followed by the letters PNG, so the comparison
    // skips the first byte. The zeroed buffer makes a missing or short file fail the check and not
    // compare stray memory.
    char signature[4] = {};
    file.read(signature, 4);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG") << "PNG data whatever the extension";
}

TEST_P(GraphicsScriptAPI, BitmapEdgeCases)
{
    const std::string path = TempPath("empty.png");
    // An empty bitmap is a real object with a size, but it gives no context and can't be saved. A
    // negative side and one of 40000 give null, while 32767 is accepted. The last word is null
    // because nothing is shared during this call.
    EXPECT_EQ(Text("Vn::Graphics::Bitmap@ e = Vn::Graphics::CreateBitmap(0, 0);\n"
                   "string s = e.width + \"x\" + e.height;\n"
                   "s += (e.BuildContext() is null ? \" nocontext\" : \" context\");\n"
                   "s += (Vn::Graphics::SaveImageFile(e, \"" + path + "\") ? \" saved\" : \" unsaved\");\n"
                   "s += (Vn::Graphics::CreateBitmap(-1, 5) is null ? \" null\" : \" made\");\n"
                   "s += (Vn::Graphics::CreateBitmap(40000, 5) is null ? \" null\" : \" made\");\n"
                   "s += (Vn::Graphics::CreateBitmap(5, 32767, Vn::Graphics::k8Bits) is null ? \" null\" : \" made\");\n"
                   "s += (Vn::Graphics::LoadImageFile(\"\") is null ? \" null\" : \" loaded\");\n"
                   "s += (Vn::Graphics::GetCurrentContext() is null ? \" null\" : \" context\");\n"
                   "return s;"),
              "0x0 nocontext unsaved null null made null null");
    // A refused save must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_P(GraphicsScriptAPI, BitmapsPastThePictureCapAreRefused)
{
    // One call asks for no more than a picture read from a file may have: 64 Mi pixels.
    for (const char* size : {"8192, 8193", "32767, 32767", "32767, 2049, Vn::Graphics::k8Bits"})
    {
        // The cap is 67,108,864 pixels. 8192 x 8193 is 67,117,056, a single row too many, and
        // 32767 x 2049 is 67,139,583 where 2048 rows would still fit. The 8-bit case shows that
        // pixels are counted and not bytes. Clearing the log each round lets the check demand
        // exactly one warning per call.
        log.Clear();
        ASSERT_EQ(Text(std::string("return Vn::Graphics::CreateBitmap(") + size + ") is null ? \"null\" : \"made\";"),
                  "null")
            << size;
        ASSERT_EQ(Messages(1).size(), 1u);
        EXPECT_EQ(Messages(1)[0].rfind("CreateBitmap: a bitmap of ", 0), 0u) << Messages(1)[0];
    }
    // The longest side alone is no reason to refuse: 32767 x 1 is far below the cap.
    EXPECT_EQ(Text("return Vn::Graphics::CreateBitmap(32767, 1).width + \"\";"), "32767");
}

// By the time the rectangle is added the script holds nothing but the path handle, so that handle
// alone has to keep everything beneath it usable.
TEST_P(GraphicsScriptAPI, AContextBuiltOnABitmapKeepsItAlive)
{
    // The script lets go of the bitmap first; the context still draws into its pixels.
    EXPECT_EQ(Text("Vn::Graphics::Bitmap@ b = Vn::Graphics::CreateBitmap(4, 4);\n"
                   "Vn::Graphics::Context@ c = b.BuildContext(); Vn::Graphics::DrawPath@ p = c.path;\n"
                   "@b = null; @c = null; p.Rectangle(0, 0, 2, 2);\n"
                   "return \"drawn\";"),
              "drawn");
    EXPECT_TRUE(Messages(0).empty());
}

TEST_P(GraphicsScriptAPI, HandlesKeptIntoTheNextFrameAreDead)
{
    // The handles are stored in module globals because those outlive a single run. Locals would be
    // released at the end of the first frame and could not be tried in the second.
    ASSERT_TRUE(Build("Vn::Graphics::Context@ g_context; Vn::Graphics::DrawPath@ g_path;\n"
                      "Vn::Graphics::DrawPattern@ g_pattern;\n"
                      "void FirstFrame() { @g_context = Vn::Graphics::GetCurrentContext(); @g_path = g_context.path;\n"
                      "  @g_pattern = g_context.patterns.NewRGB(1, 1, 1); g_pattern.SelectAsSource(); }\n"));
    ASSERT_TRUE(Render("FirstFrame();"));
    // The surface of the first frame goes; the next frame draws on another.
    target.surface.reset(target.bitmap.CreateDrawSurface());
    // A live surface is shared during each of these runs, so the calls fail because the handles
    // belong to the old surface and not for want of a current one. The last case reaches its
    // source through the dead context.
    for (const char* pUse : {"g_path.MoveTo(1, 1);", "g_context.Paint();", "g_pattern.SelectAsSource();",
                             "g_context.source.SetRGB(1, 0, 0);"})
    {
        log.Clear();
        EXPECT_FALSE(Render(pUse)) << pUse;
        EXPECT_TRUE(LoggedDeadObjectAccess()) << pUse;
    }
    EXPECT_EQ(target.Pixel(0, 0), (RGBColor{0, 0, 0})) << "nothing drawn";
}

TEST_P(GraphicsScriptAPI, ASecondRequestRegistersNothing)
{
    AngelScript::asIScriptEngine* pEngine = engine.GetScriptEngine();
    // SetUp has already loaded the module, so these counts include it and the request below is the
    // second.
    const auto types = pEngine->GetObjectTypeCount();
    const auto functions = pEngine->GetGlobalFunctionCount();
    EXPECT_TRUE(engine.LoadScriptAPIModule("Vn::Graphics"));
    EXPECT_EQ(pEngine->GetObjectTypeCount(), types);
    EXPECT_EQ(pEngine->GetGlobalFunctionCount(), functions);
    // Bitmaps are 32-bit unless the script asks otherwise.
    pEngine->SetDefaultNamespace("Vn::Graphics");
    // The declaration uses Bitmap and EPixelFormat without a prefix, which resolve only while the
    // default namespace is the module's. It is put back before the ASSERT, so a failed lookup
    // doesn't leave it changed.
    const AngelScript::asIScriptFunction* pCreate =
        pEngine->GetGlobalFunctionByDecl("Bitmap@ CreateBitmap(int, int, EPixelFormat)");
    pEngine->SetDefaultNamespace("");
    ASSERT_NE(pCreate, nullptr);
    const char* pDefault = nullptr;
    // Parameters count from 0, so 2 is the pixel format. The default argument comes back as source
    // text, not as a value.
    pCreate->GetParam(2, nullptr, nullptr, nullptr, &pDefault);
    EXPECT_STREQ(pDefault, "Vn :: Graphics :: k32Bits") << "as the engine writes it back";
}

class GraphicsScriptAPISandboxed : public ScriptEngineTest::CScriptEngineFixture
{
protected:
    // The profile is fixed when the engine is constructed, so it goes through the base constructor
    // and not through SetUp.
    GraphicsScriptAPISandboxed() : CScriptEngineFixture(ScriptEngineTest::CASEngine::EProfile::kSandboxed) {}
};

INSTANTIATE_TEST_SUITE_P(Conventions, GraphicsScriptAPISandboxed, ::testing::Bool(), ScriptEngineTest::ConventionName);

TEST_P(GraphicsScriptAPISandboxed, SaveImageFileWritesNothing)
{
    ASSERT_TRUE(engine.LoadScriptAPIModule("Vn::Graphics"));
    const char* pHome = std::getenv("VANTRY_HOME");
    // getenv returns null for an unset variable, from which no path can be built, and an empty
    // value would turn the path below into one relative to the working directory.
    ASSERT_TRUE(pHome && *pHome);
    const std::filesystem::path path = std::filesystem::path(pHome) / "graphics-sandbox-never.png";
    // The bitmap has pixels and could be saved under the full profile, so the refusal comes from
    // the sandbox. The script gets false and not an exception.
    EXPECT_EQ(Text("return Vn::Graphics::SaveImageFile(Vn::Graphics::CreateBitmap(2, 2), \"" + path.string() +
                   "\") ? \"saved\" : \"refused\";"),
              "refused");
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
