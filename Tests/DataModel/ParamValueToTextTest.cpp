/*
 * Checks how param values become text and how text is read back. Printing combines a printf-style
 * format, optional rounding, a unit prefix such as k or m and a content template; reading takes
 * the number at the start and then, if enabled, the prefix. Most tests walk a table of inputs and
 * expected results, and the table helper builds a fresh converter for each row. Other tests follow
 * one converter through a series of setter calls, where the order matters because each call is
 * judged against the state left by the one before. The last two cover the variant that fills its
 * template from a param description.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "Serialization/CommaDecimalLocale.h"
#include "Vantry/DataModel/Objects/CParamDataToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/Objects/ParamValueText.h"
#include "Support/NonFinite.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace Vantry::DataModel::Objects;
using VantryTest::CNotificationCounter;

namespace {


// Copies the text into a std::string, so that the checks compare contents and not pointers.
std::string TextOf(const IParamValueToText& valueToText, double value)
{
    return valueToText.ValueToText(value).GetString();
}

TEST(ParamValueToTextTest, ContentTemplateWalk)
{
    // A double opening brace prints one brace and what follows is plain text, so "{{value}" gives
    // "{value}". Closing braces have no such escape: "{{value}}" keeps both. Unknown, unclosed or
    // differently cased fields are copied as they stand, and the search goes on behind them, which
    // is why "{a{value}" still finds its field.
    const struct
    {
        const char* content;
        const char* expected;
    } rows[] = {
        {"{value} Hz", "440.00 Hz"},
        {"{{value}", "{value}"},
        {"{{value}}", "{value}}"},
        {"a{{b", "a{b"},
        {"x{", "x{"},
        {"x{value", "x{value"},
        {"{unit}", "{unit}"},
        {"{name} {Value}", "{name} {Value}"},
        {"}{value}}", "}440.00}"},
        {"{a{value}", "{a{value}"},
        {"{value}/{value}", "440.00/440.00"},
        {"", ""},
    };
    for (const auto& row : rows) {
        const CParamValueToText valueToText("%.2f", false, row.content);
        EXPECT_EQ(TextOf(valueToText, 440.0), row.expected) << row.content;
    }
}

struct SFormatRow
{
    const char* format;
    bool suffix;
    bool dropZeros;
    bool space;
    // Zero or -1 leaves the value unrounded before printing: with 0, 2.567 under "%.2f" still
    // gives 2.57. With 3, 1234.5 is first rounded to 1230.
    int digits;
    double value;
    const char* expected;
};

void ExpectFormats(const SFormatRow* pRows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const SFormatRow& row = pRows[i];
        CParamValueToText valueToText(row.format, row.suffix);
        valueToText.SetDropTrailingZeros(row.dropZeros);
        valueToText.SetAddSpaceAfterValue(row.space);
        valueToText.SetSignificantDigits(row.digits);
        EXPECT_EQ(TextOf(valueToText, row.value), row.expected) << "row " << i << ": " << row.format << " " << row.value;
    }
}

// Large prefixes start at their unit: 999 stays plain and 1000 becomes 1.00k. Small ones cover
// values at or below their unit: 0.001 prints as 1.00m, 0.0009 as 0.90m, while 0.0015 gets no
// prefix. In the same way 2e-6 still counts in m and 1e-6 is the first to count in u. Negative
// values, 2e15, 1e-12, infinity and NaN print without a prefix.
TEST(ParamValueToTextTest, SuffixBandsAndTrailingZeros)
{
    // Dropping zeros touches the fraction alone: 120 stays "120", 10.00 loses its point as well,
    // and "1.500e+03" is shortened before the exponent. With three significant digits set, 1.000
    // stops at "1.00". The space after the value is added even if no prefix follows, as in "5 ".
    const SFormatRow rows[] = {
        {"%.2f", false, false, false, -1, 0.0, "0.00"},
        {"%.2f", true, false, false, -1, 0.0, "0.00"},
        {"%.2f", true, false, false, -1, -1500.0, "-1500.00"},
        {"%.2f", true, false, false, -1, 999.0, "999.00"},
        {"%.2f", true, false, false, -1, 1000.0, "1.00k"},
        {"%.2f", true, false, false, -1, 2000.0, "2.00k"},
        {"%.2f", true, false, false, -1, 1e6, "1.00M"},
        {"%.2f", true, false, false, -1, 2.5e9, "2.50G"},
        {"%.2f", true, false, false, -1, 1e12, "1.00T"},
        {"%.2f", true, false, false, -1, 2e15, "2000000000000000.00"},
        {"%.2f", true, false, false, -1, 0.0015, "0.00"},
        {"%.2f", true, false, false, -1, 0.002, "0.00"},
        {"%.2f", true, false, false, -1, 0.001, "1.00m"},
        {"%.2f", true, false, false, -1, 0.0009, "0.90m"},
        {"%.2f", true, false, false, -1, 0.0005, "0.50m"},
        {"%.2f", true, false, false, -1, 2e-6, "0.00m"},
        {"%.2f", true, false, false, -1, 1e-6, "1.00u"},
        {"%.3f", true, false, false, -1, 4.7e-7, "0.470u"},
        {"%.2f", true, false, false, -1, 1e-9, "1.00n"},
        {"%.1f", true, false, false, -1, 3e-10, "0.3n"},
        {"%.2f", true, false, false, -1, 1e-12, "0.00"},
        {"%.2f", true, false, false, -1, kInf, "inf"},
        {"%.2f", true, false, false, -1, kNaN, "nan"},
        {"%.2f", true, true, true, -1, 1500.0, "1.5 k"},
        {"%.0f", false, true, false, -1, 120.0, "120"},
        {"%.2f", false, true, false, -1, 1.5, "1.5"},
        {"%.3f", false, true, false, -1, 2.5, "2.5"},
        {"%.2f", false, true, false, -1, 10.0, "10"},
        {"%.3f", false, true, false, -1, 0.0, "0"},
        {"%.3f", false, true, false, 3, 1.0, "1.00"},
        {"%.0f", false, true, false, -1, -10.0, "-10"},
        {"%.3e", false, true, false, -1, 1500.0, "1.5e+03"},
        {"%.3e", false, true, false, -1, 1e10, "1e+10"},
        {"%.0f", false, false, true, -1, 5.0, "5 "},
        {"%.0f", true, false, true, -1, 5000.0, "5 k"},
        {"%.1f", false, false, false, 3, 1234.5, "1230.0"},
        {"%.4f", false, false, false, 3, 0.012345, "0.0120"},
        {"%.2f", false, false, false, 0, 2.567, "2.57"},
    };
    ExpectFormats(rows, std::size(rows));
}

TEST(ParamValueToTextTest, CommaDecimalLocale)
{
    // Has to live to the end of the test, since both printing and parsing below depend on the
    // decimal comma being in force.
    const VantryTest::CommaDecimalLocale locale;
    if (!locale.IsActive())
        GTEST_SKIP() << "no comma-decimal locale available";
    // Zero dropping has to find the comma as it finds the point: 1,50 becomes 1,5, and 10,00 loses
    // the comma too.
    const SFormatRow rows[] = {
        {"%.2f", false, false, false, -1, 1.5, "1,50"},
        {"%.2f", false, true, false, -1, 1.5, "1,5"},
        {"%.2f", false, true, false, -1, 10.0, "10"},
        {"%.2f", true, true, true, -1, 1500.0, "1,5 k"},
        {"%.1f", true, false, false, -1, 3e-10, "0,3n"},
    };
    ExpectFormats(rows, std::size(rows));

    double value = 0.0;
    EXPECT_TRUE(ParseValueText("1,5", value, eParamTypeReal));
    EXPECT_EQ(value, 1.5);
    const CParamValueToText valueToText("%.2f", true);
    EXPECT_TRUE(valueToText.TextToValue("1,5 k", value));
    EXPECT_DOUBLE_EQ(value, 1500.0);
    EXPECT_EQ(FormatValueByType(eParamTypeReal, 0.25), "0,25");
}

TEST(ParamValueToTextTest, FormatValidation)
{
    // A value format is the part between the percent sign and the conversion letter: flags, width
    // and precision. Width and precision may each go up to 64. The twenty-digit number makes sure
    // that a value too big for an integer is refused and doesn't wrap into the allowed range.
    const struct
    {
        const char* valueFormat;
        bool valid;
    } valueFormats[] = {
        {nullptr, true}, {"", true}, {"3", true}, {".2", true}, {"-+ #010.3", true}, {"64.64", true}, {".", true},
        {"x", false}, {"s", false}, {".2f", false}, {"5s", false}, {"%n", false}, {"65", false}, {".65", false},
        {"1.2.3", false}, {"*", false}, {".*", false}, {"l", false}, {"99999999999999999999", false},
    };
    for (const auto& row : valueFormats)
        EXPECT_EQ(CParamValueToText::IsValidFormat(row.valueFormat), row.valid) << (row.valueFormat ? row.valueFormat : "null");

    // A printable format holds exactly one floating-point conversion, and "%%" doesn't count as
    // one. printf would fetch a further argument for a second conversion or a star, but there is a
    // single double to print. A lone percent sign at the end, a length modifier and a positional
    // argument are refused as well.
    const struct
    {
        const char* format;
        bool printable;
    } formats[] = {
        {"%.2f", true}, {"%e", true}, {"%G", true}, {"%-+ #08.3F", true}, {"%%%.1f%%", true}, {"%.2f dB", true},
        {"%64.64f", true}, {"%s", false}, {"%d", false}, {"%n", false}, {"%.2f%.2f", false}, {"%.2f%s", false},
        {"abc", false}, {"", false}, {nullptr, false}, {"%", false}, {"%.2f%", false}, {"%5.2Lf", false},
        {"%*f", false}, {"%.*f", false}, {"%65f", false}, {"%.65f", false}, {"%1$f", false},
    };
    for (const auto& row : formats)
        EXPECT_EQ(CParamValueToText::IsPrintableFormat(row.format), row.printable) << (row.format ? row.format : "null");
}

TEST(ParamValueToTextTest, SetValueFormatAndSetFormat)
{
    CParamValueToText valueToText("%.2f");
    EXPECT_STREQ(valueToText.GetValueFormat(), "") << "the constructor leaves the value format empty";
    CNotificationCounter counter(valueToText.GetChangedEvent());

    valueToText.SetValueFormat("3");
    EXPECT_STREQ(valueToText.GetFormat(), "%3f");
    EXPECT_STREQ(valueToText.GetValueFormat(), "3");
    valueToText.SetValueFormat("3");
    EXPECT_EQ(counter.Take(), 1) << "the same value format twice fires once";

    // Setting ".4" first makes each round start from a real change, so the fallback to "%.1f" is
    // the second notification. The empty text falls back too, although IsValidFormat accepts it.
    for (const char* pInvalid : {"x", "", "5s%n", "100"}) {
        valueToText.SetValueFormat(".4");
        valueToText.SetValueFormat(pInvalid);
        EXPECT_STREQ(valueToText.GetFormat(), "%.1f") << pInvalid;
        EXPECT_STREQ(valueToText.GetValueFormat(), "") << pInvalid;
        EXPECT_EQ(counter.Take(), 2) << pInvalid;
    }

    // SetFormat works the other way round and derives the value format from the full one: "%.3f"
    // gives ".3", "%5.1e" gives "5.1" and "%f" gives an empty text.
    valueToText.SetFormat("%.3f");
    EXPECT_STREQ(valueToText.GetValueFormat(), ".3");
    valueToText.SetFormat("%.3f");
    EXPECT_EQ(counter.Take(), 1);
    valueToText.SetFormat("%f");
    EXPECT_STREQ(valueToText.GetValueFormat(), "");
    valueToText.SetFormat("%5.1e");
    EXPECT_STREQ(valueToText.GetValueFormat(), "5.1");
    EXPECT_EQ(TextOf(valueToText, 1500.0), "1.5e+03");
}

TEST(ParamValueToTextTest, UnprintableFormatsAreKeptButPrintAsTheFallback)
{
    // "%100f" has a single valid conversion but is over the width limit. The getter returns each
    // format unchanged, so the fallback happens at printing.
    for (const char* pFormat : {"%s", "%n", "%d%s", "%.2f%.2f", "%100f", "%p", "value"}) {
        CParamValueToText valueToText("%.2f");
        valueToText.SetFormat(pFormat);
        EXPECT_STREQ(valueToText.GetFormat(), pFormat);
        EXPECT_STREQ(valueToText.GetValueFormat(), "") << pFormat;
        // "2.5" and not "2.50" shows that the earlier "%.2f" isn't reused either.
        EXPECT_EQ(TextOf(valueToText, 2.5), "2.5") << pFormat;
        const CParamValueToText constructed(pFormat);
        EXPECT_EQ(TextOf(constructed, 2.5), "2.5") << pFormat;
    }
}

TEST(ParamValueToTextTest, PrintingIsCutAtTheBuffer)
{
    // The literal alone is longer than the buffer, so the digits of the number never get into the
    // text.
    const std::string literal(2 * CParamValueToText::kPrintedValueCapacity, 'a');
    CParamValueToText valueToText((literal + "%.2f").c_str(), true);
    valueToText.SetAddSpaceAfterValue(true);
    const std::string text = TextOf(valueToText, 1500.0);
    // The printed part is cut to one character less than the capacity, which leaves room for the
    // terminating zero. The space and the k are added after the cut, so the total is capacity - 1
    // + 2 = capacity + 1.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(CParamValueToText::kPrintedValueCapacity + 1));
    EXPECT_EQ(text.substr(text.size() - 3), "a k");

    // The longest number a permitted format can produce here must not be cut: 1e308 has 309 digits
    // before the point, then come the point and 64 decimals, 374 characters in all.
    const CParamValueToText widest("%64.64f");
    EXPECT_EQ(TextOf(widest, 1e308).size(), 309u + 1u + 64u);
}

TEST(ParamValueToTextTest, SettersFireOnlyOnAChange)
{
    CParamValueToText valueToText("%.2f");
    CNotificationCounter counter(valueToText.GetChangedEvent());
    // The rows share one converter and run in order. Each "same" row repeats the value in force at
    // that moment, for most settings the constructor's default, so it has to stand before the row
    // that changes it.
    const struct
    {
        const char* name;
        std::function<void()> operation;
        int notifications;
    } rows[] = {
        {"SetContent, same", [&] { valueToText.SetContent("{value}"); }, 0},
        {"SetContent", [&] { valueToText.SetContent("{value} dB"); }, 1},
        {"SetFormat, same", [&] { valueToText.SetFormat("%.2f"); }, 0},
        {"SetValueSuffix, same", [&] { valueToText.SetValueSuffix(false); }, 0},
        {"SetValueSuffix", [&] { valueToText.SetValueSuffix(true); }, 1},
        {"SetSignificantDigits, same", [&] { valueToText.SetSignificantDigits(-1); }, 0},
        {"SetSignificantDigits", [&] { valueToText.SetSignificantDigits(3); }, 1},
        {"SetDropTrailingZeros, same", [&] { valueToText.SetDropTrailingZeros(false); }, 0},
        {"SetDropTrailingZeros", [&] { valueToText.SetDropTrailingZeros(true); }, 1},
        {"SetAddSpaceAfterValue, same", [&] { valueToText.SetAddSpaceAfterValue(false); }, 0},
        {"SetAddSpaceAfterValue", [&] { valueToText.SetAddSpaceAfterValue(true); }, 1},
    };
    for (const auto& row : rows) {
        row.operation();
        EXPECT_EQ(counter.Take(), row.notifications) << row.name;
    }
}

TEST(ParamValueToTextTest, ClonesCopyEverySettingButNoListener)
{
    CParamValueToText valueToText("%.3f", true, "{value}Hz");
    // Replaces the constructor's "%.3f", so the clone has to carry the current format and not the
    // first one.
    valueToText.SetValueFormat(".1");
    valueToText.SetSignificantDigits(2);
    valueToText.SetDropTrailingZeros(true);
    valueToText.SetAddSpaceAfterValue(true);
    CNotificationCounter counter(valueToText.GetChangedEvent());

    // Clone hands over a new object that the caller must delete. It comes back as the interface,
    // hence the cast before its settings can be read.
    const std::unique_ptr<IParamValueToText> pClone(valueToText.Clone());
    auto* pCopy = dynamic_cast<CParamValueToText*>(pClone.get());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_STREQ(pCopy->GetContent(), "{value}Hz");
    EXPECT_STREQ(pCopy->GetFormat(), "%.1f");
    EXPECT_STREQ(pCopy->GetValueFormat(), ".1");
    EXPECT_TRUE(pCopy->GetValueSuffix());
    EXPECT_EQ(pCopy->GetSignificantDigits(), 2);
    EXPECT_TRUE(pCopy->GetDropTrailingZeros());
    EXPECT_TRUE(pCopy->GetAddSpaceAfterValue());
    // Uses most settings together: 1540 is scaled by 1000 and shown as 1.5, then come the space,
    // the k and the Hz from the template.
    EXPECT_EQ(TextOf(*pCopy, 1540.0), "1.5 kHz");
    // A change to the copy must not reach the listener on the original.
    pCopy->SetContent("{value}");
    EXPECT_EQ(counter.Take(), 0);
}

TEST(ParamValueToTextTest, TextToValueReadsANumberWithAnOptionalPrefix)
{
    const CParamValueToText withSuffix("%.2f", true);
    const CParamValueToText plain("%.2f", false);
    // The prefix is case-sensitive: "2 m" is 0.002 and "2 M" is two million. Reading knows p for
    // 1e-12, which the printing rows don't produce. Text behind the number that isn't a prefix is
    // ignored, so "12 Hz" is 12, and without suffix support "1.5k" is 1.5. Infinity, NaN and a
    // number too large for a double are refused.
    const struct
    {
        const IParamValueToText* pValueToText;
        const char* text;
        bool ok;
        double expected;
    } rows[] = {
        {&withSuffix, "1.5 k", true, 1500.0},
        {&withSuffix, "1.5kHz", true, 1500.0},
        {&withSuffix, "2 m", true, 0.002},
        {&withSuffix, "-3 u", true, -3e-6},
        {&withSuffix, "0.3n", true, 3e-10},
        {&withSuffix, "3 p", true, 3e-12},
        {&withSuffix, "2 M", true, 2e6},
        {&withSuffix, "4G", true, 4e9},
        {&withSuffix, "1 T", true, 1e12},
        {&withSuffix, "12", true, 12.0},
        {&withSuffix, "12 Hz", true, 12.0},
        {&withSuffix, "1e3", true, 1000.0},
        {&withSuffix, "kHz", false, 0.0},
        {&withSuffix, "nan", false, 0.0},
        {&withSuffix, "inf k", false, 0.0},
        {&withSuffix, "", false, 0.0},
        {&withSuffix, nullptr, false, 0.0},
        {&plain, "1.5k", true, 1.5},
        {&plain, "1e999", false, 0.0},
    };
    for (const auto& row : rows) {
        // A value that no row expects, so a failed read that still writes to its output is
        // noticed.
        double value = -7.0;
        EXPECT_EQ(row.pValueToText->TextToValue(row.text, value), row.ok) << (row.text ? row.text : "null");
        if (row.ok)
            EXPECT_DOUBLE_EQ(value, row.expected) << row.text;
        else
            EXPECT_EQ(value, -7.0) << "untouched on failure: " << (row.text ? row.text : "null");
    }
}

TEST(ParamValueToTextTest, SuffixTextsReadBackToTheirValue)
{
    CParamValueToText valueToText("%.3f", true);
    valueToText.SetDropTrailingZeros(true);
    valueToText.SetAddSpaceAfterValue(true);
    // One value or more from the bands n, u, m, none, k, M, G and T. For example, 4.7e-7 prints as
    // "0.47 u" and must read back as 4.7e-7. The values have at most three decimals after scaling,
    // so "%.3f" loses nothing beyond the relative tolerance.
    for (double value : {3e-10, 4.7e-7, 0.0005, 0.5, 440.0, 1500.0, 2.2e6, 3.3e9, 4.4e12}) {
        const std::string text = TextOf(valueToText, value);
        double read = 0.0;
        // Stops the test on failure, because the comparison below would look at a number that was
        // never read.
        ASSERT_TRUE(valueToText.TextToValue(text.c_str(), read)) << text;
        EXPECT_NEAR(read, value, value * 1e-6) << text;
    }
}

TEST(ParamValueToTextTest, ParseValueTextByType)
{
    // The boolean and two-state types accept the exact words, so "Yes" and "yes " fail, and
    // otherwise read a leading integer: "1.5" gives 1, and 7 isn't forced to 0 or 1. The integer
    // type cuts "2.5" to 2 and has to hold 99999999999, which is beyond 32 bits. The bare type
    // number 7 is read like a real.
    const struct
    {
        const char* text;
        int type;
        bool ok;
        double expected;
    } rows[] = {
        {"yes", eParamTypeBoolean, true, 1.0},
        {"true", eParamTypeBoolean, true, 1.0},
        {"no", eParamTypeBoolean, true, 0.0},
        {"false", eParamTypeTwoState, true, 0.0},
        {"Yes", eParamTypeBoolean, false, 0.0},
        {"yes ", eParamTypeBoolean, false, 0.0},
        {"7", eParamTypeBoolean, true, 7.0},
        {"12abc", eParamTypeTwoState, true, 12.0},
        {"1.5", eParamTypeBoolean, true, 1.0},
        {"yes", eParamTypeInteger, false, 0.0},
        {"2.5", eParamTypeInteger, true, 2.0},
        {" -42", eParamTypeInteger, true, -42.0},
        {"99999999999", eParamTypeInteger, true, 99999999999.0},
        {"-", eParamTypeInteger, false, 0.0},
        {"abc", eParamTypeReal, false, 0.0},
        {"2.5", eParamTypeReal, true, 2.5},
        {"2.5", 7, true, 2.5},
        {" 1e-3x", eParamTypeReal, true, 0.001},
        {"", eParamTypeReal, false, 0.0},
        {"nan", eParamTypeReal, false, 0.0},
        {"NAN", 5, false, 0.0},
        {"inf", eParamTypeReal, false, 0.0},
        {"-infinity", eParamTypeReal, false, 0.0},
        {"1e999", eParamTypeReal, false, 0.0},
        {nullptr, eParamTypeReal, false, 0.0},
        {nullptr, eParamTypeBoolean, false, 0.0},
    };
    for (const auto& row : rows) {
        double value = -7.0;
        EXPECT_EQ(ParseValueText(row.text, value, row.type), row.ok)
            << (row.text ? row.text : "null") << ", type " << row.type;
        EXPECT_EQ(value, row.ok ? row.expected : -7.0) << (row.text ? row.text : "null") << ", type " << row.type;
    }
}

TEST(ParamValueToTextTest, FormatValueByType)
{
    EXPECT_EQ(FormatValueByType(eParamTypeBoolean, 1.0), "1");
    EXPECT_EQ(FormatValueByType(eParamTypeInteger, 2.5), "2");
    EXPECT_EQ(FormatValueByType(eParamTypeTwoState, 0.0), "0");
    EXPECT_EQ(FormatValueByType(eParamTypeReal, 2.345), "2.35");
    EXPECT_EQ(FormatValueByType(9, 1.0), "1.00");
    // Minus sign, 309 digits, the point and two decimals make 313 characters, so the text of a
    // huge value isn't cut.
    EXPECT_EQ(FormatValueByType(eParamTypeReal, -1e308).GetLength(), 313);
}

TEST(ParamValueToTextTest, RoundToSignificantDigits)
{
    // Zeros right after the decimal point use up digits: 0.012345 to three digits is 0.012, and
    // 0.0004 to one digit is 0. Zero or fewer digits round to a whole number, with halves going
    // away from zero, unlike the converter's own setting, where 0 and -1 mean no rounding. Scaling
    // 1.5 for 400 digits would exceed the range of a double, so the value is expected back
    // unchanged, as is the tiny 5e-320.
    const struct
    {
        int digits;
        double value, expected;
    } rows[] = {
        {2, -0.0456, -0.05},
        {3, 1234.5, 1230.0},
        {3, 0.012345, 0.012},
        {1, 0.0004, 0.0},
        {2, 98.7, 99.0},
        {4, 1.0, 1.0},
        {0, 2.5, 3.0},
        {-1, 2.4, 2.0},
        {-1, -2.5, -3.0},
        {3, 0.0, 0.0},
        {400, 1.5, 1.5},
        {3, 5e-320, 5e-320},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(RoundToSignificantDigits(row.digits, row.value), row.expected)
            << row.digits << " digits of " << row.value;
    EXPECT_TRUE(std::isnan(RoundToSignificantDigits(3, kNaN)));
    EXPECT_EQ(RoundToSignificantDigits(3, kInf), kInf);
    EXPECT_EQ(RoundToSignificantDigits(3, -kInf), -kInf);
}

TEST(ParamValueToTextTest, DataToTextFillsTheTemplateFromItsDescription)
{
    // The text value comes from the description's own converter, hence 3.00, while the limits and
    // the default use this object's "%.1f". The empty unit leaves two spaces in a row, and an
    // unknown field is copied as it stands.
    CParamDataToText dataToText("%.1f", false, "{name}: {text_value} {unit} [{min}..{max}], {default} ({comment}) {other}");
    EXPECT_EQ(TextOf(dataToText, 3.0), ": 3.00  [0.0..0.0], 0.0 () {other}") << "the default description";

    CNotificationCounter counter(dataToText.GetChangedEvent());
    const CParamInfo gain(eParamTypeReal, "Gain", "dB", "Output gain", new CParamValueToText("%.2f", false, "{value}!"), -12.0,
        12.0, 0.0);
    dataToText.SetParamInfo(gain);
    EXPECT_EQ(counter.Take(), 1);
    EXPECT_EQ(TextOf(dataToText, 3.25), "Gain: 3.25! dB [-12.0..12.0], 0.0 (Output gain) {other}");

    const std::unique_ptr<IParamValueToText> pClone(dataToText.Clone());
    // The template is cloned but the description isn't, so the name, unit and limits of the gain
    // param are gone from the text.
    EXPECT_EQ(TextOf(*pClone, 3.0), ": 3.00  [0.0..0.0], 0.0 () {other}") << "a clone starts with the default description";

    CParamInfo noUnit(gain);
    // A null unit and a missing converter must each give an empty field, while the plain value
    // still prints with this object's format.
    noUnit.SetUnit(nullptr);
    noUnit.SetValueToText(nullptr, true);
    dataToText.SetParamInfo(noUnit);
    dataToText.SetContent("[{unit}] [{text_value}] {value}");
    EXPECT_EQ(TextOf(dataToText, 1.0), "[] [] 1.0");
}

TEST(ParamValueToTextTest, DataToTextReadsThroughItsDescriptionThenByType)
{
    CParamDataToText dataToText("%.1f");
    const CParamInfo toggle(eParamTypeBoolean, "Bypass", nullptr, nullptr, nullptr, 0.0, 1.0, 0.0);
    dataToText.SetParamInfo(toggle);
    double value = -1.0;
    // "yes" is no number, so the description's converter fails and the boolean type's words
    // decide. "0.75" is taken by the converter first; read by type it would end as 0. "maybe"
    // fails both ways.
    EXPECT_TRUE(dataToText.TextToValue("yes", value));
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(dataToText.TextToValue("0.75", value)) << "the description's own value-to-text reads reals";
    EXPECT_EQ(value, 0.75);
    EXPECT_FALSE(dataToText.TextToValue("maybe", value));

    CParamInfo withoutText(toggle);
    // Without a converter, reading goes straight to the param's type, where "no" gives 0.
    withoutText.SetValueToText(nullptr, true);
    dataToText.SetParamInfo(withoutText);
    EXPECT_TRUE(dataToText.TextToValue("no", value));
    EXPECT_EQ(value, 0.0);
}

} // namespace
