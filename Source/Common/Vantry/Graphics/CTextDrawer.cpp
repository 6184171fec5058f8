/*
 * Draws a text value in a box, shortened or wrapped when it is too wide, and can size the box to
 * the text. A change of the value reaches OnTextChanged, which marks the measured extents stale,
 * asks for a redraw and updates the automatic size. Draw sets the font on the surface first,
 * because wrapping and fitting both measure with that font, and then either breaks the text into
 * lines or takes the shortened text from FittedText. The extents and the last shortened text are
 * kept in mutable members, so that drawing unchanged text on one line can reuse them.
 */
#include "Vantry/Graphics/CTextDrawer.h"

#include "Vantry/Graphics/DrawOperations.h"
#include "Vantry/Graphics/Fonts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Vantry::Graphics {

namespace {

constexpr const char* kEllipsis = "...";

bool IsContinuationByte(char c)
{
    // Continuation bytes have the bit pattern 10xxxxxx, so 0x80 to 0xBF match.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The largest length <= length that does not end inside a UTF-8 character.
int CodePointBoundary(const char* pText, int length)
{
    // Reads the byte just after the cut, so pText must be readable at length; the terminator
    // serves when length is the whole text. For the bytes 61 C3 A9 a cut at 2 would split C3 A9,
    // so the result is 1.
    while (length > 0 && IsContinuationByte(pText[length]))
        --length;
    return length;
}

// The POSIX locale's classes over ASCII; bytes of 128 and above are in none.
bool IsPunctuation(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && !(u >= '0' && u <= '9') && !(u >= 'a' && u <= 'z') && !(u >= 'A' && u <= 'Z');
}

// The text broken into lines no wider than the width: at spaces and line feeds, and inside a
// word wider than a line at character boundaries. Spaces at a break are dropped.
std::vector<std::string> WrapLines(IDrawFont& font, const std::string& text, double width)
{
    auto fits = [&](const std::string& line) {
        return line.empty() || font.GetTextSize(line.c_str(), kTextAsTypographicLine).x <= width;
    };
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    // Running to at == size makes the end of the text close the last line just as a line feed
    // does.
    while (at <= text.size())
    {
        if (at == text.size() || text[at] == '\n')
        {
            lines.push_back(line);
            line.clear();
            ++at;
            continue;
        }
        if (text[at] == ' ')
        {
            // Spaces before the first word of a line are skipped, so no line starts with one.
            if (!line.empty())
                line += ' ';
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n')
            ++end;
        const std::string word = text.substr(at, end - at);
        at = end;
        if (fits(line + word))
        {
            line += word;
            continue;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        line.clear();
        // A word wider than a line goes on over as many lines as it needs.
        for (size_t i = 0; i < word.size();)
        {
            size_t next = i + 1;
            while (next < word.size() && IsContinuationByte(word[next]))
                ++next;
            const std::string character = word.substr(i, next - i);
            // A character wider than the line still gets a line of its own; without the check for
            // an empty line, an empty one would be pushed before it.
            if (!line.empty() && !fits(line + character))
            {
                lines.push_back(line);
                line.clear();
            }
            line += character;
            i = next;
        }
    }
    // Empty lines at the end are dropped, but one line stays, so the result is never empty:
    // "a\n\n" gives the single line "a".
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool IsDroppablePunctuation(char c)
{
    return IsPunctuation(c) && c != '(' && c != ')';
}

bool IsVowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

// One pass over the words from the last one, each from its end; drop(word, index) says whether
// the character may go.
template <class Rule>
void AbbreviationPass(std::vector<std::string>& words, int& excess, Rule drop)
{
    // The passes share excess through the reference, so once it reaches 0 the words further left
    // and the later rules leave everything as it is.
    for (auto word = words.rbegin(); word != words.rend() && excess > 0; ++word)
    {
        // The rule judges the word as it stood before this pass, so dropping one character does
        // not change the answer for its neighbours.
        const std::string before = *word;
        std::vector<bool> keep(before.size(), true);
        for (int index : drop.Order(static_cast<int>(before.size())))
        {
            if (excess <= 0)
                break;
            if (drop(before, index))
            {
                keep[static_cast<std::size_t>(index)] = false;
                --excess;
            }
        }
        word->clear();
        for (std::size_t i = 0; i < before.size(); ++i)
            if (keep[i])
                word->push_back(before[i]);
    }
}

// Visits every character from the last to the first.
struct SBackward
{
    std::vector<int> Order(int length) const
    {
        std::vector<int> order;
        for (int i = length - 1; i >= 0; --i)
            order.push_back(i);
        return order;
    }
};

struct SPunctuationRule : SBackward
{
    bool operator()(const std::string& word, int i) const { return IsDroppablePunctuation(word[static_cast<std::size_t>(i)]); }
};

struct SVowelRule : SBackward
{
    // The first character stays, so a word keeps its initial.
    bool operator()(const std::string& word, int i) const { return i > 0 && IsVowel(word[static_cast<std::size_t>(i)]); }
};

struct SDoubledRule : SBackward
{
    bool operator()(const std::string& word, int i) const
    {
        const auto index = static_cast<std::size_t>(i);
        const char c = word[index];
        // Of a run of equal letters the first is kept: "Bass" becomes "Bas".
        return i > 0 && c == word[index - 1] && (IsLower(c) || IsDroppablePunctuation(c));
    }
};

// The inner characters from the second-to-last to the second, then the last one.
struct SRestRule
{
    // A length of 5 gives the indices 3, 2, 1, 4. Index 0 is left out, so this rule cannot remove
    // the first character.
    std::vector<int> Order(int length) const
    {
        std::vector<int> order;
        for (int i = length - 2; i >= 1; --i)
            order.push_back(i);
        if (length >= 2)
            order.push_back(length - 1);
        return order;
    }
    bool operator()(const std::string& word, int i) const
    {
        const char c = word[static_cast<std::size_t>(i)];
        return IsLower(c) || IsDroppablePunctuation(c);
    }
};

} // namespace

// Works in bytes and in stages: spaces alone if that is enough, otherwise all spaces, then the
// four rules in order, and at last a plain cut. "Low Frequency" with maxLength 8 has 5 bytes too
// many; the space takes one and the vowel rule drops y, e, u and e, which gives "LowFrqnc".
Core::CCharString AbbreviateText(const Core::CCharString& text, int maxLength)
{
    const std::string source = text.GetString();
    const int length = static_cast<int>(source.size());
    int excess = length - maxLength;
    if (excess < 0)
        return text;
    int spaces = 0;
    for (char c : source)
        spaces += c == ' ' ? 1 : 0;
    if (excess <= spaces)
    {
        // The rightmost spaces go first.
        std::string result = source;
        // Going backwards keeps the indices still to be visited valid after an erase. "A B C"
        // shortened to 4 becomes "A BC".
        for (int i = length - 1; i >= 0 && excess > 0; --i)
            if (result[static_cast<std::size_t>(i)] == ' ')
            {
                result.erase(static_cast<std::size_t>(i), 1);
                --excess;
            }
        return Core::CCharString(result.c_str());
    }
    excess -= spaces;
    std::vector<std::string> words;
    std::string word;
    for (char c : source)
    {
        if (c != ' ')
            word.push_back(c);
        else if (!word.empty())
        {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);

    AbbreviationPass(words, excess, SPunctuationRule{});
    AbbreviationPass(words, excess, SVowelRule{});
    AbbreviationPass(words, excess, SDoubledRule{});
    AbbreviationPass(words, excess, SRestRule{});

    std::string result;
    for (const std::string& kept : words)
        result += kept;
    // First letters, capitals, digits, parentheses and bytes outside ASCII can survive the rules,
    // so there may still be too much left. Backing up to a character boundary can make the result
    // shorter than maxLength.
    if (excess > 0)
    {
        const int cut = std::max(static_cast<int>(result.size()) - excess, 0);
        result.resize(static_cast<std::size_t>(CodePointBoundary(result.c_str(), cut)));
    }
    return Core::CCharString(result.c_str());
}

CTextDrawer::CTextDrawer(Core::TIConstValue<const char*>* pText)
    : m_pText(pText), m_pFont(GetDefaultFont().Clone()), m_TextChanged(this, &CTextDrawer::OnTextChanged)
{
    if (m_pText)
        m_pText->GetValueChangedEvent().AddListener(&m_TextChanged);
    // Both automatic dimensions are on by default, so this already measures the text; the font
    // clone must exist by now.
    UpdateAutoSize();
}

CTextDrawer::~CTextDrawer()
{
    // The listener is a member of this object, so the value must drop it before the object goes.
    if (m_pText)
        m_pText->GetValueChangedEvent().RemoveAllListeners(&m_TextChanged);
    delete m_pFont;
}

const char* CTextDrawer::CurrentText() const
{
    const char* pText = m_pText ? m_pText->GetValue() : nullptr;
    return pText ? pText : "";
}

void CTextDrawer::Measure(IDrawSurface* pSurface) const
{
    m_bLayoutDirty = false;
    m_Extents = MeasureText(CurrentText(), m_pFont, pSurface);
}

bool CTextDrawer::SetOpacity(double alpha)
{
    if (m_bTransparentBackground)
    {
        m_dOpacity = alpha;
        return true;
    }
    m_dOpacity = 1.0;
    return false;
}

void CTextDrawer::SetFont(const IFont& font)
{
    // Cloned before the old font is deleted, since the argument may be the reference that GetFont
    // returned.
    IFont* pClone = font.Clone();
    delete m_pFont;
    m_pFont = pClone;
    m_bLayoutDirty = true;
    // FittedText does not compare the font, so the kept text has to be dropped here.
    m_bFitValid = false;
    RaiseRedraw();
    UpdateAutoSize();
}

void CTextDrawer::SetTextOptions(const TextOptions& options)
{
    // The extents stay valid, because Measure uses only the text and the font; the rotation is
    // applied later, in UpdateLayout.
    m_Options = options;
    RaiseRedraw();
    UpdateAutoSize();
}

void CTextDrawer::SetTextColor(const RGBColor& color)
{
    if (color == m_TextColor)
        return;
    m_TextColor = color;
    RaiseRedraw();
}

int CTextDrawer::GetTextColorBits() const
{
    return m_TextColor.red | m_TextColor.green << 8 | m_TextColor.blue << 16;
}

void CTextDrawer::SetBackgroundColor(const RGBColor& color)
{
    if (color == m_BackgroundColor)
        return;
    m_BackgroundColor = color;
    RaiseRedraw();
}

void CTextDrawer::SetTransparent(bool transparent)
{
    if (transparent == m_bTransparentBackground)
        return;
    m_bTransparentBackground = transparent;
    RaiseRedraw();
}

void CTextDrawer::SetAutoSize(bool autoSize)
{
    SetAutoSizeXY(autoSize, autoSize);
}

void CTextDrawer::SetAutoSizeXY(bool autoWidth, bool autoHeight)
{
    if (autoWidth == m_bAutoWidth && autoHeight == m_bAutoHeight)
        return;
    m_bAutoWidth = autoWidth;
    m_bAutoHeight = autoHeight;
    UpdateAutoSize();
}

void CTextDrawer::SetFitMode(EFitTextMode mode)
{
    if (mode < kFitNone || mode > kFitAbbreviate || mode == m_FitMode)
        return;
    m_FitMode = mode;
    RaiseRedraw();
}

Core::C2DSize CTextDrawer::UpdateLayout(int, IDrawSurface* pSurface)
{
    if (m_bLayoutDirty)
        Measure(pSurface);
    return GetTextBoxSize(m_Extents.size, m_Options.escapement);
}

void CTextDrawer::OnTextChanged()
{
    m_bLayoutDirty = true;
    RaiseRedraw();
    UpdateAutoSize();
}

void CTextDrawer::UpdateAutoSize()
{
    if (!m_bAutoWidth && !m_bAutoHeight)
        return;
    Core::C2DSize box = UpdateLayout(0, nullptr);
    const Core::C2DSize current = GetSize();
    // A dimension that is not automatic keeps its current value, so only the other one follows the
    // text.
    if (!m_bAutoHeight)
        box.SetHeight(current.GetHeight());
    if (!m_bAutoWidth)
        box.SetWidth(current.GetWidth());
    SetSize(box);
}

// Returns the text unchanged when it fits, otherwise the longest shortened form found for the
// mode. The surface must already carry the drawer's font.
Core::CCharString CTextDrawer::FitText(IDrawSurface& surface, const Core::CCharString& text) const
{
    IDrawFont& font = surface.GetFont();
    const int width = GetSize().GetWidth();
    auto measured = [&font](const Core::CCharString& candidate, const char* pSuffix)
    {
        Core::CCharString measuredText(candidate);
        measuredText.Append(pSuffix);
        // Rounds to the nearest whole unit: with a width of 50, a candidate of 50.4 still fits and
        // one of 50.6 does not.
        return static_cast<long long>(font.GetTextSize(measuredText.GetString(), kTextAsTypographicLine).x + 0.5);
    };
    long long w = static_cast<long long>(std::ceil(font.GetTextSize(text.GetString(), kTextAsTypographicLine).x));
    if (w <= width)
        return text;
    Core::CCharString work(text);
    if (m_FitMode == kFitTruncate || m_FitMode == kFitEllipsis)
    {
        // Removing characters from the end until the rest fits keeps the longest fitting prefix.
        // Widths grow with the prefix (advances and the left overhang only add up), so that
        // prefix is found by bisection over the character boundaries: a long label costs a
        // logarithmic number of measurements instead of one per removed character.
        const char* pSuffix = m_FitMode == kFitEllipsis ? kEllipsis : "";
        // Holds 0 and the start of each later character but not the full length, as the whole text
        // is known not to fit.
        std::vector<int> boundaries{0};
        for (int i = 1; i < text.GetLength(); ++i)
            if (!IsContinuationByte(text.GetString()[i]))
                boundaries.push_back(i);
        std::size_t fitting = 0;
        std::size_t low = 1;
        std::size_t high = boundaries.size();
        // Candidates lie in [low, high). With six ASCII characters of which four fit, the probes
        // are 3, 5 and 4, which leaves fitting at 4.
        while (low < high)
        {
            const std::size_t middle = low + (high - low) / 2;
            Core::CCharString prefix;
            prefix.AssignLeft(text, boundaries[middle]);
            if (measured(prefix, pSuffix) <= width)
            {
                fitting = middle;
                low = middle + 1;
            }
            else
                high = middle;
        }
        // With no fitting prefix this is empty, and in the ellipsis mode the three dots remain
        // alone.
        work.AssignLeft(text, boundaries[fitting]);
    }
    if (m_FitMode == kFitAbbreviate)
    {
        // The abbreviation to a shorter length drops the characters of the longer one and
        // more (the rules run in a fixed order), so the width grows with the kept length and
        // the longest fitting length is found by bisection; none fitting leaves nothing.
        std::size_t low = 1;
        std::size_t high = static_cast<std::size_t>(text.GetLength());
        work = Core::CCharString();
        while (low < high)
        {
            const std::size_t middle = low + (high - low) / 2;
            Core::CCharString candidate = AbbreviateText(text, static_cast<int>(middle));
            if (measured(candidate, "") <= width)
            {
                work = std::move(candidate);
                low = middle + 1;
            }
            else
                high = middle;
        }
    }
    if (work == text)
        return text;
    if (m_FitMode == kFitEllipsis)
        work.Append(kEllipsis);
    return work;
}

// The fitted text depends on the text, the width, the mode and the font; the last one is kept.
Core::CCharString CTextDrawer::FittedText(IDrawSurface& surface, const Core::CCharString& text) const
{
    const int width = GetSize().GetWidth();
    // A changed text is noticed by comparing it with the source, so OnTextChanged need not reset
    // m_bFitValid.
    if (!m_bFitValid || m_nFitWidth != width || m_FitModeOfFitted != m_FitMode || m_FitSource != text)
    {
        m_Fitted = FitText(surface, text);
        m_FitSource = text;
        m_nFitWidth = width;
        m_FitModeOfFitted = m_FitMode;
        m_bFitValid = true;
    }
    return m_Fitted;
}

void CTextDrawer::Draw(IDrawSurface& surface) const
{
    const Core::C2DSize size = GetSize();
    const Core::C2DRectangle box(0, 0, size.GetWidth(), size.GetHeight());
    surface.SaveState();
    if (!m_bTransparentBackground)
    {
        SetSourceColor(surface, m_BackgroundColor, m_dOpacity);
        FillRectangle(surface, box);
    }
    SetSourceColor(surface, m_TextColor, m_dOpacity);
    surface.GetFont().SetFont(m_pFont);
    const Core::CCharString current(CurrentText());
    // Several lines, broken at words to the width, the block aligned as one line would be.
    const bool wrapped = !(m_Options.flags & TextOptions::kSingleLine) && (m_Options.flags & TextOptions::kWordBreak) &&
                         m_Options.escapement == 0.0 && size.GetWidth() > 0;
    // Wrapped text returns early, so the fit mode has no effect on it; this path restores the
    // saved state itself.
    if (wrapped)
    {
        std::vector<std::string> lines = WrapLines(surface.GetFont(), current.GetString(), size.GetWidth());
        const double lineHeight = surface.GetFont().GetTextSize("Ag", kTextAsTypographicLine).y;
        // The lines the box holds whole (one at least), from the first.
        const auto room = static_cast<std::size_t>(std::max(1.0, std::floor(size.GetHeight() / std::max(lineHeight, 1.0))));
        // A box of height 50 with lines of 16 has room for 3; the block is then 48 high and starts
        // at 0, 1 or 2 for start, centre and end alignment.
        if (lines.size() > room)
            lines.resize(room);
        const double blockHeight = lineHeight * static_cast<double>(lines.size());
        double top = m_Options.verticalAlignment == TextOptions::kAlignStart ? 0.0
                     : m_Options.verticalAlignment == TextOptions::kAlignEnd
                         ? size.GetHeight() - blockHeight
                         : (size.GetHeight() - blockHeight) / 2.0;
        TextOptions lineOptions = m_Options;
        // The alignment is already contained in top; within its own box of one line, each line is
        // centred.
        lineOptions.verticalAlignment = TextOptions::kAlignCenter;
        for (const std::string& line : lines)
        {
            // Each top is rounded from the running sum, so rounding errors do not add up: lines of
            // 16.4 start at 0, 16, 33 and 49.
            const Core::C2DRectangle lineBox(0, static_cast<int>(std::lround(top)), size.GetWidth(),
                                             static_cast<int>(std::lround(lineHeight)));
            DrawTextInRectangle(surface, line.c_str(), lineBox, lineOptions);
            top += lineHeight;
        }
        surface.RestoreState();
        return;
    }
    const Core::CCharString text = m_FitMode == kFitNone ? current : FittedText(surface, current);
    if (text == current)
    {
        if (m_bLayoutDirty)
            Measure(&surface);
        // m_Extents describes the full text, so it is passed along only when nothing was
        // shortened.
        DrawTextInRectangle(surface, text.GetString(), box, m_Options, &m_Extents);
    }
    else
        DrawTextInRectangle(surface, text.GetString(), box, m_Options);
    surface.RestoreState();
}

} // namespace Vantry::Graphics
