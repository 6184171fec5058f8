#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <unordered_map>

#include "Vantry/Core/ICommand.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::GUI {

// Timers of a Core Foundation run loop, in the default, modal-panel and event-tracking
// modes, so that they also fire while a modal panel is open or the mouse is tracked.
// Without a run loop the timers are kept and start firing once one is set. No lock: it
// is used on the thread of its run loop, where its timers fire.
class COSXTimerProvider : public System::ITimerProvider
{
public:
    explicit COSXTimerProvider(CFRunLoopRef runLoop = nullptr);

    // A null command is ignored; a command that has a timer gets a new one. The first
    // tick comes one period after the call.
    void AddTimer(int periodMs, Core::ICommand* pCommand) override;
    // With destroy a non-null command is deleted, whether it had a timer or not.
    void RemoveTimer(Core::ICommand* pCommand, bool destroy) override;
    ~COSXTimerProvider() override;

    COSXTimerProvider(const COSXTimerProvider&) = delete;
    COSXTimerProvider& operator=(const COSXTimerProvider&) = delete;

    // Moves every timer from the old run loop to the new one (null: only removes them).
    void SetRunLoop(CFRunLoopRef runLoop);
    CFRunLoopRef GetRunLoop() const { return m_RunLoop; }

private:
    static void OnTimer(CFRunLoopTimerRef timer, void* info);
    // In the three modes, when there is a run loop.
    void Schedule(CFRunLoopTimerRef timer) const;
    void Unschedule(CFRunLoopTimerRef timer) const;

    CFRunLoopRef m_RunLoop; // not owned
    std::unordered_map<Core::ICommand*, CFRunLoopTimerRef> m_Timers; // timers owned
};

} // namespace Vantry::GUI
