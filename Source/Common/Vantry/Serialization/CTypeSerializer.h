#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/ISerialize.h"

namespace Vantry::Serialization {

class IDeSerialize;
class IReadDataStream;
class ITypeSerializable;

// Writes a polymorphic object: "isNull", and for an object with a class id, "type" and
// the object's values in the content child.
class CTypeSerializer : public virtual ISerialize
{
public:
    explicit CTypeSerializer(const ITypeSerializable* pObject = nullptr);
    ~CTypeSerializer() override = default;

    bool Serialize(IWriteDataStream& stream) const override;

private:
    const ITypeSerializable* m_pObject;
};

// Name of the content child of an object of the given class: the name-variant Base64 of
// "content" followed by the class id.
Core::CCharString MakeTypeContentName(const char* classId);

// Lets the object read its content child (the encoded name first, then plain "content");
// returns the result of the last read made.
bool DeSerializeTypeContent(IReadDataStream& stream, IDeSerialize& object, const char* classId);

} // namespace Vantry::Serialization
