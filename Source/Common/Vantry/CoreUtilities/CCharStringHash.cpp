/*
 * Turns text into hash-map keys by running FNV-1a over its bytes and folding the 64-bit result.
 */
#include "Vantry/CoreUtilities/CCharStringHash.h"

namespace Vantry::CoreUtilities {

std::uint64_t HashTextFNV1a(const char* text)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    if (text) {
        // Bytes are read as unsigned, since a negative char would sign-extend and flip the upper
        // hash bits.
        for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte; ++byte) {
            hash ^= *byte;
            hash *= 0x100000001b3ULL;
        }
    }
    return hash;
}

std::size_t HashTextKey(const char* text)
{
    const std::uint64_t hash = HashTextFNV1a(text);
    // The fold keeps the high half's influence where size_t has 32 bits and the cast drops the
    // rest.
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

} // namespace Vantry::CoreUtilities
