#pragma once

#include "Vantry/Audio/Plugin/IConstMIDICCMessage.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/System/ITimerProvider.h"

#include <atomic>

namespace Vantry::Audio::Plugin {

// Mirrors a controller message stored on another thread (the audio thread): the source's
// events only set flags, and each tick of the timer re-raises them, received first, on the
// timer provider's thread. Several source events within one period give one event of each
// kind. The values are read from the source at the time of the call.
class CConstMIDICCMessageTimerProxy : public virtual IConstMIDICCMessage, public virtual Core::IRefreshTime
{
public:
    static constexpr int kDefaultRefreshTimeMs = 50;

    // Neither is owned; both must outlive the proxy.
    CConstMIDICCMessageTimerProxy(const IConstMIDICCMessage* pSource, System::ITimerProvider* pTimers);
    CConstMIDICCMessageTimerProxy(const CConstMIDICCMessageTimerProxy&) = delete;
    CConstMIDICCMessageTimerProxy& operator=(const CConstMIDICCMessageTimerProxy&) = delete;
    ~CConstMIDICCMessageTimerProxy() override;

    int GetChannel() const override;
    int GetNumber() const override;
    int GetValue() const override;
    Core::IEventProvider& GetChangedEvent() const override;
    Core::IEventProvider& GetReceivedEvent() const override;

    // Registers the timer anew with the period (ms), unchecked.
    void SetRefreshTime(int periodMs) override;
    int GetRefreshTime() const override;

    virtual void OnTimer();

private:
    void RegisterTimer(int periodMs);
    void OnSourceReceived();
    void OnSourceChanged();

    mutable Core::CEventProvider m_ChangedEvent;
    mutable Core::CEventProvider m_ReceivedEvent;
    std::atomic<bool> m_bReceivedPending{false};
    std::atomic<bool> m_bChangedPending{false};
    const IConstMIDICCMessage* m_pSource;
    System::ITimerProvider* m_pTimers;
    Core::ICommand* m_pReceivedListener = nullptr;
    Core::ICommand* m_pChangedListener = nullptr;
    Core::ICommand* m_pTimerCommand = nullptr;
    int m_RefreshTimeMs = kDefaultRefreshTimeMs;
};

} // namespace Vantry::Audio::Plugin
