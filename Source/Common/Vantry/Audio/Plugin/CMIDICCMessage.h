#pragma once

#include "Vantry/Audio/Plugin/IMIDICCMessage.h"
#include "Vantry/System/CMTEventProvider.h"

#include <atomic>
#include <cstdint>

namespace Vantry::Audio::Plugin {

// The last controller message, stored on the audio thread. Stores allocate nothing and raise
// the events in the storing thread, after the values are stored; other threads only add and
// remove listeners (a timer proxy's, which just set flags).
class CMIDICCMessage : public virtual IMIDICCMessage
{
public:
    CMIDICCMessage();
    CMIDICCMessage(const CMIDICCMessage&) = delete;
    CMIDICCMessage& operator=(const CMIDICCMessage&) = delete;
    ~CMIDICCMessage() override;

    int GetChannel() const override;
    int GetNumber() const override;
    int GetValue() const override;
    Core::IEventProvider& GetChangedEvent() const override;
    Core::IEventProvider& GetReceivedEvent() const override;

    // Each raises the changed event when the value differs, then the received event.
    void SetChannel(int channel) override;
    void SetNumber(int number) override;
    void SetValue(int value) override;
    void Set(const IConstMIDICCMessage& message, bool force) override;
    void Set(const SMIDICCMessage& message, bool force) override;

private:
    void StoreAndNotify(std::atomic<int32_t>& field, int value);

    std::atomic<int32_t> m_nChannel{0};
    std::atomic<int32_t> m_nNumber{0};
    std::atomic<int32_t> m_nValue{0};
    mutable System::CMTEventProvider m_ChangedEvent;
    mutable System::CMTEventProvider m_ReceivedEvent;
};

} // namespace Vantry::Audio::Plugin
