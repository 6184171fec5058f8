#pragma once

#include "Serialization/TestDataStream.h"

#include "Vantry/Math/CConstant.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Math/TFunction.h"
#include "Vantry/Serialization/CTypeSerializer.h"

#include <gtest/gtest.h>

#include <string>

namespace VantryTest {

// The library functions the function trees are built from.
using Identity = Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::Identity>;
using Negate = Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::Negate>;
using Square = Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::Square>;
using SquareRoot = Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::SquareRoot>;
using Log = Vantry::Math::TFunction<&Vantry::Math::FunctionsLibrary::Log>;
using Average = Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::Average>;
using Sum = Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::Sum>;
using Difference = Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::Difference>;
using Power = Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::Power>;
using GreaterThan = Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::GreaterThan>;
using X = Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::X>;
using Y = Vantry::Math::TBinaryFunction<&Vantry::Math::FunctionsLibrary::Y>;

inline constexpr const char* kIFunctionId = "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}";
inline constexpr const char* kIBinaryFunctionId = "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}";
inline constexpr const char* kIConstantId = "{EAD44198-7EE3-4880-BC12-476597EF40AA}";

// Live instances and evaluations of the tracked flat functions, all kinds together.
struct STrackedCounts
{
    static inline int live = 0;
    static inline int evaluations = 0;
};

// A flat function of the class Flat that counts its instances and evaluations. Stored and
// cloned as a plain Flat (clones are not tracked), so stored data reads into it in place.
template <class Flat>
class TTracked : public Flat
{
public:
    explicit TTracked(double value) : Flat(value) { ++STrackedCounts::live; }
    TTracked(const TTracked& other) : Flat(other) { ++STrackedCounts::live; }
    ~TTracked() override { --STrackedCounts::live; }

    template <class... Args>
    double Evaluate(Args... args) const
    {
        ++STrackedCounts::evaluations;
        return Flat::GetValue(args...);
    }
};

class CTrackedConstant : public TTracked<Vantry::Math::CConstant>
{
public:
    using TTracked::TTracked;
    double GetValue() const override { return Evaluate(); }
};

class CTrackedFunction : public TTracked<Vantry::Math::CConstantFunction>
{
public:
    using TTracked::TTracked;
    double GetValue(double x) const override { return Evaluate(x); }
};

class CTrackedBinaryFunction : public TTracked<Vantry::Math::CConstantBinaryFunction>
{
public:
    using TTracked::TTracked;
    double GetValue(double x, double y) const override { return Evaluate(x, y); }
};

// Resets the counts and checks that every tracked function was released.
class TrackedFunctionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        STrackedCounts::live = 0;
        STrackedCounts::evaluations = 0;
    }
    void TearDown() override { EXPECT_EQ(STrackedCounts::live, 0); }
};

// The class id stored under the child name (a polymorphic member), or "" when absent.
inline std::string StoredType(TestDataStream& stream, const char* name)
{
    TestDataStream* pChild = stream.FindChild(name);
    char* type = nullptr;
    if (pChild == nullptr || !pChild->ReadString("type", type))
        return "";
    std::string result(type);
    delete[] type;
    return result;
}

// Stores the member under the name as null ("isNull" true).
inline void StoreNull(TestDataStream& stream, const char* name)
{
    stream.AddChild(name).WriteBool("isNull", true);
}

// Rewrites a stored flat member as an incremental difference carries it when its class did
// not change: no "isNull", no "type", only the content with the new "value".
inline void ChangeStoredValue(TestDataStream& stream, const char* name, double value)
{
    TestDataStream& child = *stream.FindChild(name);
    const std::string type = StoredType(stream, name);
    child.Remove("isNull");
    child.Remove("type");
    child.FindChild(Vantry::Serialization::MakeTypeContentName(type.c_str()).GetString())->WriteFloat64("value", value);
}

} // namespace VantryTest
