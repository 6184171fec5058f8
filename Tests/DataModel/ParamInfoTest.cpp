/*
 * Checks the description of a param: its type, range, texts, metadata, value-to-text converter and
 * position mapper, along with the rules for owning, copying and announcing changes to them. It
 * also checks how values snap to a type and how linear and logarithmic mappers turn values into
 * positions and back. A description carries its own linear mapper, which is used until another is
 * set and follows the range either way. Copies hold clones of the parts, so they do not depend on
 * the source. Live-instance counters show when a part is cloned or deleted.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "Vantry/DataModel/Objects/CLinearPositionMapper.h"
#include "Vantry/DataModel/Objects/CLogPositionMapper.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Support/NonFinite.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;
using VantryTest::CTestMetadata;
using VantryTest::SMetadataCount;
using VantryTest::TagOf;

namespace {


// A value-to-text that counts its live instances.
class CCountedValueToText : public CParamValueToText
{
public:
    // The counter is held by reference, so it must outlive every instance, including clones.
    explicit CCountedValueToText(int& live) : CParamValueToText("%.3f"), m_live(live) { ++m_live; }
    // A copy has to count itself too, or its destructor would push the count too low. The
    // interface is a virtual base, so this most derived class has to initialise it.
    CCountedValueToText(const CCountedValueToText& other) : IParamValueToText(), CParamValueToText(other), m_live(other.m_live)
    {
        ++m_live;
    }
    ~CCountedValueToText() override { --m_live; }
    // Clones as the counted type. An inherited clone would produce an uncounted converter.
    IParamValueToText* Clone() const override { return new CCountedValueToText(*this); }

private:
    int& m_live;
};

TEST(ParamInfoTest, DefaultDescriptionIsAnEmptyRealParamOnItsBuiltInMapper)
{
    const CParamInfo info;
    EXPECT_EQ(info.GetType(), eParamTypeReal);
    EXPECT_STREQ(info.GetName(), "");
    EXPECT_STREQ(info.GetComment(), "");
    // Checked for null first because a unit may be null, and comparing a null string with an empty
    // one would only report a mismatch.
    ASSERT_NE(info.GetUnit(), nullptr);
    EXPECT_STREQ(info.GetUnit(), "");
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetMax(), 0.0);
    EXPECT_EQ(info.GetDefault(), 0.0);
    EXPECT_EQ(info.GetMetadata(), nullptr);
    EXPECT_EQ(info.GetPositionMapper(), &info.GetLinearPositionMapper());
    // The built-in mapper is part of the description, so it is reported as not owned. The default
    // converter is created for it and therefore is owned.
    EXPECT_FALSE(info.IsPositionMapperOwned());
    ASSERT_NE(info.GetValueToText(), nullptr);
    EXPECT_TRUE(info.IsValueToTextOwned());
}

TEST(ParamInfoTest, DefaultValueToTextFollowsTheType)
{
    // Passing null for the converter and mapper selects the defaults for the type. On a 0..10
    // range, 2.6 snaps to 0 for the two-valued types, to 3 for integers and not at all for reals.
    // The unknown type 5 behaves like a real.
    const struct
    {
        unsigned int type;
        const char* one;
        double snappedPosition; // position of 2.6 on a 0..10 range
    } rows[] = {
        {eParamTypeBoolean, "1", 0.0},
        {eParamTypeInteger, "1", 0.3},
        {eParamTypeReal, "1.00", 0.26},
        {eParamTypeTwoState, "1", 0.0},
        {5, "1.00", 0.26},
    };
    for (const auto& row : rows) {
        const CParamInfo info(row.type, "p", nullptr, nullptr, nullptr, 0.0, 10.0, 0.0);
        EXPECT_STREQ(info.GetValueToText()->ValueToText(1.0).GetString(), row.one) << "type " << row.type;
        EXPECT_DOUBLE_EQ(info.GetPositionMapper()->ValueToPosition(2.6), row.snappedPosition) << "type " << row.type;
        // A null unit stays null and is not turned into an empty string.
        EXPECT_EQ(info.GetUnit(), nullptr);
    }
}

TEST(ParamInfoTest, NumericSettersFireOnlyOnAChangeTheOthersAlways)
{
    CParamInfo info(eParamTypeReal, "Gain", "dB", "", nullptr, -12.0, 12.0, 0.0);
    CNotificationCounter counter(info.GetInfoChangedEvent());
    // The converter and mapper live on the stack, so they are passed as borrowed below. An owning
    // description would try to delete them.
    CParamValueToText valueToText("%.1f");
    CLinearPositionMapper mapper(eParamTypeReal, 0.0, 1.0);

    // The rows run in order on one description, so each builds on the state left by those before
    // it. Numeric setters compare first: -0.0 equals 0.0 and fires nothing, and neither does a
    // NaN. The unit, converter and mapper setters fire even when given what is already held.
    const struct
    {
        const char* name;
        std::function<void()> operation;
        int notifications;
    } rows[] = {
        {"SetType, same", [&] { info.SetType(eParamTypeReal); }, 0},
        {"SetType", [&] { info.SetType(eParamTypeInteger); }, 1},
        {"SetMin, same", [&] { info.SetMin(-12.0); }, 0},
        {"SetMin, NaN", [&] { info.SetMin(kNaN); }, 0},
        {"SetMin", [&] { info.SetMin(-24.0); }, 1},
        {"SetMax, same", [&] { info.SetMax(12.0); }, 0},
        {"SetMax", [&] { info.SetMax(6.0); }, 1},
        {"SetDefault, same", [&] { info.SetDefault(0.0); }, 0},
        {"SetDefault, minus zero", [&] { info.SetDefault(-0.0); }, 0},
        {"SetDefault", [&] { info.SetDefault(-6.0); }, 1},
        {"SetUnit, same", [&] { info.SetUnit("dB"); }, 1},
        {"SetUnit, null", [&] { info.SetUnit(nullptr); }, 1},
        {"SetValueToText", [&] { info.SetValueToText(&valueToText, false); }, 1},
        {"SetValueToText, same", [&] { info.SetValueToText(&valueToText, false); }, 1},
        {"SetPositionMapper", [&] { info.SetPositionMapper(&mapper, false); }, 1},
    };
    for (const auto& row : rows) {
        row.operation();
        EXPECT_EQ(counter.Take(), row.notifications) << row.name;
    }
    EXPECT_EQ(info.GetType(), eParamTypeInteger);
    EXPECT_EQ(info.GetMin(), -24.0);
    EXPECT_EQ(info.GetMax(), 6.0);
    EXPECT_EQ(info.GetDefault(), -6.0);
    EXPECT_EQ(info.GetUnit(), nullptr);
}

TEST(ParamInfoTest, SetValueToTextWithTheHeldObjectBorrowedStopsOwningIt)
{
    int live = 0;
    auto* pValueToText = new CCountedValueToText(live);
    {
        CParamInfo info(eParamTypeReal, "Gain", "dB", "", pValueToText, 0.0, 1.0, 0.0);
        EXPECT_TRUE(info.IsValueToTextOwned());
        // Passing the object already held must change only the ownership flag. Deleting the old
        // object first would leave the description with a dangling pointer.
        info.SetValueToText(pValueToText, false);
        EXPECT_EQ(info.GetValueToText(), pValueToText);
        EXPECT_FALSE(info.IsValueToTextOwned());
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 1) << "the description no longer deletes it";
    // Ownership came back to the test, so the delete here is the only one.
    delete pValueToText;

    {
        CParamInfo info(eParamTypeReal, "Gain", "dB", "", new CCountedValueToText(live), 0.0, 1.0, 0.0);
        // The first converter is deleted on replacement and the second with the description, so
        // the count goes back to 1 and then to 0.
        info.SetValueToText(new CCountedValueToText(live), true);
        EXPECT_EQ(live, 1) << "an owned object is deleted when replaced";
    }
    EXPECT_EQ(live, 0);
}

TEST(ParamInfoTest, CopiesCloneEveryPartAndFireOnce)
{
    // The metadata counter is declared first, so it outlives the two originals and the clones that
    // report to it.
    SMetadataCount metadata;
    const CTestMetadata first(metadata, 1);
    const CTestMetadata second(metadata, 2);
    const CParamInfo source(eParamTypeReal, "Frequency", "Hz", "Centre frequency", new CParamValueToText("%.0f"), 20.0, 20000.0,
        1000.0, new CLogPositionMapper(eParamTypeReal, 20.0, 20000.0), &first);

    CParamInfo target(eParamTypeInteger, "Steps", nullptr, "", nullptr, 0.0, 8.0, 2.0, nullptr, &second);
    CNotificationCounter counter(target.GetInfoChangedEvent());

    target.CopyFromParamInfo(source);
    // Many fields change in one copy, but listeners hear of it once, after which the description
    // can be read as a whole.
    EXPECT_EQ(counter.Take(), 1);
    EXPECT_EQ(TagOf(target.GetMetadata()), 2) << "CopyFromParamInfo keeps the metadata";
    EXPECT_STREQ(target.GetName(), "Frequency");
    EXPECT_STREQ(target.GetComment(), "Centre frequency");
    EXPECT_STREQ(target.GetUnit(), "Hz");
    // The same text at a different address shows that the string was copied, not shared.
    EXPECT_NE(target.GetUnit(), source.GetUnit());
    EXPECT_EQ(target.GetType(), eParamTypeReal);
    EXPECT_EQ(target.GetMin(), 20.0);
    EXPECT_EQ(target.GetMax(), 20000.0);
    EXPECT_EQ(target.GetDefault(), 1000.0);
    EXPECT_NE(target.GetValueToText(), source.GetValueToText());
    EXPECT_STREQ(target.GetValueToText()->ValueToText(440.0).GetString(), "440");
    EXPECT_NE(target.GetPositionMapper(), source.GetPositionMapper());
    EXPECT_TRUE(target.IsPositionMapperOwned());
    // The geometric mean of the range, about 632, lies halfway on a log scale. A linear mapper
    // would put it near 0.03, so this shows that the kind of mapper was cloned as well.
    EXPECT_NEAR(target.GetPositionMapper()->ValueToPosition(std::sqrt(20.0 * 20000.0)), 0.5, 1e-12);
    // The built-in linear mapper takes over the copied range even though the log mapper is the one
    // in use.
    EXPECT_DOUBLE_EQ(target.GetLinearPositionMapper().ValueToPosition(20000.0), 1.0);

    target.CopyFrom(source);
    EXPECT_EQ(counter.Take(), 1);
    EXPECT_EQ(TagOf(target.GetMetadata()), 1) << "CopyFrom clones the other's metadata";
    EXPECT_NE(target.GetMetadata(), source.GetMetadata());
    // The four are the two originals and one clone in each description. The target's earlier clone
    // was deleted when it was replaced.
    EXPECT_EQ(metadata.live, 4);

    // Assignment also replaces the metadata, here with none, so the target's clone goes and three
    // remain.
    target = CParamInfo();
    EXPECT_EQ(counter.Take(), 1);
    EXPECT_EQ(target.GetMetadata(), nullptr);
    EXPECT_EQ(metadata.live, 3);
}

TEST(ParamInfoTest, CopyConstructorsHoldOwnedClonesAlsoOfTheBuiltInMapper)
{
    auto pSource = std::make_unique<CParamInfo>(eParamTypeReal, "Gain", "dB", "", nullptr, -12.0, 12.0, 0.0);
    const CParamInfo copy(*pSource);
    // The cast selects the constructor that takes the interface instead of the ordinary copy
    // constructor, so both are covered.
    const CParamInfo fromInterface(static_cast<const IConstParamInfo&>(*pSource));
    // The source is destroyed before the checks, so a copy that still pointed into it would read
    // freed memory.
    pSource.reset();

    for (const CParamInfo* pCopy : {&copy, &fromInterface}) {
        EXPECT_STREQ(pCopy->GetName(), "Gain");
        EXPECT_STREQ(pCopy->GetUnit(), "dB");
        EXPECT_EQ(pCopy->GetMin(), -12.0);
        EXPECT_EQ(pCopy->GetMax(), 12.0);
        EXPECT_TRUE(pCopy->IsPositionMapperOwned());
        // The source was using its built-in mapper. The copy gets an owned clone of it, separate
        // from the copy's own built-in one.
        EXPECT_NE(pCopy->GetPositionMapper(), &pCopy->GetLinearPositionMapper());
        // On -12..12 the value 6 is 18 of 24 units above the minimum, so its position is 0.75.
        EXPECT_DOUBLE_EQ(pCopy->GetPositionMapper()->ValueToPosition(6.0), 0.75);
        EXPECT_DOUBLE_EQ(pCopy->GetLinearPositionMapper().ValueToPosition(6.0), 0.75);
        EXPECT_STREQ(pCopy->GetValueToText()->ValueToText(1.0).GetString(), "1.00");
    }
}

TEST(ParamInfoTest, TheBuiltInMapperFollowsTheRangeWhileAnotherIsInUse)
{
    CParamInfo info(eParamTypeReal, "Frequency", "Hz", "", nullptr, 20.0, 20000.0, 1000.0,
        new CLogPositionMapper(eParamTypeReal, 20.0, 20000.0));
    // The range setters update the built-in mapper only. The log mapper in use keeps the 20..20000
    // it was created with.
    info.SetMax(2000.0);
    info.SetMin(0.0);
    EXPECT_DOUBLE_EQ(info.GetLinearPositionMapper().ValueToPosition(2000.0), 1.0);
    EXPECT_DOUBLE_EQ(info.GetPositionMapper()->ValueToPosition(20000.0), 1.0) << "the log mapper keeps its range";
    info.SetType(eParamTypeInteger);
    EXPECT_EQ(info.GetLinearPositionMapper().GetType(), eParamTypeInteger);
}

TEST(ParamInfoTest, CopyingADescriptionWithoutPartsLeavesThemAbsent)
{
    CParamInfo source(eParamTypeReal, "Gain", "dB", "", nullptr, 0.0, 1.0, 0.0);
    // Setting null here removes the part, whereas null given to the constructor selects a default.
    source.SetValueToText(nullptr, true);
    source.SetPositionMapper(nullptr, false);

    // The target begins with a default converter and mapper, so the copy has to clear them and not
    // merely skip the absent parts.
    CParamInfo target;
    target.CopyFrom(source);
    EXPECT_EQ(target.GetValueToText(), nullptr);
    EXPECT_EQ(target.GetPositionMapper(), nullptr);
    const CParamInfo copy(source);
    EXPECT_EQ(copy.GetValueToText(), nullptr);
    EXPECT_EQ(copy.GetPositionMapper(), nullptr);
}

TEST(ParamInfoTest, SnapValueToParamType)
{
    // Two-valued types give the maximum only above the midpoint: on 5..10 that is 7.5, so 7.0
    // gives 5 and 7.6 gives 10. Integers round halves away from zero, -2.5 to -3 and 2.5 to 3, and
    // are not clamped, so 12.7 gives 13 on 0..10. Unknown types, including negative ones, pass the
    // value through.
    const struct
    {
        int type;
        double value, min, max, expected;
    } rows[] = {
        {eParamTypeBoolean, 0.5, 0.0, 1.0, 0.0},
        {eParamTypeBoolean, 0.51, 0.0, 1.0, 1.0},
        {eParamTypeTwoState, 0.51, 0.0, 1.0, 1.0},
        {eParamTypeBoolean, 7.0, 5.0, 10.0, 5.0},
        {eParamTypeBoolean, 7.6, 5.0, 10.0, 10.0},
        {eParamTypeInteger, -2.5, 0.0, 10.0, -3.0},
        {eParamTypeInteger, 2.4999, 0.0, 10.0, 2.0},
        {eParamTypeInteger, 2.5, 0.0, 10.0, 3.0},
        {eParamTypeInteger, 12.7, 0.0, 10.0, 13.0},
        {eParamTypeReal, 2.4999, 0.0, 10.0, 2.4999},
        {5, 2.4999, 0.0, 10.0, 2.4999},
        {-1, 2.4999, 0.0, 10.0, 2.4999},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SnapValueToParamType(row.type, row.value, row.min, row.max), row.expected)
            << "type " << row.type << ", value " << row.value;
    EXPECT_TRUE(std::isnan(SnapValueToParamType(eParamTypeInteger, kNaN, 0.0, 10.0)));
    // A NaN is not above the midpoint, so a boolean falls to its minimum, while the integer case
    // above keeps the NaN.
    EXPECT_EQ(SnapValueToParamType(eParamTypeBoolean, kNaN, 0.0, 1.0), 0.0);
}

enum class EMapper
{
    Linear,
    Log
};

// One conversion to check. The flag selects the direction: true maps the input value to a
// position, false maps the input position to a value.
struct SMapperRow
{
    EMapper mapper;
    int type;
    double min, max;
    bool toPosition;
    double input, expected;
};

std::unique_ptr<IParamPositionMapper> MakeMapper(const SMapperRow& row)
{
    if (row.mapper == EMapper::Linear)
        return std::make_unique<CLinearPositionMapper>(row.type, row.min, row.max);
    return std::make_unique<CLogPositionMapper>(row.type, row.min, row.max);
}

class PositionMapperTest : public ::testing::TestWithParam<SMapperRow>
{
};

TEST_P(PositionMapperTest, MapsAsTheFormulaSays)
{
    const SMapperRow& row = GetParam();
    const auto pMapper = MakeMapper(row);
    const std::unique_ptr<IParamPositionMapper> pClone(pMapper->Clone());
    // The clone has to give the same result as the mapper it came from, so both go through the
    // same check.
    for (const IParamPositionMapper* p : {pMapper.get(), pClone.get()}) {
        const double result = row.toPosition ? p->ValueToPosition(row.input) : p->PositionToValue(row.input);
        // NaN compares unequal to everything, itself included, so it needs its own check.
        if (std::isnan(row.expected))
            EXPECT_TRUE(std::isnan(result)) << result;
        else
            EXPECT_NEAR(result, row.expected, 1e-9 * std::max(1.0, std::fabs(row.expected)));
    }
}

// These name the direction column, which would otherwise be a bare true or false in each row.
constexpr bool kV2P = true;
constexpr bool kP2V = false;
// About 632.46, which the log mapper on 20..20000 puts at position 0.5.
const double kMean = std::sqrt(20.0 * 20000.0);

// Values snap before they become positions, and results snap after they are computed from
// positions. A log integer at 0.51 on 1..100 gives 10.47, so 10, and a log boolean at 0.9 gives
// 63.1, above the midpoint 50.5, so 100. Nothing is clamped: log position 2.0 on 20..20000 gives
// 20 times 1000 squared. An empty range uses scale 1, so a log value of 100 over a minimum of 10
// gives the natural logarithm of 10. Log ranges with a negative minimum give NaN.
INSTANTIATE_TEST_SUITE_P(ParamInfoTest, PositionMapperTest,
    ::testing::Values(
        // Linear, real: no snapping, no clamping.
        SMapperRow{EMapper::Linear, eParamTypeReal, 0.0, 10.0, kV2P, 2.5, 0.25},
        SMapperRow{EMapper::Linear, eParamTypeReal, 0.0, 10.0, kP2V, 0.25, 2.5},
        SMapperRow{EMapper::Linear, eParamTypeReal, 0.0, 10.0, kV2P, 12.0, 1.2},
        SMapperRow{EMapper::Linear, eParamTypeReal, 0.0, 10.0, kP2V, -0.1, -1.0},
        SMapperRow{EMapper::Linear, eParamTypeReal, 0.0, 10.0, kV2P, kNaN, kNaN},
        // Linear, integer: values rounded first.
        SMapperRow{EMapper::Linear, eParamTypeInteger, 0.0, 10.0, kV2P, 2.5, 0.3},
        SMapperRow{EMapper::Linear, eParamTypeInteger, 0.0, 10.0, kP2V, 0.26, 3.0},
        SMapperRow{EMapper::Linear, eParamTypeInteger, 0.0, 10.0, kV2P, -2.5, -0.3},
        SMapperRow{EMapper::Linear, eParamTypeInteger, 0.0, 10.0, kP2V, kNaN, kNaN},
        // Linear, boolean: min or max.
        SMapperRow{EMapper::Linear, eParamTypeBoolean, 0.0, 1.0, kV2P, 0.5, 0.0},
        SMapperRow{EMapper::Linear, eParamTypeBoolean, 0.0, 1.0, kV2P, 0.51, 1.0},
        SMapperRow{EMapper::Linear, eParamTypeBoolean, 0.0, 1.0, kP2V, 0.5, 0.0},
        SMapperRow{EMapper::Linear, eParamTypeBoolean, 0.0, 1.0, kP2V, 0.75, 1.0},
        SMapperRow{EMapper::Linear, eParamTypeBoolean, 0.0, 1.0, kV2P, kNaN, 0.0},
        // Linear, empty range: scale 1.
        SMapperRow{EMapper::Linear, eParamTypeReal, 5.0, 5.0, kV2P, 6.0, 1.0},
        SMapperRow{EMapper::Linear, eParamTypeReal, 5.0, 5.0, kP2V, 0.5, 5.0},
        SMapperRow{EMapper::Linear, eParamTypeReal, kNaN, 5.0, kV2P, 6.0, kNaN},
        // Log, real.
        SMapperRow{EMapper::Log, eParamTypeReal, 20.0, 20000.0, kV2P, 20.0, 0.0},
        SMapperRow{EMapper::Log, eParamTypeReal, 20.0, 20000.0, kV2P, 20000.0, 1.0},
        SMapperRow{EMapper::Log, eParamTypeReal, 20.0, 20000.0, kV2P, kMean, 0.5},
        SMapperRow{EMapper::Log, eParamTypeReal, 20.0, 20000.0, kP2V, 0.5, kMean},
        SMapperRow{EMapper::Log, eParamTypeReal, 20.0, 20000.0, kP2V, 2.0, 20000.0 * 1000.0},
        SMapperRow{EMapper::Log, eParamTypeReal, 20.0, 20000.0, kV2P, kNaN, kNaN},
        SMapperRow{EMapper::Log, eParamTypeReal, -10.0, 10.0, kV2P, 5.0, kNaN},
        SMapperRow{EMapper::Log, eParamTypeReal, -100.0, -1.0, kP2V, 0.5, kNaN},
        // Log, integer: values rounded.
        SMapperRow{EMapper::Log, eParamTypeInteger, 1.0, 100.0, kP2V, 0.5, 10.0},
        SMapperRow{EMapper::Log, eParamTypeInteger, 1.0, 100.0, kP2V, 0.51, 10.0},
        SMapperRow{EMapper::Log, eParamTypeInteger, 1.0, 100.0, kV2P, 9.6, 0.5},
        // Log, boolean.
        SMapperRow{EMapper::Log, eParamTypeBoolean, 1.0, 100.0, kV2P, 60.0, 1.0},
        SMapperRow{EMapper::Log, eParamTypeBoolean, 1.0, 100.0, kV2P, 40.0, 0.0},
        SMapperRow{EMapper::Log, eParamTypeBoolean, 1.0, 100.0, kP2V, 0.9, 100.0},
        SMapperRow{EMapper::Log, eParamTypeBoolean, 1.0, 100.0, kP2V, 0.5, 1.0},
        // Log with a minimum of 0: only the maximum maps to 1.
        SMapperRow{EMapper::Log, eParamTypeReal, 0.0, 1.0, kV2P, 1.0, 1.0},
        SMapperRow{EMapper::Log, eParamTypeReal, 0.0, 1.0, kV2P, 0.999, 0.0},
        SMapperRow{EMapper::Log, eParamTypeReal, 0.0, 1.0, kV2P, kNaN, 0.0},
        SMapperRow{EMapper::Log, eParamTypeReal, 0.0, 1.0, kP2V, 0.99, 0.0},
        SMapperRow{EMapper::Log, eParamTypeReal, 0.0, 1.0, kP2V, 1.0, 1.0},
        // Log, empty range: scale 1.
        SMapperRow{EMapper::Log, eParamTypeReal, 10.0, 10.0, kV2P, 10.0, 0.0},
        SMapperRow{EMapper::Log, eParamTypeReal, 10.0, 10.0, kV2P, 100.0, 2.302585092994046},
        SMapperRow{EMapper::Log, eParamTypeReal, 10.0, 10.0, kP2V, 0.3, 10.0}));

TEST(ParamInfoTest, AClonedMapperIsIndependent)
{
    CLinearPositionMapper mapper(eParamTypeInteger, 0.0, 10.0);
    const std::unique_ptr<IParamPositionMapper> pClone(mapper.Clone());
    auto* pLinearClone = dynamic_cast<CLinearPositionMapper*>(pClone.get());
    // Stops the test when the clone has another concrete type, since the lines below dereference
    // the result.
    ASSERT_NE(pLinearClone, nullptr);
    EXPECT_EQ(pLinearClone->GetType(), eParamTypeInteger);
    // The scale is one over the range width: 0.1 for 10, then 0.05 once the clone's maximum is 20.
    EXPECT_EQ(pLinearClone->GetScale(), 0.1);

    pLinearClone->SetMax(20.0);
    pLinearClone->SetType(eParamTypeReal);
    EXPECT_EQ(pLinearClone->GetScale(), 0.05);
    EXPECT_EQ(mapper.GetMax(), 10.0);
    // The original still rounds as an integer on 0..10: 2.5 becomes 3, position 0.3. Shared state
    // would give 0.125 here.
    EXPECT_DOUBLE_EQ(mapper.ValueToPosition(2.5), 0.3);

    const CLogPositionMapper log(eParamTypeReal, 20.0, 20000.0);
    const std::unique_ptr<IParamPositionMapper> pLogClone(log.Clone());
    const auto* pLog = dynamic_cast<const CLogPositionMapper*>(pLogClone.get());
    ASSERT_NE(pLog, nullptr);
    EXPECT_EQ(pLog->GetScale(), log.GetScale());
    EXPECT_EQ(pLog->GetMin(), 20.0);
    EXPECT_EQ(pLog->GetMax(), 20000.0);
}

} // namespace
