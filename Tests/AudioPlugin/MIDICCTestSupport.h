#pragma once

// Listeners of the MIDI controller tests.

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IEventProvider.h"

#include <atomic>
#include <string>
#include <utility>

namespace MIDICCTest {

// Counts the notifications of one event while it lives.
class CEventCounter : public Vantry::Core::ICommand
{
public:
    explicit CEventCounter(Vantry::Core::IEventProvider& event) : m_Event(event) { m_Event.AddListener(this); }
    ~CEventCounter() override { m_Event.RemoveAllListeners(this); }
    CEventCounter(const CEventCounter&) = delete;
    CEventCounter& operator=(const CEventCounter&) = delete;

    void Execute() override { ++m_nCount; }
    int Take() { return m_nCount.exchange(0); }

private:
    Vantry::Core::IEventProvider& m_Event;
    std::atomic<int> m_nCount{0};
};

// Appends a mark to a shared log at each notification of one event while it lives.
class CEventMark : public Vantry::Core::ICommand
{
public:
    CEventMark(Vantry::Core::IEventProvider& event, std::string& log, char mark)
        : m_Event(event), m_Log(log), m_Mark(mark)
    {
        m_Event.AddListener(this);
    }
    ~CEventMark() override { m_Event.RemoveAllListeners(this); }
    CEventMark(const CEventMark&) = delete;
    CEventMark& operator=(const CEventMark&) = delete;

    void Execute() override { m_Log += m_Mark; }

private:
    Vantry::Core::IEventProvider& m_Event;
    std::string& m_Log;
    char m_Mark;
};

// The changed ('c') and received ('r') events of a message, in the order raised.
template <class TMessage>
class CMessageTrace
{
public:
    explicit CMessageTrace(const TMessage& message)
        : m_Changed(message.GetChangedEvent(), m_Log, 'c'), m_Received(message.GetReceivedEvent(), m_Log, 'r')
    {
    }
    std::string Take() { return std::exchange(m_Log, std::string()); }

private:
    std::string m_Log;
    CEventMark m_Changed;
    CEventMark m_Received;
};

} // namespace MIDICCTest
