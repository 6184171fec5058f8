#include "PluginsFilters/MorlinMultiTestSupport.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

using namespace MorlinMultiTestSupport;

TEST(MorlinMulti, TheAudioThreadAndTheCollectionAllocateNothing)
{
    SFixture f;
    CFilterPropertiesVariations variations;
    variations.SetupFromFilter(f.filter, 1);
    CFilterProperties changes;
    changes.ResizeToFilter(f.filter);
    changes.GetParams().SetAt(CMorlinMulti::kSlope, 3.0);
    changes.GetChangeFlags(kFilterParams).GetAt(CMorlinMulti::kSlope).SetDirty();
    f.block.FillSine(0, kBinCentre, f.fs, 1.0, 0);
    f.block.FillSine(1, kBinCentre, f.fs, 1.0, 0);
    // The first step configures outside the counting window.
    f.filter.Process(f.block.Get());
    f.Step();

    int collections = 0;
    for (int round = 0; round < 8; ++round) {
        collections += f.filter.HasPendingSpectra() ? 1 : 0;
        TestSupport::g_nAllocations = 0;
        TestSupport::g_bCounting = true;
        f.block.SetVariations(&variations);
        f.filter.Process(f.block.Get());
        f.block.SetVariations(nullptr);
        f.filter.Process(f.block.Get());
        f.filter.OnSamplesSkipped(256);
        f.filter.OnParamsChanged(changes);
        f.filter.UpdateOutputs();
        TestSupport::g_bCounting = false;
        EXPECT_EQ(TestSupport::g_nAllocations, 0) << round;
        // The worker publishes outside the window.
        f.filter.Process(f.block.Get());
        f.Step();
        f.filter.Process(f.block.Get());
        f.Step();
    }
    EXPECT_GE(collections, 4);
}

} // namespace
