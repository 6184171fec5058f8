#pragma once

#include "Vantry/Containers/IConstNamedAttributes.h"

namespace Vantry::Containers {

// A writable set of name-to-text attributes.
class INamedAttributes : public virtual IConstNamedAttributes
{
public:
    ~INamedAttributes() override = default;
    // Replaces or adds; a null text counts as ""; a null name does nothing and an empty
    // name is refused.
    virtual void SetValue(const char* name, const char* text) = 0;
    // A null or absent name does nothing.
    virtual void Remove(const char* name) = 0;
    virtual void Clear() = 0;
    virtual int GetCount() const = 0;
};

} // namespace Vantry::Containers
