/*
 * Exercises property sets that hold a filter's params and reference-counted items, each entry with
 * a change flag, and the current/pending pair built from two such sets. The usual path is to size
 * the sets, load the filter's defaults, store and flag values in the pending set, compute
 * per-sample rates for a block, then apply, which exchanges the two sets. Storing a value and
 * flagging it are separate steps here, and rates and copies follow the flags. References are
 * checked by counting every take and release, and the final test counts allocations through global
 * state shared with the allocation hook.
 */
#include "FilterTestSupport.h"
#include "Support/AllocationCounterState.h"

#include "Vantry/Audio/DSP/CDynamicParamsValues.h"
#include "Vantry/Core/MTRefCountItem.h"
#include "Vantry/Core/OwnedPtr.h"

#include <gtest/gtest.h>

#include <string>

using namespace Vantry::Audio::DSP;
using FilterTestSupport::CTestFilter;
using FilterTestSupport::SFilterShape;

namespace {

// A string item owned by the test: counts every reference taken and released and never
// destroys itself. The test's own reference is the initial 1.
class CCountingItem : public Vantry::Core::IRefCountItem<const char*>
{
public:
    // The text pointer is stored without copying, so it must outlive the item; string literals do.
    explicit CCountingItem(const char* pText = "counted") : m_pText(pText) {}
    int AddRef() override
    {
        ++m_Taken;
        return ++m_Count;
    }
    // Only counts down, even at 0, which is why the item can live on the stack. The caller must
    // make sure that no set still holds it when it goes out of scope.
    int Release() override
    {
        ++m_Released;
        return --m_Count;
    }
    int GetRefCount() const override { return m_Count; }
    const char* GetValue() const override { return m_pText; }
    const char* Get() const override { return m_pText; }
    const char* GetConstValue() const override { return m_pText; }
    const char* GetObject() const override { return m_pText; }

    // References held by others than the test.
    int Held() const { return m_Count - 1; }
    int Taken() const { return m_Taken; }
    int Released() const { return m_Released; }

private:
    const char* m_pText;
    int m_Count = 1;
    int m_Taken = 0;
    int m_Released = 0;
};

// Marks the entry as changed without touching its value. Tests call it next to SetAt, or alone
// when only the flag matters.
void Flag(CFilterProperties& set, int kind, int index)
{
    set.GetChangeFlags(kind).GetAt(index).SetDirty();
}

bool IsFlagged(const IConstFilterProperties& set, int kind, int index)
{
    return set.GetChangeFlags(kind).GetAt(index).IsDirty();
}

// Sums over all kinds, so a test comparing it with an exact number also catches flags set on
// entries it did not mean to change.
int FlagCount(const IConstFilterProperties& set)
{
    int count = 0;
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
        for (int i = 0; i < set.GetChangeFlags(kind).GetCount(); ++i)
            count += set.GetChangeFlags(kind).GetAt(i).IsDirty() ? 1 : 0;
    return count;
}

} // namespace

TEST(FilterProperties, ResizeToFilterSizesEveryKindAndNewParamsStartAtZero)
{
    // The first five numbers are the entry counts per kind, in the order params, strings, curves,
    // surfaces, custom properties. Kinds left out of the list in other tests have no entries.
    const CTestFilter filter({3, 2, 1, 1, 1, 2, 2});
    CFilterProperties set;
    set.ResizeToFilter(filter);
    EXPECT_EQ(set.GetParams().GetCount(), 3);
    EXPECT_EQ(set.GetStrings().GetCount(), 2);
    EXPECT_EQ(set.GetCurves().GetCount(), 1);
    EXPECT_EQ(set.GetSurfaces().GetCount(), 1);
    EXPECT_EQ(set.GetCustomProperties().GetCount(), 1);
    // Indexed by kind, so it needs one number for each of the kFilterPropertyKindsCount kinds, in
    // the same order as the shape.
    const int counts[] = {3, 2, 1, 1, 1};
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
        EXPECT_EQ(set.GetChangeFlags(kind).GetCount(), counts[kind]);
    // Kinds outside the range, above or below, must give an empty flag list, so callers can loop
    // over its count without checking the kind first.
    EXPECT_EQ(set.GetChangeFlags(5).GetCount(), 0);
    EXPECT_EQ(set.GetChangeFlags(-1).GetCount(), 0);
    EXPECT_EQ(FlagCount(set), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(set.GetParams().GetAt(i), 0.0);
    EXPECT_EQ(set.GetStrings().GetAt(1), nullptr);

    // Kept params survive; params added after a shrink start at 0 again.
    set.GetParams().SetAt(0, 7.0);
    // The 9.0 sits at index 2, which the shrink to one param drops. Growing back to three must
    // give 0.0 there and not the old 9.0, while index 0 keeps its 7.0.
    set.GetParams().SetAt(2, 9.0);
    set.ResizeToFilter(CTestFilter({1}));
    set.ResizeToFilter(filter);
    EXPECT_EQ(set.GetParams().GetAt(0), 7.0);
    EXPECT_EQ(set.GetParams().GetAt(2), 0.0);
}

TEST(FilterProperties, ResetToFilterDefaultsStoresDefaultsAndFlagsAll)
{
    const CTestFilter filter({2, 1, 1, 1, 1});
    CFilterProperties set;
    set.ResetToFilterDefaults(filter);
    // The test filter's default for a param is its index plus 0.5; the rates expected in later
    // tests build on these values.
    EXPECT_EQ(set.GetParams().GetAt(0), 0.5);
    EXPECT_EQ(set.GetParams().GetAt(1), 1.5);
    ASSERT_NE(set.GetStrings().GetAt(0), nullptr);
    EXPECT_STREQ(set.GetStrings().GetAt(0)->GetValue(), "text");
    // A count of 1 shows that the set is the sole owner: the reference from creating the default
    // was handed over and not left behind as a second one.
    EXPECT_EQ(set.GetStrings().GetAt(0)->GetRefCount(), 1);
    ASSERT_NE(set.GetCurves().GetAt(0), nullptr);
    EXPECT_EQ(set.GetCurves().GetAt(0)->GetValue().GetValue(123.0), 2.0);
    EXPECT_NE(set.GetSurfaces().GetAt(0), nullptr);
    EXPECT_NE(set.GetCustomProperties().GetAt(0), nullptr);
    // Two params and one entry of each of the other four kinds: 2 + 1 + 1 + 1 + 1 = 6.
    EXPECT_EQ(FlagCount(set), 6);
    EXPECT_TRUE(HasPropertyChanges(set));
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
        EXPECT_TRUE(HasPropertyChangesOfKind(set, kind));
    set.ClearChangeFlags();
    EXPECT_FALSE(HasPropertyChanges(set));
    Flag(set, kFilterSurfaces, 0);
    EXPECT_TRUE(HasPropertyChanges(set));
    EXPECT_FALSE(HasPropertyChangesOfKind(set, kFilterParams));
    EXPECT_TRUE(HasPropertyChangesOfKind(set, kFilterSurfaces));
}

TEST(FilterProperties, EveryReferenceTakenIsReleasedOnce)
{
    const CTestFilter filter({0, 3});
    // Declared outside the inner block so that it outlives both sets, whose destructors still call
    // Release on it.
    CCountingItem item;
    {
        CFilterProperties set;
        set.ResizeToFilter(filter);
        for (int i = 0; i < 3; ++i)
            set.GetStrings().SetAt(i, &item);
        EXPECT_EQ(item.Held(), 3);
        // Storing the item an entry already holds keeps one reference.
        set.GetStrings().SetAt(1, &item);
        EXPECT_EQ(item.Held(), 3);

        // Shrinking releases the dropped entries; growing again gives null entries.
        set.ResizeToFilter(CTestFilter({0, 1}));
        EXPECT_EQ(item.Held(), 1);
        // Growing from 1 to 40 entries must carry the held pointer over without a net change in
        // references: still one, for entry 0.
        set.ResizeToFilter(CTestFilter({0, 40}));
        EXPECT_EQ(item.Held(), 1);
        EXPECT_EQ(set.GetStrings().GetAt(0), &item);
        EXPECT_EQ(set.GetStrings().GetAt(1), nullptr);
        set.ResizeToFilter(filter);

        // Defaults replace (and release) what the entries held.
        set.GetStrings().SetAt(2, &item);
        set.ResetToFilterDefaults(filter);
        EXPECT_EQ(item.Held(), 0);

        // CopyChanges takes a reference per copied entry.
        CFilterProperties source;
        source.ResizeToFilter(filter);
        source.GetStrings().SetAt(0, &item);
        source.GetStrings().SetAt(2, &item);
        Flag(source, kFilterStrings, 0);
        Flag(source, kFilterStrings, 2);
        // The reset above flagged every entry. Without clearing, entry 1 would still be flagged
        // and the check that CopyChanges leaves it alone would fail.
        set.ClearChangeFlags();
        EXPECT_TRUE(set.CopyChanges(source));
        // Two references are held by the source and two by the copy. The source's own flags stay
        // set, since copying only reads them.
        EXPECT_EQ(item.Held(), 4);
        EXPECT_TRUE(IsFlagged(set, kFilterStrings, 0));
        EXPECT_FALSE(IsFlagged(set, kFilterStrings, 1));
        EXPECT_TRUE(IsFlagged(source, kFilterStrings, 2));

        // Drops the source's two references, leaving the two in the other set. The entries become
        // null but the list keeps its length of 3, so indices stay valid.
        source.ReleaseRefCountItemVectors();
        EXPECT_EQ(item.Held(), 2);
        EXPECT_EQ(source.GetStrings().GetCount(), 3);
        EXPECT_EQ(source.GetStrings().GetAt(0), nullptr);
    }
    // Destruction released the rest.
    EXPECT_EQ(item.Held(), 0);
    // Held is Taken minus Released, so this states the same balance through the two counters.
    EXPECT_EQ(item.Taken(), item.Released());
}

TEST(FilterProperties, StoringTheOnlyReferenceAgainIsSafe)
{
    const CTestFilter filter({0, 1, 1});
    CFilterProperties set;
    set.ResetToFilterDefaults(filter);
    // The entry holds the only reference of these items.
    set.GetStrings().SetAt(0, set.GetStrings().GetAt(0));
    set.GetCurves().SetAt(0, set.GetCurves().GetAt(0));
    EXPECT_STREQ(set.GetStrings().GetAt(0)->GetValue(), "text");
    EXPECT_EQ(set.GetCurves().GetAt(0)->GetRefCount(), 1);
}

TEST(FilterProperties, CopyChangesCopiesFlaggedCommonIndicesOnly)
{
    CFilterProperties small;
    small.ResizeToFilter(CTestFilter({2}));
    CFilterProperties large;
    large.ResizeToFilter(CTestFilter({4}));
    for (int i = 0; i < 4; ++i) {
        large.GetParams().SetAt(i, 10.0 + i);
        Flag(large, kFilterParams, i);
    }
    // Four entries are flagged but only indices 0 and 1 exist in both sets. Those two are copied,
    // their flags go along, and the target is not resized.
    EXPECT_TRUE(small.CopyChanges(large));
    EXPECT_EQ(small.GetParams().GetAt(0), 10.0);
    EXPECT_EQ(small.GetParams().GetAt(1), 11.0);
    EXPECT_EQ(FlagCount(small), 2);

    CFilterProperties other;
    other.ResizeToFilter(CTestFilter({4}));
    small.ClearChangeFlags();
    small.GetParams().SetAt(1, -1.0);
    // Only index 1 is flagged, so the 10.0 at index 0 of the source stays behind and the target
    // keeps its 0.0 there.
    Flag(small, kFilterParams, 1);
    EXPECT_TRUE(other.CopyChanges(small));
    EXPECT_EQ(other.GetParams().GetAt(1), -1.0);
    EXPECT_EQ(other.GetParams().GetAt(0), 0.0);
    EXPECT_EQ(FlagCount(other), 1);

    small.ClearChangeFlags();
    // The target still carries the flag from the copy before, so the false result depends on the
    // source's flags alone.
    EXPECT_FALSE(other.CopyChanges(small));
}

TEST(FilterPropertiesVariations, SetupFromFilterFlagsOnlyTheCurrentSet)
{
    const CTestFilter filter({3, 1, 1});
    CFilterPropertiesVariations variations;
    variations.Setup(filter, 2);
    variations.SetupFromFilter(filter, 2);
    // Three params, one string and one curve make 5. Both sets hold the defaults, but the pending
    // one has no flags, so nothing counts as a change waiting to be applied.
    EXPECT_EQ(FlagCount(variations.GetCurrent()), 5);
    EXPECT_EQ(FlagCount(variations.GetPending()), 0);
    EXPECT_EQ(variations.GetCurrent().GetParams().GetAt(2), 2.5);
    EXPECT_EQ(variations.GetPending().GetParams().GetAt(2), 2.5);
    EXPECT_STREQ(variations.GetPending().GetStrings().GetAt(0)->GetValue(), "text");
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
        EXPECT_EQ(variations.GetVariations(kind).GetCount(), 0);
    variations.ResetBoth();
    EXPECT_EQ(variations.GetCurrent().GetStrings().GetAt(0), nullptr);
    EXPECT_EQ(variations.GetPending().GetCurves().GetAt(0), nullptr);
}

TEST(FilterPropertiesVariations, RatesTakeChangedEntriesToPendingOverTheBlock)
{
    const CTestFilter filter({3, 2});
    CFilterPropertiesVariations variations;
    variations.Setup(filter, 2);
    variations.SetupFromFilter(filter, 2);
    // Clears the flags left by the setup, so that only the entries flagged below count as changed.
    variations.ApplyChanges(true);
    // Names the pending set only until the next ApplyChanges; the exchange then makes the same
    // object the current set.
    CFilterProperties& pending = variations.GetPendingSet();
    pending.GetParams().SetAt(1, 1.5 + 100.0);
    Flag(pending, kFilterParams, 1);
    Flag(pending, kFilterStrings, 0);

    variations.ComputeVariations(50);
    ASSERT_EQ(variations.GetVariations(kFilterParams).GetCount(), 1);
    const auto& rates = variations.GetVariations(kFilterParams).GetAt(0);
    ASSERT_EQ(rates.GetCount(), 3);
    EXPECT_EQ(rates.GetAt(0), 0.0);
    // The change is spread over the block: (101.5 - 1.5) / 50 = 2.0 per sample. Unflagged params
    // get 0.
    EXPECT_DOUBLE_EQ(rates.GetAt(1), 2.0);
    EXPECT_EQ(rates.GetAt(2), 0.0);
    ASSERT_EQ(variations.GetVariations(kFilterStrings).GetCount(), 1);
    // Strings have no numeric difference, so a flagged one gets the rate 1 / block length, here
    // 0.02, which adds up to 1 over the block.
    EXPECT_DOUBLE_EQ(variations.GetVariations(kFilterStrings).GetAt(0).GetAt(0), 1.0 / 50);
    EXPECT_EQ(variations.GetVariations(kFilterStrings).GetAt(0).GetAt(1), 0.0);
    EXPECT_EQ(variations.GetVariations(kFilterCurves).GetCount(), 0);
    EXPECT_EQ(variations.GetVariations(7).GetCount(), 0);

    // A block of length 0 gives rates of 0, changed entries too.
    variations.ComputeVariations(0);
    EXPECT_EQ(variations.GetVariations(kFilterParams).GetAt(0).GetAt(1), 0.0);
    EXPECT_EQ(variations.GetVariations(kFilterStrings).GetAt(0).GetAt(0), 0.0);
    EXPECT_EQ(pending.GetParams().GetAt(1), 101.5);

    variations.ApplyChanges(true);
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
        EXPECT_EQ(variations.GetVariations(kind).GetCount(), 0);
    EXPECT_EQ(variations.GetCurrent().GetParams().GetAt(1), 101.5);
    // After the exchange the new pending set is the former current one, which held 1.5. It reads
    // 101.5 only because applying also copies the changed values across.
    EXPECT_EQ(variations.GetPending().GetParams().GetAt(1), 101.5);
    EXPECT_EQ(FlagCount(variations.GetCurrent()) + FlagCount(variations.GetPending()), 0);
}

TEST(FilterPropertiesVariations, SlopeLimitsClampTheRateAndRewriteThePendingValue)
{
    const CTestFilter filter({4});
    const double limits[] = {0.5, 0.0, 0.5};
    // Covers params 0 to 2 only; the filter has a fourth, which tests an index past the end of the
    // limits.
    const CDynamicParamsValues maxSlopes(3, limits);
    const struct {
        int index;
        double target;
        double rate;
        double reached;
    } cases[] = {
        // Beyond the limit, upwards and downwards.
        {0, 0.5 + 100.0, 0.5, 0.5 + 5.0},
        {0, 0.5 - 100.0, -0.5, 0.5 - 5.0},
        // Within the limit.
        {0, 0.5 + 4.0, 0.4, 0.5 + 4.0},
        // A limit of 0 and an index beyond the limits mean none.
        {1, 1.5 + 100.0, 10.0, 1.5 + 100.0},
        {3, 3.5 - 100.0, -10.0, 3.5 - 100.0},
    };
    for (const auto& row : cases) {
        // Built anew for each row, so every case starts from the defaults and not from the value
        // reached by the row before.
        CFilterPropertiesVariations variations;
        variations.Setup(filter, 1);
        variations.SetupFromFilter(filter, 1);
        variations.ApplyChanges(true);
        variations.GetPendingSet().GetParams().SetAt(row.index, row.target);
        Flag(variations.GetPendingSet(), kFilterParams, row.index);
        variations.ComputeVariations(10, &maxSlopes);
        EXPECT_DOUBLE_EQ(variations.GetVariations(kFilterParams).GetAt(0).GetAt(row.index), row.rate) << row.index;
        // The pending value is rewritten to where the limited ramp ends. Otherwise applying would
        // jump from 5.5 to the full 100.5 at the end of the block.
        EXPECT_DOUBLE_EQ(variations.GetPending().GetParams().GetAt(row.index), row.reached) << row.index;
        variations.ApplyChanges(true);
        EXPECT_DOUBLE_EQ(variations.GetCurrent().GetParams().GetAt(row.index), row.reached);
        EXPECT_DOUBLE_EQ(variations.GetPending().GetParams().GetAt(row.index), row.reached);
    }
}

TEST(FilterPropertiesVariations, ApplyChangesSwapsAndClearsFlags)
{
    const CTestFilter filter({2, 1});
    CFilterPropertiesVariations variations;
    variations.Setup(filter, 2);
    variations.SetupFromFilter(filter, 2);
    const IConstFilterProperties* pFirst = &variations.GetCurrent();

    // No flag: the sets are still exchanged, the values stay the same.
    variations.ApplyChanges(true);
    // Comparing addresses shows that the objects themselves trade roles; references from
    // GetCurrent and GetPending must be fetched again after applying.
    EXPECT_NE(&variations.GetCurrent(), pFirst);
    EXPECT_EQ(&variations.GetPending(), pFirst);
    EXPECT_EQ(variations.GetCurrent().GetParams().GetAt(0), variations.GetPending().GetParams().GetAt(0));

    // Without clearing, the new current set keeps the flags of the applied changes.
    CCountingItem item;
    variations.GetPendingSet().GetParams().SetAt(0, 42.0);
    Flag(variations.GetPendingSet(), kFilterParams, 0);
    variations.GetPendingSet().GetStrings().SetAt(0, &item);
    Flag(variations.GetPendingSet(), kFilterStrings, 0);
    variations.ApplyChanges(false);
    EXPECT_TRUE(IsFlagged(variations.GetCurrent(), kFilterParams, 0));
    EXPECT_TRUE(IsFlagged(variations.GetCurrent(), kFilterStrings, 0));
    // The new pending set receives the changed values but not their flags, unlike a CopyChanges
    // target. With flags it would present the same changes a second time.
    EXPECT_EQ(FlagCount(variations.GetPending()), 0);
    EXPECT_EQ(variations.GetCurrent().GetParams().GetAt(0), 42.0);
    EXPECT_EQ(variations.GetPending().GetParams().GetAt(0), 42.0);
    EXPECT_EQ(variations.GetPending().GetStrings().GetAt(0), &item);
    // One reference for each set, as both now hold the item at string 0.
    EXPECT_EQ(item.Held(), 2);

    // Needed before the test ends: the item was declared after the variations and is destroyed
    // first, so the sets must let go of it here and not in their destructors.
    variations.ResetBoth();
    EXPECT_EQ(item.Held(), 0);
    EXPECT_EQ(item.Taken(), item.Released());
}

TEST(FilterPropertiesVariations, AudioThreadOperationsAllocateNothingAfterSetup)
{
    const CTestFilter filter({13, 2, 1});
    CFilterPropertiesVariations variations;
    variations.Setup(filter, 2);
    variations.SetupFromFilter(filter, 2);
    variations.Setup(filter, 1);
    CFilterProperties queued;
    queued.ResizeToFilter(filter);
    // Like the queued set, built before counting starts, so that its own storage is not counted.
    CDynamicParamsValues maxSlopes(13);
    maxSlopes.SetValue(3, 0.001);
    // A plain pointer with no reference of its own. The loop stores only to string 1, so string 0
    // goes on holding the item.
    Vantry::Core::IRefCountItem<const char*>* pItem = variations.GetCurrent().GetStrings().GetAt(0);

    // Reset before counting is switched on. No test macros stand inside the counted stretch, since
    // their own allocations could be counted too.
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
    for (int block = 0; block < 8; ++block) {
        CFilterProperties& pending = variations.GetPendingSet();
        // The step cycles through 1, 2 and 3, flagging 13, 7 or 5 params, so blocks differ in how
        // much has changed. Param 3, the one given a slope limit of 0.001, is hit with steps 1 and
        // 3.
        for (int i = 0; i < 13; i += 1 + block % 3) {
            pending.GetParams().SetAt(i, block * 10.0 + i);
            Flag(pending, kFilterParams, i);
        }
        pending.GetStrings().SetAt(1, pItem);
        Flag(pending, kFilterStrings, 1);
        // The first block takes the path that applies without clearing, leaving the flags on the
        // current set. Later blocks compute limited rates, with the flags still on the pending
        // set.
        if (block == 0) {
            variations.ApplyChanges(false);
        } else {
            variations.GetCurrentSet().ClearChangeFlags();
            variations.ComputeVariations(256, &maxSlopes);
        }
        // Copying from both sets picks up the changes whichever path the block took.
        queued.CopyChanges(variations.GetCurrent());
        queued.CopyChanges(variations.GetPending());
        (void)HasPropertyChanges(queued);
        queued.ClearChangeFlags();
        variations.ApplyChanges(true);
    }
    // Switched off before the check, so that nothing the check itself allocates is counted.
    TestSupport::g_bCounting = false;
    EXPECT_EQ(TestSupport::g_nAllocations.load(), 0);
}
