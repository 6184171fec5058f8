/*
 * Serves the timers and file descriptors of plug-in views from Core Foundation timers on the main
 * run loop. Each registered timer gets its own run loop timer, whose info pointer is its list
 * entry, while all descriptors share one polling timer that exists only as long as a handler is
 * registered. Each entry holds one reference to its handler. As a handler may unregister inside
 * its own callback, invalidated timers wait in m_Retired until DropRetired releases them.
 */
#include "Vantry/Audio/VST3Host/CVST3RunLoop.h"

#include <CoreFoundation/CoreFoundation.h>

#include <poll.h>

#include <algorithm>
#include <vector>

namespace Vantry::Audio::VST3Host {

using namespace Steinberg;

namespace {

// Removes every entry of the handler, each passed to the call first; whether there was one.
template <typename Entries, typename Handler, typename Call>
bool RemoveEntriesOf(Entries& entries, Handler* handler, Call call)
{
    bool found = false;
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->handler != handler)
        {
            ++it;
            continue;
        }
        found = true;
        call(*it);
        it = entries.erase(it);
        // One release for each entry, matching the reference taken at registration: a handler
        // registered for two descriptors is released twice. The entry is already gone from the
        // list by then.
        handler->release();
    }
    return found;
}

} // namespace

CVST3RunLoop& CVST3RunLoop::Get()
{
    // Plug-ins may still unregister while the process ends: never destroyed.
    static CVST3RunLoop* s_pRunLoop = new CVST3RunLoop();
    return *s_pRunLoop;
}

tresult CVST3RunLoop::queryInterface(const TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (!iidEqual(interfaceId, Linux::IRunLoop::iid) && !iidEqual(interfaceId, FUnknown::iid))
        return kNoInterface;
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
}

tresult CVST3RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    handler->addRef();
    m_Handlers.push_back(SHandler{handler, fd});
    // The first handler starts the polling, which looks at the descriptors about 100 times a
    // second.
    if (m_PollTimer == nullptr)
    {
        CFRunLoopTimerContext context{0, this, nullptr, nullptr, nullptr};
        m_PollTimer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + kPollSeconds, kPollSeconds, 0, 0,
                                           &CVST3RunLoop::OnPoll, &context);
        CFRunLoopAddTimer(CFRunLoopGetMain(), m_PollTimer, kCFRunLoopCommonModes);
    }
    return kResultOk;
}

tresult CVST3RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    const bool found = RemoveEntriesOf(m_Handlers, handler, [](const SHandler&) {});
    if (m_Handlers.empty() && m_PollTimer != nullptr)
    {
        // Invalidating stops further polls at once, but this may be running inside Poll, so the
        // release is left to DropRetired.
        CFRunLoopTimerInvalidate(m_PollTimer);
        m_Retired.push_back(STimer{nullptr, m_PollTimer});
        m_PollTimer = nullptr;
    }
    return found ? kResultOk : kInvalidArgument;
}

tresult CVST3RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;
    DropRetired();
    handler->addRef();
    // A request of 0 becomes 1 ms, that is 0.001 s, because a run loop timer with an interval of 0
    // fires only once.
    const double seconds = double(std::max<Linux::TimerInterval>(milliseconds, 1)) / 1000.0;
    // The address of the entry is given to the timer, which relies on std::list keeping elements
    // in place as others come and go.
    STimer& entry = m_Timers.emplace_back();
    entry.handler = handler;
    CFRunLoopTimerContext context{0, &entry, nullptr, nullptr, nullptr};
    entry.timer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + seconds, seconds, 0, 0,
                                       &CVST3RunLoop::OnTimer, &context);
    CFRunLoopAddTimer(CFRunLoopGetMain(), entry.timer, kCFRunLoopCommonModes);
    return kResultOk;
}

tresult CVST3RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    const bool found = RemoveEntriesOf(m_Timers, handler, [this](const STimer& entry) {
        CFRunLoopTimerInvalidate(entry.timer);
        // The timer may be the one firing now: it goes later.
        m_Retired.push_back(STimer{nullptr, entry.timer});
    });
    return found ? kResultOk : kInvalidArgument;
}

void CVST3RunLoop::OnTimer(CFRunLoopTimerRef, void* info)
{
    CVST3RunLoop& loop = Get();
    loop.DropRetired();
    // The handler may unregister itself: nothing of the entry is read after the call.
    auto* pEntry = static_cast<STimer*>(info);
    pEntry->handler->onTimer();
}

void CVST3RunLoop::OnPoll(CFRunLoopTimerRef, void*)
{
    Get().Poll();
}

void CVST3RunLoop::Poll()
{
    DropRetired();
    // Works on a copy because a handler may register or unregister during its call, which would
    // upset a walk over m_Handlers. fds is built in the same order, so index i means the same
    // entry in both.
    std::vector<SHandler> handlers(m_Handlers.begin(), m_Handlers.end());
    std::vector<pollfd> fds;
    for (const SHandler& each : handlers)
        fds.push_back(pollfd{each.fd, POLLIN, 0});
    // A timeout of 0 keeps the main thread from blocking; a result of 0 or less means nothing is
    // ready or the call failed.
    if (fds.empty() || poll(fds.data(), fds.size(), 0) <= 0)
        return;
    for (std::size_t i = 0; i < fds.size(); ++i)
    {
        // Hang-ups and errors are passed on too, so the handler learns of them when it reads.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        // Handlers an earlier one unregistered are not called.
        const bool registered = std::any_of(m_Handlers.begin(), m_Handlers.end(), [&](const SHandler& h) {
            return h.handler == handlers[i].handler && h.fd == handlers[i].fd;
        });
        if (registered)
            handlers[i].handler->onFDIsSet(handlers[i].fd);
    }
}

void CVST3RunLoop::DropRetired()
{
    // Drops the reference from CFRunLoopTimerCreate; these timers were invalidated when they were
    // retired.
    for (STimer& each : m_Retired)
        CFRelease(each.timer);
    m_Retired.clear();
}

} // namespace Vantry::Audio::VST3Host
