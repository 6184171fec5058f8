#pragma once

#include <VST3/VST3Base.h>

#include <CoreFoundation/CFRunLoop.h>

#include <cstddef>
#include <list>

namespace Vantry::Audio::VST3Host {

// The host's event loop for Linux plug-in views (Linux::IRunLoop), answered by the editors'
// frames and the host context: timers and readable file descriptors served on the main run
// loop, in every mode. One per process, alive until it ends (its reference count does
// nothing). Main thread only.
class CVST3RunLoop : public Steinberg::Linux::IRunLoop
{
public:
    // How often registered file descriptors are looked at.
    static constexpr double kPollSeconds = 0.01;

    static CVST3RunLoop& Get();

    CVST3RunLoop(const CVST3RunLoop&) = delete;
    CVST3RunLoop& operator=(const CVST3RunLoop&) = delete;

    // IRunLoop and FUnknown.
    Steinberg::tresult queryInterface(const Steinberg::TUID interfaceId, void** obj) override;
    Steinberg::uint32 addRef() override { return 1; }
    Steinberg::uint32 release() override { return 1; }
    // The handler (one reference taken) is called when the descriptor is readable;
    // kInvalidArgument without a handler or with a negative descriptor.
    Steinberg::tresult registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                            Steinberg::Linux::FileDescriptor fd) override;
    // Every registration of the handler; kInvalidArgument when it has none.
    Steinberg::tresult unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    // The handler (one reference taken) is called every period (at least 1 ms);
    // kInvalidArgument without a handler.
    Steinberg::tresult registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                     Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    std::size_t GetEventHandlerCount() const { return m_Handlers.size(); }
    std::size_t GetTimerCount() const { return m_Timers.size(); }

private:
    struct SHandler
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };
    struct STimer
    {
        Steinberg::Linux::ITimerHandler* handler = nullptr;
        CFRunLoopTimerRef timer = nullptr;
    };

    CVST3RunLoop() = default;
    ~CVST3RunLoop() = default;

    static void OnTimer(CFRunLoopTimerRef timer, void* info);
    static void OnPoll(CFRunLoopTimerRef timer, void* info);
    void Poll();
    // Lets go of timers unregistered earlier (never the one firing now).
    void DropRetired();

    std::list<SHandler> m_Handlers;
    std::list<STimer> m_Timers;
    std::list<STimer> m_Retired;
    CFRunLoopTimerRef m_PollTimer = nullptr;
};

} // namespace Vantry::Audio::VST3Host
