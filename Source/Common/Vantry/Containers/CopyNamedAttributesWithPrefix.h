#pragma once

namespace Vantry::Containers {

class IConstNamedAttributes;
class INamedAttributes;

// Copies into the target every attribute of the source whose name begins with the
// prefix, under its name less the prefix; a null or empty prefix copies every attribute
// under its own name. Attributes already in the target are replaced, others kept.
void CopyNamedAttributesWithPrefix(const IConstNamedAttributes& source, INamedAttributes& target, const char* prefix);

} // namespace Vantry::Containers
