#pragma once

#include "Vantry/AppEngine/ISkinModelExposure.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Vantry::AppEngine {

// The id set of a skin model: exact ids in a hash set, patterns (ids holding '*' or '?')
// in an ordered set. Used on the model's thread.
class CSkinModelExposure : public virtual ISkinModelExposure
{
public:
    CSkinModelExposure();
    ~CSkinModelExposure() override = default;

    void AddId(const char* pId) override;
    bool Contains(const char* pId) const override;
    void CopyTo(ISkinModelExposure& target, const char* pPrefix, const char* pReplacement) const override;

    // True when every id that starts with the id followed by '.' is contained, whatever is
    // entered later: a pattern whose only wildcard is a final '*' covers them all.
    bool ContainsEveryIdUnder(std::string_view id) const;

    // False only when neither the id nor an id that starts with it followed by '.' can be
    // contained now.
    bool MayContainIdUnder(std::string_view id) const;

    // False only when no id that starts with the id followed by '.' can be contained now.
    bool MayContainIdBelow(std::string_view id) const;

    // Empties both sets.
    void Clear();

    std::size_t GetExactCount() const { return m_exact.size(); }
    bool IsEmpty() const { return m_exact.empty() && m_patterns.empty(); }
    std::size_t GetPatternsCount() const { return m_patterns.size(); }

private:
    struct SHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };

    void Enter(std::string_view text);
    bool Matches(std::string_view id) const;
    // Whether a pattern may match the text or an id under it.
    bool MayMatchPatternUnder(std::string_view text) const;

    std::unordered_set<std::string, SHash, std::equal_to<>> m_exact;
    std::set<std::string, std::less<>> m_patterns;
    // The exact ids that an exact id of the set lies under (its prefixes before a '.').
    std::unordered_set<std::string, SHash, std::equal_to<>> m_parents;
};

} // namespace Vantry::AppEngine
