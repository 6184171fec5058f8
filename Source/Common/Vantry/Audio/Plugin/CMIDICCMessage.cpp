/*
 * Holds the last controller message in three separate atomics and reports what is stored. The
 * single setters go through StoreAndNotify, while a whole message is compared first and then
 * stored field by field. The received event follows each call, and the changed event comes before
 * it when a value differs or the caller forces it. The three fields are not updated as a unit, so
 * a reader on another thread can see the new channel with the old number.
 */
#include "Vantry/Audio/Plugin/CMIDICCMessage.h"

namespace Vantry::Audio::Plugin {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

} // namespace

CMIDICCMessage::CMIDICCMessage() = default;

CMIDICCMessage::~CMIDICCMessage() = default;

int CMIDICCMessage::GetChannel() const
{
    return m_nChannel.load(kRelaxed);
}

int CMIDICCMessage::GetNumber() const
{
    return m_nNumber.load(kRelaxed);
}

int CMIDICCMessage::GetValue() const
{
    return m_nValue.load(kRelaxed);
}

Core::IEventProvider& CMIDICCMessage::GetChangedEvent() const
{
    return m_ChangedEvent;
}

Core::IEventProvider& CMIDICCMessage::GetReceivedEvent() const
{
    return m_ReceivedEvent;
}

void CMIDICCMessage::StoreAndNotify(std::atomic<int32_t>& field, int value)
{
    // The exchange stores the value and returns the old one in a single step, so no second load is
    // needed for the comparison.
    if (field.exchange(value, kRelaxed) != value)
        m_ChangedEvent.Notify();
    m_ReceivedEvent.Notify();
}

void CMIDICCMessage::SetChannel(int channel)
{
    StoreAndNotify(m_nChannel, channel);
}

void CMIDICCMessage::SetNumber(int number)
{
    StoreAndNotify(m_nNumber, number);
}

void CMIDICCMessage::SetValue(int value)
{
    StoreAndNotify(m_nValue, value);
}

void CMIDICCMessage::Set(const IConstMIDICCMessage& message, bool force)
{
    Set(SMIDICCMessage{message.GetChannel(), message.GetNumber(), message.GetValue()}, force);
}

void CMIDICCMessage::Set(const SMIDICCMessage& message, bool force)
{
    // When 1, 7, 64 arrives twice, the second raises only the received event, but with force it
    // raises both.
    const bool changed = force || message.channel != GetChannel() || message.number != GetNumber() ||
                         message.value != GetValue();
    if (changed)
    {
        m_nChannel.store(message.channel, kRelaxed);
        m_nNumber.store(message.number, kRelaxed);
        m_nValue.store(message.value, kRelaxed);
        m_ChangedEvent.Notify();
    }
    m_ReceivedEvent.Notify();
}

} // namespace Vantry::Audio::Plugin
