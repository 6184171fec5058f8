/*
 * Maps value kinds to their stored names and back through one table indexed by the kind's code.
 */
#include "Vantry/Serialization/EDataBufferType.h"

#include <cstring>

namespace Vantry::Serialization {

namespace {

// The order must follow the codes of EDataBufferType: entry 8 is "Int64" because eDataBufferInt64
// is 8.
const char* const kTypeNames[kDataBufferTypeCount] = {
    "None", "Object", "Bool", "Int32", "Float32", "Float64", "String", "Bytes", "Int64",
};

} // namespace

const char* GetDataBufferTypeName(EDataBufferType type)
{
    const int code = static_cast<int>(type);
    if (code < 0 || code >= kDataBufferTypeCount)
        return nullptr;
    return kTypeNames[code];
}

bool FindDataBufferType(const char* name, EDataBufferType& type)
{
    if (name == nullptr)
        return false;
    for (int code = 0; code < kDataBufferTypeCount; ++code)
    {
        // The match is exact and case-sensitive; without one, type stays as the caller set it.
        if (strcmp(name, kTypeNames[code]) == 0)
        {
            type = static_cast<EDataBufferType>(code);
            return true;
        }
    }
    return false;
}

} // namespace Vantry::Serialization
