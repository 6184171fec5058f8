#include "PluginsFilters/MorlinMultiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace MorlinMultiTestSupport;
using Vantry::Math::IFunction;

// A reader's copy of a published spectrum shares its table: the table is not recycled while
// the copy lives, however many spectra are published meanwhile, and returns to the pool after.
TEST(MorlinMultiCurveTablePool, AReaderCopyKeepsItsTableWhileLaterSpectraAreRecycled)
{
    SFixture f;
    f.FeedSine(8, 1.0, 1.0);
    f.filter.UpdateOutputs();
    std::unique_ptr<IFunction> pHeld(f.filter.GetOutputCurveValues().GetAt(0).Clone());
    const double held = pHeld->GetValue(kBinCentre);
    EXPECT_NEAR(held, kFullScaleLevel, 0.01);
    for (int round = 0; round < 10; ++round) {
        f.FeedSine(4, 0.01, 0.01);
        f.filter.UpdateOutputs();
    }
    f.Step();
    EXPECT_EQ(pHeld->GetValue(kBinCentre), held);
    EXPECT_LT(f.Read(0), held - 20.0);
    const int free = f.filter.GetCurveTablePool().GetFreeCount();
    pHeld.reset();
    EXPECT_EQ(f.filter.GetCurveTablePool().GetFreeCount(), free + 1);
    // Spectra in use: six collected, six pending or deferred, a few returning.
    EXPECT_LE(f.filter.GetCurveTablePool().GetEntryCount(), 24);
}

// A copy held by a reader outlives the filter and still reads its values; the last release
// frees it and the pool.
TEST(MorlinMultiCurveTablePool, AReaderCopyOutlivesTheFilter)
{
    std::unique_ptr<IFunction> pHeld;
    {
        SFixture f;
        f.FeedSine(8, 1.0, 1.0);
        f.filter.UpdateOutputs();
        pHeld.reset(f.filter.GetOutputCurveValues().GetAt(3).Clone());
        f.FeedSine(4, 1.0, 1.0);
    }
    EXPECT_NEAR(pHeld->GetValue(kBinCentre), kFullScaleLevel, 0.01);
    pHeld.reset();
}

} // namespace
