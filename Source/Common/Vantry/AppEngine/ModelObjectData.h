#pragma once

// The forms in which a model object's value leaves a skin and comes back: clipboard format
// names, the serialization context, and the "content" form of clipboard entries and object
// files.

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/ISerialize.h"

namespace Vantry::AppEngine {

// Applicative types that stand for the system's own formats.
inline constexpr char kTextApplicativeType[] = "system::text";
inline constexpr char kFilePathApplicativeType[] = "system::filepath";
// The data type of a model object on the object clipboard: this prefix and its model type id.
inline constexpr char kModelObjectDataTypePrefix[] = "{A94BDC9F-2AAA-4E3B-B357-9653AF2678CC}";
// The name under which a value is stored in clipboard entries and object files.
inline constexpr char kModelObjectContentName[] = "content";

// The prefix followed by the object's model type id (the prefix alone for none).
void MakeModelObjectDataType(const Runtime::IDynamicObject* pObject, Core::CCharString& dataType);
// The plain-text type for "system::text", the file-URL type for "system::filepath", else the
// object-clipboard format of the object's data type under the applicative type.
void MakeModelObjectFormatName(const char* pApplicativeType, const Runtime::IDynamicObject* pObject,
                               Core::CCharString& format);
// The serialization context: {"ApplicativeContext": context}; null (no set) for an empty context.
const Containers::IConstNamedAttributes* MakeSerializationContext(const Core::CCharString& context,
                                                                  Containers::CNamedAttributes& set);

// Writes an object's value as "content" (its meta data first, then the value when the
// persistency policy lets it be written). Fails for an object without a value serializer.
class CModelObjectContentWriter : public virtual Serialization::ISerialize
{
public:
    explicit CModelObjectContentWriter(const Runtime::IDynamicObject& object) : m_Object(object) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

private:
    const Runtime::IDynamicObject& m_Object;
};

// Reads "content" back into an object, in the same order. Fails for an object without a
// value deserializer.
class CModelObjectContentReader : public virtual Serialization::IDeSerialize
{
public:
    explicit CModelObjectContentReader(Runtime::IDynamicObject& object) : m_Object(object) {}
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    Runtime::IDynamicObject& m_Object;
};

// The object as I, also when it offers I only for reading; null for null.
template <class I>
const I* QueryReadableInterface(const Runtime::IDynamicObject* pObject)
{
    if (!pObject)
        return nullptr;
    if (const I* pInterface = Runtime::QueryInterfaceAs<I>(const_cast<Runtime::IDynamicObject*>(pObject)))
        return pInterface;
    return Runtime::QueryConstInterfaceAs<I>(pObject);
}

} // namespace Vantry::AppEngine
