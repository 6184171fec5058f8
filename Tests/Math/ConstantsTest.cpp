/*
 * Runs one set of typed tests over the constant classes for no, one and two arguments, with
 * TConstantTraits supplying the interface, the ids and the points to evaluate. The tests cover
 * evaluation, creation through the registry, cloning and storage under the single name "value". A
 * complete stream must supply that value, whereas an incremental one may leave it out.
 */
#include "Serialization/TestDataStream.h"

#include "Vantry/Math/CConstant.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Math;
using Vantry::Runtime::CreateObjectByClassId;
using VantryTest::TestDataStream;

namespace {


// The interface, ids and probe points of each constant class.
template <class C>
struct TConstantTraits;

template <>
struct TConstantTraits<CConstant>
{
    using Interface = IConstant;
    static constexpr const char* kClassId = "{8794ACBA-1CC8-4ab8-902F-3A2C352E66CE}";
    // An interface id for which the registry must refuse to make this class.
    static constexpr const char* kOtherInterfaceId = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";
    static std::vector<double> Evaluate(const IConstant& constant) { return {constant.GetValue()}; }
};

template <>
struct TConstantTraits<CConstantFunction>
{
    using Interface = IFunction;
    static constexpr const char* kClassId = "{72E2E475-5248-41cb-BBE2-9E1F1E4BAF30}";
    static constexpr const char* kOtherInterfaceId = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";
    static std::vector<double> Evaluate(const IFunction& function)
    {
        // The value is also asked for through the base interface, which must give the same
        // constant as the direct call.
        const IBaseFunction& base = function;
        return {function.GetValue(-1e300), function.GetValue(0), function.GetValue(kNaN), base.GetValue(7)};
    }
};

template <>
struct TConstantTraits<CConstantBinaryFunction>
{
    using Interface = IBinaryFunction;
    static constexpr const char* kClassId = "{D21815E0-885C-4996-B493-90E08E953055}";
    static constexpr const char* kOtherInterfaceId = "{EAD44198-7EE3-4880-BC12-476597EF40AA}";
    static std::vector<double> Evaluate(const IBinaryFunction& function)
    {
        // NaN arguments reveal a result that is calculated from them: it would be NaN too, and NaN
        // never compares equal to the expected value.
        return {function.GetValue(-1e300, 0), function.GetValue(0, 1e300), function.GetValue(kNaN, kNaN)};
    }
};

template <class C>
class ConstantsTest : public testing::Test
{
protected:
    using Traits = TConstantTraits<C>;
    using Interface = typename Traits::Interface;

    static void ExpectEverywhere(const Interface& constant, double value)
    {
        for (double v : Traits::Evaluate(constant))
            EXPECT_EQ(v, value);
    }

    static double ValueOf(const Interface& constant) { return Traits::Evaluate(constant).front(); }
};

using ConstantClasses = testing::Types<CConstant, CConstantFunction, CConstantBinaryFunction>;
// A class added to the list also needs its own TConstantTraits specialization, because the primary
// template is only declared and would not compile.
TYPED_TEST_SUITE(ConstantsTest, ConstantClasses);

} // namespace

TYPED_TEST(ConstantsTest, GivesItsValueWhateverItIsAsked)
{
    TypeParam constant(3);
    // The explicit this is needed because the fixture is a dependent base class in a typed test,
    // where unqualified names are not looked up.
    this->ExpectEverywhere(constant, 3);
    constant.SetValue(-2.5);
    this->ExpectEverywhere(constant, -2.5);
}

TYPED_TEST(ConstantsTest, FactoryMakesAZeroOfTheClassForItsInterfaceOnly)
{
    using I = typename TestFixture::Interface;
    const char* classId = TestFixture::Traits::kClassId;
    // The object is deleted through its interface pointer.
    std::unique_ptr<I> pMade(CreateObjectByClassId<I>(classId));
    ASSERT_NE(pMade, nullptr);
    EXPECT_STREQ(pMade->GetTypeId(), classId);
    this->ExpectEverywhere(*pMade, 0);

    EXPECT_EQ(CreateObjectByClassId(classId, TestFixture::Traits::kOtherInterfaceId), nullptr);
}

TYPED_TEST(ConstantsTest, CloneIsAnIndependentCopy)
{
    TypeParam constant(4);
    std::unique_ptr<typename TestFixture::Interface> pClone(constant.Clone());
    ASSERT_NE(pClone, nullptr);
    EXPECT_STREQ(pClone->GetTypeId(), constant.GetTypeId());
    // Changing the source after cloning shows that the clone holds its own value: it must still
    // give 4.
    constant.SetValue(5);
    this->ExpectEverywhere(*pClone, 4);
}

// One 64-bit float "value", read back bit for bit.
TYPED_TEST(ConstantsTest, StoresOneFloat64AndReadsItBackExactly)
{
    TestDataStream stream;
    ASSERT_TRUE(TypeParam(0.1).Serialize(stream));
    EXPECT_EQ(stream.GetNames(), std::vector<std::string>{"value"});
    double stored = 0;
    // The raw read checks the stored type as well as the number. A 32-bit float could not hold 0.1
    // to double precision, so the exact comparison would fail.
    ASSERT_TRUE(stream.ReadFloat64("value", stored));
    EXPECT_EQ(stored, 0.1);

    // Starting from 7 makes sure that the 0.1 below comes from the stream.
    TypeParam readBack(7);
    EXPECT_TRUE(readBack.DeSerialize(stream));
    this->ExpectEverywhere(readBack, 0.1);
}

TYPED_TEST(ConstantsTest, RoundTripsAsAPolymorphicObject)
{
    using I = typename TestFixture::Interface;
    TestDataStream stream;
    const TypeParam constant(-1.0 / 3.0);
    // The type id is written along with the value, so the reader can create the object knowing
    // only the interface.
    ASSERT_TRUE(stream.WriteObject("value", Vantry::Serialization::CTypeSerializer(&constant)));

    I* pRead = nullptr;
    Vantry::Serialization::TRuntimeDeSerializer<I> reader(&pRead);
    ASSERT_TRUE(stream.ReadObject("value", reader));
    // The reader leaves a new object in pRead, and the test takes ownership at once so that a
    // later failed assertion does not leak it.
    std::unique_ptr<I> pOwned(pRead);
    ASSERT_NE(pOwned, nullptr);
    EXPECT_STREQ(pOwned->GetTypeId(), TestFixture::Traits::kClassId);
    this->ExpectEverywhere(*pOwned, -1.0 / 3.0);
}

// A complete stream without a readable 64-bit "value" resets the value to 0 and fails;
// an incremental one keeps it and succeeds. Reading is strictly typed.
TYPED_TEST(ConstantsTest, MissingOrMistypedValue)
{
    enum EStored
    {
        eNothing,
        eFloat32,
        eText,
    };
    for (EStored stored : {eNothing, eFloat32, eText})
    {
        for (bool incremental : {false, true})
        {
            SCOPED_TRACE(std::to_string(stored) + (incremental ? " incremental" : " complete"));
            TestDataStream stream(incremental);
            // 0.5 is exact in both float sizes, so a refusal here is due to the stored type and
            // not to lost precision.
            if (stored == eFloat32)
                stream.WriteFloat32("value", 0.5f);
            else if (stored == eText)
                stream.WriteString("value", "0.5");

            // The start value 7 differs from the reset value 0 and from the stored 0.5, so
            // keeping, resetting and converting can be told apart.
            TypeParam constant(7);
            EXPECT_EQ(constant.DeSerialize(stream), incremental);
            this->ExpectEverywhere(constant, incremental ? 7 : 0);
        }
    }
}
