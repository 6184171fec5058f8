// CoreText fonts resolved through fontconfig, and their cairo faces.

#include "Platform/CGTestSupport.h"
#include "Support/FontTestSupport.h"

#include <AppKit/AppKit.h>
#include <CoreText/CoreText.h>
#include <cairo-quartz.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using CGTest::Ref;

namespace {

// Makes CoreText fonts by name, by style and for the user interface, and checks the family, size
// and traits that come back. An unknown name gives the default family, while a missing style or an
// unknown interface font type gives null, so the tests check for each in its own way. One font is
// taken on to a graphics font and a cairo face, whose text is measured against cairo's own
// selection of the same family. The expected names rest on the DejaVu fonts being installed.
std::string ToString(CFStringRef s)
{
    // A null string becomes an empty name, so a missing family shows as a failed comparison.
    const char* bytes = s ? CFStringGetCStringPtr(s, kCFStringEncodingUTF8) : nullptr;
    return bytes ? bytes : "";
}

Ref<CFStringRef> Str(const std::string& text)
{
    // The length is passed along, so no terminator is needed. Bytes that are not valid UTF-8 give
    // a null Ref, which releases nothing.
    return Ref<CFStringRef>(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                    static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false));
}

std::string FontFamilyOf(CTFontRef font)
{
    Ref<CFStringRef> family(CTFontCopyFamilyName(font));
    return ToString(family);
}

Ref<CTFontRef> FontNamed(const std::string& name, CGFloat size)
{
    Ref<CFStringRef> s = Str(name);
    return Ref<CTFontRef>(CTFontCreateWithName(s, size, nullptr));
}

} // namespace

TEST(CTFontTest, NamedFontAnswersFamilySizeAndTraits)
{
    Ref<CTFontRef> font = FontNamed("DejaVu Sans", 12);
    ASSERT_NE(font.get(), nullptr);
    EXPECT_EQ(FontFamilyOf(font), "DejaVu Sans");
    EXPECT_EQ(CTFontGetSize(font), 12.0);
    EXPECT_EQ(CTFontGetSymbolicTraits(font), 0u);
    EXPECT_EQ(CFGetTypeID(font), CTFontGetTypeID());

    // Size 0 asks for the standard size, which is 13 here.
    Ref<CTFontRef> standard = FontNamed("DejaVu Sans", 0);
    EXPECT_EQ(CTFontGetSize(standard), 13.0);
}

TEST(CTFontTest, CopyWithTraitsFindsTheFaceOrAnswersNull)
{
    Ref<CTFontRef> font = FontNamed("DejaVu Sans", 12);
    // Value 3 is italic (1) plus bold (2), and the mask 3 lets both be changed. Size 0 keeps the
    // 12 points of the original.
    Ref<CTFontRef> boldOblique(CTFontCreateCopyWithSymbolicTraits(font, 0, nullptr, 3, 3));
    ASSERT_NE(boldOblique.get(), nullptr);
    EXPECT_EQ(FontFamilyOf(boldOblique), "DejaVu Sans");
    EXPECT_EQ(CTFontGetSymbolicTraits(boldOblique), 3u);
    EXPECT_EQ(CTFontGetSize(boldOblique), 12.0);

    // Clearing bold through the mask keeps italic.
    Ref<CTFontRef> oblique(CTFontCreateCopyWithSymbolicTraits(boldOblique, 20, nullptr, 0, kCTFontBoldTrait));
    ASSERT_NE(oblique.get(), nullptr);
    // Only the bit in the mask changes: 3 without bold (2) leaves 1, italic.
    EXPECT_EQ(CTFontGetSymbolicTraits(oblique), kCTFontItalicTrait);
    EXPECT_EQ(CTFontGetSize(oblique), 20.0);

    Ref<CTFontRef> math = FontNamed("DejaVu Math TeX Gyre", 12);
    // Makes sure the family was really found; the substitute does have an oblique face, so the
    // next check would not hold for it.
    EXPECT_EQ(FontFamilyOf(math), "DejaVu Math TeX Gyre");
    EXPECT_EQ(CTFontCreateCopyWithSymbolicTraits(math, 0, nullptr, 1, 1), nullptr);
}

TEST(CTFontTest, UnknownOrBadFamiliesGiveTheSubstitute)
{
    // The generic name gives the family that the failed lookups below are expected to fall back
    // to.
    const std::string substitute = FontFamilyOf(FontNamed("sans-serif", 12));
    EXPECT_EQ(substitute, "DejaVu Sans");
    Ref<CTFontRef> none(CTFontCreateWithName(nullptr, 12, nullptr));
    ASSERT_NE(none.get(), nullptr);
    EXPECT_EQ(FontFamilyOf(none), substitute);
    // An empty name, an unknown one and one of 10240 letters; failures print the length because
    // the last is too long to show.
    for (const std::string& name : {std::string(), std::string("No Such Family Anywhere"), std::string(10240, 'x')})
    {
        Ref<CTFontRef> font = FontNamed(name, 12);
        ASSERT_NE(font.get(), nullptr) << name.size();
        EXPECT_EQ(FontFamilyOf(font), substitute) << name.size();
    }
    // Invalid UTF-8 makes no string, which names the default family.
    Ref<CFStringRef> invalid = Str("\xff\xfe bad");
    Ref<CTFontRef> font(CTFontCreateWithName(invalid, 12, nullptr));
    ASSERT_NE(font.get(), nullptr);
    EXPECT_EQ(FontFamilyOf(font), substitute);
}

TEST(CTFontTest, UIFontIsDejaVuSansAtThirteenPoints)
{
    Ref<CTFontRef> first(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 0, nullptr));
    // A second request must give the same family as the first.
    Ref<CTFontRef> second(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 0, nullptr));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(FontFamilyOf(first), "DejaVu Sans");
    EXPECT_EQ(FontFamilyOf(second), FontFamilyOf(first));
    EXPECT_EQ(CTFontGetSize(first), 13.0);
    EXPECT_EQ(CTFontGetSymbolicTraits(first), 0u);
    // An unknown font type gives null, not the substitute used for unknown names.
    EXPECT_EQ(CTFontCreateUIFontForLanguage(99, 0, nullptr), nullptr);
}

TEST(CTFontTest, FontIsAnNSFont)
{
    Ref<CTFontRef> font = FontNamed("DejaVu Sans", 12);
    // A plain cast of the same pointer: nothing is converted or retained, and font still owns the
    // only reference taken here.
    auto* nsFont = (NSFont*)font.get();
    // Compares the class itself, so a subclass of NSFont would not pass.
    EXPECT_EQ(object_getClass((id)nsFont), objc_getClass("NSFont"));
    EXPECT_EQ(CTFontGetSize((CTFontRef)nsFont), 12.0);
}

TEST(CTFontTest, GraphicsFontFaceDrawsLikeCairoSelectingTheFamily)
{
    Ref<CTFontRef> font = FontNamed("DejaVu Sans", 12);
    // A non-null start value that is never used as a descriptor; finding null afterwards shows
    // that the call wrote to it.
    CTFontDescriptorRef attributes = reinterpret_cast<CTFontDescriptorRef>(&font);
    Ref<CGFontRef> graphicsFont(CTFontCopyGraphicsFont(font, &attributes));
    EXPECT_EQ(attributes, nullptr);
    ASSERT_NE(graphicsFont.get(), nullptr);
    EXPECT_EQ(CFGetTypeID(graphicsFont), CGFontGetTypeID());
    cairo_font_face_t* face = cairo_quartz_font_face_create_for_cgfont(graphicsFont);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(cairo_font_face_status(face), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_quartz_font_face_create_for_cgfont(nullptr), nullptr);

    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 20);
    cairo_t* cr = cairo_create(image);
    cairo_set_font_face(cr, face);
    // The face carries no size, so it has to be set on the cairo context from the font.
    cairo_set_font_size(cr, CTFontGetSize(font));
    cairo_text_extents_t ours{};
    cairo_text_extents(cr, "Hello", &ours);
    cairo_move_to(cr, 2, 15);
    cairo_show_text(cr, "Hello");
    // Drawing may still be pending, so the surface is flushed before its bytes are read directly.
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    int ink = 0;
    for (int i = 0; i < cairo_image_surface_get_stride(image) * 20; ++i)
        ink += data[i] != 0;
    EXPECT_GT(ink, 0);

    // Replaces the face on the same context, so at the same size of 12 the font is all that could
    // make the two measurements differ.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_text_extents_t selected{};
    cairo_text_extents(cr, "Hello", &selected);
    EXPECT_DOUBLE_EQ(ours.width, selected.width);
    EXPECT_DOUBLE_EQ(ours.height, selected.height);
    EXPECT_DOUBLE_EQ(ours.x_advance, selected.x_advance);
    EXPECT_DOUBLE_EQ(ours.y_bearing, selected.y_bearing);

    cairo_destroy(cr);
    cairo_surface_destroy(image);
    // Gives up the test's own reference to the face; the cairo context held one of its own.
    cairo_font_face_destroy(face);
}

TEST(CTFontTest, FontsAreMadeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> dejaVu{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&dejaVu, t]
            {
                for (int i = 0; i < 10; ++i)
                {
                    // Even threads use Sans and odd ones Serif, at sizes 10 to 19, so both
                    // families are looked up at the same time.
                    Ref<CTFontRef> font = FontNamed(t % 2 ? "DejaVu Serif" : "DejaVu Sans", 10 + i);
                    Ref<CTFontRef> bold(CTFontCreateCopyWithSymbolicTraits(font, 0, nullptr, 2, 2));
                    // rfind from position 0 matches only at the start, so this adds 1 for a family
                    // beginning with DejaVu.
                    dejaVu += FontFamilyOf(bold).rfind("DejaVu", 0) == 0;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Four threads make ten fonts each, so a single wrong family brings the count below 40.
    EXPECT_EQ(dejaVu.load(), 40);
}
