/*
 * Takes clipboard data into one model object by one of three routes, chosen by the applicative
 * type: text, file path or serialized object. SetTarget names the object and rebuilds the
 * advertised format name, CanReceive checks the clipboard, and Receive does the write inside a
 * CExternalWriteScope. Without a target Receive fails and touches nothing.
 */
#include "Vantry/AppEngine/GUIActions/CObjectDataReceiver.h"

#include "Vantry/AppEngine/CObjectDataProvider.h"
#include "Vantry/AppEngine/GUIActions/CExternalWriteScope.h"
#include "Vantry/AppEngine/ModelObjectData.h"
#include "Vantry/DataModel/Objects/IParamValueToText.h"
#include "Vantry/Serialization/CObjectClipboard.h"
#include "Vantry/System/ClipboardText.h"

#include <memory>

namespace Vantry::AppEngine::GUIActions {

namespace {

using DataModel::Objects::ICaptureParam;
using DataModel::Objects::ICaptureString;

} // namespace

CObjectDataReceiver::CObjectDataReceiver(const char* pContext, const char* pApplicativeType)
    : m_Context(pContext ? pContext : ""), m_ApplicativeType(pApplicativeType ? pApplicativeType : "")
{
    // There is no target yet, so the name is built without one; SetTarget replaces it.
    MakeModelObjectFormatName(m_ApplicativeType.GetString(), nullptr, m_FormatName);
}

Containers::IConstValueIterator<const char*>* CObjectDataReceiver::CreateFormatsIterator() const
{
    return new CSingleFormatIterator(m_FormatName.GetString());
}

bool CObjectDataReceiver::CanReceive(System::IClipboard& clipboard)
{
    // The text and file path tests look only at the clipboard, so Receive can still fail after a
    // true here, for instance when a file path meets a target that is not a string.
    if (m_ApplicativeType == kTextApplicativeType)
        return System::ClipboardHasText(clipboard);
    if (m_ApplicativeType == kFilePathApplicativeType)
        return System::ClipboardHasFileURL(clipboard);
    Serialization::CObjectClipboard objects(clipboard);
    Containers::CNamedAttributes contextSet;
    objects.SetContext(MakeSerializationContext(m_Context, contextSet));
    Core::CCharString dataType;
    MakeModelObjectDataType(m_pTarget, dataType);
    // The empty applicative type is a context of its own, not "any".
    return objects.CanPaste(dataType.GetString(), m_ApplicativeType.GetString());
}

bool CObjectDataReceiver::Receive(System::IClipboard& clipboard)
{
    // Must precede the scope, which takes the target by reference.
    if (!m_pTarget)
        return false;
    // A named local lives until the return, so the gesture and the lowered "alive" param span
    // whichever route runs, including one that fails.
    const CExternalWriteScope scope(*m_pTarget, m_pAlive);
    if (m_ApplicativeType == kTextApplicativeType)
        return ReceiveText(clipboard);
    if (m_ApplicativeType == kFilePathApplicativeType)
        return ReceiveFilePath(clipboard);
    return ReceiveObject(clipboard);
}

bool CObjectDataReceiver::ReceiveText(System::IClipboard& clipboard)
{
    char* pRead = nullptr;
    if (!System::ReadTextFromClipboard(clipboard, pRead) || !pRead)
    {
        // The buffer is freed on the failing path too; deleting null does nothing.
        delete[] pRead;
        return false;
    }
    const std::unique_ptr<char[]> text(pRead);
    // Strings are tried before params, so a target that offers both gets the text unconverted.
    if (auto* pString = Runtime::QueryInterfaceAs<ICaptureString>(m_pTarget))
    {
        pString->SetValue(text.get());
        return true;
    }
    auto* pParam = Runtime::QueryInterfaceAs<ICaptureParam>(m_pTarget);
    if (!pParam)
        return false;
    // A param needs its own converter. If it has none, or the text does not convert, the value is
    // left alone.
    const DataModel::Objects::IParamValueToText* pToText = pParam->GetInfo().GetValueToText();
    double value = 0;
    if (!pToText || !pToText->TextToValue(text.get(), value))
        return false;
    pParam->SetValue(value);
    return true;
}

bool CObjectDataReceiver::ReceiveFilePath(System::IClipboard& clipboard)
{
    // Checked before the clipboard is read, so no buffer is fetched for a target that cannot take
    // a path.
    auto* pString = Runtime::QueryInterfaceAs<ICaptureString>(m_pTarget);
    if (!pString)
        return false;
    char* pRead = nullptr;
    if (!System::ReadFileURLFromClipboard(clipboard, pRead) || !pRead)
    {
        delete[] pRead;
        return false;
    }
    const std::unique_ptr<char[]> path(pRead);
    pString->SetValue(path.get());
    return true;
}

bool CObjectDataReceiver::ReceiveObject(System::IClipboard& clipboard)
{
    Serialization::CObjectClipboard objects(clipboard);
    Containers::CNamedAttributes contextSet;
    objects.SetContext(MakeSerializationContext(m_Context, contextSet));
    Core::CCharString dataType;
    // Context, data type and applicative type are built as in CanReceive, so check and paste look
    // for the same entry. Change both together.
    MakeModelObjectDataType(m_pTarget, dataType);
    CModelObjectContentReader content(*m_pTarget);
    return objects.Paste(content, dataType.GetString(), m_ApplicativeType.GetString());
}

void CObjectDataReceiver::SetTarget(Runtime::IDynamicObject* pTarget)
{
    // Stored first because the format name below is built from the member; the other order would
    // use the old target.
    m_pTarget = pTarget;
    MakeModelObjectFormatName(m_ApplicativeType.GetString(), m_pTarget, m_FormatName);
}

void CObjectDataReceiver::ClearTarget()
{
    // Going through SetTarget also resets the format name to its form without a target. The
    // "alive" param stays set.
    SetTarget(nullptr);
}

} // namespace Vantry::AppEngine::GUIActions
