/*
 * Checks a function proxy that shares one reference-counted function among its clones, along with
 * the counting items beneath it. Cloning adds a reference and destroying a proxy releases one, so
 * the function goes with its last holder. Reading from a stream puts a new item into the proxy
 * that reads and leaves its clones with the old function. The tests follow this through GetItem,
 * the reference count and a static counter of destroyed functions. That counter is shared by the
 * tests of the fixture, and SetUp clears it before each one.
 */
#include "Serialization/TestDataStream.h"

#include "Vantry/Core/MTRefCountItem.h"
#include "Vantry/Core/OwnedPtr.h"
#include "Vantry/Core/RefCountItem.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/CFunctionMTRefCountProxy.h"
#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CTypeSerializer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Vantry::Math;
using Vantry::Runtime::CreateObjectByClassId;
using Vantry::Serialization::MakeTypeContentName;
using VantryTest::TestDataStream;

namespace {

// The class ids are part of the stored form: the factory is asked for the proxy by the first, and
// StoreConstant writes the second as the type of a flat function.
const char kProxyId[] = "{3E3CADA2-B8CD-4360-AF31-5DD582AC4DF4}";
const char kConstantId[] = "{72E2E475-5248-41cb-BBE2-9E1F1E4BAF30}";

// A flat function that counts its destructions (its clones are plain flat functions).
class CTrackedFunction : public CConstantFunction
{
public:
    explicit CTrackedFunction(double value) : CConstantFunction(value) {}
    ~CTrackedFunction() override { ++s_destroyed; }
    // Atomic because the last release, and with it the destructor, may happen on any thread.
    static inline std::atomic<int> s_destroyed{0};
};

class RefCountProxyTest : public testing::Test
{
protected:
    void SetUp() override { CTrackedFunction::s_destroyed = 0; }

    // Needs a proxy that holds a function, as GetItem is null for an empty one.
    static int Count(const CFunctionMTRefCountProxy& proxy) { return proxy.GetItem()->GetRefCount(); }

    // The stored form of a flat function of the value under "value"; withType adds
    // "isNull" and "type".
    static void StoreConstant(TestDataStream& stream, bool withType, double value)
    {
        // The function sits in a child called "value", and its fields in a further child named
        // after the class id. The number inside is also called "value" but lies two levels down.
        TestDataStream& child = stream.AddChild("value");
        if (withType)
        {
            child.WriteBool("isNull", false);
            child.WriteString("type", kConstantId);
        }
        child.AddChild(MakeTypeContentName(kConstantId).GetString()).WriteFloat64("value", value);
    }
};

} // namespace

TEST_F(RefCountProxyTest, AnEmptyProxyReadsZeroAndStoresNull)
{
    const CFunctionMTRefCountProxy empty;
    EXPECT_EQ(empty.GetItem(), nullptr);
    for (double x : {-1e9, 0.0, 3.5})
        EXPECT_EQ(empty.GetValue(x), 0.0);
    EXPECT_EQ(CFunctionMTRefCountProxy(nullptr).GetItem(), nullptr);

    const std::unique_ptr<IFunction> pClone(empty.Clone());
    EXPECT_EQ(dynamic_cast<const CFunctionMTRefCountProxy&>(*pClone).GetItem(), nullptr);

    TestDataStream stream;
    EXPECT_TRUE(empty.Serialize(stream));
    // Starts as false, so a read that sets nothing is noticed.
    bool isNull = false;
    ASSERT_NE(stream.FindChild("value"), nullptr);
    EXPECT_TRUE(stream.FindChild("value")->ReadBool("isNull", isNull));
    EXPECT_TRUE(isNull);

    // A proxy made by the factory starts empty, ready to be filled by a read.
    std::unique_ptr<IFunction> pMade(CreateObjectByClassId<IFunction>(kProxyId));
    ASSERT_NE(pMade, nullptr);
    EXPECT_STREQ(pMade->GetTypeId(), kProxyId);
    EXPECT_EQ(dynamic_cast<const CFunctionMTRefCountProxy&>(*pMade).GetItem(), nullptr);
}

TEST_F(RefCountProxyTest, ClonesShareOneFunctionUntilTheLastGoes)
{
    auto pFirst = std::make_unique<CFunctionMTRefCountProxy>(new CTrackedFunction(4.0));
    EXPECT_EQ(Count(*pFirst), 1);
    std::unique_ptr<IFunction> pSecond(pFirst->Clone());
    std::unique_ptr<IFunction> pThird(pSecond->Clone());
    // One reference for each of the three proxies. The third is a clone of a clone and still
    // shares the first item instead of wrapping the second proxy.
    EXPECT_EQ(Count(*pFirst), 3);
    EXPECT_EQ(dynamic_cast<const CFunctionMTRefCountProxy&>(*pThird).GetFunction(), pFirst->GetFunction());

    pFirst.reset();
    EXPECT_EQ(pSecond->GetValue(1.0), 4.0);
    EXPECT_EQ(pThird->GetValue(1.0), 4.0);
    pSecond.reset();
    // The third proxy still holds the function after the other two have gone.
    EXPECT_EQ(CTrackedFunction::s_destroyed, 0);
    pThird.reset();
    EXPECT_EQ(CTrackedFunction::s_destroyed, 1);
}

TEST_F(RefCountProxyTest, ReadingReplacesTheFunctionAndLeavesClonesWithTheOld)
{
    CFunctionMTRefCountProxy proxy(new CTrackedFunction(1.0));
    const std::unique_ptr<IFunction> pBefore(proxy.Clone());

    // Another class in a complete stream.
    CDoubleSplineLUTFunction curve;
    curve.GetTable().SetCount(2);
    curve.GetTable().SetRange(0.0, 1.0);
    curve.GetTable().SetAt(0, 10.0);
    curve.GetTable().SetAt(1, 20.0);
    TestDataStream stream;
    // The temporary proxy owns the cloned curve and destroys it at the end of the statement, so
    // what is read below comes from the stream.
    ASSERT_TRUE(CFunctionMTRefCountProxy(curve.Clone()).Serialize(stream));
    EXPECT_TRUE(proxy.DeSerialize(stream));
    // The new item belongs to this proxy alone. The old one lost a reference but lives on through
    // pBefore, so nothing is destroyed yet.
    EXPECT_EQ(Count(proxy), 1);
    EXPECT_EQ(proxy.GetValue(0.5), 15.0);
    EXPECT_EQ(pBefore->GetValue(0.5), 1.0);
    EXPECT_EQ(CTrackedFunction::s_destroyed, 0);

    // A change of the same class in an incremental stream is applied to a copy.
    const std::unique_ptr<IFunction> pCurve(proxy.Clone());
    TestDataStream change(true);
    // Only the upper bound is stored, with no type, so the class and the points stay as they are.
    change.AddChild("value")
        .AddChild(MakeTypeContentName(curve.GetTypeId()).GetString())
        .AddChild("table")
        .WriteFloat64("max", 2.0);
    EXPECT_TRUE(proxy.DeSerialize(change));
    EXPECT_NE(proxy.GetItem(), dynamic_cast<const CFunctionMTRefCountProxy&>(*pCurve).GetItem());
    // With max = 2, x = 1 lies halfway between the points and reads 15. The clone still has max =
    // 1, where x = 1 is the last point, 20.
    EXPECT_EQ(proxy.GetValue(1.0), 15.0);
    EXPECT_EQ(pCurve->GetValue(1.0), 20.0);
}

TEST_F(RefCountProxyTest, MissingFailedAndNullValues)
{
    CFunctionMTRefCountProxy proxy(new CTrackedFunction(2.0));
    // Holds no reference. It serves only to compare addresses while the proxy still has this item.
    const auto* pItem = proxy.GetItem();

    // Incremental without "value", or with an unknown class: unchanged and successful.
    TestDataStream nothing(true);
    EXPECT_TRUE(proxy.DeSerialize(nothing));
    TestDataStream unknown(true);
    unknown.AddChild("value").WriteString("type", "{00000000-0000-0000-0000-000000000000}");
    EXPECT_TRUE(proxy.DeSerialize(unknown));
    // A change that its copy cannot read: the copy is dropped.
    TestDataStream badChange(true);
    badChange.AddChild("value");
    EXPECT_TRUE(proxy.DeSerialize(badChange));
    // The same address shows that none of the three reads replaced the item, not even by an equal
    // copy.
    EXPECT_EQ(proxy.GetItem(), pItem);
    EXPECT_EQ(proxy.GetValue(0.0), 2.0);

    // Incremental change of a flat function without type.
    TestDataStream change(true);
    StoreConstant(change, false, 6.0);
    EXPECT_TRUE(proxy.DeSerialize(change));
    EXPECT_EQ(proxy.GetValue(0.0), 6.0);
    // The proxy was the only holder, so swapping in the changed copy destroyed the tracked
    // function. The copy is a plain flat function and does not count.
    EXPECT_EQ(CTrackedFunction::s_destroyed, 1);

    // Complete stream with a function.
    TestDataStream full;
    StoreConstant(full, true, 8.0);
    EXPECT_TRUE(proxy.DeSerialize(full));
    EXPECT_EQ(proxy.GetValue(0.0), 8.0);

    // Complete stream with an unknown class, then without "value": empty and failed.
    TestDataStream fullUnknown;
    fullUnknown.AddChild("value").WriteBool("isNull", false);
    fullUnknown.FindChild("value")->WriteString("type", "{00000000-0000-0000-0000-000000000000}");
    EXPECT_FALSE(proxy.DeSerialize(fullUnknown));
    EXPECT_EQ(proxy.GetItem(), nullptr);
    // Fills the proxy again, so that the empty result below is the work of the next read and not
    // left over from the failed one.
    EXPECT_TRUE(proxy.DeSerialize(full));
    TestDataStream fullNothing;
    EXPECT_FALSE(proxy.DeSerialize(fullNothing));
    EXPECT_EQ(proxy.GetItem(), nullptr);

    // A stored null empties the proxy and succeeds.
    EXPECT_TRUE(proxy.DeSerialize(full));
    TestDataStream null;
    null.AddChild("value").WriteBool("isNull", true);
    EXPECT_TRUE(proxy.DeSerialize(null));
    EXPECT_EQ(proxy.GetItem(), nullptr);
    EXPECT_EQ(proxy.GetValue(0.0), 0.0);
}

TEST(RefCountItem, CountsAndDestroysAtZero)
{
    struct CNoted
    {
        explicit CNoted(int* pDestroyed) : m_pDestroyed(pDestroyed) {}
        virtual ~CNoted() { ++*m_pDestroyed; }
        int* m_pDestroyed;
    };
    int destroyed = 0;
    // A new item starts with one reference, which belongs to its creator. The holder type OwnedPtr
    // decides that the object is destroyed with the item.
    auto* pPlain = new Vantry::Core::RefCountItem<const CNoted&, Vantry::Core::OwnedPtr<CNoted>>(new CNoted(&destroyed));
    auto* pShared = new Vantry::Core::MTRefCountItem<const CNoted&, Vantry::Core::OwnedPtr<CNoted>>(new CNoted(&destroyed));
    // The two items have different classes, so the list names their common interface; a bare
    // braced list could not settle on a type.
    for (Vantry::Core::IRefCountItem<const CNoted&>* pItem :
         std::initializer_list<Vantry::Core::IRefCountItem<const CNoted&>*>{pPlain, pShared})
    {
        EXPECT_EQ(pItem->GetRefCount(), 1);
        EXPECT_EQ(pItem->AddRef(), 2);
        EXPECT_EQ(&pItem->Get(), &pItem->GetValue());
        EXPECT_EQ(&pItem->GetObject(), &pItem->GetConstValue());
        EXPECT_EQ(pItem->Release(), 1);
        // One reference is still held here, so this item has destroyed nothing. The 1 in the
        // second pass comes from the plain item of the first.
        EXPECT_EQ(destroyed, pItem == pPlain ? 0 : 1);
        // The item deletes itself when the count reaches 0, so pItem must not be used after this.
        EXPECT_EQ(pItem->Release(), 0);
    }
    EXPECT_EQ(destroyed, 2);

    // A null object is allowed and destroys nothing.
    (new Vantry::Core::MTRefCountItem<const CNoted&, Vantry::Core::OwnedPtr<CNoted>>(nullptr))->Release();
    EXPECT_EQ(destroyed, 2);
}

// Threads clone, evaluate and release their own copies, and hand clones to each other to
// be released there; the function must go exactly once, after the last release.
TEST_F(RefCountProxyTest, ClonesAndReleasesFromManyThreads)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    auto pOrigin = std::make_unique<CFunctionMTRefCountProxy>(new CTrackedFunction(3.0));
    std::vector<std::unique_ptr<IFunction>> own;
    for (int t = 0; t < kThreads; ++t)
        own.emplace_back(pOrigin->Clone());
    // From here the threads' own clones are the only holders, and no reference on the main thread
    // keeps the function alive.
    pOrigin.reset();

    std::mutex handOverLock;
    std::vector<IFunction*> handOver;
    std::atomic<int> wrongValues{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread owns its clone through the moved pointer, and mutable allows the reset at
        // the end. The clone is moved out while the main thread creates the thread, so t is not
        // read later.
        threads.emplace_back([&, pMine = std::move(own[t])]() mutable {
            for (int round = 0; round < kRounds; ++round)
            {
                std::unique_ptr<IFunction> pClone(pMine->Clone());
                if (pClone->GetValue(round) != 3.0)
                    ++wrongValues;
                // Every fourth round gives a clone away, 5000 per thread, and the take below
                // happens in every eighth, 2500 per thread. At least 10000 clones are therefore
                // left for the checks at the end.
                if (round % 4 == 0)
                {
                    std::lock_guard<std::mutex> guard(handOverLock);
                    handOver.push_back(pClone.release());
                }
                IFunction* pTaken = nullptr;
                if (round % 8 == 2)
                {
                    std::lock_guard<std::mutex> guard(handOverLock);
                    if (!handOver.empty())
                    {
                        pTaken = handOver.back();
                        handOver.pop_back();
                    }
                }
                // Done outside the lock, so the release really runs alongside clones and releases
                // on other threads. Deleting null does nothing in the rounds that took no clone.
                delete pTaken;
            }
            pMine.reset();
        });
    }
    // Joining first makes it possible to read handOver below without the lock.
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(wrongValues, 0);
    ASSERT_FALSE(handOver.empty());
    EXPECT_EQ(CTrackedFunction::s_destroyed, 0);
    // The threads have released their own clones, so the count must equal the number of clones
    // left over. A single lost or doubled update in any round would show here.
    EXPECT_EQ(dynamic_cast<const CFunctionMTRefCountProxy&>(*handOver.front()).GetItem()->GetRefCount(),
              static_cast<int>(handOver.size()));
    // The last of these deletes releases the final reference, and the function is destroyed
    // exactly once.
    for (IFunction* pLeft : handOver)
        delete pLeft;
    EXPECT_EQ(CTrackedFunction::s_destroyed, 1);
}
