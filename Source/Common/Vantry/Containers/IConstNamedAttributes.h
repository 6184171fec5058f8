#pragma once

#include "Vantry/Containers/IConstValueIterator.h"

namespace Vantry::Containers {

// Read access to a set of name-to-text attributes.
class IConstNamedAttributes
{
public:
    // The attribute's text, or null for a null or absent name.
    virtual const char* GetValue(const char* name) const = 0;
    // New iterators over the names and over the texts; the caller deletes them.
    virtual IConstValueIterator<const char*>* CreateNamesIterator() const = 0;
    virtual IConstValueIterator<const char*>* CreateValuesIterator() const = 0;
    virtual ~IConstNamedAttributes() = default;
};

} // namespace Vantry::Containers
