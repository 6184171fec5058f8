/*
 * Stores ids and wildcard patterns and answers whether an id is contained, or whether something
 * under it could be. The work is shifted to entry: AddId also enters the prefixes of an id, so
 * most questions come down to a hash lookup followed by a walk over the patterns. Array indices
 * are matched in a form with empty brackets, which AddId and the queries must produce alike. The
 * "may contain" queries let callers skip whole branches of a registry, so they may answer true too
 * often but never false wrongly.
 */
#include "Vantry/AppEngine/CSkinModelExposure.h"

#include "Vantry/Core/StringUtilities.h"

#include <algorithm>
#include <vector>

namespace Vantry::AppEngine {

namespace {

constexpr std::size_t kInitialBuckets = 16;

bool IsPattern(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

// The id with the content of every pair of brackets removed.
std::string WithoutIndices(std::string_view id)
{
    std::string result;
    result.reserve(id.size());
    std::size_t position = 0;
    while (position < id.size())
    {
        // For "list[3].gain[12]" the result is "list[].gain[]". An opening bracket without a
        // closing one ends the search, and the rest is copied unchanged.
        const std::size_t open = id.find('[', position);
        const std::size_t close = open == std::string_view::npos ? open : id.find(']', open + 1);
        if (close == std::string_view::npos)
        {
            result.append(id.substr(position));
            break;
        }
        result.append(id.substr(position, open + 1 - position));
        // The closing bracket itself is copied with the next piece.
        position = close;
    }
    return result;
}

} // namespace

CSkinModelExposure::CSkinModelExposure() : m_exact(kInitialBuckets)
{
    m_exact.max_load_factor(1.0f);
}

void CSkinModelExposure::AddId(const char* pId)
{
    if (!pId)
        return;
    std::string id(pId);
    // "list[*].gain" becomes "list[].gain", an exact id rather than a pattern. Contains empties
    // the brackets of the id it is asked for, so this one entry covers each index.
    for (std::size_t at = id.find("[*]"); at != std::string::npos; at = id.find("[*]", at + 2))
        id.replace(at, 3, "[]");
    const std::string_view view(id);
    const bool pattern = IsPattern(view);
    for (std::size_t dot = view.find('.'); dot != std::string_view::npos; dot = view.find('.', dot + 1))
    {
        // "a.b.c" enters "a" and "a.b" besides itself, so the containers of a contained id are
        // contained as well. For a pattern the parents are not noted, since MayMatchPatternUnder
        // works from the pattern text.
        const std::string_view parent = view.substr(0, dot);
        Enter(parent);
        if (!pattern && !parent.empty() && m_parents.find(parent) == m_parents.end())
            m_parents.emplace(parent);
    }
    Enter(view);
    // "list[].gain" also enters "list", the id without any index.
    for (std::size_t bracket = view.find('['); bracket != std::string_view::npos;
         bracket = view.find('[', bracket + 1))
        Enter(view.substr(0, bracket));
}

void CSkinModelExposure::Enter(std::string_view text)
{
    if (text.empty())
        return;
    // Decided for each prefix on its own: "a.b*.c" puts "a" among the exact ids but "a.b*" among
    // the patterns.
    if (IsPattern(text))
    {
        if (m_patterns.find(text) == m_patterns.end())
            m_patterns.emplace(text);
    }
    else if (m_exact.find(text) == m_exact.end())
        m_exact.emplace(text);
}

bool CSkinModelExposure::Matches(std::string_view id) const
{
    if (!m_exact.empty() && m_exact.find(id) != m_exact.end())
        return true;
    if (m_patterns.empty())
        return false;
    // WildcardMatch reads up to a NUL; the views handed here always end at one.
    for (const std::string& pattern : m_patterns)
        if (Core::WildcardMatch(id.data(), pattern.c_str()))
            return true;
    return false;
}

bool CSkinModelExposure::Contains(const char* pId) const
{
    if (!pId)
        return false;
    const std::string_view id(pId);
    if (id.find('[') != std::string_view::npos)
    {
        // The form without indices is tried first, then the id as given, because an entry may name
        // one index, such as "list[3].gain".
        const std::string normalised = WithoutIndices(id);
        if (normalised != id && Matches(normalised))
            return true;
    }
    return Matches(id);
}

bool CSkinModelExposure::ContainsEveryIdUnder(std::string_view id) const
{
    for (const std::string& pattern : m_patterns)
    {
        // Enter refuses empty text, so a pattern has at least one character. For the id "a", the
        // pattern "a.*" has the head "a." and qualifies; "a.b*" does not, as it leaves out "a.c".
        const std::string_view head = std::string_view(pattern).substr(0, pattern.size() - 1);
        if (pattern.back() != '*' || head.find_first_of("*?") != std::string_view::npos)
            continue;
        // The head must be a prefix of the id followed by '.'.
        if (head.size() <= id.size() ? id.substr(0, head.size()) == head
                                     : head.size() == id.size() + 1 && head.substr(0, id.size()) == id && head.back() == '.')
            return true;
    }
    return false;
}

bool CSkinModelExposure::MayContainIdUnder(std::string_view id) const
{
    // An exact id under it entered the id itself as a prefix.
    if (m_exact.empty() && m_patterns.empty())
        return false;
    const auto mayContain = [this](std::string_view text) {
        // True only means that something may be there; callers still have to test each id with
        // Contains.
        return m_exact.find(text) != m_exact.end() || MayMatchPatternUnder(text);
    };
    if (mayContain(id))
        return true;
    return id.find('[') != std::string_view::npos && mayContain(WithoutIndices(id));
}

bool CSkinModelExposure::MayContainIdBelow(std::string_view id) const
{
    // An exact id below it entered the id as a parent.
    if (m_parents.empty() && m_patterns.empty())
        return false;
    // Uses the parents instead of the exact ids, so an id with nothing below it is ruled out. With
    // just "a.b" entered, this is true for "a" and false for "a.b", while MayContainIdUnder is
    // true for both.
    const auto mayContain = [this](std::string_view text) {
        return m_parents.find(text) != m_parents.end() || MayMatchPatternUnder(text);
    };
    if (mayContain(id))
        return true;
    return id.find('[') != std::string_view::npos && mayContain(WithoutIndices(id));
}

bool CSkinModelExposure::MayMatchPatternUnder(std::string_view text) const
{
    // Unless the pattern's text before the first wildcard departs from the text followed by '.'.
    for (const std::string& pattern : m_patterns)
    {
        // The pattern "a.b*" has the literal "a.b". The text "a" passes because the literal
        // continues with '.', while "ab" fails at the second character. A pattern that starts with
        // a wildcard has an empty literal and passes for any text.
        const std::string_view literal = std::string_view(pattern).substr(0, pattern.find_first_of("*?"));
        const std::size_t common = std::min(literal.size(), text.size());
        if (literal.substr(0, common) == text.substr(0, common) &&
            (literal.size() <= text.size() || literal[text.size()] == '.'))
            return true;
    }
    return false;
}

void CSkinModelExposure::CopyTo(ISkinModelExposure& target, const char* pPrefix, const char* pReplacement) const
{
    // With prefix "item" and replacement "list[]", "item.gain" is added as "list[].gain"; with a
    // null replacement it is added as "gain". The id "item" itself lacks the dot and is copied
    // unchanged.
    std::string prefix(pPrefix ? pPrefix : "");
    if (!prefix.empty())
        prefix += '.';
    // Entering into this set itself would change the sets being walked.
    std::vector<std::string> ids(m_exact.begin(), m_exact.end());
    ids.insert(ids.end(), m_patterns.begin(), m_patterns.end());
    for (const std::string& id : ids)
    {
        if (prefix.empty() || id.compare(0, prefix.size(), prefix) != 0)
        {
            target.AddId(id.c_str());
            continue;
        }
        std::string replaced = pReplacement ? std::string(pReplacement) + '.' : std::string();
        replaced.append(id, prefix.size(), std::string::npos);
        target.AddId(replaced.c_str());
    }
}

void CSkinModelExposure::Clear()
{
    // The parents are derived from the exact ids and must go with them, or MayContainIdBelow would
    // go on reporting ids that have left.
    m_exact.clear();
    m_patterns.clear();
    m_parents.clear();
}

} // namespace Vantry::AppEngine
