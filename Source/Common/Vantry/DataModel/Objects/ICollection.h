#pragma once

#include "Vantry/Containers/ICount.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Core {
class IEventProvider;
template <class A>
class TIArgEventProvider;
}

namespace Vantry::DataModel::Objects {

class ICollectionItem;

// A model collection: a number of items built from one body, read-only.
class IConstCollection : public virtual Containers::IConstCount, public virtual Core::IDisconnect
{
public:
    ~IConstCollection() override = default;
    // Notified with the new count before the items change.
    virtual Core::TIArgEventProvider<int>& GetCountChangingEvent() = 0;
    // Notified after the items changed.
    virtual Core::IEventProvider& GetChangedEvent() = 0;
    // The item at the index, or null outside the items.
    virtual ICollectionItem* GetItem(int index) const = 0;
    // Builds the one prototype item that stands for the items while the model is built.
    virtual bool PreCompile() = 0;
};

// A model collection whose item count can be changed.
class ICollection : public virtual IConstCollection, public virtual Containers::ICount
{
public:
    ~ICollection() override = default;
};

} // namespace Vantry::DataModel::Objects

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCollection, Vantry::DataModel::Objects::IConstCollection);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICollection, Vantry::DataModel::Objects::ICollection);
