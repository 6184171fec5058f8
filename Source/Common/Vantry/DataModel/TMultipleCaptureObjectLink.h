#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TArgCommandWrapper.h"
#include "Vantry/DataModel/IDisconnectAndPause.h"

#include <list>

namespace Vantry::DataModel {

// A link from a list of sources to a list of targets of one kind: whenever a source
// changes, the concrete link combines the sources' values and writes every target; source
// gestures are begun and ended on the targets. No object is owned; null members are
// ignored. A disabled or paused link drops source changes and gestures, its listeners stay.
template <class S, class D>
class TMultipleCaptureObjectLink : public virtual Core::IEnable, public virtual IDisconnectAndPause
{
public:
    // One source with its three listeners (owned).
    struct SSource
    {
        const S* pSource;
        Core::ICommand* pBegin;
        Core::ICommand* pEnd;
        Core::ICommand* pValue;
    };

    TMultipleCaptureObjectLink() = default;
    TMultipleCaptureObjectLink(const TMultipleCaptureObjectLink&) = delete;
    TMultipleCaptureObjectLink& operator=(const TMultipleCaptureObjectLink&) = delete;

    // Writes nothing and ends no gesture: the targets are forgotten first.
    ~TMultipleCaptureObjectLink() override
    {
        m_Targets.clear();
        SetEnabled(false);
        ClearSources();
    }

    bool IsEnabled() const override { return m_bEnabled; }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_EnableChangedEvent; }

    // Enabling begins on the targets a source gesture under way and writes them (unless
    // trigger on modify). Disabling ends on the targets a gesture passed on.
    void SetEnabled(bool enable) override
    {
        if (enable == m_bEnabled)
            return;
        m_bEnabled = enable;
        if (enable)
        {
            if (!m_bPaused && IsAnySourceCapturing())
            {
                m_bGestureSeen = true;
                if (m_bForwardCapture)
                    PassOnBegin(nullptr);
            }
            if (!m_bTriggerOnModify && !m_bPaused && !m_bUpdating)
                RunUpdate(nullptr);
        }
        else if (m_bGestureSeen)
        {
            m_bGestureSeen = false;
            EndTargetsCapture();
        }
        m_EnableChangedEvent.Notify();
    }

    // Resuming an enabled link disables and enables it again.
    void Pause(bool paused) override
    {
        if (paused == m_bPaused)
            return;
        m_bPaused = paused;
        if (!paused && m_bEnabled)
        {
            SetEnabled(false);
            SetEnabled(true);
        }
    }

    // Empties the target list, then the source list; the enable state survives.
    void Disconnect() override
    {
        m_Targets.clear();
        ClearSources();
    }

    // Writes every target from the sources; pChanged is the source that changed, or null
    // for a full update.
    virtual void UpdateTargets(const S* pChanged) = 0;

    void AddSource(const S* pSource)
    {
        if (pSource == nullptr)
            return;
        const SSource entry{pSource, MakeListener(&TMultipleCaptureObjectLink::OnSourceBeginCapture, pSource),
            MakeListener(&TMultipleCaptureObjectLink::OnSourceEndCapture, pSource),
            MakeListener(&TMultipleCaptureObjectLink::OnSourceValueChanged, pSource)};
        pSource->GetBeginCaptureEvent().AddListener(entry.pBegin);
        pSource->GetEndCaptureEvent().AddListener(entry.pEnd);
        pSource->GetValueChangedEvent().AddListener(entry.pValue);
        m_Sources.push_back(entry);
        OnSourcesChanged();
        if (m_bEnabled && !m_bTriggerOnModify && !m_bPaused && !m_bUpdating)
            RunUpdate(pSource);
    }

    void AddTarget(D* pTarget)
    {
        if (pTarget == nullptr)
            return;
        m_Targets.push_back(pTarget);
        if (m_bEnabled && !m_bTriggerOnModify && !m_bPaused && !m_bUpdating)
            RunUpdate(nullptr);
    }

    // Unsubscribes from every source and deletes the listeners.
    void ClearSources()
    {
        for (SSource& entry : m_Sources)
            Unsubscribe(entry);
        m_Sources.clear();
        OnSourcesCleared();
    }

    // Lets go of a source that is about to be destroyed: its first entry leaves the list,
    // its listeners are unsubscribed and deleted. Nothing is written; null or a source not
    // in the list changes nothing.
    void RemoveSource(const S* pSource)
    {
        for (auto it = m_Sources.begin(); it != m_Sources.end(); ++it)
        {
            if (it->pSource != pSource)
                continue;
            Unsubscribe(*it);
            m_Sources.erase(it);
            if (m_Sources.empty())
                OnSourcesCleared();
            return;
        }
    }

    // Lets go of a target that is about to be destroyed: its first entry leaves the list.
    // Nothing is written.
    void RemoveTarget(D* pTarget)
    {
        for (auto it = m_Targets.begin(); it != m_Targets.end(); ++it)
        {
            if (*it == pTarget)
            {
                m_Targets.erase(it);
                return;
            }
        }
    }

    // Nothing is written on enabling, resuming, re-configuring or a new member.
    void SetTriggerOnModify(bool trigger) { m_bTriggerOnModify = trigger; }
    void SetCaptureForwarding(bool forward) { m_bForwardCapture = forward; }

    bool IsTriggerOnModify() const { return m_bTriggerOnModify; }
    bool IsCaptureForwarding() const { return m_bForwardCapture; }
    bool IsPaused() const { return m_bPaused; }
    int GetSourcesCount() const { return static_cast<int>(m_Sources.size()); }
    int GetTargetsCount() const { return static_cast<int>(m_Targets.size()); }

    void OnSourceValueChanged(const S* pSource)
    {
        if (IsActive() && !m_bUpdating)
            RunUpdate(pSource);
    }

    void OnSourceBeginCapture(const S* pSource)
    {
        if (!IsActive())
            return;
        m_bGestureSeen = true;
        if (m_bForwardCapture)
            PassOnBegin(pSource);
    }

    void OnSourceEndCapture(const S* pSource)
    {
        if (!IsActive())
            return;
        m_bGestureSeen = false;
        if (!m_bForwardCapture || m_bPassingOnEnd)
            return;
        m_bPassingOnEnd = true;
        for (D* pTarget : m_Targets)
        {
            if (!IsSame(pTarget, pSource) && pTarget->IsCapturing())
                pTarget->EndCapture();
        }
        m_bPassingOnEnd = false;
    }

protected:
    // Runs after a source was added.
    virtual void OnSourcesChanged() {}
    // Runs after the source list was emptied.
    virtual void OnSourcesCleared() {}

    bool IsEnabledAndWritable() const { return m_bEnabled && !m_bTriggerOnModify; }
    const std::list<SSource>& GetSources() const { return m_Sources; }
    const std::list<D*>& GetTargets() const { return m_Targets; }

    // Whether the target is the source itself.
    static bool IsSame(const D* pTarget, const S* pSource)
    {
        return pSource != nullptr && static_cast<const S*>(pTarget) == pSource;
    }

private:
    using SourceCommand = Core::TArgCommand<TMultipleCaptureObjectLink, const S*>;

    Core::ICommand* MakeListener(typename SourceCommand::MemberFunction pFunction, const S* pSource)
    {
        return new Core::TArgCommandWrapper<SourceCommand>(SourceCommand(this, pFunction), pSource, false);
    }

    bool IsActive() const { return m_bEnabled && !m_bPaused; }

    static void Unsubscribe(SSource& entry)
    {
        entry.pSource->GetBeginCaptureEvent().RemoveListener(entry.pBegin, true);
        entry.pSource->GetEndCaptureEvent().RemoveListener(entry.pEnd, true);
        entry.pSource->GetValueChangedEvent().RemoveListener(entry.pValue, true);
    }

    bool IsAnySourceCapturing() const
    {
        for (const SSource& entry : m_Sources)
        {
            if (entry.pSource->IsCapturing())
                return true;
        }
        return false;
    }

    void RunUpdate(const S* pChanged)
    {
        m_bUpdating = true;
        UpdateTargets(pChanged);
        m_bUpdating = false;
    }

    // Begins a gesture on every target that is not capturing and is not the source given.
    void PassOnBegin(const S* pSource)
    {
        if (m_bPassingOnBegin)
            return;
        m_bPassingOnBegin = true;
        for (D* pTarget : m_Targets)
        {
            if (!IsSame(pTarget, pSource) && !pTarget->IsCapturing())
                pTarget->BeginCapture();
        }
        m_bPassingOnBegin = false;
    }

    // Ends the gesture on every capturing target that is not itself a source.
    void EndTargetsCapture()
    {
        if (m_bPassingOnEnd)
            return;
        m_bPassingOnEnd = true;
        for (D* pTarget : m_Targets)
        {
            if (pTarget->IsCapturing() && !IsAnySource(pTarget))
                pTarget->EndCapture();
        }
        m_bPassingOnEnd = false;
    }

    bool IsAnySource(const D* pTarget) const
    {
        for (const SSource& entry : m_Sources)
        {
            if (IsSame(pTarget, entry.pSource))
                return true;
        }
        return false;
    }

    std::list<SSource> m_Sources;
    std::list<D*> m_Targets;
    bool m_bEnabled = false;
    bool m_bPaused = false;
    bool m_bTriggerOnModify = false;
    bool m_bUpdating = false;
    bool m_bPassingOnBegin = false;
    bool m_bPassingOnEnd = false;
    // Observers subscribe through const paths; the list is not part of the link's state.
    mutable Core::CEventProvider m_EnableChangedEvent;
    bool m_bForwardCapture = true;
    bool m_bGestureSeen = false;
};

} // namespace Vantry::DataModel
