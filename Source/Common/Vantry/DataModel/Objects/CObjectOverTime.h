#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/System/CPreciseCPUWatch.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::DataModel::Objects {

class CParamInfo;

// The timing shared by the histories of an object over time: a sampling command on the
// timer provider, the period and the duration that size the history, a pause switch and a
// stopwatch started at construction from which sample times are measured (in double
// precision, so samples stay apart however long the model runs).
class CObjectOverTime : public virtual Core::IRefreshTime
{
public:
    // Durations are limited to one hour, history sizes to 2^20 points.
    static constexpr double kMaxDurationMs = 3600000.0;
    static constexpr int kMaxPointsCount = 1 << 20;
    static constexpr double kDefaultDurationMs = 10000.0;

    CObjectOverTime(const CObjectOverTime&) = delete;
    CObjectOverTime& operator=(const CObjectOverTime&) = delete;

    // The period is at least 1 ms; the tick command is registered again at the period given.
    void SetRefreshTime(int periodMs) override;
    // The period, truncated.
    int GetRefreshTime() const override { return int(m_period); }

    // A duration that is not positive and finite is ignored; one above an hour is limited.
    void SetDuration(double durationMs);
    // Time runs on while paused: the history shows a gap.
    void SetPaused(bool paused) { m_bRunning = !paused; }
    bool IsPaused() const { return !m_bRunning; }

    // The number of points sized for a span in seconds at the period, limited.
    static int GetPointsCount(double seconds, double periodMs);

protected:
    explicit CObjectOverTime(System::ITimerProvider* pTimerProvider);
    ~CObjectOverTime() override;

    // Runs the construction steps once the history exists: the default period and duration,
    // then the stopwatch starts.
    void Start(int periodMs);

    virtual double GetHistorySpan() const = 0;
    virtual void SetHistorySpan(double seconds) = 0;
    virtual void SetHistoryPointsCount(int count) = 0;
    // The time axis was rebuilt (the history's span changed).
    virtual void OnTimeAxis(const CParamInfo& axis) = 0;
    virtual bool HasSource() const = 0;
    // Records the source at t seconds since construction.
    virtual void Sample(double t) = 0;

private:
    void Tick();

    System::ITimerProvider* m_pTimerProvider;
    double m_period = 1.0;
    bool m_bRunning = true;
    bool m_bRegistered = false;
    System::CPreciseCPUWatch m_Watch;
    Core::TCommand<CObjectOverTime> m_TickCommand{this, &CObjectOverTime::Tick};
};

} // namespace Vantry::DataModel::Objects
