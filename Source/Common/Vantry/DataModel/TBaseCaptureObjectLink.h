#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/IDisconnectAndPause.h"

namespace Vantry::DataModel {

// Keeps a target object in step with a source object: source changes are written into the
// target, source gestures begun and ended on it. S is the source's read-only interface, D
// the target's writable one; neither object is owned, and either may be null. The link
// starts disabled; a disabled or paused link drops source changes and gestures.
//
// The listener commands are members: connecting and disconnecting allocate nothing of the
// link's own.
template <class S, class D>
class TBaseCaptureObjectLink : public virtual Core::IEnable, public virtual IDisconnectAndPause
{
public:
    // Disabled; subscribes to the source. Nothing is copied.
    TBaseCaptureObjectLink(const S* pSource, D* pTarget) : m_pTarget(pTarget) { AttachSource(pSource); }

    TBaseCaptureObjectLink(const TBaseCaptureObjectLink&) = delete;
    TBaseCaptureObjectLink& operator=(const TBaseCaptureObjectLink&) = delete;

    // Forgets the target, then the source; writes nothing and ends no gesture.
    ~TBaseCaptureObjectLink() override
    {
        m_pTarget = nullptr;
        SetSource(nullptr);
        m_bEnabled = false;
    }

    bool IsEnabled() const override { return m_bEnabled; }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_EnableChangedEvent; }

    // Enabling copies the source's value (unless trigger on modify) and begins a gesture
    // already under way on the target; disabling ends on the target a gesture passed on.
    void SetEnabled(bool enable) override
    {
        if (enable == m_bEnabled)
            return;
        if (m_pSource != nullptr)
        {
            if (enable)
            {
                m_bEnabled = true;
                Synchronize();
            }
            else
            {
                m_bEnabled = false;
                Desynchronize();
            }
        }
        m_bEnabled = enable;
        m_EnableChangedEvent.Notify();
    }

    // Resuming an enabled link re-synchronises it without the enable-changed event.
    void Pause(bool paused) override
    {
        if (paused == m_bPaused)
            return;
        m_bPaused = paused;
        if (paused || !m_bEnabled || m_pSource == nullptr)
            return;
        Desynchronize();
        Synchronize();
    }

    // Forgets the target, then the source; the enable state survives.
    void Disconnect() override
    {
        DetachTarget();
        m_pTarget = nullptr;
        AttachTarget();
        SetSource(nullptr);
    }

    // Writes the source's current value into the target.
    virtual void UpdateTarget() = 0;

    // Replaces the source; an enabled link is disabled and enabled again around it.
    void SetSource(const S* pSource)
    {
        const bool enabled = m_bEnabled;
        SetEnabled(false);
        if (m_pSource != nullptr)
        {
            m_pSource->GetValueChangedEvent().RemoveAllListeners(&m_ValueListener);
            m_pSource->GetBeginCaptureEvent().RemoveAllListeners(&m_BeginListener);
            m_pSource->GetEndCaptureEvent().RemoveAllListeners(&m_EndListener);
        }
        OnSourceDetached();
        AttachSource(pSource);
        OnSourceAttached();
        SetEnabled(enabled);
    }

    // Replaces the target, then copies into it (unless trigger on modify). A gesture passed
    // on to the old target is not ended.
    void SetTarget(D* pTarget)
    {
        DetachTarget();
        m_pTarget = pTarget;
        AttachTarget();
        if (!m_bTriggerOnModify && m_pTarget != nullptr)
            OnSourceValueChanged();
    }

    // Only real changes of the source are copied: never on connecting, enabling, resuming
    // or re-configuring.
    void SetTriggerOnModify(bool trigger) { m_bTriggerOnModify = trigger; }
    // Whether source gestures are passed on to the target.
    void SetCaptureForwarding(bool forward) { m_bForwardCapture = forward; }

    const S* GetSource() const { return m_pSource; }
    D* GetTarget() const { return m_pTarget; }
    bool IsTriggerOnModify() const { return m_bTriggerOnModify; }
    bool IsCaptureForwarding() const { return m_bForwardCapture; }
    bool IsPaused() const { return m_bPaused; }

protected:
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    // Runs while the old source is still set.
    virtual void OnSourceDetached() {}
    // Runs once the new source is set.
    virtual void OnSourceAttached() {}
    // Runs while the old target is still set.
    virtual void DetachTarget() {}
    // Runs once the new target is set.
    virtual void AttachTarget() {}

    virtual void OnSourceBeginCapture()
    {
        if (!IsActive() || m_pTarget == nullptr)
            return;
        m_bGestureSeen = true;
        if (m_bForwardCapture)
            m_pTarget->BeginCapture();
    }

    virtual void OnSourceValueChanged()
    {
        if (IsActive())
            UpdateTarget();
    }

    virtual void OnSourceEndCapture()
    {
        if (!IsActive() || m_pTarget == nullptr)
            return;
        m_bGestureSeen = false;
        if (m_bForwardCapture)
            m_pTarget->EndCapture();
    }

    bool IsActive() const { return m_bEnabled && !m_bPaused; }
    // A source gesture began (and has not ended) while the link was active.
    bool IsGestureSeen() const { return m_bGestureSeen; }
    void ClearGestureSeen() { m_bGestureSeen = false; }

private:
    void AttachSource(const S* pSource)
    {
        m_pSource = pSource;
        if (m_pSource == nullptr)
            return;
        m_pSource->GetValueChangedEvent().AddListener(&m_ValueListener);
        m_pSource->GetBeginCaptureEvent().AddListener(&m_BeginListener);
        m_pSource->GetEndCaptureEvent().AddListener(&m_EndListener);
    }

    // The enabling steps: a gesture under way reaches the target, then the value.
    void Synchronize()
    {
        if (m_pSource->IsCapturing())
            OnSourceBeginCapture();
        OnEnabled();
        if (!m_bTriggerOnModify)
            OnSourceValueChanged();
    }

    // The disabling steps: a gesture seen is ended on the target, forwarded or not.
    void Desynchronize()
    {
        if (m_bGestureSeen)
        {
            m_bGestureSeen = false;
            if (m_pTarget != nullptr)
                m_pTarget->EndCapture();
        }
        OnDisabled();
    }

    void ValueChanged() { OnSourceValueChanged(); }
    void BeginCaptureSeen() { OnSourceBeginCapture(); }
    void EndCaptureSeen() { OnSourceEndCapture(); }

    const S* m_pSource = nullptr;
    D* m_pTarget;
    bool m_bTriggerOnModify = false;
    bool m_bGestureSeen = false;
    Core::TCommand<TBaseCaptureObjectLink> m_ValueListener{this, &TBaseCaptureObjectLink::ValueChanged};
    Core::TCommand<TBaseCaptureObjectLink> m_BeginListener{this, &TBaseCaptureObjectLink::BeginCaptureSeen};
    Core::TCommand<TBaseCaptureObjectLink> m_EndListener{this, &TBaseCaptureObjectLink::EndCaptureSeen};
    bool m_bEnabled = false;
    bool m_bPaused = false;
    bool m_bForwardCapture = true;
    // Observers subscribe through const paths; the list is not part of the link's state.
    mutable Core::CEventProvider m_EnableChangedEvent;
};

} // namespace Vantry::DataModel
