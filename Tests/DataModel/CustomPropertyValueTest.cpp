/*
 * Checks property values that hold either nothing or a function: class ids, cloning, equality,
 * creation through the runtime factory, and stream reads. A wrapper keeps its function in a holder
 * that its clones share, so the tests watch the share count and an untouched clone to see when a
 * read detaches the wrapper. A stream built with true is incremental, where a missing "object"
 * child means unchanged; in a complete stream the same gap empties the wrapper. The incremental
 * test sends one wrapper through a chain of reads, each starting from what the last one left.
 */
#include <gtest/gtest.h>

#include "Serialization/TestDataStream.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/DataModel/Objects/GenericPropertyValueWrapper.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TFunction.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CTypeSerializer.h"

#include <memory>

using namespace Vantry::DataModel::Objects;
using Vantry::Math::CConstantBinaryFunction;
using Vantry::Math::CConstantFunction;
using Vantry::Math::IFunction;
using Vantry::Serialization::MakeTypeContentName;
using VantryTest::TestDataStream;

namespace {

const char kPropertyValueId[] = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";
const char kEmptyId[] = "{161949FE-1A10-44e5-80F6-0B946CA65F5B}";
const char kFunctionWrapperId[] = "{60E838D9-DCCA-411A-ACB4-8467D45379C0}";
const char kBinaryWrapperId[] = "{07CCE9DC-E06A-43B9-B552-9D297CC5ED98}";
const char kFunctionId[] = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";
const char kConstantId[] = "{72E2E475-5248-41cb-BBE2-9E1F1E4BAF30}";

// The wrapper must hold a function, because GetFunction() gives null for an empty one. The
// argument 0.0 has no influence on the constant functions passed through here.
double ValueOf(const CFunctionPropertyValue& wrapper)
{
    return wrapper.GetFunction()->GetValue(0.0);
}

// A stored child "object" holding a flat function; withType adds "isNull" and "type".
void StoreConstant(TestDataStream& stream, bool withType, double value)
{
    TestDataStream& child = stream.AddChild("object");
    if (withType)
    {
        child.WriteBool("isNull", false);
        child.WriteString("type", kConstantId);
    }
    // The function's own fields sit one level deeper, in a child named after its class id. A
    // reader therefore has to know the class first: from "type" if it is written, otherwise from
    // the function already held.
    child.AddChild(MakeTypeContentName(kConstantId).GetString()).WriteFloat64("value", value);
}

TEST(CustomPropertyValueTest, EmptyValueAnswersOnlyItsClassIdAndEqualsOnlyEmptyValues)
{
    CEmptyDynamicPropertyValue empty;
    EXPECT_STREQ(empty.GetTypeId(), kEmptyId);
    EXPECT_EQ(empty.QueryInterface(kEmptyId), static_cast<void*>(&empty));
    // The id under which the factory test below requests these values is not one that
    // QueryInterface answers, and a null id gives null as well.
    EXPECT_EQ(empty.QueryInterface(kPropertyValueId), nullptr);
    EXPECT_EQ(empty.QueryConstInterface(nullptr), nullptr);

    std::unique_ptr<IDynamicPropertyValue> pClone(empty.Clone());
    EXPECT_TRUE(empty.Equals(*pClone));
    // Both directions are checked because each class has its own Equals. A wrapper without a
    // function is still not an empty value.
    EXPECT_FALSE(empty.Equals(CFunctionPropertyValue()));
    EXPECT_FALSE(CFunctionPropertyValue().Equals(empty));

    TestDataStream stream;
    EXPECT_TRUE(empty.Serialize(stream));
    EXPECT_TRUE(empty.DeSerialize(stream));
}

TEST(CustomPropertyValueTest, WrapperAnswersItsClassIdAndTheHeldFunction)
{
    CFunctionPropertyValue wrapper(CConstantFunction(2.0));
    EXPECT_STREQ(wrapper.GetTypeId(), kFunctionWrapperId);
    EXPECT_STREQ(CBinaryFunctionPropertyValue().GetTypeId(), kBinaryWrapperId);
    EXPECT_EQ(wrapper.QueryInterface(kFunctionWrapperId), static_cast<void*>(&wrapper));
    // An id that belongs to the function is answered with the held function's own pointer, not the
    // wrapper's. With nothing held, the same id gives null, as the last check shows.
    EXPECT_EQ(wrapper.QueryConstInterface(kFunctionId), wrapper.GetFunction());
    EXPECT_EQ(wrapper.QueryInterface(kBinaryWrapperId), nullptr);
    EXPECT_EQ(wrapper.QueryInterface(nullptr), nullptr);
    EXPECT_EQ(CFunctionPropertyValue().QueryInterface(kFunctionId), nullptr);
}

TEST(CustomPropertyValueTest, ClonesShareTheHolderAndOutliveTheOriginal)
{
    auto pWrapper = std::make_unique<CFunctionPropertyValue>(CConstantFunction(3.0));
    std::unique_ptr<IDynamicPropertyValue> pClone(pWrapper->Clone());
    // The original and the clone count as two shares of one holder. Equality compares that holder,
    // which is why the separately built 3.0 below is unequal, while two wrappers that hold nothing
    // are equal.
    EXPECT_EQ(pWrapper->GetShareCount(), 2);
    EXPECT_TRUE(pWrapper->Equals(*pClone));
    EXPECT_TRUE(pClone->Equals(*pWrapper));

    // Equal functions in distinct holders are different values.
    EXPECT_FALSE(pWrapper->Equals(CFunctionPropertyValue(CConstantFunction(3.0))));
    EXPECT_TRUE(CFunctionPropertyValue().Equals(CFunctionPropertyValue()));

    // Destroying the original gives up its share, so the count drops from 2 to 1 and the function
    // lives on in the clone.
    pWrapper.reset();
    const auto& clone = dynamic_cast<const CFunctionPropertyValue&>(*pClone);
    EXPECT_EQ(clone.GetShareCount(), 1);
    EXPECT_EQ(ValueOf(clone), 3.0);
}

TEST(CustomPropertyValueTest, RegistryRecreatesEachClassById)
{
    for (const char* pClassId : {kEmptyId, kFunctionWrapperId, kBinaryWrapperId})
    {
        // The cast is unchecked, so the interface id requested must be the one for
        // IDynamicPropertyValue. The caller owns the new object.
        std::unique_ptr<IDynamicPropertyValue> pValue(static_cast<IDynamicPropertyValue*>(
            Vantry::Runtime::CreateObjectByClassId(pClassId, kPropertyValueId)));
        ASSERT_NE(pValue, nullptr) << pClassId;
        EXPECT_STREQ(pValue->GetTypeId(), pClassId);
    }
    // The class exists, but it does not offer the requested interface, so the factory gives null.
    EXPECT_EQ(Vantry::Runtime::CreateObjectByClassId(kEmptyId, kFunctionId), nullptr);
}

TEST(CustomPropertyValueTest, CompleteStreamsRoundTripAFunctionAndNothing)
{
    TestDataStream stream;
    ASSERT_TRUE(CFunctionPropertyValue(CConstantFunction(4.0)).Serialize(stream));
    CFunctionPropertyValue read;
    EXPECT_TRUE(read.DeSerialize(stream));
    ASSERT_NE(read.GetFunction(), nullptr);
    EXPECT_EQ(ValueOf(read), 4.0);

    TestDataStream nullStream;
    ASSERT_TRUE(CFunctionPropertyValue().Serialize(nullStream));
    // Starts as false so that the true checked below can only have come from the stream.
    bool isNull = false;
    ASSERT_NE(nullStream.FindChild("object"), nullptr);
    EXPECT_TRUE(nullStream.FindChild("object")->ReadBool("isNull", isNull));
    EXPECT_TRUE(isNull);
    // The wrapper still holds 4.0 from the first stream, so this shows that a stored null clears
    // an existing function and counts as a successful read.
    EXPECT_TRUE(read.DeSerialize(nullStream));
    EXPECT_EQ(read.GetFunction(), nullptr);

    // A complete stream without the child empties the wrapper and fails.
    CFunctionPropertyValue held(CConstantFunction(1.0));
    TestDataStream nothing;
    EXPECT_FALSE(held.DeSerialize(nothing));
    EXPECT_EQ(held.GetFunction(), nullptr);
}

TEST(CustomPropertyValueTest, CompleteReadOfAnotherClassReplacesTheFunctionAndLeavesClones)
{
    // Identity returns its argument, so the clone's 7.0 for 7.0 at the end cannot be mistaken for
    // the constant 5.0 read into the wrapper.
    CFunctionPropertyValue wrapper(Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::Identity>::GetInstance());
    std::unique_ptr<IDynamicPropertyValue> pClone(wrapper.Clone());

    TestDataStream stream;
    StoreConstant(stream, true, 5.0);
    EXPECT_TRUE(wrapper.DeSerialize(stream));
    EXPECT_STREQ(wrapper.GetFunction()->GetTypeId(), kConstantId);
    EXPECT_EQ(ValueOf(wrapper), 5.0);
    // The wrapper shared its holder with the clone before the read. The new function went into a
    // holder of its own, so the count is 1 and the two no longer compare equal.
    EXPECT_EQ(wrapper.GetShareCount(), 1);
    EXPECT_FALSE(wrapper.Equals(*pClone));
    EXPECT_EQ(dynamic_cast<const CFunctionPropertyValue&>(*pClone).GetFunction()->GetValue(7.0), 7.0);
}

TEST(CustomPropertyValueTest, IncrementalReadsChangeACopyOrNothing)
{
    CFunctionPropertyValue wrapper(CConstantFunction(2.0));
    std::unique_ptr<IDynamicPropertyValue> pClone(wrapper.Clone());

    // Absent means unchanged, and the read reports failure.
    TestDataStream absent(true);
    EXPECT_FALSE(wrapper.DeSerialize(absent));
    EXPECT_TRUE(wrapper.Equals(*pClone));

    // A change without type goes into a copy of the held function.
    TestDataStream change(true);
    // Without "type" the held constant's class decides which content child is read, and
    // StoreConstant names that child with the same class id. The wrapper goes from 2.0 to 6.0
    // while the clone keeps 2.0.
    StoreConstant(change, false, 6.0);
    EXPECT_TRUE(wrapper.DeSerialize(change));
    EXPECT_EQ(ValueOf(wrapper), 6.0);
    EXPECT_EQ(dynamic_cast<const CFunctionPropertyValue&>(*pClone).GetFunction()->GetValue(0.0), 2.0);

    // A change the copy cannot read leaves the copy as it was.
    TestDataStream bad(true);
    // The child is present but has no content for the constant, so the read fails inside the
    // function and not for want of "object".
    bad.AddChild("object");
    EXPECT_FALSE(wrapper.DeSerialize(bad));
    ASSERT_NE(wrapper.GetFunction(), nullptr);
    EXPECT_EQ(ValueOf(wrapper), 6.0);

    // A change naming a class that cannot be made keeps the held function.
    TestDataStream unknown(true);
    unknown.AddChild("object").WriteString("type", "{00000000-0000-0000-0000-000000000000}");
    EXPECT_FALSE(wrapper.DeSerialize(unknown));
    ASSERT_NE(wrapper.GetFunction(), nullptr);
    EXPECT_EQ(ValueOf(wrapper), 6.0);

    // An incremental null empties it.
    TestDataStream null(true);
    // Unlike a missing child, a stored null is a real change: the read succeeds and the function
    // is dropped.
    null.AddChild("object").WriteBool("isNull", true);
    EXPECT_TRUE(wrapper.DeSerialize(null));
    EXPECT_EQ(wrapper.GetFunction(), nullptr);
}

} // namespace
