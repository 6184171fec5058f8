#pragma once

namespace Vantry::AppEngine {

// A set of model ids, exact or with the wildcards '*' and '?', that decides which objects
// of a skin model are made or exposed. Ids are compared case-sensitively.
class ISkinModelExposure
{
public:
    // Enters the id with its prefixes at every '.' and before every '['; "[*]" stands for
    // every item of a collection and is entered as "[]". A null id is ignored.
    virtual void AddId(const char* pId) = 0;
    // True when the id, or its form with every index between brackets removed, is in the
    // set or matches one of its patterns. False for a null id.
    virtual bool Contains(const char* pId) const = 0;
    // Enters every id of this set into the target; ids beginning with the prefix and a '.'
    // get that part replaced by the replacement and a '.' (removed when the replacement is
    // null).
    virtual void CopyTo(ISkinModelExposure& target, const char* pPrefix, const char* pReplacement) const = 0;
    virtual ~ISkinModelExposure() = default;
};

} // namespace Vantry::AppEngine
