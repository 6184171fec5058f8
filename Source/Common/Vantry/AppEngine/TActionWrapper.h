/*
 * Adapts a plain member function to the model's action interface, with enabled and running states
 * that listeners can follow. The enabled state lives in the wrapper's own flag or is read from the
 * object through the optional members, and the object's change event is relayed as the wrapper's
 * own. With an event getter given, the object must outlive the wrapper, because the destructor
 * unsubscribes through it.
 */
#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CActionInfo.h"
#include "Vantry/DataModel/Objects/IAction.h"

namespace Vantry::AppEngine {

// A model action that runs one member function of an object (not owned). The object's
// enabled state is followed when the optional members are given; without them the wrapper
// keeps its own flag. Execute does not look at the enabled state.
template <class T>
class TActionWrapper : public virtual DataModel::Objects::IAction
{
public:
    using Member = void (T::*)();
    using IsEnabledMember = bool (T::*)() const;
    using SetEnabledMember = void (T::*)(bool);
    using EventMember = Core::IEventProvider& (T::*)() const;

    TActionWrapper(T* pObject, Member run, IsEnabledMember isEnabled = nullptr, SetEnabledMember setEnabled = nullptr,
                   EventMember enableChangedEvent = nullptr)
        : m_Command(pObject, run)
        , m_pObject(pObject)
        , m_IsEnabled(isEnabled)
        , m_SetEnabled(setEnabled)
        , m_EventGetter(enableChangedEvent)
        , m_Listener(this, &TActionWrapper::OnObjectEnableChanged)
    {
        if (m_EventGetter)
            (m_pObject->*m_EventGetter)().AddListener(&m_Listener);
    }

    ~TActionWrapper() override
    {
        if (m_EventGetter)
            (m_pObject->*m_EventGetter)().RemoveAllListeners(&m_Listener);
    }

    TActionWrapper(const TActionWrapper&) = delete;
    TActionWrapper& operator=(const TActionWrapper&) = delete;

    bool IsEnabled() const override
    {
        if (m_IsEnabled)
            m_bEnabled = (m_pObject->*m_IsEnabled)();
        return m_bEnabled;
    }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_EnableChanged; }
    bool IsRunning() const override { return m_nRunning != 0; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_RunningChangedEvent; }
    const DataModel::Objects::IConstActionInfo& GetInfo() const override { return m_Info; }

    void SetEnabled(bool enabled) override
    {
        if (enabled == m_bEnabled)
            return;
        // Stored before the call and the notification, so without a getter a listener asking
        // IsEnabled already gets the new state.
        m_bEnabled = enabled;
        if (m_SetEnabled)
            (m_pObject->*m_SetEnabled)(enabled);
        // With both members given, the object is expected to announce the change itself and
        // m_Listener relays it; notifying here too would report it twice.
        if (m_SetEnabled && m_EventGetter)
            return;
        m_EnableChanged.Notify();
    }

    void Execute() override
    {
        // Counts nested runs: if the member calls Execute again, the count goes 0, 1, 2, 1, 0 and
        // listeners hear one start and one end.
        if (m_nRunning++ == 0)
            m_RunningChangedEvent.Notify();
        m_Command.Execute();
        if (--m_nRunning == 0)
            m_RunningChangedEvent.Notify();
    }

    DataModel::Objects::CActionInfo& GetDescription() { return m_Info; }

private:
    void OnObjectEnableChanged() { m_EnableChanged.Notify(); }

    DataModel::Objects::CActionInfo m_Info;
    Core::TCommand<T> m_Command;
    T* m_pObject;
    IsEnabledMember m_IsEnabled;
    SetEnabledMember m_SetEnabled;
    EventMember m_EventGetter;
    mutable Core::CEventProvider m_EnableChanged;
    mutable Core::CEventProvider m_RunningChangedEvent;
    Core::TCommand<TActionWrapper> m_Listener;
    mutable bool m_bEnabled = true;
    int m_nRunning = 0;
};

} // namespace Vantry::AppEngine
