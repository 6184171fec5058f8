/*
 * Selects attributes by name prefix in two passes, the first only reading the source and the
 * second only writing the target.
 */
#include "Vantry/Containers/CopyNamedAttributesWithPrefix.h"

#include "Vantry/Containers/INamedAttributes.h"
#include "Vantry/Core/CCharString.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace Vantry::Containers {

void CopyNamedAttributesWithPrefix(const IConstNamedAttributes& source, INamedAttributes& target, const char* prefix)
{
    const size_t prefixLength = prefix != nullptr ? strlen(prefix) : 0;

    // Collected first, so that the source may be the target itself.
    std::vector<std::pair<Core::CCharString, Core::CCharString>> selected;
    std::unique_ptr<IConstValueIterator<const char*>> names(source.CreateNamesIterator());
    if (!names)
        return;
    for (names->Begin(); !names->IsEnd(); names->Next())
    {
        const char* name = names->GetValue();
        // A null or empty prefix gives length 0, for which strncmp reports a match on every name.
        if (name == nullptr || strncmp(name, prefix != nullptr ? prefix : "", prefixLength) != 0)
            continue;
        // With the prefix "a.", "a.b" is stored as "b"; a name equal to the prefix becomes empty,
        // which SetValue refuses.
        selected.emplace_back(name + prefixLength, source.GetValue(name));
    }
    // The iterator must not outlive a change of its set, which the writes below may cause.
    names.reset();

    for (const auto& entry : selected)
        target.SetValue(entry.first.GetString(), entry.second.GetString());
}

} // namespace Vantry::Containers
