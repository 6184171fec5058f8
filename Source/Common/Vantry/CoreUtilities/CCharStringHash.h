#pragma once

#include "Vantry/Core/CCharString.h"

#include <cstddef>
#include <cstdint>

namespace Vantry::CoreUtilities {

// FNV-1a (64-bit) over the bytes before the NUL; a null text hashes as the empty one.
std::uint64_t HashTextFNV1a(const char* text);
// The hash-map key of a text: FNV-1a folded as h ^ (h >> 32).
std::size_t HashTextKey(const char* text);

// Hash of CCharString keys; transparent, so a map keyed by CCharString can be searched with a
// const char* without making a string.
struct CCharStringHash {
    using is_transparent = void;
    std::size_t operator()(const Core::CCharString& key) const { return HashTextKey(key.GetString()); }
    std::size_t operator()(const char* key) const { return HashTextKey(key); }
};

// Hash of const char* keys, by the same rule.
struct CCharHash {
    std::size_t operator()(const char* key) const { return HashTextKey(key); }
};

} // namespace Vantry::CoreUtilities
