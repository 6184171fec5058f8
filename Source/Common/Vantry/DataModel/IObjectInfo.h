#pragma once

#include "Vantry/DataModel/IConstObjectInfo.h"

namespace Vantry::DataModel {

// The writable face of a description. Every operation here fires the info-changed event,
// whether or not anything changed; the copies fire once, when complete.
class IObjectInfo : public virtual IConstObjectInfo
{
public:
    // Null stores the empty text.
    virtual void SetName(const char* pName) = 0;
    virtual void SetComment(const char* pComment) = 0;
    // Stores an owned clone of the set (null: no metadata).
    virtual void SetMetadata(const Runtime::IClonableNamedObjectsFactory* pMetadata) = 0;
    // Name, comment and a clone of the other's metadata (none when it has none).
    virtual void CopyFrom(const IConstObjectInfo& other) = 0;
    // Name and comment only; the metadata stays.
    virtual void CopyNameAndComment(const IConstObjectInfo& other) = 0;
    // CopyFrom.
    virtual IObjectInfo& operator=(const IConstObjectInfo& other) = 0;
    // Equal names and equal comments (byte-wise); the metadata is not compared.
    virtual bool Equals(const IConstObjectInfo& other) const = 0;

protected:
    IObjectInfo() = default;
    IObjectInfo(const IObjectInfo&) = default;
    IObjectInfo& operator=(const IObjectInfo&) = default;
};

} // namespace Vantry::DataModel
