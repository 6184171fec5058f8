/*
 * Runs the same ownership and storage tests on the one-argument and the two-argument function
 * proxy. A traits type supplies what differs between them, and the fixture adds helpers and a
 * count of live tracked functions. Tests put tracked functions into proxies as owned or borrowed,
 * exchange, clone or read them from in-memory streams, and then check which object the proxy holds
 * and whether it owns it. The count must be back at zero after each test, so a missed or an extra
 * delete shows.
 */
#include "Serialization/TestDataStream.h"

#include "Vantry/Math/CBinaryFunctionProxy.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/CFunctionProxy.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Math/TFunction.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CTypeSerializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Vantry::Math;
using Vantry::Runtime::CreateObjectByClassId;
using Vantry::Serialization::MakeTypeContentName;
using VantryTest::TestDataStream;

namespace {

// A flat function that counts its live instances (its clones are plain flat functions).
template <class Flat>
class TTracked : public Flat
{
public:
    // Construction from a value is what raises the count. A copy would lower it on destruction
    // without having raised it, so tracked objects are not to be copied.
    explicit TTracked(double value) : Flat(value) { ++s_live; }
    ~TTracked() override { --s_live; }
    // Each flat class has its own counter, so the two proxy classes do not disturb each other.
    static inline int s_live = 0;
};

// The interface, ids, flat class and evaluation of each proxy class.
template <class P>
struct TProxyTraits;

template <>
struct TProxyTraits<CFunctionProxy>
{
    using Interface = IFunction;
    using Flat = CConstantFunction;
    static constexpr const char* kClassId = "{709DCE8B-8C2B-44c4-AF00-EF02D7F53121}";
    static constexpr const char* kInterfaceId = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";
    // The interface of the other proxy class, for which creation by class id must fail.
    static constexpr const char* kOtherInterfaceId = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";
    // The class id of the shared default function, not of the proxy.
    static constexpr const char* kDefaultClassId = "{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}";
    static const IFunction& Shared() { return TFunction<&FunctionsLibrary::Identity>::GetInstance(); }
    // At x = 1: the identity gives 1.
    static double Evaluate(const IFunction& function) { return function.GetValue(1); }
    static constexpr double kDefaultValue = 1;
};

template <>
struct TProxyTraits<CBinaryFunctionProxy>
{
    using Interface = IBinaryFunction;
    using Flat = CConstantBinaryFunction;
    static constexpr const char* kClassId = "{3F409A8F-20F5-4531-80DA-99441215C125}";
    static constexpr const char* kInterfaceId = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";
    static constexpr const char* kOtherInterfaceId = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";
    static constexpr const char* kDefaultClassId = "{9038848C-7E52-4f6e-AE4A-ED90434DA85A}";
    static const IBinaryFunction& Shared() { return TBinaryFunction<&FunctionsLibrary::Average>::GetInstance(); }
    // At (1, 4): the average gives 2.5.
    static double Evaluate(const IBinaryFunction& function) { return function.GetValue(1, 4); }
    // The arguments 1 and 4 give a result that differs from both, so a proxy that passed on just
    // one argument would be noticed.
    static constexpr double kDefaultValue = 2.5;
};

template <class P>
class FunctionProxyTest : public testing::Test
{
protected:
    using Traits = TProxyTraits<P>;
    using FlatType = typename Traits::Flat;
    using TrackedType = TTracked<FlatType>;

    // The counter is static and outlives a test, so a failed test must not pass its count on to
    // the next.
    void SetUp() override { TrackedType::s_live = 0; }
    // Runs after the locals of the test body are gone, so proxies have already released what they
    // own.
    void TearDown() override { EXPECT_EQ(TrackedType::s_live, 0); }

    // Compares addresses, because an equal value could also come from a clone. The owned flag must
    // be 0, or the proxy would delete the shared instance.
    static void ExpectDefault(const P& proxy)
    {
        EXPECT_EQ(proxy.GetFunctionHolder().Get(), &Traits::Shared());
        EXPECT_EQ(proxy.GetFunctionHolder().GetOwned(), 0);
        EXPECT_EQ(Traits::Evaluate(proxy), Traits::kDefaultValue);
    }

    // The stored form of a flat function of the value under "value", holding only the
    // parts asked for.
    static TestDataStream& StoreValue(TestDataStream& stream, bool withType, double value)
    {
        TestDataStream& child = stream.AddChild("value");
        // The temporary is gone after this statement, so the id has to be a string that outlives
        // the object.
        const char* flatId = FlatType().GetTypeId();
        if (withType)
        {
            child.WriteBool("isNull", false);
            child.WriteString("type", flatId);
        }
        // The values sit one level deeper than the type, in a child whose name is derived from the
        // class id.
        child.AddChild(MakeTypeContentName(flatId).GetString()).WriteFloat64("value", value);
        return child;
    }
};

using ProxyClasses = testing::Types<CFunctionProxy, CBinaryFunctionProxy>;
// Each test below runs once per class in the list, with TypeParam as the proxy class.
TYPED_TEST_SUITE(FunctionProxyTest, ProxyClasses);

} // namespace

TYPED_TEST(FunctionProxyTest, WithoutAFunctionItHoldsTheSharedDefaultUnowned)
{
    this->ExpectDefault(TypeParam());
    // A null function given as owned must drop the flag along with the pointer.
    this->ExpectDefault(TypeParam(nullptr, 1));

    using I = typename TestFixture::Traits::Interface;
    std::unique_ptr<I> pMade(CreateObjectByClassId<I>(TestFixture::Traits::kClassId));
    ASSERT_NE(pMade, nullptr);
    EXPECT_STREQ(pMade->GetTypeId(), TestFixture::Traits::kClassId);
    // The cast to a reference throws if the factory made an object of another class.
    this->ExpectDefault(dynamic_cast<const TypeParam&>(*pMade));
    EXPECT_EQ(CreateObjectByClassId(TestFixture::Traits::kClassId, TestFixture::Traits::kOtherInterfaceId), nullptr);
}

TYPED_TEST(FunctionProxyTest, ForwardsToItsFunctionAndDeletesItOnlyWhenOwned)
{
    using Tracked = typename TestFixture::TrackedType;
    // Declared outside the block so that it outlives both proxies.
    Tracked borrowed(4);
    {
        TypeParam owning(new Tracked(3), 1);
        TypeParam borrowing(&borrowed, 0);
        EXPECT_EQ(TestFixture::Traits::Evaluate(owning), 3);
        EXPECT_EQ(TestFixture::Traits::Evaluate(borrowing), 4);
        EXPECT_EQ(Tracked::s_live, 2);
    }
    // Leaving the block destroys both proxies, yet the count falls from 2 by one: the borrowed
    // function stays.
    EXPECT_EQ(Tracked::s_live, 1);
}

TYPED_TEST(FunctionProxyTest, ExchangingDeletesAnOwnedPredecessorOnly)
{
    using Tracked = typename TestFixture::TrackedType;
    auto* pFirst = new Tracked(1);
    TypeParam proxy(pFirst, 1);
    // Setting the function already held must not delete it, or the proxy would keep a dangling
    // pointer.
    proxy.SetFunction(pFirst, 1);
    EXPECT_EQ(Tracked::s_live, 1);

    Tracked borrowed(2);
    proxy.SetFunction(&borrowed, 0);
    // The count is 1 again because the new function added one and the deletion of the first took
    // one away.
    EXPECT_EQ(Tracked::s_live, 1);
    EXPECT_EQ(TestFixture::Traits::Evaluate(proxy), 2);

    // Null brings back the default, whatever the owned flag says, and the borrowed function must
    // survive this.
    proxy.SetFunction(nullptr, 1);
    this->ExpectDefault(proxy);
    EXPECT_EQ(TestFixture::Traits::Evaluate(borrowed), 2);
}

TYPED_TEST(FunctionProxyTest, CloneOwnsAFreshCloneAndLeavesTheSharedInstanceAlone)
{
    const TypeParam proxy;
    auto* pClone = dynamic_cast<TypeParam*>(proxy.Clone());
    ASSERT_NE(pClone, nullptr);
    // The source does not own its function, but the clone must, since it holds a copy of its own.
    EXPECT_EQ(pClone->GetFunctionHolder().GetOwned(), 1);
    EXPECT_NE(pClone->GetFunctionHolder().Get(), &TestFixture::Traits::Shared());
    EXPECT_STREQ(pClone->GetFunction().GetTypeId(), TestFixture::Traits::kDefaultClassId);
    EXPECT_EQ(TestFixture::Traits::Evaluate(*pClone), TestFixture::Traits::kDefaultValue);
    // If the clone had shared the default instance, this delete would break the proxy checked
    // next.
    delete pClone;
    this->ExpectDefault(proxy);
}

TYPED_TEST(FunctionProxyTest, WritesTheDefaultAsItsClassIdAlone)
{
    TestDataStream stream;
    ASSERT_TRUE(TypeParam().Serialize(stream));
    TestDataStream* pValue = stream.FindChild("value");
    ASSERT_NE(pValue, nullptr);
    // Starts as true so that a read that sets nothing fails the check.
    bool isNull = true;
    ASSERT_TRUE(pValue->ReadBool("isNull", isNull));
    EXPECT_FALSE(isNull);
    char* type = nullptr;
    ASSERT_TRUE(pValue->ReadString("type", type));
    EXPECT_STREQ(type, TestFixture::Traits::kDefaultClassId);
    // The string is read into a new array that the caller has to free.
    delete[] type;
    TestDataStream* pContent = pValue->FindChild(MakeTypeContentName(TestFixture::Traits::kDefaultClassId).GetString());
    ASSERT_NE(pContent, nullptr);
    EXPECT_TRUE(pContent->GetNames().empty());
}

TYPED_TEST(FunctionProxyTest, RoundTripGivesAnOwnedCopyOfTheFunction)
{
    using Flat = typename TestFixture::FlatType;
    const Flat flat(0.1);
    TestDataStream stream;
    // The proxy borrows, because the function lives on the stack.
    ASSERT_TRUE(TypeParam(&flat, 0).Serialize(stream));

    TypeParam readBack;
    EXPECT_TRUE(readBack.DeSerialize(stream));
    EXPECT_EQ(readBack.GetFunctionHolder().GetOwned(), 1);
    EXPECT_NE(readBack.GetFunctionHolder().Get(), &flat);
    EXPECT_STREQ(readBack.GetFunction().GetTypeId(), flat.GetTypeId());
    // Compared exactly: 0.1 has no finite binary form, so storage must keep the full double.
    EXPECT_EQ(TestFixture::Traits::Evaluate(readBack), 0.1);
}

// A complete stream without a readable "value" fails and leaves the default; an owned
// function is deleted. A function stored as null is never held.
TYPED_TEST(FunctionProxyTest, CompleteStreamWithoutAFunctionFallsBackToTheDefault)
{
    using Tracked = typename TestFixture::TrackedType;
    enum EStored
    {
        eNothing,
        eNull,
        eUnknownType,
    };
    for (EStored stored : {eNothing, eNull, eUnknownType})
    {
        SCOPED_TRACE(stored);
        TestDataStream stream;
        if (stored == eNull)
            stream.AddChild("value").WriteBool("isNull", true);
        else if (stored == eUnknownType)
        {
            TestDataStream& value = stream.AddChild("value");
            value.WriteBool("isNull", false);
            value.WriteString("type", "{00000000-0000-0000-0000-000000000000}");
        }

        // Starts with an owned function, so each case shows that the failed read also discards
        // what was held before.
        TypeParam proxy(new Tracked(3), 1);
        EXPECT_FALSE(proxy.DeSerialize(stream));
        this->ExpectDefault(proxy);
        // The proxy is still alive here, so the deletion must have happened during the read.
        EXPECT_EQ(Tracked::s_live, 0);
    }
}

TYPED_TEST(FunctionProxyTest, IncrementalStreamWithoutValueChangesNothing)
{
    using Tracked = typename TestFixture::TrackedType;
    Tracked borrowed(3);
    TypeParam proxy(&borrowed, 0);
    // The argument makes the stream incremental, where a missing value means unchanged instead of
    // an error.
    TestDataStream stream(true);
    EXPECT_TRUE(proxy.DeSerialize(stream));
    EXPECT_EQ(proxy.GetFunctionHolder().Get(), &borrowed);
    EXPECT_EQ(proxy.GetFunctionHolder().GetOwned(), 0);
}

// Changed values only: a borrowed function stays untouched, the proxy owns an updated
// clone. An owned function of the same class is updated in place.
TYPED_TEST(FunctionProxyTest, IncrementalChangesUpdateAClonedOrOwnedFunction)
{
    using Tracked = typename TestFixture::TrackedType;
    Tracked borrowed(5);
    TypeParam borrowing(&borrowed, 0);
    TestDataStream changes(true);
    // No type is stored, so the class has to come from the function the proxy already holds.
    this->StoreValue(changes, false, 7);
    EXPECT_TRUE(borrowing.DeSerialize(changes));
    EXPECT_EQ(TestFixture::Traits::Evaluate(borrowed), 5);
    EXPECT_NE(borrowing.GetFunctionHolder().Get(), &borrowed);
    EXPECT_EQ(borrowing.GetFunctionHolder().GetOwned(), 1);
    EXPECT_EQ(TestFixture::Traits::Evaluate(borrowing), 7);

    auto* pOwned = new Tracked(5);
    TypeParam owning(pOwned, 1);
    TestDataStream typed(true);
    this->StoreValue(typed, true, 9);
    EXPECT_TRUE(owning.DeSerialize(typed));
    // The tracked function reports the id of its flat class, so the stored type matches and the
    // same object is kept.
    EXPECT_EQ(owning.GetFunctionHolder().Get(), pOwned);
    EXPECT_EQ(TestFixture::Traits::Evaluate(owning), 9);
}

// A null stored in an incremental stream must not leave the proxy without a function.
TYPED_TEST(FunctionProxyTest, IncrementalNullStillLeavesAFunction)
{
    using Tracked = typename TestFixture::TrackedType;
    TestDataStream stream(true);
    stream.AddChild("value").WriteBool("isNull", true);
    TypeParam proxy(new Tracked(3), 1);
    // The result is not checked, because the rule concerns what the proxy holds afterwards.
    proxy.DeSerialize(stream);
    this->ExpectDefault(proxy);
    EXPECT_EQ(Tracked::s_live, 0);
}
