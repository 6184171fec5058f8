// The stored principal-component analysis read from any bytes: as the XML form a state file
// holds (first byte even) or as counts and a block of values (first byte odd). The read and
// every copy of the value (each rebuilds the analysis and its triangulation) must end, and a
// refused value must be empty.

#include "Vantry/AppEngine/ModelActions/CPCADataPropertyValue.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using Vantry::AppEngine::ModelActions::CPCADataPropertyValue;

namespace {

int64_t ReadInt64(const uint8_t* pData)
{
    int64_t value = 0;
    std::memcpy(&value, pData, sizeof value);
    return value;
}

void Check(CPCADataPropertyValue& value, bool read)
{
    if (!read && !value.Equals(CPCADataPropertyValue()))
        std::abort();
    const CPCADataPropertyValue copy(value);
    if (!copy.Equals(value))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 1)
        return 0;
    CPCADataPropertyValue value;
    if ((pData[0] & 1) == 0)
    {
        const std::string text(reinterpret_cast<const char*>(pData + 1), size - 1);
        Vantry::Serialization::CXmlDataObject document;
        if (document.LoadFromString(text.c_str(), static_cast<int64_t>(text.size())))
            Check(value, value.DeSerialize(document));
        return 0;
    }
    if (size < 17)
        return 0;
    // Small counts, so that the values fit the block more often than not.
    Vantry::Serialization::CMemDataObject stored;
    stored.WriteInt64("variables_count", ReadInt64(pData + 1) % 300);
    stored.WriteInt64("values_count", ReadInt64(pData + 9) % 5000);
    stored.WriteData("binary_data", pData + 17, size - 17);
    Check(value, value.DeSerialize(stored));
    return 0;
}
