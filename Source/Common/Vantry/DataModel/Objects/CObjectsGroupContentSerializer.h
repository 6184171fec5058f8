#pragma once

#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/ISerialize.h"

namespace Vantry::DataModel {
class IDataModelPersistencyPolicy;
}

namespace Vantry::DataModel::Objects {

class IConstObjectsGroup;
class IObjectsGroup;

// Writes every member of a group under its member name through the model object streams.
class CObjectsGroupContentSerializer : public virtual Serialization::ISerialize
{
public:
    // Neither is owned; the policy may be null.
    CObjectsGroupContentSerializer(const IConstObjectsGroup* pGroup, const IDataModelPersistencyPolicy* pPolicy);
    ~CObjectsGroupContentSerializer() override = default;

    // False when a member has no value serializer or fails to write; the others are still written.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

private:
    const IConstObjectsGroup* m_pGroup;
    const IDataModelPersistencyPolicy* m_pPolicy;
};

// Reads every member of a group back by name, priority members first. Always succeeds; the
// called flag tells its creator whether the stream held the group at all.
class CObjectsGroupContentDeSerializer : public virtual Serialization::IDeSerialize
{
public:
    CObjectsGroupContentDeSerializer(IObjectsGroup* pGroup, const IDataModelPersistencyPolicy* pPolicy);
    ~CObjectsGroupContentDeSerializer() override = default;

    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    bool WasCalled() const { return m_called; }

private:
    bool m_called = false;
    IObjectsGroup* m_pGroup;
    const IDataModelPersistencyPolicy* m_pPolicy;
};

} // namespace Vantry::DataModel::Objects
