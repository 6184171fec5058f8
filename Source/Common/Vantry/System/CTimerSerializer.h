#pragma once

#include <list>

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::System {

// Puts many timers on one timer of a source provider. Periods are rounded up to
// multiples of 10 ms (at least 10); the source timer runs at the greatest common divisor
// of the periods, and each tick runs the timers whose period has elapsed. It has no lock:
// every operation runs on the thread on which the source delivers its ticks. The owner
// disables it, or stops the source, before destroying it.
class CTimerSerializer : private virtual Core::ICommand,
                         public virtual ITimerProvider,
                         public virtual Core::IEnable
{
public:
    CTimerSerializer(ITimerProvider* pSource, bool enabled);

    CTimerSerializer(const CTimerSerializer&) = delete;
    CTimerSerializer& operator=(const CTimerSerializer&) = delete;

private:
    // The tick, on the source's thread.
    void Execute() override;

public:
    // Commands are not deleted.
    ~CTimerSerializer() override;
    // A command already registered gets the new period and counts from 0 again.
    void AddTimer(int periodMs, Core::ICommand* pCommand) override;
    void RemoveTimer(Core::ICommand* pCommand, bool destroy) override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;
    Core::IEventProvider& GetEnableChangedEvent() const override;

    // Moves an enabled serializer's timer to the new source.
    void SetSource(ITimerProvider* pSource);
    // Every timer counts from 0 again.
    void ResetElapsed();

    // Below 10 ms: 10; otherwise rounded up to a multiple of 10.
    static int RoundPeriod(int periodMs);

private:
    struct SEntry
    {
        Core::ICommand* pCommand;
        int elapsed;
        int period;
    };
    using EntryList = std::list<SEntry>;

    // The greatest common divisor of every period, -1 without entries.
    int ComputeTick() const;
    // Sets the tick; a change while enabled moves the source timer to it.
    void ApplyTick(int tick);
    Core::ICommand* AsCommand() { return static_cast<Core::ICommand*>(this); }

    EntryList m_Entries;
    // The entry the running tick visits next.
    EntryList::iterator m_Cursor;
    bool m_bTicking = false;
    int m_nTick = -1;
    ITimerProvider* m_pSource;
    bool m_bEnabled;
    mutable Core::CEventProvider m_EnableChangedEvent;
};

} // namespace Vantry::System
