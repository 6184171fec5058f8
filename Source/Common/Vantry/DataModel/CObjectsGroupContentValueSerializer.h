#pragma once

#include "Vantry/Serialization/IValueSerializable.h"

namespace Vantry::DataModel {

class IDataModelPersistencyPolicy;

namespace Objects {
class IConstObjectsGroup;
class IObjectsGroup;
}

// Writes a group's members as one child object.
class CObjectsGroupContentValueSerializer : public virtual Serialization::IValueSerialize
{
public:
    // Neither is owned; the policy may be null.
    CObjectsGroupContentValueSerializer(const Objects::IConstObjectsGroup& group, const IDataModelPersistencyPolicy* pPolicy);
    ~CObjectsGroupContentValueSerializer() override = default;

    bool Serialize(Serialization::IWriteDataHolder& holder) const override;

private:
    const Objects::IConstObjectsGroup& m_group;
    const IDataModelPersistencyPolicy* m_pPolicy;
};

// Writes and reads a group's members as one child object. Without the child, the members
// read from nothing: a complete stream puts them back to their defaults.
class CObjectsGroupContentValueDeSerializer : public virtual Serialization::IValueSerializable
{
public:
    CObjectsGroupContentValueDeSerializer(const Objects::IConstObjectsGroup& group,
        const IDataModelPersistencyPolicy* pPolicy, Objects::IObjectsGroup& writableGroup);
    ~CObjectsGroupContentValueDeSerializer() override = default;

    bool Serialize(Serialization::IWriteDataHolder& holder) const override;
    // The holder's read result; an incremental holder without the child also succeeds.
    bool DeSerialize(Serialization::IReadDataHolder& holder) override;

private:
    const Objects::IConstObjectsGroup& m_group;
    const IDataModelPersistencyPolicy* m_pPolicy;
    Objects::IObjectsGroup& m_writableGroup;
};

} // namespace Vantry::DataModel
