#pragma once

// The order in which events fire: each watched event adds its letter.

#include "Support/CommandTestSupport.h"

#include "Vantry/Core/IEventProvider.h"

#include <deque>
#include <mutex>
#include <string>

namespace TestSupport {

class CEventOrder
{
public:
    CEventOrder() = default;
    CEventOrder(const CEventOrder&) = delete;
    CEventOrder& operator=(const CEventOrder&) = delete;
    ~CEventOrder()
    {
        for (SWatch& watch : m_Watches)
            watch.pEvent->RemoveAllListeners(&watch.command);
    }

    void Watch(Vantry::Core::IEventProvider& event, char letter)
    {
        SWatch& watch = m_Watches.emplace_back();
        watch.pEvent = &event;
        watch.command.Set([this, letter] {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Seen += letter;
        });
        event.AddListener(&watch.command);
    }

    // A capture object's begin-capture, value-changed and end-capture events, with the first,
    // second and third letter.
    template <class TCapture>
    void WatchCapture(TCapture& object, const char* letters)
    {
        Watch(object.GetBeginCaptureEvent(), letters[0]);
        Watch(object.GetValueChangedEvent(), letters[1]);
        Watch(object.GetEndCaptureEvent(), letters[2]);
    }

    // The letters until now, and forgets them.
    std::string Take()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        std::string seen;
        seen.swap(m_Seen);
        return seen;
    }

private:
    struct SWatch
    {
        Vantry::Core::IEventProvider* pEvent = nullptr;
        CFunctionCommand command;
    };

    std::mutex m_Lock;
    std::string m_Seen;
    std::deque<SWatch> m_Watches;
};

} // namespace TestSupport
