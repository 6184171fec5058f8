/*
 * Formats the source's value through the text object and writes the result into the target string.
 * Attaching or detaching a source, or a change of its description, reloads the description of the
 * text object. The text object's changed event leads to TextChanged, which writes the target
 * again.
 */
#include "Vantry/DataModel/Objects/CCaptureParamToStringLink.h"

namespace Vantry::DataModel::Objects {

CCaptureParamToStringLink::CCaptureParamToStringLink(const IConstCaptureParam* pSource, ICaptureString* pTarget)
    : TBaseCaptureObjectLink(pSource, pTarget), m_Text("%.1f", false, "{text_value} {unit}")
{
    // Added before the description is loaded below, so a change that loading causes can already
    // reach the target.
    m_Text.GetChangedEvent().AddListener(&m_TextListener);
    // The base constructor cannot reach this override, so the source given at construction is
    // attached here.
    OnSourceAttached();
}

CCaptureParamToStringLink::~CCaptureParamToStringLink()
{
    m_Text.GetChangedEvent().RemoveAllListeners(&m_TextListener);
    if (const IConstCaptureParam* pSource = GetSource())
        pSource->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_SourceInfoListener);
}

void CCaptureParamToStringLink::UpdateTarget()
{
    const IConstCaptureParam* pSource = GetSource();
    ICaptureString* pTarget = GetTarget();
    if (pSource == nullptr || pTarget == nullptr)
        return;
    // The local owns the characters and must outlive the SetValue call that reads them.
    const Core::CCharString text = m_Text.ValueToText(pSource->GetValue());
    pTarget->SetValue(text.GetString());
}

void CCaptureParamToStringLink::OnSourceDetached()
{
    if (const IConstCaptureParam* pSource = GetSource())
        pSource->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_SourceInfoListener);
    RefreshInfo();
}

void CCaptureParamToStringLink::OnSourceAttached()
{
    if (const IConstCaptureParam* pSource = GetSource())
    {
        // Removing first keeps a single registration when the same source is attached again.
        pSource->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_SourceInfoListener);
        pSource->GetInfo().GetInfoChangedEvent().AddListener(&m_SourceInfoListener);
    }
    RefreshInfo();
}

void CCaptureParamToStringLink::RefreshInfo()
{
    if (const IConstCaptureParam* pSource = GetSource())
        m_Text.SetParamInfo(pSource->GetInfo());
    else
        m_Text.SetParamInfo(CParamInfo());
}

void CCaptureParamToStringLink::TextChanged()
{
    if (!IsTriggerOnModify())
        UpdateTarget();
}

} // namespace Vantry::DataModel::Objects
