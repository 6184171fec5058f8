/*
 * Puts the value of one model object on a clipboard in a form picked by the applicative type.
 * SetSource fixes the object and the format name that goes with it; the iterator hands that name
 * out and ProvideData writes under it. CanProvide tells beforehand whether the source has the
 * interface the type needs. The source is only pointed to, so ClearSource must run before the
 * object goes away.
 */
#include "Vantry/AppEngine/CObjectDataProvider.h"

#include "Vantry/AppEngine/ModelObjectData.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IParamValueToText.h"
#include "Vantry/Serialization/CObjectClipboard.h"
#include "Vantry/Serialization/IValueSerialize.h"
#include "Vantry/System/ClipboardText.h"

namespace Vantry::AppEngine {

namespace {

using DataModel::Objects::IConstCaptureParam;
using DataModel::Objects::IConstCaptureString;

// The param's value as its value-to-text prints it; false without a value-to-text.
bool ParamValueText(const IConstCaptureParam& param, Core::CCharString& text)
{
    // The converter is optional on a param; without one the text is left untouched and the caller
    // writes nothing.
    const DataModel::Objects::IParamValueToText* pToText = param.GetInfo().GetValueToText();
    if (!pToText)
        return false;
    text = pToText->ValueToText(param.GetValue());
    return true;
}

} // namespace

CObjectDataProvider::CObjectDataProvider(const char* pContext, const char* pApplicativeType)
    : m_Context(pContext ? pContext : ""), m_ApplicativeType(pApplicativeType ? pApplicativeType : "")
{
    // No source is known yet, so the name comes from the type alone; SetSource forms it again with
    // the object.
    MakeModelObjectFormatName(m_ApplicativeType.GetString(), nullptr, m_FormatName);
}

Containers::IConstValueIterator<const char*>* CObjectDataProvider::CreateFormatsIterator() const
{
    // The iterator holds its own copy of the name, so a later SetSource does not alter a running
    // iteration.
    return new CSingleFormatIterator(m_FormatName.GetString());
}

bool CObjectDataProvider::ProvideData(System::IClipboard& clipboard, const char* pFormat) const
{
    if (!m_pSource || (pFormat && m_FormatName != pFormat))
        return false;
    if (m_ApplicativeType == kTextApplicativeType)
    {
        // A string is tried before a param, and a null value is written as empty text, which still
        // counts as success.
        if (const auto* pString = QueryReadableInterface<IConstCaptureString>(m_pSource))
        {
            const char* pText = pString->GetValue();
            System::WriteTextToClipboard(clipboard, pText ? pText : "");
            return true;
        }
        const auto* pParam = QueryReadableInterface<IConstCaptureParam>(m_pSource);
        Core::CCharString text;
        if (!pParam || !ParamValueText(*pParam, text))
            return false;
        System::WriteTextToClipboard(clipboard, text.GetString());
        return true;
    }
    if (m_ApplicativeType == kFilePathApplicativeType)
    {
        const auto* pString = QueryReadableInterface<IConstCaptureString>(m_pSource);
        if (!pString)
            return false;
        const char* pPath = pString->GetValue();
        System::WriteFileURLToClipboard(clipboard, pPath ? pPath : "");
        return true;
    }
    // Other types, the empty one included, go through the object clipboard: the data type is
    // worked out from the source, and an empty applicative type is passed on as null.
    Serialization::CObjectClipboard objects(clipboard);
    Containers::CNamedAttributes contextSet;
    objects.SetContext(MakeSerializationContext(m_Context, contextSet));
    Core::CCharString dataType;
    MakeModelObjectDataType(m_pSource, dataType);
    const CModelObjectContentWriter content(*m_pSource);
    return objects.CopyData(content, dataType.GetString(),
                            m_ApplicativeType.IsEmpty() ? nullptr : m_ApplicativeType.GetString());
}

void CObjectDataProvider::SetSource(Runtime::IDynamicObject* pSource)
{
    m_pSource = pSource;
    // The name depends on the source too, so it is formed anew with each change; ProvideData
    // compares requests against it.
    MakeModelObjectFormatName(m_ApplicativeType.GetString(), m_pSource, m_FormatName);
}

void CObjectDataProvider::ClearSource()
{
    SetSource(nullptr);
}

bool CObjectDataProvider::CanProvide() const
{
    if (!m_pSource)
        return false;
    const bool isString = QueryReadableInterface<IConstCaptureString>(m_pSource) != nullptr;
    if (m_ApplicativeType == kTextApplicativeType)
    {
        if (isString)
            return true;
        const auto* pParam = QueryReadableInterface<IConstCaptureParam>(m_pSource);
        return pParam && pParam->GetInfo().GetValueToText();
    }
    if (m_ApplicativeType == kFilePathApplicativeType)
        return isString;
    return QueryReadableInterface<Serialization::IValueSerialize>(m_pSource) != nullptr;
}

} // namespace Vantry::AppEngine
