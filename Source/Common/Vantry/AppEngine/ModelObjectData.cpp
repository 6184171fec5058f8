/*
 * Names the clipboard formats of model objects and streams their values. A format name is built in
 * two steps: the object's type id extends a fixed prefix to a data type, which is then combined
 * with the applicative type, unless that type selects one of the system's own formats. Writer and
 * reader pass the same content name and the same persistency policy, so what one stores the other
 * looks for under the same name.
 */
#include "Vantry/AppEngine/ModelObjectData.h"

#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/ModelObjectStreams.h"
#include "Vantry/Serialization/CObjectClipboard.h"
#include "Vantry/System/ClipboardText.h"

#include <cstring>

namespace Vantry::AppEngine {

void MakeModelObjectDataType(const Runtime::IDynamicObject* pObject, Core::CCharString& dataType)
{
    dataType = kModelObjectDataTypePrefix;
    if (const char* pTypeId = DataModel::GetModelObjectTypeId(pObject))
        dataType.Append(pTypeId);
}

void MakeModelObjectFormatName(const char* pApplicativeType, const Runtime::IDynamicObject* pObject,
                               Core::CCharString& format)
{
    // strcmp needs a valid text, so a null applicative type is replaced before the comparisons.
    const char* pType = pApplicativeType ? pApplicativeType : "";
    if (strcmp(pType, kTextApplicativeType) == 0)
    {
        format = System::GetTextClipboardType();
        return;
    }
    if (strcmp(pType, kFilePathApplicativeType) == 0)
    {
        format = System::GetFileURLClipboardType();
        return;
    }
    Core::CCharString dataType;
    MakeModelObjectDataType(pObject, dataType);
    Serialization::MakeObjectClipboardFormat(dataType.GetString(), pType, format);
}

const Containers::IConstNamedAttributes* MakeSerializationContext(const Core::CCharString& context,
                                                                  Containers::CNamedAttributes& set)
{
    set.Clear();
    if (context.IsEmpty())
        return nullptr;
    // The returned pointer is the caller's own set, which must therefore outlive every use of the
    // context.
    set.SetValue("ApplicativeContext", context.GetString());
    return &set;
}

bool CModelObjectContentWriter::Serialize(Serialization::IWriteDataStream& stream) const
{
    return DataModel::SerializeModelObjectValue(stream, kModelObjectContentName, m_Object,
                                                &DataModel::CDataModelPersistencyPolicy::GetInstance());
}

bool CModelObjectContentReader::DeSerialize(Serialization::IReadDataStream& stream)
{
    return DataModel::DeSerializeModelObjectValue(stream, kModelObjectContentName, m_Object,
                                                  &DataModel::CDataModelPersistencyPolicy::GetInstance());
}

} // namespace Vantry::AppEngine
