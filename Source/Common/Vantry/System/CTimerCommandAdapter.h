#pragma once

#include <atomic>

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::System {

// A deferred, coalesced command: executing the adapter only arms it, from any thread; the
// real command runs once at the next tick of the timer provider, on the provider's
// thread, however often the adapter was armed in between.
class CTimerCommandAdapter : public virtual Core::ICommand, public virtual Core::IRefreshTime
{
public:
    static constexpr int kDefaultRefreshTime = 50;

    // Registers a tick with the provider (not owned) every 50 ms. An owned command is
    // deleted with the adapter.
    CTimerCommandAdapter(ITimerProvider* pTimerProvider, Core::ICommand* pCommand, bool owned);

    CTimerCommandAdapter(const CTimerCommandAdapter&) = delete;
    CTimerCommandAdapter& operator=(const CTimerCommandAdapter&) = delete;

    // Arms the adapter.
    void Execute() override;
    // Removes the tick from the provider (waiting for a running tick on another thread).
    ~CTimerCommandAdapter() override;
    // Registers a new tick with the period, also when it is unchanged.
    void SetRefreshTime(int periodMs) override;
    int GetRefreshTime() const override;

protected:
    // The tick: runs the command when armed.
    virtual void OnTimer();

private:
    void AddTick();
    void RemoveTick();

    std::atomic<bool> m_bArmed{false};
    ITimerProvider* m_pTimerProvider;
    Core::TOwnership<Core::ICommand> m_Command;
    Core::ICommand* m_pTickCommand = nullptr;
    std::atomic<int> m_nRefreshTime{kDefaultRefreshTime};
};

} // namespace Vantry::System
