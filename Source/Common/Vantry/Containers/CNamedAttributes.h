#pragma once

#include "Vantry/Containers/INamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"

#include <unordered_map>

namespace Vantry::Containers {

// Name-to-text attributes: element attributes, defines, the context of data streams.
// Names are case-sensitive. Both iterators walk the set in the same (unspecified) order;
// they must not outlive the set or a change of it.
class CNamedAttributes : public virtual INamedAttributes
{
public:
    CNamedAttributes() = default;
    CNamedAttributes(const CNamedAttributes& other);
    explicit CNamedAttributes(const IConstNamedAttributes& other);
    CNamedAttributes& operator=(const CNamedAttributes& other);
    ~CNamedAttributes() override = default;

    const char* GetValue(const char* name) const override;
    IConstValueIterator<const char*>* CreateNamesIterator() const override;
    IConstValueIterator<const char*>* CreateValuesIterator() const override;

    void SetValue(const char* name, const char* text) override;
    void Remove(const char* name) override;
    void Clear() override;
    int GetCount() const override;

    // Clear, then every pair of the other set.
    void Assign(const CNamedAttributes& other);
    void CopyFrom(const IConstNamedAttributes& other);

private:
    using Map = std::unordered_map<Core::CCharString, Core::CCharString, CoreUtilities::CCharStringHash,
                                   CoreUtilities::CCharStringEquals>;

    Map m_attributes;
};

} // namespace Vantry::Containers
