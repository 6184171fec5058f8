#pragma once

#include "Vantry/Serialization/ISerialize.h"

namespace Vantry::Serialization {
class CMemDataObject;
}

// Writes a copy of every value of a memory data object (not owned) into a stream; fails
// when it holds none.
class CMemDataObjectWriter : public virtual Vantry::Serialization::ISerialize
{
public:
    explicit CMemDataObjectWriter(const Vantry::Serialization::CMemDataObject* pObject);
    ~CMemDataObjectWriter() override = default;

    bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override;

private:
    const Vantry::Serialization::CMemDataObject* m_pObject;
};
