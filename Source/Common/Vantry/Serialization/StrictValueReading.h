#pragma once

#include <cstdint>

namespace Vantry::Serialization {

class IReadDataStream;

// What a stream holds under a name.
enum class EStoredEntry
{
    eAbsent,
    eValue,
    eObject,
};

EStoredEntry ProbeStoredEntry(IReadDataStream& stream, const char* name);

// Text streams read any text as a number; these accept a value stored as text only when the
// whole text is a number of the kind (in range). False, value untouched, when the value is
// absent or not such a number.
bool ReadStrictInt32(IReadDataStream& stream, const char* name, int32_t& value);
bool ReadStrictFloat64(IReadDataStream& stream, const char* name, double& value);
// 0 or 1 (or "true", "false").
bool ReadStrictBool(IReadDataStream& stream, const char* name, bool& value);

} // namespace Vantry::Serialization
