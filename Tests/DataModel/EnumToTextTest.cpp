/*
 * Checks an enumeration that maps a semicolon-separated list of texts to consecutive integers from
 * a first index, and a builder that puts such an enumeration into a parameter description. The
 * conversions are driven by tables, one row per case. In the builder tests a non-empty list makes
 * the description use the enumeration, an empty one brings back the fallback, and a new minimum
 * moves the first index. The closing tests follow the description after its builder is destroyed
 * or disconnected, when it must go on giving the same texts.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamTextEnumValueBuilderString.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"

#include <limits>
#include <memory>
#include <string>

using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;

namespace {

constexpr const char* kOut = CEnumToText::kOutOfBoundsText;

TEST(EnumToTextTest, ValuesToTexts)
{
    // Values round to the nearest integer, halves away from zero: 0.5 picks item 1, -0.4 picks
    // item 0, and -0.5 becomes -1, which is out of bounds. The first index is then subtracted, so
    // 11 with first index 10 gives item 1, "B". NaN, infinities and values beyond the int range
    // must give the out-of-bounds text too. A separator always makes a further item: "a;" holds
    // "a" and an empty text, so only 2 is out of bounds, while an empty or null list has no items.
    const struct
    {
        const char* list;
        int first;
        double value;
        const char* text;
    } rows[] = {
        {"Off;On", 0, 0, "Off"},
        {"Off;On", 0, 1, "On"},
        {"Off;On", 0, 0.5, "On"},
        {"Off;On", 0, 0.49, "Off"},
        {"Off;On", 0, -0.5, kOut},
        {"Off;On", 0, -0.4, "Off"},
        {"Off;On", 0, 2, kOut},
        {"Off;On", 0, std::numeric_limits<double>::quiet_NaN(), kOut},
        {"Off;On", 0, 1e300, kOut},
        {"Off;On", 0, -1e300, kOut},
        {"Off;On", 0, std::numeric_limits<double>::infinity(), kOut},
        {"A;B;C", 10, 11, "B"},
        {"A;B;C", 10, 9, kOut},
        {"A;B;C", 10, 1e300, kOut},
        {"A;B;C", 10, -3e9, kOut},
        {"A;B;C", -2147483647 - 1, -2147483648.0, "A"},
        {"", 0, 0, kOut},
        {nullptr, 0, 0, kOut},
        {";", 0, 1, ""},
        {"a;", 0, 0, "a"},
        {"a;", 0, 1, ""},
        {"a;", 0, 2, kOut},
    };
    for (const auto& row : rows)
    {
        const CEnumToText enumeration(row.list, row.first);
        EXPECT_STREQ(enumeration.ValueToText(row.value).GetString(), row.text)
            << (row.list ? row.list : "null") << " " << row.value;
    }
}

TEST(EnumToTextTest, TextsToValues)
{
    // The whole text is matched against the items first, then read as a number. "C" with first
    // index 10 gives 12, but "1" gives plain 1: a number is the value itself, not a position, and
    // it may lie outside the list, as "5" does. An empty text is found only if the list has an
    // empty item, as ";x" does. In the last row only the ASCII letter differs in case; the bytes
    // around it are equal.
    const struct
    {
        const char* list;
        int first;
        bool caseSensitive;
        const char* text;
        bool read;
        double value;
    } rows[] = {
        {"Off;On", 0, false, "on", true, 1},
        {"Off;On", 0, false, "ON", true, 1},
        {"Off;On", 0, false, "Off", true, 0},
        {"Off;On", 0, false, "5", true, 5},
        {"Off;On", 0, false, "x", false, 0},
        {"Off;On", 0, false, "O", false, 0},
        {"Off;On", 0, false, "Onn", false, 0},
        {"Off;On", 0, false, nullptr, false, 0},
        {"Off;On", 0, true, "on", false, 0},
        {"Off;On", 0, true, "On", true, 1},
        {"A;B;C", 10, false, "C", true, 12},
        {"A;B;C", 10, false, "1", true, 1},
        {"", 0, false, "7", true, 7},
        {"", 0, false, "", false, 0},
        {";x", 3, false, "", true, 3},
        {"\xC3\xA9t\xC3\xA9;b", 0, false, "\xC3\xA9T\xC3\xA9", true, 0},
    };
    for (const auto& row : rows)
    {
        CEnumToText enumeration(row.list, row.first);
        enumeration.SetCaseSensitive(row.caseSensitive);
        // No row expects -99, so finding it afterwards proves that a failed conversion leaves the
        // output untouched.
        double value = -99;
        EXPECT_EQ(enumeration.TextToValue(row.text, value), row.read) << row.list << " " << (row.text ? row.text : "");
        EXPECT_EQ(value, row.read ? row.value : -99) << row.list << " " << (row.text ? row.text : "");
    }
}

TEST(EnumToTextTest, ManyItemsAndClones)
{
    std::string list;
    // Item i is the text of 2 * i and has the value i + 1. So 5000 is item 4999, "9998", and 3 is
    // item 2, "4".
    for (int i = 0; i < 5000; ++i)
        list += (i ? ";" : "") + std::to_string(i * 2);
    CEnumToText enumeration(list.c_str(), 1);
    enumeration.SetCaseSensitive(true);
    EXPECT_EQ(enumeration.GetCount(), 5000);
    EXPECT_STREQ(enumeration.ValueToText(5000).GetString(), "9998");
    const std::unique_ptr<IParamValueToText> pClone(enumeration.Clone());
    // Changing the original after cloning shows that the clone has its own items.
    enumeration.SetItems("x", 0);
    EXPECT_STREQ(pClone->ValueToText(3).GetString(), "4");
    double value = 0;
    // Read as a number this would give 9998. The expected 5000 shows that the list is searched
    // before the text is taken as a number.
    EXPECT_TRUE(pClone->TextToValue("9998", value));
    EXPECT_EQ(value, 5000);
    EXPECT_TRUE(dynamic_cast<const CEnumToText&>(*pClone).IsCaseSensitive());
}

TEST(EnumToTextTest, FirstIndexIsLimitedToTheIntRange)
{
    // Rounds halves away from zero, limits values outside the int range to its nearest end, and
    // turns NaN into 0, so every double gives a usable index.
    const struct
    {
        double value;
        int index;
    } rows[] = {{0.5, 1}, {-0.5, -1}, {2.4, 2}, {1e300, 2147483647}, {-1e300, -2147483647 - 1},
        {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& row : rows)
        EXPECT_EQ(CEnumToText::RoundToFirstIndex(row.value), row.index) << row.value;
}

// A param description with an enumeration builder over a fallback printing "%.1f".
struct SEnumParam
{
    SEnumParam()
    {
        param.GetDescription().SetType(eParamTypeInteger);
        param.GetDescription().SetMax(2);
        // The raw pointer is kept only to compare addresses; this struct never deletes it.
        pFallback = new CParamValueToText("%.1f");
        pBuilder = std::make_unique<CParamTextEnumValueBuilderString>(&param.GetDescription(), pFallback);
    }

    std::string Text(double value) const
    {
        return param.GetInfo().GetValueToText()->ValueToText(value).GetString();
    }

    CCaptureParam param;
    CParamValueToText* pFallback = nullptr;
    // Declared after param, so the builder is destroyed first, while the description it points to
    // still exists.
    std::unique_ptr<CParamTextEnumValueBuilderString> pBuilder;
};

TEST(EnumValueBuilderTest, EmptyListGivesTheFallbackAndAListTheEnumeration)
{
    SEnumParam p;
    EXPECT_EQ(p.param.GetInfo().GetValueToText(), p.pFallback);
    EXPECT_EQ(p.Text(1), "1.0");
    p.pBuilder->SetValue("Low;Mid;High");
    EXPECT_EQ(p.param.GetInfo().GetValueToText(), &p.pBuilder->GetEnumeration());
    EXPECT_EQ(p.Text(1), "Mid");
    EXPECT_STREQ(p.pBuilder->GetValue(), "Low;Mid;High");
    // Returning to the fallback works only if it was kept alive while the enumeration was in use.
    p.pBuilder->SetValue("");
    EXPECT_EQ(p.param.GetInfo().GetValueToText(), p.pFallback);
    p.pBuilder->SetValue("Low;Mid;High");

    // Raising the minimum shifts the first index.
    p.param.GetDescription().SetMin(1);
    EXPECT_EQ(p.pBuilder->GetEnumeration().GetFirstIndex(), 1);
    EXPECT_EQ(p.Text(1), "Low");
    p.pBuilder->SetCaseSensitive(true);
    double value = 0;
    // With the first index at 1, "High" is 1 + 2 = 3. "high" fails because case now matters and it
    // is no number either.
    EXPECT_FALSE(p.param.GetInfo().GetValueToText()->TextToValue("high", value));
    EXPECT_TRUE(p.param.GetInfo().GetValueToText()->TextToValue("High", value));
    EXPECT_EQ(value, 3);
}

TEST(EnumValueBuilderTest, DescriptionKeepsItsTextsAfterTheBuilder)
{
    // Destroyed while the description uses the enumeration, then the fallback.
    for (const char* list : {"Off;On", ""})
    {
        SEnumParam p;
        p.pBuilder->SetValue(list);
        const std::string before = p.Text(1);
        // The description must own the converter in use once the builder is gone, or the next call
        // would reach a destroyed object.
        p.pBuilder.reset();
        EXPECT_EQ(p.Text(1), before) << list;
        EXPECT_TRUE(p.param.GetDescription().IsValueToTextOwned());
    }
    // Disconnected: later lists reach no description.
    SEnumParam p;
    p.pBuilder->SetValue("A;B;C");
    CNotificationCounter changed(p.param.GetInfo().GetInfoChangedEvent());
    p.pBuilder->Disconnect();
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(p.pBuilder->GetParamInfo(), nullptr);
    p.pBuilder->SetValue("X;Y");
    p.param.GetDescription().SetMin(1);
    // Both later changes must have no effect here: had the new list and minimum arrived, 1 would
    // now read "X".
    EXPECT_EQ(p.Text(1), "B");
    EXPECT_EQ(p.pBuilder->GetEnumeration().GetFirstIndex(), 0);
    // A description given another value-to-text is left alone.
    SEnumParam other;
    other.pBuilder->SetValue("A;B");
    other.param.GetDescription().SetValueToText(new CParamValueToText("%.2f"), true);
    // The builder may only touch a converter it installed itself. If it put its own back here, the
    // text would be "B" instead of "1.00".
    other.pBuilder.reset();
    EXPECT_EQ(other.Text(1), "1.00");
}

TEST(EnumValueBuilderTest, WithoutDescriptionOrFallback)
{
    CParamTextEnumValueBuilderString builder(nullptr, nullptr);
    builder.SetValue("a;b");
    // Without a description the list is not taken over, so the count stays 0 although "a;b" has
    // two items.
    EXPECT_EQ(builder.GetEnumeration().GetCount(), 0);
    CParamInfo info(eParamTypeInteger, "e", nullptr, nullptr, nullptr, 0, 1, 0);
    const IParamValueToText* pOriginal = info.GetValueToText();
    {
        CParamTextEnumValueBuilderString noFallback(&info, nullptr);
        EXPECT_EQ(info.GetValueToText(), pOriginal);
        // With no fallback to return to, an empty list installs the enumeration without items, so
        // each value gives the out-of-bounds text. The constructor alone had left the original
        // converter in place.
        noFallback.SetValue("");
        EXPECT_EQ(info.GetValueToText(), &noFallback.GetEnumeration());
        EXPECT_STREQ(info.GetValueToText()->ValueToText(0).GetString(), kOut);
    }
    // The builder has been destroyed at the end of the block, yet the description still answers
    // like the empty enumeration and does not go back to its original converter.
    EXPECT_STREQ(info.GetValueToText()->ValueToText(0).GetString(), kOut);
}

} // namespace
