#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/CObjectInfo.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"

#include <cstdint>

namespace Vantry::DataModel::Objects {

// A group of model objects held (not owned) under names of the group's own. It fires its
// value-changed event whenever a member's value changes and captures while any member
// captures; beginning or ending a capture on it does so on every member that can capture.
// Belongs to its model's thread.
class CObjectsGroup : public virtual IObjectsGroup
{
public:
    // No name, comment or metadata; no member.
    CObjectsGroup();
    // Disconnects every member first.
    ~CObjectsGroup() override;

    CObjectsGroup(const CObjectsGroup&) = delete;
    CObjectsGroup& operator=(const CObjectsGroup&) = delete;

    // Drops every member (members are not deleted).
    void Disconnect() override;
    const IConstObjectInfo& GetInfo() const override;
    const IConstObjectInfo& GetObjectInfo() const override;
    const Runtime::IConstDynamicObjectsDictionary& GetObjects() const override;
    bool Add(const char* pName, Runtime::IDynamicObject* pObject) override;
    void Remove(const char* pName) override;
    Runtime::IDynamicObjectsDictionary& GetObjects() override;
    Core::IEventProvider& GetValueChangedEvent() const override;
    Core::IEventProvider& GetBeginCaptureEvent() const override;
    Core::IEventProvider& GetEndCaptureEvent() const override;
    bool IsCapturing() const override;
    void BeginCapture() override;
    void EndCapture() override;

    // The description, for the group's creator to fill.
    CObjectInfo& GetDescription() { return m_info; }
    // The number of members capturing now (negative after unmatched ends).
    int32_t GetCaptureCount() const { return m_captureCount; }

private:
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;

    void OnObjectAdded(Entry& entry);
    void OnObjectRemoved(Entry& entry);
    void OnMemberValueChanged();
    void OnMemberBeginCapture();
    void OnMemberEndCapture();
    // Calls BeginCapture or EndCapture on every member that can capture.
    void CaptureMembers(bool begin);

    CObjectInfo m_info;
    Runtime::CDynamicObjectsDictionary m_members;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_beginCaptureEvent;
    mutable Core::CEventProvider m_endCaptureEvent;
    Core::TArgCommand<CObjectsGroup, Entry&> m_memberAddedListener;
    Core::TArgCommand<CObjectsGroup, Entry&> m_memberRemovedListener;
    Core::TCommand<CObjectsGroup> m_memberValueListener;
    Core::TCommand<CObjectsGroup> m_memberBeginListener;
    Core::TCommand<CObjectsGroup> m_memberEndListener;
    int32_t m_captureCount = 0;
};

} // namespace Vantry::DataModel::Objects
