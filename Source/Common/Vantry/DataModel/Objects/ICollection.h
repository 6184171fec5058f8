#pragma once

#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::DataModel::Objects {

// A model collection: a number of items, read-only.
class IConstCollection
{
public:
    virtual int GetCount() const = 0;
    virtual ~IConstCollection() = default;
};

// A model collection whose item count can be changed.
class ICollection : public virtual IConstCollection
{
public:
    ~ICollection() override = default;
    virtual void SetCount(int count) = 0;
};

} // namespace Vantry::DataModel::Objects

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstCollection, Vantry::DataModel::Objects::IConstCollection);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeICollection, Vantry::DataModel::Objects::ICollection);
