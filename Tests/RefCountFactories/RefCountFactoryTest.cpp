/*
 * Checks the factories that hold one current value each for an audio side that collects it. A
 * write compares the new value with the held one and, if it differs, swaps in a new
 * reference-counted item, raises the changed flag and fires the event. The replaced item goes to a
 * release list, which a sweep empties of items nobody else holds, on the pinned thread if there is
 * one. Collecting takes a reference to the current item and clears the flag. The tests follow a
 * value along this path, with records that count what is made and destroyed.
 */
#include <gtest/gtest.h>

#include "Support/AllocationCounter.h"

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/LockTestSupport.h"
#include "RefCountFactories/TrackedValues.h"
#include "Support/ListOf.h"
#include "Support/ParameterCollection.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/DataModel/Objects/CCurveInfo.h"
#include "Vantry/DataModel/Objects/CCustomPropertyInfo.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/CSurfaceInfo.h"
#include "Vantry/DataModel/Objects/GenericPropertyValueWrapper.h"
#include "Vantry/DataModel/Plugin/TMTRefCountCaptureObjectFactories.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CThread.h"

#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Vantry::DataModel::Objects;
using RefCountTest::CAudioThreadScope;
using RefCountTest::CLifeRecord;
using RefCountTest::CTrackedCurve;
using TestSupport::CListOf;
using Vantry::Audio::Plugin::TMTRefCountCaptureObjectFactories;
using Vantry::Audio::Plugin::TMTRefCountCaptureObjectFactory;
using Vantry::Math::CConstantBinaryFunction;
using Vantry::Math::CConstantFunction;
using Vantry::Math::IFunction;
using Vantry::System::CThread;
using VantryTest::CNotificationCounter;

namespace {

using CCurveFactory = TMTRefCountCaptureObjectFactory<IConstCurveInfo, CCurveInfo>;
using CCurveFactories = TMTRefCountCaptureObjectFactories<IConstCurveInfo, CCurveInfo>;
using CTextFactory = TMTRefCountCaptureObjectFactory<IConstStringInfo, CStringInfo>;
using CTextFactories = TMTRefCountCaptureObjectFactories<IConstStringInfo, CStringInfo>;
using CSurfaceFactories = TMTRefCountCaptureObjectFactories<IConstSurfaceInfo, CSurfaceInfo>;
using CPropertyFactories = TMTRefCountCaptureObjectFactories<IConstCustomPropertyInfo, CCustomPropertyInfo>;
using CCurveCollection = TestSupport::TParameterCollection<CCurveFactory>;

template <class F>
void OnOtherThread(F function)
{
    // Joins before returning, so the function may capture locals by reference and the caller sees
    // its effects on the next line.
    std::thread(function).join();
}

// Frees a text a factory handed out.
std::optional<std::string> TakeText(const char* pText)
{
    // The text comes from new[], hence the array form of unique_ptr. It is copied into the result
    // before the buffer goes, and null becomes nullopt so that it stays distinct from an empty
    // text.
    std::unique_ptr<const char[]> owned(pText);
    return pText ? std::optional<std::string>(pText) : std::nullopt;
}

TEST(RefCountFactories, CollectionsInstallTheDefaultsMarkedChangedAndTakeTheLock)
{
    Vantry::System::CCriticalSection lock;
    CStringInfo hello("greeting", "", "hello");
    CStringInfo empty("empty");
    CTextFactories texts(CListOf<IConstStringInfo>({&hello, &empty}), &lock);
    ASSERT_EQ(texts.GetCount(), 2);
    EXPECT_STREQ(texts.GetAt(0).GetInfo().GetName(), "greeting");
    EXPECT_EQ(TakeText(texts.GetAt(0).GetValue()), std::optional<std::string>("hello"));
    EXPECT_EQ(TakeText(texts.GetAt(1).GetValue()), std::optional<std::string>(""));

    CCurveInfo curveInfo("curve");
    CCurveFactories curves(CListOf<IConstCurveInfo>({&curveInfo}), &lock);
    CSurfaceInfo surfaceInfo("surface");
    CSurfaceFactories surfaces(CListOf<IConstSurfaceInfo>({&surfaceInfo}), &lock);
    CCustomPropertyInfo propertyInfo("property");
    CPropertyFactories properties(CListOf<IConstCustomPropertyInfo>({&propertyInfo}), &lock);
    for (int i = 0; i < 2; ++i)
    {
        // The flag is up before any write, so that the first collection picks up the defaults too.
        EXPECT_TRUE(texts.GetFactory(i).IsChanged());
        EXPECT_NE(texts.GetFactory(i).GetCurrentItem(), nullptr);
    }
    EXPECT_TRUE(curves.GetFactory(0).IsChanged());
    EXPECT_TRUE(surfaces.GetFactory(0).IsChanged());
    EXPECT_TRUE(properties.GetFactory(0).IsChanged());
    ASSERT_NE(curves.GetFactory(0).GetCurrentItem(), nullptr);
    // Reads are copies, never the held object.
    const IFunction& copy = curves.GetAt(0).GetValue();
    EXPECT_NE(&copy, &curves.GetFactory(0).GetCurrentItem()->GetValue());
    delete &copy;

    // The first collection takes every factory's first item.
    CCurveCollection collection(lock, {&curves.GetFactory(0)});
    EXPECT_TRUE(collection.Collect());
    EXPECT_EQ(collection.GetHeld(0), curves.GetFactory(0).GetCurrentItem());
    // One reference belongs to the factory and one to the collection.
    EXPECT_EQ(collection.GetHeld(0)->GetRefCount(), 2);
    EXPECT_FALSE(curves.GetFactory(0).IsChanged());

    // A busy lock postpones the collection.
    curves.GetAt(0).SetValue(CConstantFunction(1.0));
    // The first promise makes sure the lock is taken before the collection is tried, the second
    // keeps it taken until the attempt has returned.
    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        lock.Lock();
        locked.set_value();
        release.get_future().wait();
        lock.Unlock();
    });
    locked.get_future().wait();
    // The attempt has to give up at once. If it waited for the lock, this test would hang, because
    // the holder is told to let go only on the next line.
    EXPECT_FALSE(collection.Collect());
    release.set_value();
    holder.join();
    // A failed attempt leaves the flag up, so the change is not lost: the retry below picks up the
    // 1.0.
    EXPECT_TRUE(curves.GetFactory(0).IsChanged());
    EXPECT_TRUE(collection.Collect());
    EXPECT_EQ(collection.GetHeld(0)->GetValue().GetValue(0.0), 1.0);
}

// One write over a held text. Null and the empty text count as different values, so going from one
// to the other is a change in both directions.
struct STextCase
{
    const char* held;
    const char* written;
    bool changed;
};

TEST(RefCountFactories, TextWritesChangeOnlyWhenTheBytesOrNullnessDiffer)
{
    const STextCase cases[] = {
        {"abc", "abc", false}, {"abc", "abd", true}, {"", nullptr, true},
        {nullptr, "", true},   {nullptr, nullptr, false}, {"", "", false},
    };
    for (const STextCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.held ? c.held : "null") + " <- " + (c.written ? c.written : "null"));
        CTextFactory factory;
        factory.SetValue(c.held);
        // The first write may have raised the flag; it is cleared so that the check below sees the
        // second write alone.
        factory.ClearChanged();
        const auto* pBefore = factory.GetCurrentItem();
        CNotificationCounter changed(factory.GetValueChangedEvent());
        // Another buffer with the same bytes.
        std::optional<std::string> written;
        if (c.written)
            written = c.written;
        factory.SetValue(written ? written->c_str() : nullptr);
        // A new item is the sign of a real change. For "abc" over "abc" the item stays although
        // the buffers differ; for "abd" it is replaced, and event and flag must agree with that.
        EXPECT_EQ(factory.GetCurrentItem() != pBefore, c.changed);
        EXPECT_EQ(changed.Take(), c.changed ? 1 : 0);
        EXPECT_EQ(factory.IsChanged(), c.changed);
        // Whether or not the item was replaced, a read gives the written text, with null read back
        // as nullopt.
        EXPECT_EQ(TakeText(factory.GetValue()), written);
    }
}

// Functions are not compared by what they compute: two constants of 1.0 are two objects and
// therefore a change. Only writing back the very object the factory holds counts as unchanged.
TEST(RefCountFactories, CurveWritesChangeByObjectIdentity)
{
    CCurveFactory factory;
    factory.SetValue(CConstantFunction(1.0));
    // Created after the first write, so it counts the second one alone.
    CNotificationCounter changed(factory.GetValueChangedEvent());
    const auto* pFirst = factory.GetCurrentItem();
    factory.SetValue(CConstantFunction(1.0));
    EXPECT_NE(factory.GetCurrentItem(), pFirst);
    EXPECT_EQ(changed.Take(), 1);

    factory.ClearChanged();
    const auto* pHeld = factory.GetCurrentItem();
    // This passes a reference to the held object itself, the one case where a curve write leaves
    // item, event and flag untouched.
    factory.SetValue(pHeld->GetValue());
    EXPECT_EQ(factory.GetCurrentItem(), pHeld);
    EXPECT_EQ(changed.Take(), 0);
    EXPECT_FALSE(factory.IsChanged());
}

// The lock count runs on through the test: 2 after a write that changes, 3 after one that stops at
// the comparison, 4 after a read. Making the copy must not add to the time the lock is held, since
// a collection gives up when it finds the lock busy.
TEST(RefCountFactories, WritesAndReadsHoldTheFactoryLockOnlyBriefly)
{
    VantryTest::CCountingLock lock;
    CCurveFactory factory;
    factory.SetLock(&lock);
    factory.SetValue(CConstantFunction(1.0));
    EXPECT_EQ(lock.m_locks, 2);  // the comparison, then the swap
    // The count rises by one only, so GetCurrentItem takes no lock of its own; a caller that races
    // with writers has to hold the lock itself.
    factory.SetValue(factory.GetCurrentItem()->GetValue());
    EXPECT_EQ(lock.m_locks, 3);
    delete &factory.GetValue();
    EXPECT_EQ(lock.m_locks, 4);
    // The factory's own Lock and Unlock pass through to the lock set above.
    factory.Lock();
    EXPECT_EQ(lock.m_depth, 1);
    factory.Unlock();
    EXPECT_EQ(lock.m_depth, 0);
}

// Counts the values it initialises.
template <class I>
class CCountingInitialiser : public Vantry::Core::TIArgCommand<I*>
{
public:
    // The counter is kept by reference, so it has to outlive the initialiser; the test declares it
    // before the factory for that reason.
    explicit CCountingInitialiser(int& runs) : m_runs(runs) {}
    void Execute(I*) override { ++m_runs; }
    int& m_runs;
};

// SetValue copies its argument and runs the initialiser on the copy. AdoptValue takes over the
// pointer as it is: the held address equals the adopted one and the count stays at 1.
TEST(RefCountFactories, InitialiserRunsOnCopiesAndAdoptedObjectsAreHeldThemselves)
{
    int runs = 0;
    CCurveFactory factory;
    factory.SetValueInitialiser(new CCountingInitialiser<IFunction>(runs));
    factory.SetValue(CConstantFunction(1.0));
    EXPECT_EQ(runs, 1);
    auto* pAdopted = new CConstantFunction(2.0);
    factory.AdoptValue(pAdopted);
    EXPECT_EQ(&factory.GetCurrentItem()->GetValue(), pAdopted);
    EXPECT_EQ(runs, 1);
}

TEST(RefCountFactories, AdoptingTheHeldObjectOrNullIsRefusedAndFreesNothing)
{
    CLifeRecord record;
    {
        CCurveFactory factory;
        auto* pCurve = new CTrackedCurve(1.0, record);
        factory.AdoptValue(pCurve);
        CNotificationCounter changed(factory.GetValueChangedEvent());
        factory.ClearChanged();
        // Treating this as a replacement would put the held object on the release list and leave
        // the factory with a freed value after the next sweep.
        factory.AdoptValue(pCurve);
        // Null is ignored rather than held, so the curve from before is still there to read.
        factory.AdoptValue(nullptr);
        EXPECT_TRUE(record.IsAlive(pCurve));
        EXPECT_EQ(&factory.GetCurrentItem()->GetValue(), pCurve);
        EXPECT_EQ(factory.GetReleaseListCount(), 0);
        EXPECT_EQ(changed.Take(), 0);
        EXPECT_FALSE(factory.IsChanged());
        EXPECT_EQ(factory.GetCurrentItem()->GetValue().GetValue(0.0), 1.0);
    }
    EXPECT_EQ(record.GetLiveCount(), 0);
    // The one object made is destroyed with the factory, and once only: adopting passed ownership
    // on, and the refused calls did not add a second owner.
    EXPECT_EQ(record.GetDestroyedCount(), 1);
}

// Adopting hands over the buffer even when its content equals the held value. The factory then
// keeps its old item and has to free the newcomer, either at once or through the release list.
TEST(RefCountFactories, AnUnchangedAdoptedValueIsFreedByTheNextAllowedSweep)
{
    CTextFactory factory;
    factory.SetValue("abc");
    factory.ClearChanged();
    CNotificationCounter changed(factory.GetValueChangedEvent());
    const auto* pHeld = factory.GetCurrentItem();
    auto copy = [] {
        // Three letters and the terminator. Each call makes a fresh buffer, which belongs to the
        // factory once adopted.
        char* pText = new char[4];
        std::memcpy(pText, "abc", 4);
        return pText;
    };
    // The calling thread may sweep: freed before the call returns.
    factory.AdoptValue(copy());
    EXPECT_EQ(factory.GetReleaseListCount(), 0);
    EXPECT_EQ(factory.GetCurrentItem(), pHeld);

    // Pinned to another thread: it waits for a sweep there.
    factory.PinReleaseThread(CThread::GetCurrentThreadHandle());
    // The text is equal again, but this thread may not free it, so the unused buffer is listed:
    // the count is 1 although the held item has not changed.
    OnOtherThread([&] { factory.AdoptValue(copy()); });
    EXPECT_EQ(factory.GetReleaseListCount(), 1);
    // A sweep from a thread other than the pinned one leaves the list as it is.
    OnOtherThread([&] { factory.ReleaseUnusedValues(); });
    EXPECT_EQ(factory.GetReleaseListCount(), 1);
    factory.ReleaseUnusedValues();
    EXPECT_EQ(factory.GetReleaseListCount(), 0);
    EXPECT_EQ(factory.GetCurrentItem(), pHeld);
    EXPECT_EQ(changed.Take(), 0);
    EXPECT_FALSE(factory.IsChanged());

    // Custom properties compare by the value's Equals: a clone is unchanged.
    CCustomPropertyInfo info("property");
    Vantry::System::CCriticalSection lock;
    CPropertyFactories properties(CListOf<IConstCustomPropertyInfo>({&info}), &lock);
    auto& property = properties.GetFactory(0);
    property.SetValue(CFunctionPropertyValue(CConstantFunction(3.0)));
    const auto* pProperty = property.GetCurrentItem();
    // The clone is another object with an equal value, so the item stays. This factory is not
    // pinned, so the clone is freed within the call and the list stays empty.
    property.AdoptValue(pProperty->GetValue().Clone());
    EXPECT_EQ(property.GetCurrentItem(), pProperty);
    EXPECT_EQ(property.GetReleaseListCount(), 0);
}

TEST(RefCountFactories, APinnedReleaseThreadAloneFreesReplacedItems)
{
    CLifeRecord record;
    CCurveFactory factory;
    factory.PinReleaseThread(CThread::GetCurrentThreadHandle());
    const CTrackedCurve first(1.0, record);
    const CTrackedCurve second(2.0, record);
    // The first write here installs a copy of first, the second moves that copy to the list, and
    // the sweep that follows has no effect on this thread.
    OnOtherThread([&] {
        factory.SetValue(first);
        factory.SetValue(second);
        factory.ReleaseUnusedValues();
    });
    // Nothing was swept on the writing thread: the copy of the first value waits.
    EXPECT_EQ(factory.GetReleaseListCount(), 1);
    // Four are alive: the two locals and a copy of each. The sweep below frees the copy of the
    // first, which leaves three.
    EXPECT_EQ(record.GetLiveCount(), 4);
    factory.ReleaseUnusedValues();
    EXPECT_EQ(factory.GetReleaseListCount(), 0);
    EXPECT_EQ(record.GetLiveCount(), 3);
    EXPECT_EQ(record.GetLastDestroyer(), std::this_thread::get_id());

    // A write on the release thread sweeps too; unpinned, any thread does.
    OnOtherThread([&] { factory.SetValue(first); });
    // The copy of second has been replaced off the release thread and waits. The next write, made
    // on the release thread, replaces the copy of first and sweeps both.
    EXPECT_EQ(factory.GetReleaseListCount(), 1);
    factory.SetValue(second);
    EXPECT_EQ(factory.GetReleaseListCount(), 0);
    factory.UnpinReleaseThread();
    OnOtherThread([&] { factory.SetValue(first); });
    EXPECT_EQ(factory.GetReleaseListCount(), 0);
    EXPECT_NE(record.GetLastDestroyer(), std::this_thread::get_id());
}

// The reference count decides when a value dies: a sweep frees listed items the collection no
// longer holds, and an item still held survives even the factory's destruction.
TEST(RefCountFactories, AnItemTheAudioSideHoldsOutlivesSweepsAndTheFactory)
{
    CLifeRecord record;
    Vantry::System::CCriticalSection lock;
    CCurveInfo info("curve");
    auto pFactories = std::make_unique<CCurveFactories>(CListOf<IConstCurveInfo>({&info}), &lock);
    CCurveFactory& factory = pFactories->GetFactory(0);
    CCurveCollection collection(lock, {&factory});

    factory.SetValue(CTrackedCurve(1.0, record));
    {
        // Collections run inside this scope, so that a value destroyed while collecting would show
        // up in the audio-thread count checked below.
        CAudioThreadScope audio;
        ASSERT_TRUE(collection.Collect());
    }
    const IFunction* pHeld = &collection.GetHeld(0)->GetValue();
    for (int i = 2; i <= 4; ++i)
    {
        factory.SetValue(CTrackedCurve(i, record));
        // Two sweeps in a row show that passing over a held item changes nothing: a sweep that
        // dropped a reference each time would free the value under its reader.
        factory.ReleaseUnusedValues();
        factory.ReleaseUnusedValues();
    }
    EXPECT_TRUE(record.IsAlive(pHeld));
    EXPECT_EQ(pHeld->GetValue(0.0), 1.0);
    // Only the held item waits in the list; the copies of 2 and 3 went at once.
    EXPECT_EQ(factory.GetReleaseListCount(), 1);
    // The two are the copy of 1, held by the collection, and the copy of 4, held by the factory;
    // the temporaries are gone.
    EXPECT_EQ(record.GetLiveCount(), 2);

    {
        CAudioThreadScope audio;
        // The collection swaps the copy of 1 for that of 4. Giving up the old reference must not
        // destroy it here, as the release list still keeps it for the sweep below.
        ASSERT_TRUE(collection.Collect());
    }
    EXPECT_TRUE(record.IsAlive(pHeld));
    factory.ReleaseUnusedValues();
    EXPECT_FALSE(record.IsAlive(pHeld));
    EXPECT_EQ(record.GetDestroyedOnAudioThread(), 0);

    // The factory goes while the audio side holds the copy of 4.
    pHeld = &collection.GetHeld(0)->GetValue();
    pFactories.reset();
    EXPECT_TRUE(record.IsAlive(pHeld));
    EXPECT_EQ(pHeld->GetValue(0.0), 4.0);
    // With the factory gone the collection has the last reference, so this release does destroy
    // the value. It is called outside the audio scope.
    collection.ReleaseAll();
    EXPECT_EQ(record.GetLiveCount(), 0);
    EXPECT_EQ(record.GetMadeCount(), record.GetDestroyedCount());
}

TEST(RefCountFactories, CollectingChangesAllocatesNothing)
{
    constexpr int kCount = 64;
    Vantry::System::CCriticalSection lock;
    const TestSupport::TNamedDescriptions<CCurveInfo, IConstCurveInfo> infos(kCount, "curve");
    CCurveFactories factories(infos.GetList(), &lock);
    std::vector<CCurveFactory*> list;
    for (int i = 0; i < kCount; ++i)
        list.push_back(&factories.GetFactory(i));
    CCurveCollection collection(lock, list);
    // The first collection takes the defaults before counting begins, so the rounds measure later
    // changes only.
    ASSERT_TRUE(collection.Collect());

    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < kCount; ++i)
            factories.GetFactory(i).SetValue(CConstantFunction(round * 100 + i));
        // Writes make copies and do allocate, so the counter is reset after them and covers the
        // collection alone.
        TestSupport::g_nAllocations = 0;
        TestSupport::g_bCounting = true;
        // The result is kept and checked after counting stops, so that the test macros cannot add
        // allocations of their own.
        const bool collected = collection.Collect();
        TestSupport::g_bCounting = false;
        EXPECT_TRUE(collected);
        EXPECT_EQ(TestSupport::g_nAllocations, 0);
        for (int i = 0; i < kCount; ++i)
            EXPECT_FALSE(factories.GetFactory(i).IsChanged());
    }
    // The last round is 2 and the last index 63, so the value is 2 × 100 + 63 = 263.
    EXPECT_EQ(collection.GetHeld(kCount - 1)->GetValue().GetValue(0.0), 200.0 + kCount - 1);
}

} // namespace
