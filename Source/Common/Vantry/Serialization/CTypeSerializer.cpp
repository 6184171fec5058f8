/*
 * Writes a polymorphic object as "isNull", "type" and a content child named after its class id,
 * and lets an object read that child back. Writer and reader build the child's name with the same
 * function, so a change to it makes stored encoded names unfindable.
 */
#include "Vantry/Serialization/CTypeSerializer.h"

#include "Vantry/Serialization/Base64.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ITypeSerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"

namespace Vantry::Serialization {

namespace {

const char kContent[] = "content";

} // namespace

CTypeSerializer::CTypeSerializer(const ITypeSerializable* pObject) : m_pObject(pObject)
{
}

bool CTypeSerializer::Serialize(IWriteDataStream& stream) const
{
    const bool isNull = m_pObject == nullptr;
    if (!stream.WriteBool("isNull", isNull))
        return false;
    if (isNull)
        return true;

    const char* classId = m_pObject->GetTypeId();
    // An object without a class id leaves just a false "isNull" in the stream, and that counts as
    // success.
    if (classId == nullptr)
        return true;
    if (!stream.WriteString("type", classId))
        return false;

    const Core::CCharString contentName = MakeTypeContentName(classId);
    return stream.WriteObject(contentName.GetString(), *m_pObject);
}

Core::CCharString MakeTypeContentName(const char* classId)
{
    Core::CCharString text(kContent);
    text.Append(classId);
    return Core::CCharString(Base64EncodeName(text.GetString(), static_cast<size_t>(text.GetLength())), true);
}

bool DeSerializeTypeContent(IReadDataStream& stream, IDeSerialize& object, const char* classId)
{
    const Core::CCharString contentName = MakeTypeContentName(classId);
    // False can also mean that the object refused its child's values; plain "content" is tried
    // then too.
    if (stream.ReadObject(contentName.GetString(), object))
        return true;
    return stream.ReadObject(kContent, object);
}

} // namespace Vantry::Serialization
