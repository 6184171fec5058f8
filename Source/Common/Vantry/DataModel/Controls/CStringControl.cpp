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
    if (!SetCapturing(true))
        return;
    NotifyBeginCapture();
    if (m_pWritableString != nullptr)
        m_pWritableString->BeginCapture();
}

void CStringControl::EndCapture()
{
    if (!SetCapturing(false))
        return;
    if (m_pWritableString != nullptr)
        m_pWritableString->EndCapture();
    NotifyEndCapture();
}

void CStringControl::Connect(Objects::ICaptureString& string)
{
    m_pWritableString = &string;
    ConnectString(&string);
}

void CStringControl::Disconnect()
{
    m_pWritableString = nullptr;
    ConnectString(nullptr);
}

} // namespace Vantry::DataModel::Controls
