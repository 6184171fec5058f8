#pragma once

#include "Vantry/Core/IDisconnect.h"

namespace Vantry::Runtime {
class IDynamicObject;
}

namespace Vantry::DataModel::Objects {

// One item of a collection: the collection's body built once with the item's parameters.
class ICollectionItem : public virtual Core::IDisconnect
{
public:
    ~ICollectionItem() override = default;
    // The object the item registered under its id + "." + name, or null.
    virtual Runtime::IDynamicObject* FindObject(const char* name) = 0;
};

} // namespace Vantry::DataModel::Objects
