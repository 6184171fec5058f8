/*
 * Runs commands periodically on a Core Foundation run loop, with one timer per command. The
 * command pointer is both the map key and the timer's context, so a command must outlive its
 * timer. The map's entry holds the creation reference, released on removal or destruction.
 */
#include "Vantry/GUI/COSXTimerProvider.h"

#include <AppKit/NSApplication.h>

namespace Vantry::GUI {

using Core::ICommand;

namespace {

CFStringRef Mode(NSString* mode)
{
    return reinterpret_cast<CFStringRef>(mode);
}

// The modes every timer is in.
template <typename F>
void ForEachMode(F&& function)
{
    // A run loop fires only timers in its current mode; the last two keep them running during
    // modal panels and event tracking.
    function(kCFRunLoopDefaultMode);
    function(Mode(NSModalPanelRunLoopMode));
    function(Mode(NSEventTrackingRunLoopMode));
}

} // namespace

COSXTimerProvider::COSXTimerProvider(CFRunLoopRef runLoop) : m_RunLoop(runLoop)
{
}

COSXTimerProvider::~COSXTimerProvider()
{
    for (auto& [pCommand, timer] : m_Timers)
    {
        Unschedule(timer);
        CFRelease(timer);
    }
}

void COSXTimerProvider::AddTimer(int periodMs, ICommand* pCommand)
{
    if (!pCommand)
        return;
    // Adding a command again replaces its timer; false keeps the command alive for reuse.
    RemoveTimer(pCommand, false);
    // Milliseconds to seconds: 250 gives 0.25, used for both the first delay and the repeat.
    const CFTimeInterval interval = periodMs * 0.001;
    CFRunLoopTimerContext context{0, pCommand, nullptr, nullptr, nullptr};
    CFRunLoopTimerRef timer =
        CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + interval, interval, 0, 0, OnTimer, &context);
    if (!timer)
        return;
    Schedule(timer);
    m_Timers.emplace(pCommand, timer);
}

void COSXTimerProvider::RemoveTimer(ICommand* pCommand, bool destroy)
{
    auto found = m_Timers.find(pCommand);
    if (found != m_Timers.end())
    {
        CFRunLoopTimerRef timer = found->second;
        m_Timers.erase(found);
        Unschedule(timer);
        CFRelease(timer);
    }
    // Comes after the timer is gone, and applies even if none was found.
    if (destroy && pCommand)
        delete pCommand;
}

void COSXTimerProvider::SetRunLoop(CFRunLoopRef runLoop)
{
    if (runLoop == m_RunLoop)
        return;
    // Unschedule reads m_RunLoop, so it must precede the assignment. With a null loop, timers stay
    // in the map, idle until another is set.
    for (auto& [pCommand, timer] : m_Timers)
        Unschedule(timer);
    m_RunLoop = runLoop;
    for (auto& [pCommand, timer] : m_Timers)
        Schedule(timer);
}

void COSXTimerProvider::OnTimer(CFRunLoopTimerRef, void* info)
{
    static_cast<ICommand*>(info)->Execute();
}

void COSXTimerProvider::Schedule(CFRunLoopTimerRef timer) const
{
    if (m_RunLoop)
        ForEachMode([&](CFStringRef mode) { CFRunLoopAddTimer(m_RunLoop, timer, mode); });
}

void COSXTimerProvider::Unschedule(CFRunLoopTimerRef timer) const
{
    if (m_RunLoop)
        ForEachMode([&](CFStringRef mode) { CFRunLoopRemoveTimer(m_RunLoop, timer, mode); });
}

} // namespace Vantry::GUI
