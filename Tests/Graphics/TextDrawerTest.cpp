/*
 * Checks how a text drawer sizes, shortens, wraps, colours and rotates its text, and when it asks
 * for a redraw. Most tests put a string into the shared text value, build a drawer on it, draw
 * onto a surface that logs its calls as strings, and read the drawn text back from the "WriteText
 * " entries. The log accumulates, so it is cleared before a draw whose calls are counted. Expected
 * widths come from measuring with the fixture's font, which matches the drawer only after SetFont.
 * Later tests recompute the expected text with a plain step-by-step loop and compare it with the
 * drawer's result.
 */
#include "GraphicsTestSupport.h"
#include "RecordingDrawSurface.h"

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/Fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Graphics;
using Vantry::Core::C2DRectangle;
using Vantry::Core::C2DSize;
using Vantry::Core::CCharString;
using namespace GraphicsTest;

namespace {

// Compares texts by content, so equal strings at different addresses count as the same value. Null
// equals only null; that case is settled first because strcmp must not receive a null pointer.
struct STextEquals
{
    bool operator()(const char* pStored, const char* pValue) const
    {
        return pStored == nullptr || pValue == nullptr ? pStored == pValue : std::strcmp(pStored, pValue) == 0;
    }
};

using CTextValue = Vantry::Core::TValue<const char*, Vantry::Core::CEventProvider, STextEquals>;

// The event is reached through its interface, and the listener count needs the concrete provider.
// A cast to a reference throws std::bad_cast if the event is of another type, so a mismatch cannot
// pass as a count of zero.
int ListenersOf(const CTextValue& value)
{
    return dynamic_cast<Vantry::Core::CEventProvider&>(value.GetValueChangedEvent()).GetListenersCount();
}

// Receiver for the redraw event: it ignores the rectangle and counts the calls.
struct SRedrawCounter
{
    int count = 0;
    void Redrawn(const C2DRectangle&) { ++count; }
};

// Whether the text ends on a whole UTF-8 character.
bool EndsOnCharacter(const std::string& text)
{
    // Steps back over the trailing continuation bytes (10xxxxxx) to the lead byte, then compares
    // their number with what the lead announces. "é" is C3 A9: one continuation, and C3 expects
    // one, so it passes; C3 alone expects one, finds none and fails.
    std::size_t i = text.size();
    int continuation = 0;
    while (i > 0 && (static_cast<unsigned char>(text[i - 1]) & 0xC0) == 0x80)
    {
        --i;
        ++continuation;
    }
    // An empty text counts as whole, while one made up of continuation bytes alone does not.
    if (i == 0)
        return continuation == 0;
    const auto lead = static_cast<unsigned char>(text[i - 1]);
    // The tests run from the highest lead range down, since 0xF0 also satisfies the lower limits.
    // The -1 branch stands for a continuation byte, which the loop above has already skipped.
    const int expected = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    return expected == continuation;
}

// Gives the text of the last write, so a text drawn on several lines has to be read from the calls
// themselves. "(none)" tells a draw that wrote nothing from one that wrote an empty string.
std::string WrittenText(const RecordingDrawSurface& surface)
{
    const std::vector<std::string> written = surface.CallsStartingWith("WriteText ");
    return written.empty() ? std::string("(none)") : written.back().substr(std::strlen("WriteText "));
}

// Drawers are locals of the test bodies, so they are destroyed before m_Text, on which they hold a
// listener.
class TextDrawerTest : public RecordingTest<200, 200>
{
protected:
    TextDrawerTest() : m_Font(new CFont(Font(14))) {}

    // Static, so the constructor's initializer list can call it before any member exists.
    static CFontDescription Font(int size)
    {
        CFontDescription description;
        description.SetFace("DejaVu Sans");
        description.SetSize(size, kFontSizeCharacter);
        return description;
    }

    // The width is left unrounded; callers add 0.5 and truncate where they want whole pixels, so
    // 70.4 fits a width of 70 and 70.5 does not.
    double TextWidth(const std::string& text)
    {
        return MeasureText(text.c_str(), m_Font.get(), m_pTarget.get()).size.x;
    }

    std::unique_ptr<CFont> m_Font;
    CTextValue m_Text;
};

} // namespace

TEST(AbbreviateTextTest, Table)
{
    struct SCase
    {
        const char* pText;
        int maxLength;
        const char* pExpected;
    };
    // Lengths are in bytes, not characters. "低音 レベル" has five three-byte characters and a space,
    // 16 bytes: a limit of 15 costs just the space, a limit of 10 leaves three characters (9
    // bytes), and a limit of 2 leaves nothing. The rows also show capitals and digits outlasting
    // small letters, as in "Ll10dB".
    for (const SCase& c : {SCase{"Frequency Range", 12, "FrequencyRng"}, SCase{"Frequency Range", 8, "FrqncRng"},
                           SCase{"Frequency Range", 2, "FR"}, SCase{"Low-cut (Hz)", 8, "Lwct(Hz)"},
                           SCase{"Hello World", 10, "HelloWorld"}, SCase{"a b c", 4, "a bc"},
                           SCase{"a b c", 3, "abc"}, SCase{"Gain", 4, "Gain"}, SCase{"Gain", 40, "Gain"},
                           SCase{"Gain", 0, ""}, SCase{"Gain", -3, ""}, SCase{"", 0, ""}, SCase{"Level 10 dB", 6, "Ll10dB"},
                           SCase{"Fréquence Élevée", 15, "FréquencÉlvé"}, SCase{"Fréquence Élevée", 9, "FrécÉé"},
                           SCase{"Fréquence Élevée", 4, "Fé"}, SCase{"低音 レベル", 15, "低音レベル"},
                           SCase{"低音 レベル", 10, "低音レ"}, SCase{"低音 レベル", 2, ""}})
    {
        const CCharString result = AbbreviateText(CCharString(c.pText), c.maxLength);
        EXPECT_STREQ(result.GetString(), c.pExpected) << c.pText << " " << c.maxLength;
        if (c.maxLength < static_cast<int>(std::strlen(c.pText)))
        {
            // A negative limit yields an empty text of length 0, so the bound is raised to 0
            // before comparing.
            EXPECT_LE(result.GetLength(), std::max(c.maxLength, 0));
        }
        EXPECT_TRUE(EndsOnCharacter(result.GetString())) << c.pText << " " << c.maxLength;
    }
}

TEST_F(TextDrawerTest, EmptyAutoSizedTextIsTheMarginAndTheLineHeight)
{
    CTextDrawer drawer(&m_Text);
    const DrawRect line = MeasureText("", &GetDefaultFont(), nullptr);
    // Without text the width is the bare margin of 3. The height is the default font's line height
    // plus 3, rounded after the addition.
    EXPECT_EQ(drawer.GetSize(), C2DSize(3, static_cast<int>(std::round(line.size.y + 3))));
    EXPECT_EQ(drawer.UpdateLayout(1, nullptr), drawer.GetSize());
}

TEST_F(TextDrawerTest, FittingTextIsDrawnUnchangedWithTheCachedExtents)
{
    m_Text.SetValue("Gain");
    CTextDrawer drawer(&m_Text);
    drawer.SetFont(*m_Font);
    const C2DSize size = drawer.GetSize();
    // An auto-sized box fits its text, so no mode may alter it, and the absence of extents calls
    // shows that drawing reuses the measurement made for the size.
    for (EFitTextMode mode : {kFitNone, kFitTruncate, kFitEllipsis, kFitAbbreviate})
    {
        drawer.SetFitMode(mode);
        m_Surface.calls.clear();
        drawer.Draw(m_Surface);
        EXPECT_EQ(WrittenText(m_Surface), "Gain") << mode;
        EXPECT_EQ(m_Surface.Count("GetTextExtents"), 0) << mode;
        EXPECT_EQ(drawer.GetSize(), size);
    }
    // The detour over "Gains" makes the later "Gain" a real change under STextEquals. With
    // auto-sizing off by then, the measurement is left to the first draw. The log is not cleared
    // between the two draws, so a count still at 1 means the second one reused the result.
    m_Text.SetValue("Gains");
    m_Surface.calls.clear();
    drawer.SetAutoSize(false);
    m_Text.SetValue("Gain");
    drawer.Draw(m_Surface);
    EXPECT_EQ(m_Surface.Count("GetTextExtents Gain"), 1);
    drawer.Draw(m_Surface);
    EXPECT_EQ(m_Surface.Count("GetTextExtents Gain"), 1);
}

TEST_F(TextDrawerTest, FitModesShortenTheText)
{
    const std::string label = "Frequency Range";
    m_Text.SetValue(label.c_str());
    CTextDrawer drawer(&m_Text);
    drawer.SetFont(*m_Font);
    drawer.SetAutoSize(false);
    drawer.SetSize(C2DSize(70, 20));

    drawer.SetFitMode(kFitEllipsis);
    drawer.Draw(m_Surface);
    std::string drawn = WrittenText(m_Surface);
    // Has to hold before the next line, where a text shorter than three bytes would wrap the
    // unsigned start position around.
    ASSERT_GT(drawn.size(), 3u);
    ASSERT_EQ(drawn.substr(drawn.size() - 3), "...");
    const std::string kept = drawn.substr(0, drawn.size() - 3);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(label.rfind(kept, 0), 0u);
    EXPECT_LE(static_cast<int>(TextWidth(drawn) + 0.5), 70);
    // One more character would overflow the box, so the kept prefix is the longest possible.
    // Adding one byte adds one character here because the label is plain ASCII.
    EXPECT_GT(static_cast<int>(TextWidth(label.substr(0, kept.size() + 1) + "...") + 0.5), 70);

    drawer.SetFitMode(kFitTruncate);
    m_Surface.calls.clear();
    drawer.Draw(m_Surface);
    drawn = WrittenText(m_Surface);
    EXPECT_EQ(label.rfind(drawn, 0), 0u);
    EXPECT_LE(static_cast<int>(TextWidth(drawn) + 0.5), 70);
    EXPECT_GT(static_cast<int>(TextWidth(label.substr(0, drawn.size() + 1)) + 0.5), 70);
    EXPECT_EQ(m_Surface.Count("GetTextExtents " + drawn), 1);

    drawer.SetFitMode(kFitAbbreviate);
    m_Surface.calls.clear();
    drawer.Draw(m_Surface);
    drawn = WrittenText(m_Surface);
    // Abbreviating the label to the drawn length must reproduce the drawn text, which ties the
    // drawer to AbbreviateText without fixing a width that depends on the font.
    EXPECT_EQ(drawn, AbbreviateText(CCharString(label.c_str()), static_cast<int>(drawn.size())).GetString());
    EXPECT_LE(static_cast<int>(TextWidth(drawn) + 0.5), 70);

    // At width 0 not even the dots fit; they are still drawn, with nothing of the label before
    // them.
    drawer.SetSize(C2DSize(0, 20));
    drawer.SetFitMode(kFitEllipsis);
    m_Surface.calls.clear();
    drawer.Draw(m_Surface);
    EXPECT_EQ(WrittenText(m_Surface), "...");
}

// Truncation and ellipsis used to cut labels inside a UTF-8 character.
TEST_F(TextDrawerTest, FitModesCutWholeCharacters)
{
    // The labels hold two-byte and three-byte characters, and the widths move the cut along them.
    // Inside a three-byte character two of the possible byte cuts would leave an incomplete
    // sequence.
    for (const char* pLabel : {"Fréquence Élevée", "低音 レベル 低音 レベル"})
        for (EFitTextMode mode : {kFitTruncate, kFitEllipsis, kFitAbbreviate})
            for (int width : {10, 25, 40, 55, 70})
            {
                m_Text.SetValue(pLabel);
                CTextDrawer drawer(&m_Text);
                drawer.SetAutoSize(false);
                drawer.SetSize(C2DSize(width, 20));
                drawer.SetFitMode(mode);
                m_Surface.calls.clear();
                drawer.Draw(m_Surface);
                EXPECT_TRUE(EndsOnCharacter(WrittenText(m_Surface))) << pLabel << " " << mode << " " << width;
            }
}

TEST_F(TextDrawerTest, OpacityOnlyOverATransparentBackground)
{
    CTextDrawer drawer(&m_Text);
    // Over an opaque background the opacity is refused, and both the background and the text use a
    // plain colour.
    EXPECT_FALSE(drawer.SetOpacity(0.5));
    drawer.Draw(m_Surface);
    EXPECT_EQ(m_Surface.Count("Source.SetRGBA"), 0);
    // The trailing space keeps SetRGBA calls out of this count.
    EXPECT_EQ(m_Surface.Count("Source.SetRGB "), 2);
    EXPECT_FALSE(drawer.IsTransparent());

    drawer.SetTransparent(true);
    EXPECT_TRUE(drawer.IsTransparent());
    m_Surface.calls.clear();
    drawer.Draw(m_Surface);
    // Only the text's colour is left once the background is no longer filled.
    EXPECT_EQ(m_Surface.Count("Source.SetRGB "), 1);
    EXPECT_EQ(m_Surface.Count("FillPath"), 0);
    EXPECT_TRUE(drawer.SetOpacity(0.5));
    m_Surface.calls.clear();
    drawer.Draw(m_Surface);
    EXPECT_EQ(m_Surface.Count("Source.SetRGBA"), 1);
    // The point lies far outside the drawer's box, so the hit does not depend on the bounds.
    EXPECT_TRUE(drawer.HitTest(Vantry::Core::C2DPoint(-5, 900)));
}

TEST_F(TextDrawerTest, EscapementSwapsAnAutoSizedBox)
{
    m_Text.SetValue("Threshold");
    CTextDrawer drawer(&m_Text);
    const C2DSize flat = drawer.GetSize();
    // The box must be wider than tall, or swapping its sides would prove nothing.
    ASSERT_GT(flat.GetWidth(), flat.GetHeight());
    TextOptions options = drawer.GetTextOptions();
    EXPECT_EQ(options.flags, TextOptions::kSingleLine);
    EXPECT_EQ(options.verticalAlignment, 1);
    EXPECT_EQ(options.horizontalAlignment, 1);
    options.escapement = 90.0;
    drawer.SetTextOptions(options);
    EXPECT_EQ(drawer.GetSize(), C2DSize(flat.GetHeight(), flat.GetWidth()));

    // Only the width follows the text from here on. A flat box of 60 by 20 would turn into 20 by
    // 60 at 90 degrees; back at 0 the width returns to 60 while the height keeps its 60, hence the
    // flat width twice.
    drawer.SetAutoSizeXY(true, false);
    options.escapement = 0.0;
    drawer.SetTextOptions(options);
    EXPECT_EQ(drawer.GetSize(), C2DSize(flat.GetWidth(), flat.GetWidth()));
}

TEST_F(TextDrawerTest, SettersRaiseRedrawsOnlyOnChanges)
{
    CTextDrawer drawer(&m_Text);
    SRedrawCounter counter;
    Vantry::Core::TArgCommand<SRedrawCounter, const C2DRectangle&> listener(&counter, &SRedrawCounter::Redrawn);
    drawer.GetRedrawEvent().AddListener(&listener);
    // Each of these calls repeats the current value or passes a mode outside the enumeration,
    // which is ignored, so none may raise a redraw.
    drawer.SetTextColor(RGBColor{});
    drawer.SetBackgroundColor(RGBColor{});
    drawer.SetTransparent(false);
    drawer.SetFitMode(kFitNone);
    drawer.SetFitMode(static_cast<EFitTextMode>(7));
    drawer.SetFitMode(static_cast<EFitTextMode>(-1));
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(drawer.GetFitMode(), kFitNone);

    drawer.SetTextColor(RGBColor{1, 2, 3});
    // Red sits in the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(drawer.GetTextColorBits(), 1 | 2 << 8 | 3 << 16);
    drawer.SetBackgroundColor(RGBColor{255, 255, 255});
    drawer.SetTransparent(true);
    drawer.SetFitMode(kFitAbbreviate);
    EXPECT_EQ(counter.count, 4);

    const C2DSize before = drawer.GetSize();
    m_Text.SetValue("A longer text");
    // A new text also resizes the auto-sized box, yet the two together raise a single redraw.
    EXPECT_EQ(counter.count, 5);
    EXPECT_GT(drawer.GetSize().GetWidth(), before.GetWidth());
    drawer.SetFont(*m_Font);
    EXPECT_EQ(counter.count, 6);
    // The listener is declared after the drawer and is destroyed first, so it is taken off the
    // event while both still exist.
    drawer.GetRedrawEvent().RemoveAllListeners(&listener);
}

TEST_F(TextDrawerTest, DestroyingTheDrawerLeavesNoListenerOnTheValue)
{
    EXPECT_EQ(ListenersOf(m_Text), 0);
    {
        CTextDrawer drawer(&m_Text);
        EXPECT_EQ(ListenersOf(m_Text), 1);
    }
    EXPECT_EQ(ListenersOf(m_Text), 0);
    // Changing the value after the drawer is gone would call into a destroyed object if its
    // listener had stayed registered.
    m_Text.SetValue("after");
}

TEST_F(TextDrawerTest, BadTextsAndFontsNeverPutTheSurfaceInError)
{
    // Must stay unmodified through the loops, because the skip further down recognises this text
    // by its pointer.
    const std::string longText(10 * 1024, 'W');
    CDIBBitmap bitmap(C2DSize(64, 32), 32);
    // A real bitmap surface instead of the recording one, so that cairo itself processes the odd
    // fonts and texts.
    std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
    // Each size brings further unusual settings along: 0 an unknown face and quality 42, -4 a
    // weight of 550. Among the texts, one has bytes that cannot occur in UTF-8, a lead byte
    // without its continuation and a character cut off at the end.
    for (int size : {0, -4, 10000})
        for (int mode : {0, 1})
            for (const char* pText : {static_cast<const char*>(nullptr), "", "\xff\xfe\xc3 broken\xe4\xbd",
                                      longText.c_str()})
                for (EFitTextMode fit : {kFitNone, kFitTruncate, kFitEllipsis, kFitAbbreviate})
                {
                    CFontDescription description;
                    description.SetFace(size == 0 ? "No Such Face" : "DejaVu Sans");
                    description.SetSize(size, mode);
                    description.SetWeight(size < 0 ? 550 : 700);
                    description.SetQuality(size == 0 ? 42 : 3);
                    CFont font(description);
                    m_Text.SetValue(pText);
                    CTextDrawer drawer(&m_Text);
                    drawer.SetFont(font);
                    // Without fitting the width follows the text, however long; the other modes
                    // get a box 60 wide, so long texts have to be shortened.
                    drawer.SetAutoSizeXY(fit == kFitNone, false);
                    drawer.SetSize(C2DSize(drawer.GetSize().GetWidth(), 30));
                    if (fit != kFitNone)
                        drawer.SetSize(C2DSize(60, 30));
                    drawer.SetFitMode(fit);
                    // Abbreviation measures once per removed character: a long label is
                    // covered by the benchmarks.
                    if (pText == longText.c_str() && fit == kFitAbbreviate)
                        continue;
                    drawer.Draw(*pSurface);
                    // A cairo context keeps its first error, and one surface serves all
                    // combinations, so the test stops at the combination that caused it.
                    ASSERT_EQ(cairo_status(CairoOf(*pSurface)), CAIRO_STATUS_SUCCESS) << size << " " << fit;
                }
    // A drawer without a value still draws, and measures as the bare margin.
    CTextDrawer orphan(nullptr);
    orphan.Draw(*pSurface);
    EXPECT_EQ(orphan.GetSize().GetWidth(), 3);
}

// Abbreviation keeps what abbreviating one byte shorter at a time until the rest fits keeps;
// one drawer follows the changes of its text and width.
TEST_F(TextDrawerTest, AbbreviationKeepsTheLongestFittingAbbreviation)
{
    CTextDrawer drawer(&m_Text);
    drawer.SetFont(*m_Font);
    drawer.SetAutoSize(false);
    drawer.SetFitMode(kFitAbbreviate);
    for (const char* pLabel : {"Low-cut filter (Hz) résonance", "Attack Time of the Envelope Follower"})
    {
        m_Text.SetValue(pLabel);
        for (int width = 0; width <= 200; width += 9)
        {
            std::string expected = pLabel;
            // The full text is rounded up, but shortened ones to the nearest pixel. At a width of
            // 63, a full text of 63.2 counts as 64 and is shortened, while an abbreviation of 63.2
            // counts as 63 and stays.
            int w = static_cast<int>(std::ceil(TextWidth(expected)));
            while (w > width && !expected.empty())
            {
                // Starts again from the whole label with a limit one byte below the last result.
                // As a result never exceeds its limit, the text shrinks on each pass and the loop
                // ends.
                expected = AbbreviateText(CCharString(pLabel), static_cast<int>(expected.size()) - 1).GetString();
                w = static_cast<int>(TextWidth(expected) + 0.5);
            }
            drawer.SetSize(C2DSize(width, 20));
            m_Surface.calls.clear();
            drawer.Draw(m_Surface);
            EXPECT_EQ(WrittenText(m_Surface), expected) << pLabel << " " << width;
        }
    }
}

// Truncation and ellipsis keep what removing one character at a time until the rest fits keeps.
TEST_F(TextDrawerTest, FittingKeepsTheLongestFittingPrefix)
{
    const std::string label = "Low-cut filter (Hz) résonance";
    m_Text.SetValue(label.c_str());
    for (EFitTextMode mode : {kFitTruncate, kFitEllipsis})
        for (int width = 0; width <= 200; width += 7)
        {
            const char* pSuffix = mode == kFitEllipsis ? "..." : "";
            std::string expected = label;
            int w = static_cast<int>(std::ceil(TextWidth(label)));
            // Remembers whether anything was removed, because a label that fits whole gets no
            // dots.
            bool cut = false;
            while (w > width && !expected.empty())
            {
                // Removes one whole character: first its continuation bytes, then the lead or
                // ASCII byte. The emptiness checks guard back() and pop_back(), which are
                // undefined on an empty string.
                while (!expected.empty() && (static_cast<unsigned char>(expected.back()) & 0xC0) == 0x80)
                    expected.pop_back();
                if (!expected.empty())
                    expected.pop_back();
                // The suffix is measured together with the rest, since the dots take up room too.
                // If even they are too wide, the loop ends on the empty text and the dots alone
                // are expected.
                w = static_cast<int>(TextWidth(expected + pSuffix) + 0.5);
                cut = true;
            }
            if (cut)
                expected += pSuffix;
            CTextDrawer drawer(&m_Text);
            drawer.SetFont(*m_Font);
            drawer.SetAutoSize(false);
            drawer.SetSize(C2DSize(width, 20));
            drawer.SetFitMode(mode);
            m_Surface.calls.clear();
            drawer.Draw(m_Surface);
            EXPECT_EQ(WrittenText(m_Surface), expected) << mode << " " << width;
        }
}

// Multi-line with word break, the text goes on as many lines as the width needs, broken at
// spaces (a word wider than a line at characters), as many as the box holds whole; single-line,
// or without word break, it is one line as before.
TEST_F(TextDrawerTest, AMultiLineTextWithWordBreakWrapsToTheWidth)
{
    const std::string longWord(300, 'W');
    struct Case
    {
        const char* name;
        std::uint8_t flags;
        std::string text;
        std::vector<std::string> lines; // empty: checked by width only
    } cases[] = {
        {"wrapped", TextOptions::kWordBreak, "A label that is long", {"A label", "that is", "long"}},
        {"single line", TextOptions::kSingleLine | TextOptions::kWordBreak, "A label that is long",
         {"A label that is long"}},
        {"no word break", 0, "A label that is long", {"A label that is long"}},
        {"line feeds", TextOptions::kWordBreak, "One\nTwo", {"One", "Two"}},
        {"a long word", TextOptions::kWordBreak, longWord, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Text.SetValue(c.text.c_str());
        CTextDrawer drawer(&m_Text);
        drawer.SetFont(*m_Font);
        // Auto-sizing is off in both directions, so the box stays at 60 by 60 and limits both the
        // line width and the number of lines.
        drawer.SetAutoSizeXY(false, false);
        drawer.SetSize(C2DSize(60, 60));
        TextOptions options;
        options.flags = c.flags;
        drawer.SetTextOptions(options);
        m_Surface.calls.clear();
        drawer.Draw(m_Surface);
        std::vector<std::string> lines;
        // Every line is a write of its own, so all of them are collected in drawing order.
        for (const std::string& call : m_Surface.CallsStartingWith("WriteText "))
            lines.push_back(call.substr(std::strlen("WriteText ")));
        if (!c.lines.empty())
        {
            EXPECT_EQ(lines, c.lines);
            continue;
        }
        // The long word has no spaces to drop at a break, so its lines joined together must repeat
        // its beginning. Only the beginning is compared, because the box may be too low for the
        // rest.
        std::string joined;
        for (const std::string& line : lines)
        {
            EXPECT_LE(TextWidth(line), 60.0) << line;
            joined += line;
        }
        EXPECT_GT(lines.size(), 1u);
        EXPECT_EQ(c.text.compare(0, joined.size(), joined), 0) << "the lines the box holds, from the start";
    }
}
