#pragma once

#include "Vantry/Core/CCharString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vantry::Serialization {

// The parts a writer wrote into a stream, in order: their identities (addresses) and the prefix
// of the names they were written under.
struct SWriteParts
{
    Core::CCharString prefix;
    std::vector<const void*> parts;
};

// What a writer that follows its parts' changes leaves in a stream it wrote alone: the change
// stamp taken before it wrote, and its parts (null: nothing to go by).
struct SWriteRecord
{
    uint64_t stamp = 0;
    std::shared_ptr<const SWriteParts> pParts;
};

} // namespace Vantry::Serialization
