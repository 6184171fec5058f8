#pragma once

#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/IValueChangedEventProvider.h"
#include "Vantry/DataModel/IConstObjectInfo.h"
#include "Vantry/Runtime/IDynamicObjectsDictionary.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::DataModel::Objects {

// Model objects gathered under names of the group's own, seen as one object: it changes
// when a member changes and captures while a member captures. Members are not owned.
class IConstObjectsGroup : public virtual Core::IDisconnect,
                           public virtual Core::IValueChangedEventProvider,
                           public virtual Core::IConstCapture
{
public:
    ~IConstObjectsGroup() override = default;
    // Both return the group's description.
    virtual const IConstObjectInfo& GetInfo() const = 0;
    virtual const IConstObjectInfo& GetObjectInfo() const = 0;
    // The members by name.
    virtual const Runtime::IConstDynamicObjectsDictionary& GetObjects() const = 0;
    // False, changing nothing, when the name is taken.
    virtual bool Add(const char* pName, Runtime::IDynamicObject* pObject) = 0;
    // The member is dropped, not deleted.
    virtual void Remove(const char* pName) = 0;
};

// The writable group: its members can be changed and captured through it.
class IObjectsGroup : public virtual IConstObjectsGroup, public virtual Core::ICapture
{
public:
    ~IObjectsGroup() override = default;
    using IConstObjectsGroup::GetObjects;
    virtual Runtime::IDynamicObjectsDictionary& GetObjects() = 0;
};

} // namespace Vantry::DataModel::Objects

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIConstObjectsGroup, Vantry::DataModel::Objects::IConstObjectsGroup);
VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Runtime::kTypeIObjectsGroup, Vantry::DataModel::Objects::IObjectsGroup);
