/*
 * Ties a list string to a param's description: setting a list rebuilds the enumeration, which the
 * description then borrows. A listener on the description renumbers the items when its min moves.
 * The borrowed objects belong to this builder, so Disconnect must swap them for a clone before
 * they go, and the destructor calls it first.
 */
#include "Vantry/DataModel/Objects/CParamTextEnumValueBuilderString.h"

namespace Vantry::DataModel::Objects {

CParamTextEnumValueBuilderString::CParamTextEnumValueBuilderString(IParamInfo* pInfo, IParamValueToText* pFallback)
    : m_pFallback(pFallback), m_pInfo(pInfo)
{
    if (pInfo == nullptr)
        return;
    // Handed over before the listener is added, so this change does not call back into the
    // builder.
    if (pFallback != nullptr)
        pInfo->SetValueToText(pFallback, false);
    pInfo->GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
    pInfo->GetInfoChangedEvent().AddListener(&m_InfoListener);
}

CParamTextEnumValueBuilderString::~CParamTextEnumValueBuilderString()
{
    Disconnect();
    delete m_pFallback;
}

void CParamTextEnumValueBuilderString::SetValue(const char* pList)
{
    CCaptureString::SetValue(pList);
    UpdateValueToText();
}

void CParamTextEnumValueBuilderString::SetCaseSensitive(bool caseSensitive)
{
    m_Enumeration.SetCaseSensitive(caseSensitive);
}

void CParamTextEnumValueBuilderString::Refresh()
{
    UpdateValueToText();
}

void CParamTextEnumValueBuilderString::Disconnect()
{
    IParamInfo* pInfo = m_pInfo;
    if (pInfo == nullptr)
        return;
    pInfo->GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
    m_pInfo = nullptr;
    // The description must not keep pointing into this object.
    const IParamValueToText* pHeld = pInfo->GetValueToText();
    // A value-to-text that someone else has set meanwhile is left alone.
    if (pHeld != nullptr && (pHeld == &m_Enumeration || pHeld == m_pFallback))
        pInfo->SetValueToText(pHeld->Clone(), true);
}

void CParamTextEnumValueBuilderString::UpdateValueToText()
{
    if (m_pInfo == nullptr)
        return;
    const char* pList = GetValue();
    // The items are numbered before SetValueToText fires, so OnParamInfoChanged finds the first
    // index unchanged and does nothing.
    m_Enumeration.SetItems(pList, CEnumToText::RoundToFirstIndex(m_pInfo->GetMin()));
    if ((pList == nullptr || *pList == '\0') && m_pFallback != nullptr)
        m_pInfo->SetValueToText(m_pFallback, false);
    else
        m_pInfo->SetValueToText(&m_Enumeration, false);
}

void CParamTextEnumValueBuilderString::OnParamInfoChanged()
{
    if (m_pInfo == nullptr)
        return;
    const int firstIndex = CEnumToText::RoundToFirstIndex(m_pInfo->GetMin());
    // With min moved from 0 to 3 the items are numbered from 3; other changes of the description
    // need no rebuild.
    if (firstIndex != m_Enumeration.GetFirstIndex())
        m_Enumeration.SetItems(GetValue(), firstIndex);
}

} // namespace Vantry::DataModel::Objects
