/*
 * Reads a stored map's item count and yields either a usable non-negative number or a refusal.
 */
#include "Vantry/AppEngine/StoredItemsCount.h"

#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/IReadDataStream.h"

namespace Vantry::AppEngine {

bool ReadItemsCount(Serialization::IReadDataStream& stream, int32_t& count)
{
    count = 0;
    if (!stream.ReadInt32(kItemsCountName, count))
        return false;
    if (count <= 0)
    {
        count = 0;
        return true;
    }
    // A refused count stays in the output; only the result tells.
    return Serialization::IsStoredItemCountAccepted(count);
}

} // namespace Vantry::AppEngine
