// VST3 texts: UTF-8 and UTF-16 both ways with replacement of ill-formed input, String128 cut
// at 127 units; class ids in their 32-digit text form.

#include <VST3/VST3.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// A named namespace keeps the using-directives below out of the sources compiled after this one.
namespace VST3TextTest {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(VST3Text, ConversionsBothWays)
{
    struct SCase
    {
        const char* utf8;
        std::u16string utf16;
    };
    const SCase cases[] = {
        {"", u""},
        {"Gain", u"Gain"},
        {"Größe é", u"Größe é"},
        {"€ ♫", u"\u20AC \u266B"},
        {"🎹 keys", u"\U0001F3B9 keys"},
    };
    for (const SCase& each : cases)
    {
        EXPECT_EQ(StringConvert::toUTF16(each.utf8), each.utf16) << each.utf8;
        EXPECT_EQ(StringConvert::toUTF8(each.utf16.c_str()), each.utf8) << each.utf8;
        String128 text;
        StringConvert::toString128(each.utf8, text);
        EXPECT_EQ(std::u16string(text), each.utf16) << each.utf8;
    }
    EXPECT_EQ(StringConvert::toUTF8(nullptr), "");
    String128 text;
    StringConvert::toString128(static_cast<const char*>(nullptr), text);
    EXPECT_EQ(text[0], 0);
}

TEST(VST3Text, IllFormedInputIsReplaced)
{
    struct SCase
    {
        std::string utf8;
        std::u16string utf16;
    };
    const SCase utf8Cases[] = {
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},               // cut short
        {"\xE2\x82" "x", u"\uFFFDx"},      // cut short inside
        {"\xC0\xAF", u"\uFFFD\uFFFD"},     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\x80z", u"\uFFFDz"},
    };
    for (const SCase& each : utf8Cases)
        EXPECT_EQ(StringConvert::toUTF16(each.utf8), each.utf16);

    const std::u16string loneHigh = {u'a', char16_t(0xD83C), u'b'};
    const std::u16string loneLow = {char16_t(0xDF39), u'c'};
    EXPECT_EQ(StringConvert::toUTF8(loneHigh.c_str()), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(StringConvert::toUTF8(loneLow.c_str()), "\xEF\xBF\xBD" "c");
}

TEST(VST3Text, String128Limits)
{
    // A 200-character text keeps 127 units and a terminator.
    String128 text;
    std::fill(std::begin(text), std::end(text), u'#');
    StringConvert::toString128(std::string(200, 'x'), text);
    EXPECT_EQ(std::u16string(text), std::u16string(127, u'x'));
    EXPECT_EQ(text[127], 0);

    // A pair that would not fit whole is left out.
    std::string endsInPair(127, 'x');
    endsInPair.replace(126, 1, "🎹");
    StringConvert::toString128(endsInPair, text);
    EXPECT_EQ(std::u16string(text), std::u16string(126, u'x'));
    StringConvert::toString128(std::string_view(endsInPair).substr(1), text);
    EXPECT_EQ(std::u16string(text), std::u16string(125, u'x') + u"🎹");

    // Without a terminator a String128 is read up to its 128 units.
    std::fill(std::begin(text), std::end(text), u'y');
    EXPECT_EQ(StringConvert::toUTF8(text), std::string(128, 'y'));
    EXPECT_EQ(StringConvert::toUTF8(text, 4), "yyyy");
}

TEST(VST3Text, ClassIdTextRoundTrip)
{
    const FUID component(IComponent::iid);
    char8 text[33];
    component.toString(text);
    EXPECT_STREQ(text, "E831FF31F2D54301928EBBEE25697802");
    EXPECT_EQ(FUID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802), component);

    FUID read;
    EXPECT_FALSE(read.isValid());
    ASSERT_TRUE(read.fromString("E831FF31F2D54301928EBBEE25697802"));
    EXPECT_EQ(read, component);
    ASSERT_TRUE(read.fromString("dcd7bbe37742448da874aacc979c759e"));
    EXPECT_EQ(read, FUID(IEditController::iid));
    TUID bytes;
    read.toTUID(bytes);
    EXPECT_TRUE(iidEqual(bytes, IEditController::iid));
    EXPECT_EQ(FUID::fromTUID(bytes), read);
}

TEST(VST3Text, ClassIdTextRefusals)
{
    const FUID before(IAudioProcessor::iid);
    for (const char* refused : {"E831FF31F2D54301928EBBEE2569780",    // 31 digits
                                "E831FF31F2D54301928EBBEE256978021",  // 33 digits
                                "E831FF31F2D54301928EBBEE2569780G",   // not a digit
                                "{E831FF31-F2D5-4301-928E-BBEE25697802}", "E831FF31 2D54301928EBBEE25697802", ""})
    {
        FUID id = before;
        EXPECT_FALSE(id.fromString(refused)) << refused;
        EXPECT_EQ(id, before) << refused;
    }
    FUID id = before;
    EXPECT_FALSE(id.fromString(nullptr));
    EXPECT_EQ(id, before);
}

} // namespace VST3TextTest
