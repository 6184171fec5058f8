#pragma once

#include "Vantry/Serialization/TSerializableNamedValue.h"

#include <list>

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Serialization {

// The items of a stored attribute set, and the names of its stored form.
using NamedAttributeItems = std::list<TSerializableNamedValue<char*>>;
inline constexpr char kNamedValuesChild[] = "namedValues";
inline constexpr char kNamedValuesPrefix[] = "item";

// The set's (name, value) pairs sorted by name in ascending byte order.
NamedAttributeItems GetSortedNamedAttributeItems(const Containers::IConstNamedAttributes& attributes);

} // namespace Vantry::Serialization
