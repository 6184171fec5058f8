/*
 * Lets a memory object's values be written straight under their own names through CopyTo, without
 * the "ids" and "data" children.
 */
#include "Vantry/Serialization/CMemDataObjectWriter.h"

#include "Vantry/Serialization/CMemDataObject.h"

CMemDataObjectWriter::CMemDataObjectWriter(const Vantry::Serialization::CMemDataObject* pObject) : m_pObject(pObject)
{
}

bool CMemDataObjectWriter::Serialize(Vantry::Serialization::IWriteDataStream& stream) const
{
    return m_pObject != nullptr && m_pObject->CopyTo(stream);
}
