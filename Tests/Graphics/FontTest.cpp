/*
 * Follows a font from its description to the cairo context. A description holds face, size, weight
 * and style; a CFont or CSharedFont turns it into a native font on request, and CFontManager lets
 * matching descriptions share one native font by counting its users. The surface's font object
 * then puts that native font, or a toy face when there is none, on the cairo context, where text
 * is measured and drawn. The tests follow that path and check that bad faces, sizes and texts
 * neither break the sharing nor leave the context in error.
 */
#include "GraphicsTestSupport.h"

#include "Vantry/Core/TCommand.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/CFontManager.h"
#include "Vantry/Graphics/Fonts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vantry::Graphics;
using Vantry::Core::C2DSize;
using namespace GraphicsTest;

namespace {

// Builds a description for the tests. Quality, underline and the extra style keep their defaults,
// so a test that needs them sets them afterwards.
CFontDescription Description(const char* pFace, int size, int mode = kFontSizeCharacter, int weight = 400,
                             bool italic = false)
{
    CFontDescription description;
    description.SetFace(pFace);
    description.SetSize(size, mode);
    description.SetWeight(weight);
    description.SetItalic(italic);
    return description;
}

class FontSurfaceTest : public ::testing::Test
{
protected:
    FontSurfaceTest() : m_Bitmap(C2DSize(64, 32), 32), m_pSurface(m_Bitmap.CreateDrawSurface()) {}

    cairo_t* Cairo() { return CairoOf(*m_pSurface); }
    cairo_antialias_t Antialias()
    {
        // cairo copies the context's options into an object that the caller owns, so it is
        // destroyed once the value has been read.
        cairo_font_options_t* pOptions = cairo_font_options_create();
        cairo_get_font_options(Cairo(), pOptions);
        cairo_antialias_t antialias = cairo_font_options_get_antialias(pOptions);
        cairo_font_options_destroy(pOptions);
        return antialias;
    }
    double FontSize()
    {
        cairo_matrix_t matrix;
        cairo_get_font_matrix(Cairo(), &matrix);
        // The font matrix is expected to be a plain scale, so its vertical factor is the font
        // size.
        return matrix.yy;
    }

    // The surface is made from the bitmap, so the bitmap has to be declared first: it is then
    // built before the surface and destroyed after it.
    CDIBBitmap m_Bitmap;
    std::unique_ptr<IDrawSurface> m_pSurface;
};

} // namespace

TEST(FontDescriptionTest, DefaultsAndChangeEvents)
{
    CFontDescription description;
    EXPECT_STREQ(description.GetFace(), "");
    EXPECT_EQ(description.GetSize(), 0);
    EXPECT_EQ(description.GetQuality(), 1);
    EXPECT_EQ(description.GetWeight(), 400);
    EXPECT_EQ(description.GetSizeMode(), 1);
    EXPECT_FALSE(description.IsItalic() || description.IsUnderline() || description.HasExtraStyle());

    SCounter counter;
    Vantry::Core::TCommand<SCounter> listener(&counter, &SCounter::Count);
    description.GetChangeEvent().AddListener(&listener);
    description.SetFace("DejaVu Sans");
    description.SetFace("DejaVu Sans");
    // Size 0 in mode 1 is already the default, so nothing changes here; the next call changes the
    // mode alone and does fire.
    description.SetSize(0, 1);
    description.SetSize(0, 0);
    description.SetWeight(700);
    description.SetItalic(true);
    description.SetUnderline(true);
    description.SetExtraStyle(true);
    description.SetQuality(3);
    description.SetQuality(3);
    // One event each for face, size mode, weight, italic, underline, extra style and quality. The
    // repeated face and quality add none.
    EXPECT_EQ(counter.count, 7);
    description.GetChangeEvent().RemoveAllListeners(&listener);
}

TEST(FontDescriptionTest, MatchingComparesFaceNativeSizeWeightAndItalic)
{
    // A cell size is worth three quarters of a character size: 9 gives 6.75, which rounds to 7.
    // Matching compares that native size and not the stored number, so 9 against 9 fails when the
    // modes differ.
    EXPECT_TRUE(FontsMatch(Description("DejaVu Sans", 9, kFontSizeCell), Description("DejaVu Sans", 7)));
    EXPECT_FALSE(FontsMatch(Description("DejaVu Sans", 9, kFontSizeCell), Description("DejaVu Sans", 9)));
    EXPECT_FALSE(FontsMatch(Description("DejaVu Sans", 7), Description("dejavu sans", 7)));
    EXPECT_FALSE(FontsMatch(Description("DejaVu Sans", 7), Description("DejaVu Sans", 7, 1, 700)));
    EXPECT_FALSE(FontsMatch(Description("DejaVu Sans", 7), Description("DejaVu Sans", 7, 1, 400, true)));
    // Underline and quality are left out of the match, so fonts that differ just in these can
    // share a native font.
    CFontDescription underlined = Description("DejaVu Sans", 7);
    underlined.SetUnderline(true);
    underlined.SetQuality(3);
    EXPECT_TRUE(FontsMatch(underlined, Description("DejaVu Sans", 7)));
}

// Assign and copies used to drop quality, underline and the extra flag of a matching description.
TEST(FontDescriptionTest, AssignAndCopyKeepEveryField)
{
    CFontDescription source = Description("DejaVu Sans", 7);
    source.SetQuality(3);
    source.SetUnderline(true);
    source.SetExtraStyle(true);

    // Matches source in the sense of FontsMatch, so Assign must not take a match as a reason to
    // skip the remaining fields.
    CFontDescription target = Description("DejaVu Sans", 7);
    SCounter counter;
    Vantry::Core::TCommand<SCounter> listener(&counter, &SCounter::Count);
    target.GetChangeEvent().AddListener(&listener);
    target.Assign(source);
    EXPECT_EQ(target.GetQuality(), 3);
    EXPECT_TRUE(target.IsUnderline());
    EXPECT_TRUE(target.HasExtraStyle());
    // Three fields changed, yet Assign reports them as one event, and assigning equal values again
    // reports nothing.
    EXPECT_EQ(counter.count, 1);
    target.Assign(source);
    EXPECT_EQ(counter.count, 1);
    target.GetChangeEvent().RemoveAllListeners(&listener);

    CFontDescription quality;
    quality.SetQuality(3);
    CFontDescription copy(quality);
    EXPECT_EQ(copy.GetQuality(), 3);
    CFontDescription underlinedCopy(source);
    EXPECT_TRUE(underlinedCopy.IsUnderline());
    EXPECT_STREQ(underlinedCopy.GetFace(), "DejaVu Sans");
}

TEST(FontManagerTest, MatchingDescriptionsShareOneNativeFont)
{
    CFontManager manager;
    CSharedFont cell(&manager, Description("DejaVu Sans", 9, kFontSizeCell));
    CSharedFont points(&manager, Description("DejaVu Sans", 7));
    // A shared font takes its place in the manager when the native font is asked for, so both
    // fonts are asked before the users are counted.
    ASSERT_NE(cell.GetNativeFont(), nullptr);
    EXPECT_EQ(cell.GetNativeFont(), points.GetNativeFont());
    EXPECT_EQ(manager.GetEntryCount(), 1);
    EXPECT_EQ(manager.GetUserCount(points.GetDescription()), 2);
    EXPECT_DOUBLE_EQ(points.GetPointSize(nullptr), 7.0);
}

TEST(FontManagerTest, ChangingASharedFontGivesTheOldEntryBack)
{
    CFontManager manager;
    CSharedFont first(&manager, Description("DejaVu Sans", 10));
    CSharedFont second(&manager, Description("DejaVu Sans", 10));
    first.GetNativeFont();
    second.GetNativeFont();
    EXPECT_EQ(manager.GetUserCount(Description("DejaVu Sans", 10)), 2);

    // Changing the description does not touch the manager yet, so the old entry still counts two
    // users. The next GetNativeFont call gives the old entry back and acquires the new one.
    first.GetDescription().SetSize(14, kFontSizeCharacter);
    EXPECT_EQ(manager.GetUserCount(Description("DejaVu Sans", 10)), 2);
    EXPECT_DOUBLE_EQ(GetNativeFontSize(first.GetNativeFont()), 14.0);
    EXPECT_EQ(manager.GetUserCount(Description("DejaVu Sans", 10)), 1);
    EXPECT_EQ(manager.GetUserCount(Description("DejaVu Sans", 14)), 1);

    second.GetDescription().SetSize(14, kFontSizeCharacter);
    second.GetNativeFont();
    // The last user has left size 10, so that entry is gone and the one for size 14 remains.
    EXPECT_EQ(manager.GetUserCount(Description("DejaVu Sans", 10)), 0);
    EXPECT_EQ(manager.GetEntryCount(), 1);
    {
        // A clone counts as a user of its own: 3 while it lives, and 2 again once its destructor
        // has given the entry back.
        std::unique_ptr<IFont> pClone(second.Clone());
        pClone->GetNativeFont();
        EXPECT_EQ(manager.GetUserCount(Description("DejaVu Sans", 14)), 3);
    }
    EXPECT_EQ(manager.GetUserCount(Description("DejaVu Sans", 14)), 2);
}

TEST(FontManagerTest, ReleaseOfAnUnknownDescriptionDoesNothing)
{
    CFontManager manager;
    CSharedFont font(&manager, Description("DejaVu Sans", 10));
    font.GetNativeFont();
    // Release finds its entry by description. A different face or size must leave the count of the
    // existing entry alone.
    manager.Release(Description("DejaVu Serif", 10));
    manager.Release(Description("DejaVu Sans", 11));
    EXPECT_EQ(manager.GetUserCount(Description("DejaVu Sans", 10)), 1);
}

TEST(FontManagerTest, EmptyFaceHashesToTheFoldedOffsetBasis)
{
    constexpr std::uint64_t kBasis = 0xcbf29ce484222325ull;
    // Empty text mixes nothing into the start value, so what remains is folding its upper 32 bits
    // onto the lower ones.
    EXPECT_EQ(Vantry::CoreUtilities::HashTextKey(""), static_cast<std::size_t>(kBasis ^ (kBasis >> 32)));
}

TEST(FontTest, OnlyWeight700MakesABoldFace)
{
    struct SCase
    {
        int weight;
        bool italic;
        CTFontSymbolicTraits traits;
    };
    // The weight is compared for equality and not as a threshold: 600 and 900 stay regular.
    for (const SCase& c : {SCase{400, false, 0u}, SCase{600, false, 0u}, SCase{700, false, kCTFontBoldTrait},
                           SCase{900, false, 0u}, SCase{400, true, kCTFontItalicTrait},
                           SCase{700, true, kCTFontBoldTrait | kCTFontItalicTrait}})
    {
        CFont font(Description("DejaVu Sans", 12, kFontSizeCharacter, c.weight, c.italic));
        ASSERT_NE(font.GetNativeFont(), nullptr);
        // The trait word carries other bits as well, so it is masked down to bold and italic
        // before comparing.
        EXPECT_EQ(CTFontGetSymbolicTraits(font.GetNativeFont()) & (kCTFontBoldTrait | kCTFontItalicTrait), c.traits)
            << c.weight << " " << c.italic;
    }
}

TEST(FontTest, BadDescriptionsStillMakeOrRefuseFontsSafely)
{
    struct SCase
    {
        const char* pFace;
        int size;
        int mode;
        double points;
    };
    // An unknown face still yields a font. Sizes of zero or below fall back to 13 points in both
    // modes, and large sizes are not capped: 10000 cells give 10000 * 0.75 = 7500 points.
    for (const SCase& c : {SCase{"No Such Face", 12, 1, 12.0}, SCase{"DejaVu Sans", 0, 0, 13.0},
                           SCase{"DejaVu Sans", -5, 1, 13.0}, SCase{"DejaVu Sans", -5, 0, 13.0},
                           SCase{"DejaVu Sans", 10000, 1, 10000.0}, SCase{"DejaVu Sans", 10000, 0, 7500.0}})
    {
        CFont font(Description(c.pFace, c.size, c.mode));
        ASSERT_NE(font.GetNativeFont(), nullptr) << c.pFace << " " << c.size;
        EXPECT_DOUBLE_EQ(font.GetPointSize(nullptr), c.points) << c.size << " " << c.mode;
    }
    // A face name that is not valid UTF-8 yields no native font, so callers have to cope with
    // null.
    CFont invalid(Description("\xff\xfe", 12));
    EXPECT_EQ(invalid.GetNativeFont(), nullptr);
    EXPECT_EQ(GetNativeFontSize(nullptr), 0.0);
}

TEST(FontTest, NativeFontsAreAdoptedDescribedAndDetached)
{
    // The font takes over the native font and fills its description from it. The quality then
    // reads 2, not the 1 of a fresh description.
    CFont font(CreateNativeFont(Description("DejaVu Serif", 11, kFontSizeCharacter, 700)));
    EXPECT_STREQ(font.GetDescription().GetFace(), "DejaVu Serif");
    EXPECT_EQ(font.GetDescription().GetSize(), 11);
    EXPECT_EQ(font.GetDescription().GetWeight(), 700);
    EXPECT_EQ(font.GetDescription().GetQuality(), 2);
    CTFontRef adopted = font.GetNativeFont();
    ASSERT_NE(adopted, nullptr);

    // Detaching hands the reference to the caller, hence the CFRelease below. The font does not
    // create a replacement by itself; it takes a change of the description to get a new one.
    CTFontRef detached = font.DetachNativeFont();
    EXPECT_EQ(detached, adopted);
    EXPECT_EQ(font.GetNativeFont(), nullptr);
    CFRelease(detached);
    font.GetDescription().SetSize(12, kFontSizeCharacter);
    EXPECT_NE(font.GetNativeFont(), nullptr);

    // Setting null also clears the description, and no native font is made from the emptied one.
    font.SetNativeFont(nullptr);
    EXPECT_STREQ(font.GetDescription().GetFace(), "");
    EXPECT_EQ(font.GetNativeFont(), nullptr);
}

TEST(FontTest, DefaultFontIsTheUIFontShared)
{
    const IFontDescription& description = GetDefaultFontDescription();
    // A size of 0.0 asks Core Text for the default size of the system font. The reference returned
    // is owned here, and Ref releases it.
    Ref<CTFontRef> ui(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 0.0, nullptr));
    Ref<CFStringRef> family(CTFontCopyFamilyName(ui.get()));
    char name[256] = {};
    ASSERT_TRUE(CFStringGetCString(family.get(), name, sizeof(name), kCFStringEncodingUTF8));
    EXPECT_STREQ(description.GetFace(), name);
    // Adding 0.5 before the truncating cast rounds the size to the nearest whole number.
    EXPECT_EQ(description.GetSize(), static_cast<int>(CTFontGetSize(ui.get()) + 0.5));
    EXPECT_EQ(description.GetSizeMode(), 1);
    EXPECT_EQ(description.GetQuality(), 2);
    // The manager is shared by the whole process, so other users may be counted too; the check
    // asks for at least one.
    EXPECT_GE(GetFontManager().GetUserCount(description), 1);
    EXPECT_NE(GetDefaultFont().GetNativeFont(), nullptr);
}

TEST(FontTest, FontFilesRegisterAndBadPathsAreRefused)
{
    EXPECT_FALSE(RegisterFontFile(nullptr));
    EXPECT_FALSE(RegisterFontFile("/no/such/font.ttf"));
    // Unregistering a path that was never registered, or null, must simply return.
    UnregisterFontFile("/no/such/font.ttf");
    UnregisterFontFile(nullptr);
}

TEST(TextBoxSizeTest, MarginRoundingAndRotation)
{
    // Each side is rounded to the nearest whole number and gets 3 added: 10.4 gives 13 and 10.5
    // gives 14. A rotation by 90 degrees swaps the sides.
    EXPECT_EQ(GetTextBoxSize(DrawXY{10.4, 20.0}, 0.0), C2DSize(13, 23));
    EXPECT_EQ(GetTextBoxSize(DrawXY{10.4, 20.0}, 90.0), C2DSize(23, 13));
    EXPECT_EQ(GetTextBoxSize(DrawXY{10.5, 0.0}, 0.0), C2DSize(14, 3));
    // Converting a double beyond the int range is undefined in C++, so the result is held at
    // INT_MAX, with and without rotation.
    EXPECT_EQ(GetTextBoxSize(DrawXY{1e300, 1e12}, 0.0), C2DSize(INT_MAX, INT_MAX));
    EXPECT_EQ(GetTextBoxSize(DrawXY{1e300, 1e12}, 30.0), C2DSize(INT_MAX, INT_MAX));
}

TEST(MeasureTextTest, WithoutSurfaceOrFontMeasuresInTheDefaultFaceOfAFreshSurface)
{
    // The bitmap can be tiny because its surface is used for font metrics and nothing is drawn on
    // it.
    CDIBBitmap bitmap(C2DSize(2, 2), 32);
    std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
    const DrawRect fresh = pSurface->GetFont().GetTextExtents("Hello", kTextAsTypographicLine);
    const DrawRect measured = MeasureText("Hello", nullptr, nullptr);
    EXPECT_DOUBLE_EQ(measured.size.x, fresh.size.x);
    EXPECT_DOUBLE_EQ(measured.size.y, fresh.size.y);
    EXPECT_DOUBLE_EQ(measured.origin.y, fresh.origin.y);
    EXPECT_GT(measured.size.x, 0.0);
}

TEST_F(FontSurfaceTest, MeasureTextWithAFontEqualsTheExtentsAfterSetFont)
{
    CFont font(Description("DejaVu Serif", 20));
    const DrawRect measured = MeasureText("Value 42", &font, nullptr);
    // Measured before SetFont, so the font has to come from the argument and not from what the
    // surface already has selected.
    const DrawRect onSurface = MeasureText("Value 42", &font, m_pSurface.get());
    m_pSurface->GetFont().SetFont(&font);
    const DrawRect drawn = m_pSurface->GetFont().GetTextExtents("Value 42", kTextAsTypographicLine);
    EXPECT_DOUBLE_EQ(measured.size.x, drawn.size.x);
    EXPECT_DOUBLE_EQ(measured.size.y, drawn.size.y);
    EXPECT_DOUBLE_EQ(onSurface.size.x, drawn.size.x);
    // Guards against the paths agreeing merely because they ignore the font: at size 20 the text
    // must be wider than in the default face.
    EXPECT_GT(drawn.size.x, MeasureText("Value 42", nullptr, nullptr).size.x);
}

TEST_F(FontSurfaceTest, MeasureTextOfBadTextsNeverPutsTheSurfaceInError)
{
    std::string longText(10 * 1024, 'x');
    for (const char* pText : {static_cast<const char*>(nullptr), "", "\xff\xfe\x80 broken", longText.c_str()})
    {
        MeasureText(pText, &GetDefaultFont(), m_pSurface.get());
        // A cairo context that has entered an error state stays in it and ignores later drawing,
        // so the status is checked after every text.
        EXPECT_EQ(cairo_status(Cairo()), CAIRO_STATUS_SUCCESS);
    }
    CFont huge(Description("DejaVu Sans", 10000));
    const DrawRect extents = MeasureText(longText.c_str(), &huge, m_pSurface.get());
    // A very wide text must still convert to a positive width instead of wrapping around.
    EXPECT_GT(GetTextBoxSize(extents.size, 0.0).GetWidth(), 0);
    EXPECT_EQ(cairo_status(Cairo()), CAIRO_STATUS_SUCCESS);
}

TEST_F(FontSurfaceTest, SetFontNullResetsTheFaceAndKeepsTheSize)
{
    CFont font(Description("DejaVu Serif", 20));
    m_pSurface->GetFont().SetFont(&font);
    EXPECT_DOUBLE_EQ(FontSize(), 20.0);
    EXPECT_NE(cairo_font_face_get_type(cairo_get_font_face(Cairo())), CAIRO_FONT_TYPE_TOY);
    // Null brings back cairo's toy face but leaves the font matrix alone, so the size stays 20.
    m_pSurface->GetFont().SetFont(nullptr);
    EXPECT_EQ(cairo_font_face_get_type(cairo_get_font_face(Cairo())), CAIRO_FONT_TYPE_TOY);
    EXPECT_DOUBLE_EQ(FontSize(), 20.0);
    m_pSurface->GetFont().SetNativeFont(font.GetNativeFont());
    EXPECT_NE(cairo_font_face_get_type(cairo_get_font_face(Cairo())), CAIRO_FONT_TYPE_TOY);
    m_pSurface->GetFont().SetNativeFont(nullptr);
    EXPECT_EQ(cairo_font_face_get_type(cairo_get_font_face(Cairo())), CAIRO_FONT_TYPE_TOY);
}

TEST_F(FontSurfaceTest, AFontWithoutNativeFontDrawsWithTheToyFace)
{
    CFont font(Description("\xff\xfe", 30, kFontSizeCharacter, 700, true));
    // Set first, because the fallback takes slant and weight from the description but not its
    // size: 17 survives and 30 is ignored.
    m_pSurface->GetFont().SetFontSize(17.0);
    m_pSurface->GetFont().SetFont(&font);
    cairo_font_face_t* pFace = cairo_get_font_face(Cairo());
    ASSERT_EQ(cairo_font_face_get_type(pFace), CAIRO_FONT_TYPE_TOY);
    EXPECT_EQ(cairo_toy_font_face_get_slant(pFace), CAIRO_FONT_SLANT_ITALIC);
    EXPECT_EQ(cairo_toy_font_face_get_weight(pFace), CAIRO_FONT_WEIGHT_BOLD);
    EXPECT_DOUBLE_EQ(FontSize(), 17.0);
    m_pSurface->WriteText("Text");
    // WriteText hands back no error here; cairo keeps a failure in the context status.
    EXPECT_EQ(cairo_status(Cairo()), CAIRO_STATUS_SUCCESS);

    CFont unknown(Description("No Such Face", 12, kFontSizeCharacter, 600));
    ASSERT_NE(unknown.GetNativeFont(), nullptr);
    m_pSurface->GetFont().SetFont(&unknown);
    m_pSurface->WriteText("Text");
    EXPECT_EQ(cairo_status(Cairo()), CAIRO_STATUS_SUCCESS);
}

TEST_F(FontSurfaceTest, QualitySetsTheAntialiasOfTheFontOptions)
{
    struct SCase
    {
        int quality;
        cairo_antialias_t expected;
    };
    // Qualities 0 and 2 give subpixel smoothing and 1 gives gray. Values out of range, such as 9
    // and -1, end up without smoothing, just like 3.
    for (const SCase& c : {SCase{0, CAIRO_ANTIALIAS_SUBPIXEL}, SCase{1, CAIRO_ANTIALIAS_GRAY},
                           SCase{2, CAIRO_ANTIALIAS_SUBPIXEL}, SCase{3, CAIRO_ANTIALIAS_NONE},
                           SCase{9, CAIRO_ANTIALIAS_NONE}, SCase{-1, CAIRO_ANTIALIAS_NONE}})
    {
        CFontDescription description = Description("DejaVu Sans", 12);
        description.SetQuality(c.quality);
        CFont font(description);
        m_pSurface->GetFont().SetFont(&font);
        EXPECT_EQ(Antialias(), c.expected) << c.quality;
    }
}

TEST(FontManagerTest, AcquireAndReleaseFromSeveralThreads)
{
    CFontManager manager;
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing t while the threads
    // run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&manager, t]
            {
                for (int i = 0; i < 50; ++i)
                {
                    // The sizes cycle through 8, 9 and 10, shifted by the thread number, so
                    // entries are created, shared and dropped while other threads use the manager.
                    const CFontDescription description = Description("DejaVu Sans", 8 + (i + t) % 3);
                    EXPECT_NE(manager.Acquire(description), nullptr);
                    manager.Release(description);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // Read after the joins. Each Acquire was paired with a Release, so no entry may be left.
    EXPECT_EQ(manager.GetEntryCount(), 0);
}
