#pragma once

// Element attributes written inline in a test.

#include "Vantry/Containers/CNamedAttributes.h"

#include <initializer_list>
#include <utility>

namespace TestSupport {

inline Vantry::Containers::CNamedAttributes Attributes(
    std::initializer_list<std::pair<const char*, const char*>> values)
{
    Vantry::Containers::CNamedAttributes attributes;
    for (const auto& [pName, pValue] : values)
        attributes.SetValue(pName, pValue);
    return attributes;
}

} // namespace TestSupport
