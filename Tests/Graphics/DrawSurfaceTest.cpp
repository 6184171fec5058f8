/*
 * Drawing goes through the surface interface into a small 32-bit bitmap, and is then checked by
 * reading pixels or asking the underlying cairo context. The tests cover transforms, text
 * measuring, blend modes, patterns, masks, groups, clipping and interface queries. Much rests on
 * cairo's errors being sticky: once a context is in error it draws nothing more, so tests of
 * tolerated input check the status or draw again afterwards, while tests of real errors expect an
 * untouched bitmap.
 */
#include "GraphicsTestSupport.h"

#include "Vantry/Graphics/CBitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace Vantry::Graphics;
using Vantry::Core::C2DSize;
using namespace GraphicsTest;

namespace {

class DrawSurfaceTest : public ::testing::Test
{
protected:
    DrawSurfaceTest()
        : m_Bitmap(C2DSize(48, 48), 32)
        , m_pSurface(m_Bitmap.CreateDrawSurface())
    {
    }

    // The surface is flushed before each read, because the pixels are taken from the bitmap's
    // memory and cairo may still hold drawing back.
    Pixel At(int x, int y)
    {
        m_pSurface->Flush();
        return PixelAt(m_Bitmap, x, y);
    }

    // Declared before the surface: it must exist when the surface is created from it, and it is
    // destroyed after it.
    CDIBBitmap m_Bitmap;
    std::unique_ptr<IDrawSurface> m_pSurface;
};

} // namespace

TEST_F(DrawSurfaceTest, RotateUsesExactQuarterTurns)
{
    struct Case
    {
        double degrees;
        double xx, yx, xy, yy;
    };
    // The entries are compared exactly. The cosine of a rounded pi / 2 is about 6e-17 and not 0,
    // so quarter turns cannot simply go through sine and cosine. Equal angles must also agree: 270
    // gives the matrix of -90, and 720 that of 0.
    const Case cases[] = {
        {-90, 0, -1, 1, 0}, {270, 0, -1, 1, 0}, {90, 0, 1, -1, 0}, {-270, 0, 1, -1, 0},
        {180, -1, 0, 0, -1}, {-180, -1, 0, 0, -1}, {720, 1, 0, 0, 1}, {0, 1, 0, 0, 1}, {360, 1, 0, 0, 1},
    };
    cairo_t* pCairo = CairoOf(*m_pSurface);
    for (const Case& c : cases)
    {
        // Without saving and restoring, each rotation would add to the one before.
        m_pSurface->SaveState();
        m_pSurface->GetTransform().Rotate(c.degrees);
        cairo_matrix_t m;
        cairo_get_matrix(pCairo, &m);
        EXPECT_EQ(m.xx, c.xx) << c.degrees;
        EXPECT_EQ(m.yx, c.yx) << c.degrees;
        EXPECT_EQ(m.xy, c.xy) << c.degrees;
        EXPECT_EQ(m.yy, c.yy) << c.degrees;
        EXPECT_EQ(m.x0, 0) << c.degrees;
        EXPECT_EQ(m.y0, 0) << c.degrees;
        m_pSurface->RestoreState();
    }

    m_pSurface->GetTransform().Rotate(30);
    cairo_matrix_t m;
    cairo_get_matrix(pCairo, &m);
    // Other angles do take the ordinary path through sine and cosine, after conversion to radians.
    EXPECT_DOUBLE_EQ(m.xx, std::cos(M_PI / 6));
    EXPECT_DOUBLE_EQ(m.yx, std::sin(M_PI / 6));
}

TEST_F(DrawSurfaceTest, TextExtentsStartAtANegativeBearing)
{
    IDrawFont& font = m_pSurface->GetFont();
    font.SelectFontFace("DejaVu Sans", kFontSlantNormal, kFontWeightNormal);
    font.SetFontSize(40);
    cairo_text_extents_t ink;
    cairo_text_extents(CairoOf(*m_pSurface), "j", &ink);
    // A glyph starting at or right of the origin would make the checks below pass without testing
    // the negative case.
    ASSERT_LT(ink.x_bearing, 0) << "the test glyph needs a negative left bearing";

    const DrawRect box = font.GetTextExtents("j", kTextBoundaries);
    EXPECT_DOUBLE_EQ(box.origin.x, ink.x_bearing);
    EXPECT_DOUBLE_EQ(box.origin.y, ink.y_bearing);
    // The box starts at the ink's left edge but ends where the pen moves to. With a bearing of -2
    // and an advance of 11 it would be 13 wide, so it is not simply the ink width.
    EXPECT_DOUBLE_EQ(box.size.x, -ink.x_bearing + ink.x_advance);
    EXPECT_DOUBLE_EQ(box.size.y, ink.height);
    EXPECT_DOUBLE_EQ(font.GetTextSize("j", kTextBoundaries).x, box.size.x);

    cairo_font_extents_t line;
    cairo_font_extents(CairoOf(*m_pSurface), &line);
    // In typographic mode top and height come from the font alone: an empty text is as high as
    // "Ag", though its width is 0.
    for (const char* pText : {"", "j", "Ag"})
    {
        const DrawRect typographic = font.GetTextExtents(pText, kTextAsTypographicLine);
        EXPECT_DOUBLE_EQ(typographic.origin.y, -line.ascent) << pText;
        EXPECT_DOUBLE_EQ(typographic.size.y, line.ascent + line.descent) << pText;
    }
    EXPECT_DOUBLE_EQ(font.GetTextExtents("", kTextAsTypographicLine).size.x, 0);
}

TEST_F(DrawSurfaceTest, BlendModesThatAreNoOperatorAreIgnored)
{
    m_pSurface->GetSource().SetRGB(1, 0, 0);
    m_pSurface->Paint();
    // A mode other than cairo's default, so that falling back to the default would be noticed.
    m_pSurface->GetSettings().SetBlendMode(CAIRO_OPERATOR_SOURCE);
    // Cairo's operators run from 0 to 28, so 29 is the first value past the end.
    for (int mode : {29, 99, -1})
        m_pSurface->GetSettings().SetBlendMode(mode);
    EXPECT_EQ(cairo_get_operator(CairoOf(*m_pSurface)), CAIRO_OPERATOR_SOURCE);
    m_pSurface->GetSource().SetRGBA(0, 0, 1, 0.5);
    m_pSurface->Paint();
    const Pixel p = At(5, 5);
    // Source replaces: half-transparent blue, no red left.
    EXPECT_EQ(p[2], 0u);
    // Colours are stored multiplied by alpha: full blue at 0.5 gives 127.5, hence 128 with a
    // margin of 1.
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_NEAR(p[3], 128, 1);
    EXPECT_EQ(cairo_status(CairoOf(*m_pSurface)), CAIRO_STATUS_SUCCESS);

    m_pSurface->GetSettings().SetBlendMode(kDrawOpDifference);
    EXPECT_EQ(cairo_get_operator(CairoOf(*m_pSurface)), CAIRO_OPERATOR_DIFFERENCE);
}

TEST_F(DrawSurfaceTest, BitmapPatternsArePlacedAsSelected)
{
    // 16 x 24 blue with one red pixel at (10, 20).
    auto pSource = NewFilledBitmap(16, 24, kBlue);
    {
        std::unique_ptr<IRGBPixelAccess> pAccess(pSource->GetPixelAccess());
        pAccess->SetPixel(Vantry::Core::C2DPoint(10, 20), RGBColor{255, 0, 0});
    }

    // The factory puts the bitmap's top-left corner on (10, 20).
    std::unique_ptr<IDrawPattern> pPattern(m_pSurface->GetPatterns().NewBitmap(pSource.get(), 10, 20));
    ASSERT_NE(pPattern, nullptr);
    pPattern->SelectAsSource();
    m_pSurface->Paint();
    EXPECT_EQ(At(10, 20), kBlue);
    EXPECT_EQ(At(20, 40), kRed);
    EXPECT_EQ(At(9, 20), kClear);
    EXPECT_EQ(At(25, 43), kBlue);
    EXPECT_EQ(At(26, 44), kClear);

    // The source selector puts the bitmap's point (10, 20) on the origin.
    m_Bitmap.Clear();
    // Here the same two numbers count the other way: they are subtracted. What remains right of
    // and below (10, 20) is 6 columns and 4 rows, so (5, 3) is the last pixel painted.
    m_pSurface->GetSource().SetBitmap(pSource.get(), 10, 20, kExtendNone, kFilterNearest);
    m_pSurface->Paint();
    EXPECT_EQ(At(0, 0), kRed);
    EXPECT_EQ(At(5, 3), kBlue);
    EXPECT_EQ(At(6, 3), kClear);
    EXPECT_EQ(At(5, 4), kClear);

    // The mask selector places it the same way.
    m_Bitmap.Clear();
    // Only the bitmap's alpha matters in a mask. Its red and blue pixels are both opaque, so both
    // let the green source through.
    m_pSurface->GetMask().SetBitmap(pSource.get(), 10, 20, kExtendNone, kFilterNearest);
    m_pSurface->GetSource().SetRGB(0, 1, 0);
    m_pSurface->PaintWithMask();
    EXPECT_EQ(At(0, 0), kGreen);
    EXPECT_EQ(At(5, 3), kGreen);
    EXPECT_EQ(At(6, 3), kClear);
}

TEST_F(DrawSurfaceTest, MasksAndGroups)
{
    // Without a mask PaintWithMask paints.
    m_pSurface->GetSource().SetRGB(1, 0, 0);
    m_pSurface->PaintWithMask();
    EXPECT_EQ(At(1, 1), kRed);

    // A solid mask of alpha 0 lets nothing through; a pattern selected as mask replaces it.
    m_Bitmap.Clear();
    m_pSurface->GetMask().SetRGBA(0, 0, 0, 0);
    m_pSurface->PaintWithMask();
    EXPECT_EQ(At(1, 1), kClear);
    std::unique_ptr<IDrawPattern> pOpaque(m_pSurface->GetPatterns().NewRGBA(0, 0, 0, 1));
    pOpaque->SelectAsMask();
    m_pSurface->PaintWithMask();
    EXPECT_EQ(At(1, 1), kRed);

    // A group comes back as a pattern.
    m_Bitmap.Clear();
    // Until PopGroup the drawing goes to a separate group, which is why the bitmap is still clear
    // after the pop and turns blue only when the pattern is painted.
    m_pSurface->PushGroup();
    m_pSurface->GetSource().SetRGB(0, 0, 1);
    FillRect(*m_pSurface, 0, 0, 4, 4);
    std::unique_ptr<IDrawPattern> pGroup(m_pSurface->PopGroup());
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(At(1, 1), kClear);
    pGroup->SelectAsSource();
    m_pSurface->Paint();
    EXPECT_EQ(At(1, 1), kBlue);
    EXPECT_EQ(At(5, 5), kClear);
}

TEST_F(DrawSurfaceTest, PopGroupWithoutPushGroupPutsTheContextInError)
{
    // The failed pop returns null and also leaves the error in the context, so the red paint that
    // follows has no effect.
    EXPECT_EQ(m_pSurface->PopGroup(), nullptr);
    EXPECT_NE(cairo_status(CairoOf(*m_pSurface)), CAIRO_STATUS_SUCCESS);
    m_pSurface->GetSource().SetRGB(1, 0, 0);
    m_pSurface->Paint();
    EXPECT_EQ(At(1, 1), kClear);
}

TEST(DrawSurfacePatternTest, PatternsOutliveTheirSurfaceAndBitmap)
{
    CDIBBitmap target(C2DSize(8, 8), 32);
    std::unique_ptr<IDrawSurface> pFirst(target.CreateDrawSurface());
    std::unique_ptr<IDrawPattern> pRed(pFirst->GetPatterns().NewRGB(1, 0, 0));
    // The pattern is still held. The surface has to tell its patterns that it is going, or the
    // calls below would reach a deleted surface.
    pFirst.reset();

    // Selecting a pattern of a deleted surface does nothing.
    pRed->SelectAsSource();
    pRed->SelectAsMask();
    pRed->SetExtend(kExtendRepeat);
    EXPECT_FALSE(dynamic_cast<CairoPattern&>(*pRed).IsAttached());

    // A bitmap pattern keeps the bitmap's pixels alive.
    std::unique_ptr<IDrawSurface> pSecond(target.CreateDrawSurface());
    auto pSource = NewFilledBitmap(8, 8, kGreen);
    std::unique_ptr<IDrawPattern> pBitmapPattern(pSecond->GetPatterns().NewBitmap(pSource.get(), 0, 0));
    ASSERT_NE(pBitmapPattern, nullptr);
    // The bitmap goes before its pattern is even selected, so the green must come from pixels that
    // the pattern holds.
    pSource.reset();
    pBitmapPattern->SelectAsSource();
    pSecond->Paint();
    pSecond.reset();
    EXPECT_EQ(PixelAt(target, 3, 3), kGreen);
}

TEST(DrawSurfacePatternTest, PatternsDeletedBeforeTheirSurface)
{
    CDIBBitmap target(C2DSize(8, 8), 32);
    std::unique_ptr<IDrawSurface> pSurface(target.CreateDrawSurface());
    std::unique_ptr<IDrawPattern> pA(pSurface->GetPatterns().NewRGB(1, 0, 0));
    std::unique_ptr<IGradientDrawPattern> pB(pSurface->GetPatterns().NewLinearGradient(0, 0, 8, 0));
    std::unique_ptr<IGradientDrawPattern> pC(pSurface->GetPatterns().NewRadialGradient(4, 4, 0, 4, 4, 4));
    ASSERT_TRUE(pA && pB && pC);
    pB->AddColorStopRGB(0, 1, 0, 0);
    pB->AddColorStopRGBA(1, 0, 0, 1, 1);
    // One pattern is deleted while the surface lives, the other two after it. The pair covers both
    // orders: a pattern must drop out of the surface's knowledge when it goes first, and must not
    // reach back to the surface when it goes last.
    pB.reset();
    // Still the selected source when the surface is destroyed.
    pC->SelectAsSource();
    pSurface.reset();
    pA.reset();
    pC.reset();
}

TEST_F(DrawSurfaceTest, TextNeverPutsTheContextInError)
{
    IDrawFont& font = m_pSurface->GetFont();
    font.SelectFontFace("DejaVu Sans", kFontSlantNormal, kFontWeightNormal);
    font.SetFontSize(10);
    const std::string longText(64 * 1024, 'x');
    // A hundred letters followed by the first two bytes of a three-byte UTF-8 sequence, as when a
    // text is cut at a byte limit.
    const std::string cutText = std::string(100, 'a') + "\xE2\x82";
    for (const char* pText : {static_cast<const char*>(nullptr), "", "\xE2\x82", "ab\xFF\xFE", "e\xCC\x81",
                              cutText.c_str(), longText.c_str()})
    {
        m_pSurface->GetPath().MoveTo(2, 20);
        // Cairo rejects invalid UTF-8 with an error that stays in the context, so such text must
        // be caught or repaired before it gets there. The status is checked after each text, which
        // names the one at fault.
        m_pSurface->WriteText(pText);
        m_pSurface->GetPath().Text(pText);
        m_pSurface->GetPath().Clear();
        font.GetTextExtents(pText, kTextBoundaries);
        font.GetTextSize(pText, kTextAsTypographicLine);
        EXPECT_EQ(cairo_status(CairoOf(*m_pSurface)), CAIRO_STATUS_SUCCESS) << (pText ? pText : "(null)");
    }
    // Drawing after invalid text still shows.
    m_Bitmap.Clear();
    m_pSurface->WriteText("\xE2\x82");
    m_pSurface->GetSource().SetRGB(1, 0, 0);
    FillRect(*m_pSurface, 40, 40, 4, 4);
    EXPECT_EQ(At(41, 41), kRed);
}

TEST_F(DrawSurfaceTest, SettingsFromSkinsAndScripts)
{
    IDrawSettings& settings = m_pSurface->GetSettings();
    // Out-of-range values reach cairo, which tolerates them.
    settings.SetAntialias(99);
    settings.SetFillRule(7);
    settings.SetLineCap(9);
    settings.SetLineJoin(9);
    settings.SetTolerance(0.5);
    settings.SetLineWidth(2);
    const double dashes[] = {2, 1};
    settings.SetDash(dashes, 2, 0);
    // A null array with a count of 5 must not be read.
    settings.SetDash(nullptr, 5, 0);
    m_pSurface->GetSource().SetRGB(1, 0, 0);
    m_pSurface->GetPath().MoveTo(2, 2);
    m_pSurface->GetPath().LineTo(30, 30);
    m_pSurface->StrokePath();
    // This fill shows that none of the settings above put the context in error.
    FillRect(*m_pSurface, 40, 40, 4, 4);
    EXPECT_EQ(At(41, 41), kRed);

    std::unique_ptr<IDrawPattern> pPattern(m_pSurface->GetPatterns().NewRGB(0, 0, 1));
    pPattern->SetExtend(17);
    pPattern->SetFilter(17);
}

TEST(DrawSurfaceErrorTest, ErrorsLeaveADrawingThatDrawsNothing)
{
    struct Case
    {
        const char* pName;
        void (*pBreak)(IDrawSurface&);
    };
    const Case cases[] = {
        {"zero scale", [](IDrawSurface& s) { s.GetTransform().Scale(0, 1); }},
        {"NaN translation", [](IDrawSurface& s) { s.GetTransform().Translate(std::nan(""), 1); }},
        {"negative dash",
         [](IDrawSurface& s)
         {
             const double dash[] = {-1.0};
             s.GetSettings().SetDash(dash, 1, 0);
         }},
    };
    for (const Case& c : cases)
    {
        // A new bitmap for each case, because a clear pixel at the end is the proof.
        CDIBBitmap target(C2DSize(8, 8), 32);
        // A NaN point in a path is cairo's to tolerate.
        {
            // On a surface of its own, so that the error checked below can only come from pBreak.
            std::unique_ptr<IDrawSurface> pSurface(target.CreateDrawSurface());
            pSurface->GetPath().MoveTo(std::nan(""), 1);
            pSurface->GetPath().LineTo(4, std::nan(""));
            pSurface->StrokePath();
        }
        std::unique_ptr<IDrawSurface> pSurface(target.CreateDrawSurface());
        // Each of these leaves cairo in error for good: a scale of 0 and a NaN offset give a
        // matrix that cannot be inverted, and dash lengths must not be negative.
        c.pBreak(*pSurface);
        EXPECT_NE(cairo_status(CairoOf(*pSurface)), CAIRO_STATUS_SUCCESS) << c.pName;
        pSurface->GetSource().SetRGB(1, 0, 0);
        pSurface->Paint();
        FillRect(*pSurface, 0, 0, 8, 8);
        pSurface.reset();
        EXPECT_EQ(PixelAt(target, 3, 3), kClear) << c.pName;
    }
}

TEST_F(DrawSurfaceTest, QueryInterfaceAnswersTheContextTheCGContextAndABitmap)
{
    EXPECT_NE(m_pSurface->QueryInterface(kCairoContextInterfaceId), nullptr);
    EXPECT_EQ(m_pSurface->QueryInterface(kCGContextInterfaceId), m_Bitmap.GetNativeContext());
    auto* pView = static_cast<IBitmap*>(m_pSurface->QueryInterface(kBitmapInterfaceId));
    ASSERT_NE(pView, nullptr);
    // The same view comes back on each query, so it belongs to the surface and the caller does not
    // delete it.
    EXPECT_EQ(m_pSurface->QueryInterface(kBitmapInterfaceId), pView);
    EXPECT_EQ(pView->GetPixels(), m_Bitmap.GetPixels());
    EXPECT_EQ(m_pSurface->QueryConstInterface(kBitmapInterfaceId), pView);
    EXPECT_EQ(m_pSurface->QueryInterface(nullptr), nullptr);
    EXPECT_EQ(m_pSurface->QueryInterface("{00000000-0000-0000-0000-000000000000}"), nullptr);
}

TEST_F(DrawSurfaceTest, GeometryQueries)
{
    EXPECT_EQ(m_pSurface->GetPixelScale().x, 1);
    m_pSurface->GetTransform().Scale(2, 3);
    EXPECT_EQ(m_pSurface->GetPixelScale().x, 2);
    EXPECT_EQ(m_pSurface->GetPixelScale().y, 3);
    // Undoes the scaling, so that the extents below are in whole pixels again.
    m_pSurface->GetTransform().Scale(0.5, 1.0 / 3);

    const DrawRect clip = m_pSurface->GetClipping().GetClipExtents();
    EXPECT_EQ(clip.size.x, 48);
    EXPECT_EQ(clip.size.y, 48);
    m_pSurface->GetPath().Rectangle(4, 6, 10, 20);
    const DrawRect extents = m_pSurface->GetPath().GetExtents();
    EXPECT_EQ(extents.origin.x, 4);
    EXPECT_EQ(extents.origin.y, 6);
    EXPECT_EQ(extents.size.x, 10);
    EXPECT_EQ(extents.size.y, 20);
    m_pSurface->ClipWithPath();
    m_pSurface->GetClipping().ResetClipHint();
    // The clip covers 4 to 14 across and 6 to 26 down; (5, 7) is inside, and x = 20 is past its
    // right edge.
    EXPECT_TRUE(m_pSurface->GetClipping().IsInClip(5, 7));
    EXPECT_FALSE(m_pSurface->GetClipping().IsInClip(20, 7));

    // Arcs take degrees.
    m_pSurface->GetPath().Clear();
    // The quarter arc runs from (30, 20) to (20, 30), a box of 10 x 10. Read as radians, 90 would
    // go round many times and give 20 x 20.
    m_pSurface->GetPath().Arc(20, 20, 10, 0, 90);
    const DrawRect arc = m_pSurface->GetPath().GetExtents();
    EXPECT_NEAR(arc.origin.x, 20, 1e-6);
    EXPECT_NEAR(arc.size.x, 10, 1e-6);
    EXPECT_NEAR(arc.size.y, 10, 1e-6);
}
