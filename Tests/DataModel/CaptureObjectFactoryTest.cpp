/*
 * Exercises capture object factories, which hold a processing object's output by reference or a
 * written value as their own copy, and give readers new copies. The fixture tests run twelve curve
 * factories through HandOver, which replaces the references under one lock and fires the change
 * events after releasing it. The other tests use single factories or a short text collection to
 * check change detection, retired values, capture gestures and null text. Reads that yield an
 * object go into a unique_ptr, because the reader owns what it gets.
 */
#include <gtest/gtest.h>

#include "Support/AllocationCounter.h"
#include "Support/ListOf.h"

#include "DataModel/DescriptionTestSupport.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/DataModel/Objects/CCurveInfo.h"
#include "Vantry/DataModel/Objects/CCustomPropertyInfo.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/CSurfaceInfo.h"
#include "Vantry/DataModel/Plugin/TConstMTCaptureObjectFactories.h"
#include "Vantry/DataModel/TConstCaptureObjectTimerProxy.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CEvent.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

using TestSupport::g_bCounting;
using TestSupport::g_nAllocations;

using Vantry::Audio::Plugin::TConstMTCaptureObjectFactories;
using Vantry::Audio::Plugin::TMTCaptureObjectFactory;
using Vantry::Containers::IConstVector;
using Vantry::DataModel::TConstCaptureObjectTimerProxy;
using Vantry::DataModel::TIConstCaptureObjectFactory;
using Vantry::DataModel::Objects::CCurveInfo;
using Vantry::DataModel::Objects::CCustomPropertyInfo;
using Vantry::DataModel::Objects::CStringInfo;
using Vantry::DataModel::Objects::CSurfaceInfo;
using Vantry::DataModel::Objects::IConstCurveInfo;
using Vantry::DataModel::Objects::IConstCustomPropertyInfo;
using Vantry::DataModel::Objects::IConstStringInfo;
using Vantry::DataModel::Objects::IConstSurfaceInfo;
using Vantry::Math::CConstantFunction;
using Vantry::Math::IFunction;
using Vantry::System::CCriticalSection;
using VantryTest::CNotificationCounter;

namespace {

using CCurveFactory = TMTCaptureObjectFactory<IConstCurveInfo, CCurveInfo>;
using CStringFactory = TMTCaptureObjectFactory<IConstStringInfo, CStringInfo>;
using CCurveFactories = TConstMTCaptureObjectFactories<IConstCurveInfo, CCurveInfo>;
using CStringFactories = TConstMTCaptureObjectFactories<IConstStringInfo, CStringInfo>;

// A curve that counts the live objects of its family (itself and its clones).
class CTrackedFunction : public CConstantFunction
{
public:
    // The counter is held by reference, so it must outlive the curve and its clones.
    CTrackedFunction(double value, int& live) : CConstantFunction(value), m_live(live) { ++m_live; }
    // IFunction can be initialised here only because it is a virtual base, which the most derived
    // class constructs itself. The copy binds to the same counter as its source, so a clone raises
    // the count of the whole family.
    CTrackedFunction(const CTrackedFunction& other) : IFunction(), CConstantFunction(other), m_live(other.m_live)
    {
        ++m_live;
    }
    // The reference member cannot be bound to another counter, so a curve stays in the family it
    // was made in.
    CTrackedFunction& operator=(const CTrackedFunction&) = delete;
    ~CTrackedFunction() override { --m_live; }
    // Going through the copy constructor is what makes clones count. Without this override, a
    // clone made by a factory would escape the tally.
    IFunction* Clone() const override { return new CTrackedFunction(*this); }

private:
    int& m_live;
};

using TestSupport::CListOf;

// The processing object's outputs of one kind and the factories over them.
class CurveOutputs : public ::testing::Test
{
protected:
    // Slots run from 0 to 11. Output i is the constant i and its replacement is 100 + i, so a
    // value read back tells both the slot and the set it came from.
    static constexpr int kCount = 12;

    // The local vectors only carry raw pointers into the collection's constructor. The curves and
    // descriptions themselves stay owned by the fixture's members.
    CurveOutputs()
    {
        std::vector<const IConstCurveInfo*> infos;
        std::vector<const IFunction*> outputs;
        for (int i = 0; i < kCount; ++i)
        {
            // The temporary string dies at the end of this statement, so the description must keep
            // its own copy of the name.
            m_Infos.push_back(std::make_unique<CCurveInfo>(("curve" + std::to_string(i)).c_str()));
            m_Outputs.push_back(std::make_unique<CConstantFunction>(i));
            m_Next.push_back(std::make_unique<CConstantFunction>(100 + i));
            infos.push_back(m_Infos.back().get());
            outputs.push_back(m_Outputs.back().get());
        }
        m_pFactories = std::make_unique<CCurveFactories>(
            CListOf<IConstCurveInfo>(infos), CListOf<IFunction>(outputs), &m_HandOverLock);
    }

    // The output hand-over as the audio thread runs it.
    bool HandOver(const std::vector<std::unique_ptr<CConstantFunction>>& outputs)
    {
        // Trying the lock instead of waiting keeps the audio thread from blocking on a reader. On
        // failure no reference is replaced and no event fires, so the caller has to try again
        // later.
        if (!m_HandOverLock.TryLock())
            return false;
        // The references are replaced within one hold of the lock, so a reader that takes it does
        // not meet a half-replaced set.
        for (int i = 0; i < kCount; ++i)
            m_pFactories->GetFactory(i).Refer(*outputs[static_cast<size_t>(i)]);
        // The lock is released before the events fire, so listeners run without it and cannot hold
        // up a reader.
        m_HandOverLock.Unlock();
        for (int i = 0; i < kCount; ++i)
            m_pFactories->GetFactory(i).NotifyIfChanged();
        return true;
    }

    // Members are destroyed in reverse order: the factories go first, then the curves they refer
    // to, and the lock they were given goes last. Keep this order when adding members.
    CCriticalSection m_HandOverLock;
    std::vector<std::unique_ptr<CCurveInfo>> m_Infos;
    std::vector<std::unique_ptr<CConstantFunction>> m_Outputs;
    std::vector<std::unique_ptr<CConstantFunction>> m_Next;
    std::unique_ptr<CCurveFactories> m_pFactories;
};

TEST_F(CurveOutputs, CollectionCopiesDescriptionsAndRefersToOutputs)
{
    ASSERT_EQ(kCount, m_pFactories->GetCount());
    // GetAt gives the read-only interface and GetFactory the writable one, both for the same slot.
    const TIConstCaptureObjectFactory<const IFunction&, IConstCurveInfo>& second = m_pFactories->GetAt(1);
    EXPECT_STREQ("curve1", second.GetInfo().GetName());
    EXPECT_NE(&second.GetInfo(), m_Infos[1].get());
    // Not owned, and at the same address: the collection borrows the output and makes no clone of
    // it.
    EXPECT_FALSE(m_pFactories->GetFactory(1).GetValueStore().IsOwned());
    EXPECT_EQ(m_Outputs[1].get(), m_pFactories->GetFactory(1).GetValueStore().GetHeld());
}

TEST_F(CurveOutputs, FirstHandOverFiresEveryFactory)
{
    std::vector<std::unique_ptr<CNotificationCounter>> counters;
    for (int i = 0; i < kCount; ++i)
        counters.push_back(std::make_unique<CNotificationCounter>(m_pFactories->GetAt(i).GetValueChangedEvent()));
    // These are the same objects the collection already refers to, yet each factory still fires
    // once.
    ASSERT_TRUE(HandOver(m_Outputs));
    for (auto& counter : counters)
        EXPECT_EQ(1, counter->Take());
    // The hand-over has cleared the flag, so there is nothing left to report.
    EXPECT_FALSE(m_pFactories->GetFactory(0).NotifyIfChanged());
}

TEST_F(CurveOutputs, ReadsAreNewClonesOfTheOutput)
{
    const auto& factory = m_pFactories->GetAt(3);
    // The reference returned belongs to a fresh object, and taking its address into a unique_ptr
    // is what frees it.
    std::unique_ptr<const IFunction> first(&factory.GetValue());
    std::unique_ptr<const IFunction> second(&factory.GetValue());
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(static_cast<const IFunction*>(m_Outputs[3].get()), first.get());
    EXPECT_EQ(3.0, first->GetValue(0.5));
}

TEST_F(CurveOutputs, HandOverIsPostponedWhileAReaderHoldsTheLock)
{
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The lock is held on another thread, because a lock that its owner may re-enter would let a
    // TryLock from this thread through.
    std::thread reader([&] {
        m_HandOverLock.Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        m_HandOverLock.Unlock();
    });
    // Without this wait the hand-over could run before the reader has the lock, and would then
    // succeed.
    while (!held)
        std::this_thread::yield();
    // A refused hand-over leaves the changed flags as they were, which is why the NotifyIfChanged
    // below still finds one set.
    EXPECT_FALSE(HandOver(m_Next));
    // Clearing the changed flag and firing needs no lock either.
    CNotificationCounter counter(m_pFactories->GetAt(0).GetValueChangedEvent());
    EXPECT_TRUE(m_pFactories->GetFactory(0).NotifyIfChanged());
    EXPECT_EQ(1, counter.Take());
    // The reader must have let go before the second attempt; joining it guarantees that.
    release = true;
    reader.join();
    EXPECT_TRUE(HandOver(m_Next));
    EXPECT_EQ(m_Next[0].get(), m_pFactories->GetFactory(0).GetValueStore().GetHeld());
}

// The hand-over of 12 curves with the timer proxies' flag-setting listeners allocates nothing.
TEST_F(CurveOutputs, HandOverWithProxyListenersAllocatesNothing)
{
    TestSupport::CHandTimerSource timers;
    std::vector<std::unique_ptr<TConstCaptureObjectTimerProxy<const IFunction&, IConstCurveInfo>>> proxies;
    for (int i = 0; i < kCount; ++i)
        proxies.push_back(std::make_unique<TConstCaptureObjectTimerProxy<const IFunction&, IConstCurveInfo>>(
            &m_pFactories->GetAt(i), &timers));
    // Counting starts only after the proxies are built, since building them allocates, and stops
    // before the checks, so that only the two hand-overs are measured.
    g_nAllocations = 0;
    g_bCounting = true;
    // The two sets alternate, so both calls really change what each factory refers to.
    const bool first = HandOver(m_Next);
    const bool second = HandOver(m_Outputs);
    g_bCounting = false;
    EXPECT_TRUE(first && second);
    EXPECT_EQ(0, g_nAllocations.load());
    // The proxies deliver one change each and read the latest output.
    CNotificationCounter counter(proxies[5]->GetValueChangedEvent());
    proxies[5]->Update();
    EXPECT_EQ(1, counter.Take());
    // Slot 5 held 105 after the first hand-over and 5 after the second. One Update gives one event
    // and the later value.
    EXPECT_EQ(5.0, proxies[5]->GetValue().GetValue(0.0));
}

TEST(CaptureObjectFactory, UnchangedWriteFiresTheFactoryEventOnly)
{
    CStringFactory factory;
    CNotificationCounter outer(factory.GetValueChangedEvent());
    // The inner event belongs to the value store and the outer one to the factory around it.
    CNotificationCounter inner(factory.GetValueStore().GetValueChangedEvent());
    EXPECT_TRUE(factory.IsChanged());
    factory.SetValue("a");
    EXPECT_EQ(1, inner.Take());
    EXPECT_EQ(1, outer.Take());
    // The write has already fired the event but left the flag set, so this call fires once more
    // and clears it.
    EXPECT_TRUE(factory.NotifyIfChanged());
    EXPECT_EQ(1, outer.Take());
    // The text equals the stored one, so the store stays silent, while the factory fires and
    // raises its flag again.
    factory.SetValue("a");
    EXPECT_EQ(0, inner.Take());
    EXPECT_EQ(1, outer.Take());
    EXPECT_TRUE(factory.IsChanged());
}

TEST(CaptureObjectFactory, CurveChangeIsByObjectIdentity)
{
    CCurveFactory factory;
    const CConstantFunction held(1.0);
    // The false argument leaves ownership with the test. Seeding the store before the counter is
    // attached keeps this step out of the count.
    factory.GetValueStore().Refer(held, false);
    CNotificationCounter inner(factory.GetValueStore().GetValueChangedEvent());
    factory.Refer(held);
    EXPECT_EQ(0, inner.Take());
    // An equal constant in another object counts as a change. The argument is a temporary, so the
    // store has to own a copy of it.
    factory.SetValue(CConstantFunction(1.0));
    EXPECT_EQ(1, inner.Take());
    EXPECT_TRUE(factory.GetValueStore().IsOwned());
}

TEST(CaptureObjectFactory, TextReadsAreCopiesOrNull)
{
    CStringFactory factory;
    // A text factory has no value at first and answers null, whereas the curve factory below
    // builds a default object.
    EXPECT_EQ(nullptr, factory.GetValue());
    const char* pOutput = "out";
    factory.Refer(pOutput);
    // The array form matters: the copy has to be released with delete[].
    std::unique_ptr<const char[]> pCopy(factory.GetValue());
    EXPECT_NE(pOutput, pCopy.get());
    EXPECT_STREQ("out", pCopy.get());
    factory.Refer(nullptr);
    EXPECT_EQ(nullptr, factory.GetValue());
}

TEST(CaptureObjectFactory, ObjectReadBeforeAnyValueGivesTheDescriptionsDefault)
{
    CCurveFactory factory;
    // If the read returned the description's own default object, this unique_ptr would delete
    // something the description still owns.
    std::unique_ptr<const IFunction> pValue(&factory.GetValue());
    EXPECT_NE(&factory.GetInfo().GetDefaultFunction(), pValue.get());
}

TEST(CaptureObjectFactory, DestroyingLeavesTheReferredObjectAlone)
{
    int live = 0;
    CTrackedFunction output(2.0, live);
    {
        CCurveFactory factory;
        factory.Refer(output);
    }
    // One means the output alone: a leaked clone would give 2, and deleting the borrowed object
    // would give 0.
    EXPECT_EQ(1, live);
    EXPECT_EQ(2.0, output.GetValue(0.0));
}

// A value a model-side write made is never freed by the hand-over; it waits for a sweep
// (an explicit one, the next write, or the factory's destruction).
TEST(CaptureObjectFactory, HandOverRetiresAWrittenValue)
{
    int live = 0;
    const CTrackedFunction written(1.0, live);
    const CTrackedFunction output(2.0, live);
    {
        CCurveFactory factory;
        factory.SetValue(written);
        // Three are alive: written, output and the store's clone of written.
        EXPECT_EQ(3, live);
        factory.Refer(output);
        // The hand-over only sets the clone aside. Freeing memory is left to the model side.
        EXPECT_EQ(3, live);
        EXPECT_TRUE(factory.GetValueStore().HasRetired());
        factory.ReleaseRetired();
        EXPECT_EQ(2, live);

        factory.SetValue(written);
        factory.Refer(output);
        // This write frees the clone retired one line earlier and makes a new one, so the count is
        // 3 and not 4.
        factory.SetValue(written);
        EXPECT_EQ(3, live);
        EXPECT_FALSE(factory.GetValueStore().HasRetired());
        // The last clone is retired here with no sweep after it, so the factory's destructor has
        // to bring the count back to 2.
        factory.Refer(output);
    }
    EXPECT_EQ(2, live);
}

TEST(CaptureObjectFactory, GesturesFireOnEdgesOnly)
{
    CStringFactory factory;
    CNotificationCounter begins(factory.GetBeginCaptureEvent());
    CNotificationCounter ends(factory.GetEndCaptureEvent());
    // An end without a begin is ignored, and so is the second begin below. Five calls would
    // otherwise not leave one event of each kind.
    factory.EndCapture();
    factory.BeginCapture();
    factory.BeginCapture();
    EXPECT_TRUE(factory.IsCapturing());
    factory.EndCapture();
    EXPECT_EQ(1, begins.Take());
    EXPECT_EQ(1, ends.Take());
}

TEST(CaptureObjectFactory, TextCollectionToleratesFewerOutputsThanDescriptions)
{
    const CStringInfo a("a");
    const CStringInfo b("b");
    CCriticalSection lock;
    // The descriptions set the count, here 2. The second slot has no output, so its text reads as
    // null instead of running past the shorter list.
    CStringFactories factories(CListOf<IConstStringInfo>({&a, &b}), CListOf<const char*, const char*>({"x"}), &lock);
    ASSERT_EQ(2, factories.GetCount());
    std::unique_ptr<const char[]> pFirst(factories.GetAt(0).GetValue());
    EXPECT_STREQ("x", pFirst.get());
    EXPECT_EQ(nullptr, factories.GetAt(1).GetValue());
}

// The other kinds build and copy too.
TEST(CaptureObjectFactory, SurfaceAndCustomPropertyFactoriesHandOutCopies)
{
    // As with curves, the address must differ from the description's default, because the reader
    // deletes what it receives.
    TMTCaptureObjectFactory<IConstSurfaceInfo, CSurfaceInfo> surface;
    std::unique_ptr<const Vantry::Math::IBinaryFunction> pSurface(&surface.GetValue());
    EXPECT_NE(&surface.GetInfo().GetDefaultFunction(), pSurface.get());
    TMTCaptureObjectFactory<IConstCustomPropertyInfo, CCustomPropertyInfo> property;
    std::unique_ptr<const Vantry::DataModel::Objects::IDynamicPropertyValue> pProperty(&property.GetValue());
    EXPECT_NE(&property.GetInfo().GetDefaultValue(), pProperty.get());
}

} // namespace
