/*
 * Turns a requested count into items: the clamped count is stored first, because UpdateItems works
 * towards the stored one.
 */
#include "Vantry/AppEngine/CSkinCollection.h"

namespace Vantry::AppEngine {

CSkinCollection::CSkinCollection(const char* id) : CSkinCollectionBase(id)
{
}

void CSkinCollection::SetCount(int count)
{
    StoreCount(count);
    UpdateItems();
}

} // namespace Vantry::AppEngine
