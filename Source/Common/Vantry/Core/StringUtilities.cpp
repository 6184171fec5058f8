/*
 * Searches, compares and parses C strings, and rewrites names from one wildcard pattern into
 * another. Rewriting has two routes: TranslateByWildcards builds a CWildcardTranslator, which
 * splits both patterns once and afterwards only reads them, while ReplaceWildcards splits on each
 * call and walks both piece lists in step. The translator locates the pattern's literals before it
 * composes a result, so it can still hand back the unchanged name; ReplaceWildcards writes as it
 * goes and has no such fallback.
 */
#include "Vantry/Core/StringUtilities.h"

#include "Vantry/Core/CCharStringTokenizer.h"
#include "Vantry/Core/TDynamicVector.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vantry::Core {

namespace {

const char* OrEmpty(const char* s)
{
    return s ? s : "";
}

using CTextList = TDynamicVector<CCharString>;

// Appends to pieces without clearing it, so the caller passes an empty list.
void SplitAt(const char* text, char separator, CTextList& pieces)
{
    const CCharString source(text);
    CCharStringTokenizer tokenizer(source, separator);
    for (tokenizer.First(); !tokenizer.IsEnd(); tokenizer.Next()) {
        pieces.SetSize(pieces.GetCount() + 1, false);
        pieces[pieces.GetCount() - 1] = tokenizer.GetToken();
    }
}

// Every piece between separators, empty ones included ("*a*" gives "", "a", "").
std::vector<std::string> SplitKeepingEmpty(const char* text, char separator)
{
    // Starting with one piece makes the result never empty: a text without separators is its own
    // single piece, and an empty text gives one empty piece. The translator's use of element 0
    // depends on this.
    std::vector<std::string> pieces(1);
    for (const char* p = text; *p; ++p) {
        if (*p == separator)
            pieces.emplace_back();
        else
            pieces.back() += *p;
    }
    return pieces;
}

} // namespace

bool StringIsEmpty(const char* s)
{
    return !s || !*s;
}

int StringLength(const char* s)
{
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

bool StringsEqual(const char* a, const char* b)
{
    if (a && b)
        return std::strcmp(a, b) == 0;
    // At least one is null here, so null and "" compare as different.
    return !a && !b;
}

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

void ToUpperCase(char* s)
{
    if (!s)
        return;
    for (; *s; ++s)
        *s = ToUpperAscii(*s);
}

void CapitalizeFirstChar(char* s)
{
    if (s && *s)
        *s = ToUpperAscii(*s);
}

int FindChar(const char* s, char c, int start)
{
    if (!s)
        return -1;
    if (start < 0)
        start = 0;
    const int length = StringLength(s);
    if (start >= length)
        return -1;
    // The range stops before the terminator, so searching for '\0' gives -1.
    const void* hit = std::memchr(s + start, c, static_cast<std::size_t>(length - start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - s) : -1;
}

int FindString(const char* s, const char* pattern, int start)
{
    if (start < 0)
        start = 0;
    // A null s has length 0 and leaves here, before strstr could read it. A null or empty pattern
    // matches at start itself.
    if (start >= StringLength(s))
        return -1;
    const char* hit = std::strstr(s + start, OrEmpty(pattern));
    return hit ? static_cast<int>(hit - s) : -1;
}

int FindFirstOf(const char* s, const char* set, int start)
{
    if (start < 0)
        start = 0;
    if (start >= StringLength(s))
        return -1;
    // When no character of the set occurs, the run reaches the terminator and the result is the
    // string's length, not -1.
    return start + static_cast<int>(std::strcspn(s + start, OrEmpty(set)));
}

int ReverseFindChar(const char* s, char c, int start)
{
    const int length = StringLength(s);
    // An empty or null string sets start to -1, so the loop never indexes s.
    if (start <= 0 || start >= length)
        start = length - 1;
    for (int i = start; i >= 0; --i) {
        if (s[i] == c)
            return i;
    }
    return -1;
}

int CommonPrefixLength(const char* a, const char* b)
{
    if (!a || !b)
        return 0;
    int n = 0;
    // Testing a[n] alone is enough: if b ends first, its NUL differs from a[n] and stops the loop.
    while (a[n] && a[n] == b[n])
        ++n;
    return n;
}

int ParseInt(const char* s, int& value, int base)
{
    if (!s)
        return 0;
    // The end pointer tells "nothing converted" from a parsed 0. Leading white space counts as
    // consumed: " 42x" stores 42 and returns 3.
    char* end = nullptr;
    const long parsed = std::strtol(s, &end, base);
    if (end == s)
        return 0;
    // Beyond the int range saturates, as strtol does at the range of long.
    value = parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : static_cast<int>(parsed);
    return static_cast<int>(end - s);
}

int ParseDouble(const char* s, double& value)
{
    if (!s)
        return 0;
    char* end = nullptr;
    // strtod takes the decimal point from the current C locale, so "1.5" can stop after the 1
    // under a comma locale.
    const double parsed = std::strtod(s, &end);
    if (end == s)
        return 0;
    value = parsed;
    return static_cast<int>(end - s);
}

bool HasWildcards(const char* s)
{
    return s && (std::strchr(s, '*') || std::strchr(s, '?'));
}

bool WildcardMatch(const char* name, const char* pattern, bool caseSensitive, char terminator)
{
    name = OrEmpty(name);
    pattern = OrEmpty(pattern);
    const auto ended = [terminator](char c) { return c == '\0' || c == terminator; };
    const auto same = [caseSensitive](char a, char b) {
        return caseSensitive ? a == b : ToLowerAscii(a) == ToLowerAscii(b);
    };
    // Only the most recent '*' is revisited: it covers one more name character each time.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    // With name "abcbd" and pattern "a*bd", the star first covers nothing; b matches but d meets
    // c, so the star grows to "b", then to "bc", and "bd" matches the rest. A mismatch before any
    // star fails at once.
    while (!ended(*name)) {
        if (!ended(*pattern) && *pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (!ended(*pattern) && (*pattern == '?' || same(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over when the name ends cover nothing, so "a" matches "a**".
    while (!ended(*pattern) && *pattern == '*')
        ++pattern;
    return ended(*pattern);
}

bool ContainsWord(const char* word, const char* text, char separator)
{
    const int wordLength = StringLength(word);
    const int textLength = StringLength(text);
    if (wordLength == 0 || textLength == 0 || wordLength > textLength)
        return false;
    for (const char* hit = std::strstr(text, word); hit; hit = std::strstr(hit + wordLength, word)) {
        // hit[-1] is read only when hit lies behind the start of text.
        const bool startsWord = hit == text || hit[-1] == separator;
        const char after = hit[wordLength];
        const bool endsWord = after == '\0' || after == separator;
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

CCharString TranslateByWildcards(const char* name, const char* pattern, const char* aliasPattern, char wildcard)
{
    std::string result;
    CWildcardTranslator(pattern, aliasPattern, wildcard).Translate(name, result);
    return CCharString(result.c_str());
}

// A null alias reuses the pattern. The flag's initializer reads m_Parts and m_Alias, so both must
// stay declared before it in the class.
CWildcardTranslator::CWildcardTranslator(const char* pattern, const char* aliasPattern, char wildcard)
    : m_Parts(SplitKeepingEmpty(OrEmpty(pattern), wildcard))
    , m_Alias(SplitKeepingEmpty(aliasPattern ? aliasPattern : OrEmpty(pattern), wildcard))
    , m_bTrailingWildcard(m_Parts.size() == 2 && m_Parts[1].empty() && !m_Alias.empty())
{
    if (!m_bTrailingWildcard)
        return;
    m_Literal = m_Parts[0];
    m_AliasHead = m_Alias[0];
    for (size_t k = 1; k < m_Alias.size(); ++k)
        m_AliasTail += m_Alias[k];
}

void CWildcardTranslator::Translate(const char* name, std::string& result) const
{
    Translate(std::string_view(OrEmpty(name)), result);
}

void CWildcardTranslator::Translate(std::string_view source, std::string& result) const
{
    // Shortcut for patterns such as "Ab*": with alias "X*Y", "Abc" becomes "XcY", as the general
    // path would give. A name holding the literal only further in falls through to the search
    // below. The source must not view result's own text, which is overwritten while source is
    // still being read.
    if (m_bTrailingWildcard && source.size() >= m_Literal.size()
        && std::char_traits<char>::compare(source.data(), m_Literal.data(), m_Literal.size()) == 0) {
        result.assign(m_AliasHead);
        result.append(source.data() + m_Literal.size(), source.size() - m_Literal.size());
        result.append(m_AliasTail);
        return;
    }
    result.clear();
    // Where each literal of the pattern starts in the name: the first anywhere, each next one
    // after the previous, the last at the end of the name when a wildcard precedes it.
    constexpr size_t kMaxInline = 8;
    size_t inlineStarts[kMaxInline];
    std::unique_ptr<size_t[]> moreStarts;
    size_t* starts = inlineStarts;
    // Patterns of up to 8 parts need no heap allocation for the positions.
    if (m_Parts.size() > kMaxInline) {
        moreStarts.reset(new size_t[m_Parts.size()]);
        starts = moreStarts.get();
    }
    size_t from = 0;
    for (size_t k = 0; k < m_Parts.size(); ++k) {
        const std::string& part = m_Parts[k];
        size_t at = std::string_view::npos;
        // The last literal is tied to the end, so "a*b" on "a1b2b" captures "1b2". Requiring from
        // + part.size() characters stops it overlapping the previous literal: "a*a" does not fit
        // "a".
        if (k > 0 && k + 1 == m_Parts.size()) {
            if (source.size() >= from + part.size() && source.substr(source.size() - part.size()) == part)
                at = source.size() - part.size();
        }
        else if (source.size() - from >= part.size()
                 && std::char_traits<char>::compare(source.data() + from, part.data(), part.size()) == 0)
            at = from; // the usual case: the literal right where the previous one ended
        else
            at = source.find(part, from);
        if (at == std::string_view::npos) {
            result.assign(source);
            return;
        }
        starts[k] = at;
        // from never passes the end of source, which keeps the unsigned subtraction above from
        // wrapping.
        from = at + part.size();
    }

    size_t used = 0;
    // Pattern "a*b*c" with alias "1*2*3" turns "aXbYc" into "1X2Y3". With the alias "x" the loop
    // ends after one capture, giving "xX"; later captures are dropped.
    for (size_t k = 0; k + 1 < m_Parts.size() && used < m_Alias.size(); ++k, ++used) {
        result.append(m_Alias[used]);
        const size_t begin = starts[k] + m_Parts[k].size();
        result.append(source.data() + begin, starts[k + 1] - begin);
    }
    for (; used < m_Alias.size(); ++used)
        if (!m_Alias[used].empty())
            result.append(m_Alias[used]);
}

// Here p is where the current capture starts in the name, d where it ends, and f and t index the
// next pieces of the two patterns. For "a12b" with "a*b" and "x*y", p is 1 and d is 3, giving "x",
// "12", then "y" from the final loop.
CCharString ReplaceWildcards(const char* name, const char* fromPattern, const char* toPattern,
    char wildcard, bool singleCharacterCaptures)
{
    CTextList from;
    CTextList to;
    SplitAt(fromPattern, wildcard, from);
    SplitAt(toPattern, wildcard, to);
    const CCharString source(name);
    const int nameLength = source.GetLength();
    const int fromCount = from.GetCount();
    const int toCount = to.GetCount();

    CCharString result;
    int t = 0;
    if (fromCount > 0) {
        // Capture start: behind the first occurrence of the leading literal.
        int p = source.FindString(from[0].GetString(), 0);
        // An empty leading piece means the capture starts at the name's first character, whatever
        // the search answered.
        if (from[0].IsEmpty())
            p = 0;
        if (p >= 0)
            p += from[0].GetLength();
        int f = 1;
        while (f < fromCount && t < toCount) {
            result.AppendString(to[t]);
            int d = -1;
            bool toExhausted = false;
            for (;;) {
                if (f >= fromCount) {
                    d = nameLength;
                    break;
                }
                if (!from[f].IsEmpty()) {
                    // A literal that is not found leaves d at -1, so nothing is captured for this
                    // wildcard.
                    d = p >= nameLength ? -1 : source.FindString(from[f].GetString(), p > 0 ? p : 0);
                    break;
                }
                // An empty piece then ends the capture after exactly one character instead of
                // merging with the next wildcard.
                if (singleCharacterCaptures) {
                    d = p + 1;
                    break;
                }
                // Adjacent wildcards: their literals follow with nothing between them.
                if (++f >= fromCount) {
                    // The pattern ends in a wildcard, so the capture takes the rest of the name.
                    d = nameLength;
                    break;
                }
                if (++t >= toCount) {
                    toExhausted = true;
                    break;
                }
                result.AppendString(to[t]);
            }
            if (toExhausted)
                break;
            if (p >= 0 && d > p) {
                // A single-character capture can put d past the end of the name, so the copy is
                // clamped.
                const int end = d < nameLength ? d : nameLength;
                if (end > p)
                    result.AppendChars(source.GetString() + p, end - p);
            }
            // The next capture starts behind the literal just found; past the last piece there is
            // no literal to skip.
            p = d + (f < fromCount ? from[f].GetLength() : 0);
            ++f;
            ++t;
        }
    }
    // Pieces of toPattern without a matching wildcard are still written, with no captured text
    // between them.
    for (; t < toCount; ++t)
        result.AppendString(to[t]);
    return result;
}

} // namespace Vantry::Core
