/*
 * Forwards text writes and edit gestures to one string, whose writable pointer is set beside the
 * base viewer's followed string in the constructor, Connect and Disconnect, so both name the same
 * object.
 */
#include "Vantry/DataModel/Controls/CStringControl.h"

namespace Vantry::DataModel::Controls {

CStringControl::CStringControl(Objects::ICaptureString* pString)
    : CBaseStringViewer(pString), m_pWritableString(pString)
{
}

CStringControl::~CStringControl() = default;

void CStringControl::SetValue(const char* pText)
{
    if (m_pWritableString != nullptr)
        m_pWritableString->SetValue(pText);
}

void CStringControl::BeginCapture()
{
    if (IsCapturing())
        return;
    GetOwnCapture().BeginCapture();
    if (m_pWritableString != nullptr)
        m_pWritableString->BeginCapture();
}

void CStringControl::EndCapture()
{
    if (!IsCapturing())
        return;
    if (m_pWritableString != nullptr)
        m_pWritableString->EndCapture();
    GetOwnCapture().EndCapture();
}

void CStringControl::Connect(Objects::ICaptureString& string)
{
    // Set before ConnectString, so a write made while connecting already reaches the new string.
    m_pWritableString = &string;
    ConnectString(&string);
}

void CStringControl::Disconnect()
{
    m_pWritableString = nullptr;
    ConnectString(nullptr);
}

} // namespace Vantry::DataModel::Controls
