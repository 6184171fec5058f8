/*
 * Presents a dictionary of named objects as one object that reports value changes and captures.
 * Listeners on the dictionary's added and removed events connect each member to the group and
 * disconnect it, so changes made directly through GetObjects are followed too. Member events then
 * come back through the group's own listeners: value changes are passed straight on, while
 * captures are counted so that overlapping ones look like a single capture.
 */
#include "Vantry/DataModel/Objects/CObjectsGroup.h"

#include <memory>

namespace Vantry::DataModel::Objects {

CObjectsGroup::CObjectsGroup()
    : m_memberAddedListener(this, &CObjectsGroup::OnObjectAdded),
      m_memberRemovedListener(this, &CObjectsGroup::OnObjectRemoved),
      m_memberValueListener(this, &CObjectsGroup::OnMemberValueChanged),
      m_memberBeginListener(this, &CObjectsGroup::OnMemberBeginCapture),
      m_memberEndListener(this, &CObjectsGroup::OnMemberEndCapture)
{
    m_members.GetAddedEvent().AddListener(&m_memberAddedListener);
    m_members.GetRemovedEvent().AddListener(&m_memberRemovedListener);
}

CObjectsGroup::~CObjectsGroup()
{
    // Cleared while the removed listener is still attached, so that OnObjectRemoved can take the
    // group's listeners off the members before they are destroyed.
    Disconnect();
    m_members.GetAddedEvent().RemoveAllListeners(&m_memberAddedListener);
    m_members.GetRemovedEvent().RemoveAllListeners(&m_memberRemovedListener);
}

void CObjectsGroup::Disconnect()
{
    m_members.Clear();
}

const IConstObjectInfo& CObjectsGroup::GetInfo() const
{
    return m_info;
}

const IConstObjectInfo& CObjectsGroup::GetObjectInfo() const
{
    return m_info;
}

const Runtime::IConstDynamicObjectsDictionary& CObjectsGroup::GetObjects() const
{
    return m_members;
}

Runtime::IDynamicObjectsDictionary& CObjectsGroup::GetObjects()
{
    return m_members;
}

bool CObjectsGroup::Add(const char* pName, Runtime::IDynamicObject* pObject)
{
    return m_members.Add(pName, pObject, false);
}

void CObjectsGroup::Remove(const char* pName)
{
    m_members.Remove(pName);
}

Core::IEventProvider& CObjectsGroup::GetValueChangedEvent() const
{
    return m_valueChangedEvent;
}

Core::IEventProvider& CObjectsGroup::GetBeginCaptureEvent() const
{
    return m_beginCaptureEvent;
}

Core::IEventProvider& CObjectsGroup::GetEndCaptureEvent() const
{
    return m_endCaptureEvent;
}

bool CObjectsGroup::IsCapturing() const
{
    // The count follows the members' own events. BeginCapture on a group without members that can
    // capture therefore leaves this false.
    return m_captureCount > 0;
}

void CObjectsGroup::BeginCapture()
{
    CaptureMembers(true);
}

void CObjectsGroup::EndCapture()
{
    CaptureMembers(false);
}

void CObjectsGroup::CaptureMembers(bool begin)
{
    const std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> it(m_members.CreateIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(m_members.CreateNameIterator());
    if (!it || !names)
        return;
    for (it->Begin(), names->Begin(); !it->IsEnd() && !names->IsEnd(); it->Next(), names->Next())
    {
        // Members that offer no capture interface are passed over.
        auto* pCapture = Runtime::QueryInterfaceAs<Core::ICapture>(it->GetValue());
        if (pCapture == nullptr)
            continue;
        if (begin)
            pCapture->BeginCapture();
        else
            pCapture->EndCapture();
    }
}

// The value and capture interfaces are looked up separately, so a member may offer either, both or
// neither. An object added under two names is connected twice, and each of its events then counts
// twice.
void CObjectsGroup::OnObjectAdded(Entry& entry)
{
    if (entry.pObject == nullptr)
        return;
    if (auto* pValue = Runtime::QueryInterfaceAs<Core::IValueChangedEventProvider>(entry.pObject))
        pValue->GetValueChangedEvent().AddListener(&m_memberValueListener);
    if (auto* pCapture = Runtime::QueryInterfaceAs<Core::IConstCapture>(entry.pObject))
    {
        pCapture->GetBeginCaptureEvent().AddListener(&m_memberBeginListener);
        pCapture->GetEndCaptureEvent().AddListener(&m_memberEndListener);
        // The begin event of a capture already under way has passed, so it is counted here;
        // otherwise its end event would take the count below zero.
        if (pCapture->IsCapturing())
            OnMemberBeginCapture();
    }
}

void CObjectsGroup::OnObjectRemoved(Entry& entry)
{
    if (entry.pObject == nullptr)
        return;
    // One registration per name: an object held under another name is still heard.
    if (auto* pValue = Runtime::QueryInterfaceAs<Core::IValueChangedEventProvider>(entry.pObject))
    {
        Core::ICommand* pListener = &m_memberValueListener;
        pValue->GetValueChangedEvent().RemoveListener(pListener, false);
    }
    if (auto* pCapture = Runtime::QueryInterfaceAs<Core::IConstCapture>(entry.pObject))
    {
        Core::ICommand* pBegin = &m_memberBeginListener;
        pCapture->GetBeginCaptureEvent().RemoveListener(pBegin, false);
        Core::ICommand* pEnd = &m_memberEndListener;
        pCapture->GetEndCaptureEvent().RemoveListener(pEnd, false);
        // The end event of this capture will no longer reach the group through this registration,
        // so its count is given back here. Without that the group would stay capturing.
        if (pCapture->IsCapturing())
            OnMemberEndCapture();
    }
}

void CObjectsGroup::OnMemberValueChanged()
{
    m_valueChangedEvent.Notify();
}

void CObjectsGroup::OnMemberBeginCapture()
{
    // Only the step from 0 to 1 is announced: when two members begin in turn, the second raises
    // the count to 2 silently.
    if (m_captureCount++ == 0)
        m_beginCaptureEvent.Notify();
}

void CObjectsGroup::OnMemberEndCapture()
{
    // Only the step from 1 to 0 is announced, so the group's capture ends with the last member's.
    if (m_captureCount-- == 1)
        m_endCaptureEvent.Notify();
}

} // namespace Vantry::DataModel::Objects
