#pragma once

#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/TBaseCaptureObjectLink.h"
#include "Vantry/System/CPreciseCPUWatch.h"
#include "Vantry/System/ITimerProvider.h"

#include <cstdint>

namespace Vantry::DataModel {

// A link that does not jump: a source change starts a movement of the target towards the
// source's value over a duration, one step per tick of the timer provider. The end of a
// source gesture that arrives during a movement is held back until the movement is over.
//
// The tick command is registered at construction and runs until destruction; an idle tick
// is a single flag test. Source events, setters and ticks run on the timer's thread.
template <class S, class D>
class TCaptureObjectTimeLink : public TBaseCaptureObjectLink<S, D>, public virtual Core::IRefreshTime
{
    using Base = TBaseCaptureObjectLink<S, D>;

public:
    static constexpr int kDefaultDurationMs = 250;
    static constexpr int kDefaultRefreshTimeMs = 50;

    // Registers the tick at the default period; the timer provider is not owned.
    TCaptureObjectTimeLink(System::ITimerProvider* pTimerProvider, const S* pSource, D* pTarget)
        : Base(pSource, pTarget), m_pTimerProvider(pTimerProvider)
    {
        SetRefreshTime(kDefaultRefreshTimeMs);
    }

    ~TCaptureObjectTimeLink() override
    {
        if (m_pTimerProvider != nullptr)
            m_pTimerProvider->RemoveTimer(&m_TickCommand, false);
    }

    // Re-registers the tick command when the period changes.
    void SetRefreshTime(int periodMs) override
    {
        if (m_bRegistered && periodMs == m_refreshTime)
            return;
        m_refreshTime = periodMs;
        if (m_pTimerProvider == nullptr)
            return;
        if (m_bRegistered)
            m_pTimerProvider->RemoveTimer(&m_TickCommand, false);
        m_pTimerProvider->AddTimer(periodMs, &m_TickCommand);
        m_bRegistered = true;
    }
    int GetRefreshTime() const override { return m_refreshTime; }

    // A duration of 0 or below moves at once; lowering it to that finishes a movement under
    // way at once (unless paused).
    void SetDuration(int durationMs)
    {
        const double duration = durationMs;
        if (duration == m_duration)
            return;
        const double previous = m_duration;
        m_duration = duration;
        if (duration <= 0.0 && previous > 0.0 && !this->IsPaused())
            Tick();
    }
    double GetDuration() const { return m_duration; }
    bool IsMoving() const { return m_bMoving; }
    bool IsEndOfGestureHeldBack() const { return m_bEndHeldBack; }

    // Starts a movement from the target's value to the source's.
    void UpdateTarget() override
    {
        m_Watch.Start();
        ++m_movement;
        m_bMoving = StartTransition();
        if (!m_bMoving)
            ReleaseHeldBackEnd();
        if (m_duration <= 0.0)
            Tick();
    }

    // One step of the movement under way.
    void Tick()
    {
        if (!m_bMoving)
            return;
        double progress = 1.0;
        if (m_duration > 0.0)
        {
            const double elapsed = double(m_Watch.GetElapsedTicks(System::CPreciseCPUWatch::GetTicks()));
            progress = elapsed * m_Watch.GetNumerator() / (double(m_Watch.GetDenominator()) * 1e6 * m_duration);
            progress = progress > 1.0 ? 1.0 : (progress < 0.0 ? 0.0 : progress);
        }
        if (progress == 1.0)
            m_bMoving = false;
        const uint64_t movement = m_movement;
        const bool differs = ApplyProgress(progress);
        // A new movement started from inside the target's write owns the state now.
        if (movement != m_movement)
            return;
        // At progress 1 the movement is over even when the target could not take the end
        // value (a clamping target): its gesture must not stay open.
        if (differs && progress < 1.0)
            return;
        m_bMoving = false;
        ReleaseHeldBackEnd();
    }

protected:
    // Notes the start and end of a movement; true when there is a way to go.
    virtual bool StartTransition() = 0;
    // Moves the target to the given progress in [0, 1]; true while it differs from the end.
    virtual bool ApplyProgress(double progress) = 0;

    void OnSourceBeginCapture() override
    {
        if (this->IsGestureSeen())
            return;
        m_bEndHeldBack = false;
        Base::OnSourceBeginCapture();
    }

    void OnSourceEndCapture() override
    {
        if (!this->IsGestureSeen())
            return;
        if (m_bMoving)
        {
            m_bEndHeldBack = true;
            return;
        }
        Base::OnSourceEndCapture();
    }

    // Disabling already ends the target's gesture.
    void OnDisabled() override { m_bEndHeldBack = false; }

private:
    void ReleaseHeldBackEnd()
    {
        if (!m_bEndHeldBack)
            return;
        m_bEndHeldBack = false;
        this->ClearGestureSeen();
        if (this->GetTarget() != nullptr)
            this->GetTarget()->EndCapture();
    }

    System::CPreciseCPUWatch m_Watch;
    bool m_bMoving = false;
    bool m_bEndHeldBack = false;
    uint64_t m_movement = 0;
    System::ITimerProvider* m_pTimerProvider;
    double m_duration = kDefaultDurationMs;
    int m_refreshTime = 0;
    bool m_bRegistered = false;
    Core::TCommand<TCaptureObjectTimeLink> m_TickCommand{this, &TCaptureObjectTimeLink::Tick};
};

} // namespace Vantry::DataModel
