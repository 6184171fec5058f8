/*
 * Counts the calls of operator new made while drawing. A frame of typical calls is drawn once to
 * let lazy set-up happen, then drawn again under the counter, where it must allocate nothing; text
 * may allocate once per call. Both tests are skipped where the counter cannot tell operator new
 * from malloc.
 */
#include "GraphicsTestSupport.h"

#include "Support/AllocationCounter.h"
#include "Vantry/Graphics/CBitmap.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vantry::Graphics;
using Vantry::Core::C2DSize;
using TestSupport::g_bCounting;
using TestSupport::g_nAllocations;

namespace {

void DrawFrame(IDrawSurface& surface)
{
    IDrawPath& path = surface.GetPath();
    // Saved here and restored at the end, so that repeated frames start from the same transform
    // and clip.
    surface.SaveState();
    surface.GetTransform().Translate(2, 3);
    surface.GetTransform().Scale(1.5, 1.5);
    surface.GetTransform().Rotate(90);
    surface.GetTransform().Rotate(-90);
    path.Clear();
    path.Rectangle(0, 0, 30, 30);
    surface.ClipWithPath();
    path.Clear();
    surface.GetSource().SetRGBA(0.2, 0.4, 0.6, 0.8);
    surface.GetSettings().SetLineWidth(1.5);
    surface.GetSettings().SetBlendMode(kDrawOpOver);
    path.MoveTo(1, 1);
    // The remainders keep all 50 points within the 30 x 30 clip.
    for (int i = 0; i < 50; ++i)
        path.LineTo(i % 30, (i * 7) % 30);
    surface.StrokePath();
    path.Clear();
    path.Arc(15, 15, 10, 0, 360);
    surface.FillPath();
    path.Clear();
    surface.GetClipping().IsInClip(3, 3);
    surface.GetClipping().GetClipExtents();
    surface.GetPixelScale();
    surface.RestoreState();
}

// The counter is cleared before counting starts and read after it stops, so only the action is
// measured.
long CountAllocations(auto&& action)
{
    g_nAllocations = 0;
    g_bCounting = true;
    action();
    g_bCounting = false;
    return g_nAllocations.load();
}

// Where only the sanitizer's malloc hook counts, cairo's own allocations count as well.
constexpr const char* kNewNotCountedAlone = "operator new is not counted apart from malloc in this build";

} // namespace

TEST(DrawAllocationTest, DrawingCallsAllocateNothing)
{
    if (TestSupport::kCountsThroughMallocHook)
        GTEST_SKIP() << kNewNotCountedAlone;
    CDIBBitmap bitmap(C2DSize(64, 64), 32);
    std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
    DrawFrame(*pSurface);
    EXPECT_EQ(CountAllocations([&] { DrawFrame(*pSurface); }), 0);
}

TEST(DrawAllocationTest, TextTakesOneBuffer)
{
    if (TestSupport::kCountsThroughMallocHook)
        GTEST_SKIP() << kNewNotCountedAlone;
    CDIBBitmap bitmap(C2DSize(64, 64), 32);
    std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
    pSurface->GetFont().SelectFontFace("DejaVu Sans", kFontSlantNormal, kFontWeightNormal);
    pSurface->WriteText("warm-up");
    // Plain ASCII, an e with a combining accent, and a ready-made accented letter: each may take
    // only one allocation.
    for (const char* pLabel : {"Frequency (Hz) 20000", "Fre\xCC\x81quence (Hz) 200", "Fr\xC3\xA9quence (Hz) 200"})
        EXPECT_EQ(CountAllocations([&] { pSurface->WriteText(pLabel); }), 1) << pLabel;
}
