/*
 * Collects SIGINT and SIGTERM synchronously on one detached thread. StartSignalWatch blocks both
 * in the calling thread, threads created afterwards inherit that mask, and Watch takes the signals
 * with sigwait. The first one is kept in s_Signal, which the polling functions read from other
 * threads, and is passed to the handler under its mutex. EndByTheSignal, or a second signal,
 * removes the leftovers before Raise ends the process.
 */
#include "Interrupt.h"

#include "AudioFile.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace AUHost {

namespace {

std::atomic<int> s_Signal{0};

// Never destroyed: the watch thread may run while exit() destroys the statics.
struct SInterruptHandler
{
    std::mutex mutex;
    std::function<void(int)> handler;
};

SInterruptHandler& Handler()
{
    static SInterruptHandler* s_pHandler = new SInterruptHandler;
    return *s_pHandler;
}

sigset_t WatchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

[[noreturn]] void Raise(int signal)
{
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // A raised signal stays pending while its thread blocks it, so it is unblocked here, once the
    // default action is back.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    // Not reached: the default action of both signals ends the process.
    std::_Exit(128 + signal);
}

void Watch()
{
    const sigset_t set = WatchedSignals();
    for (;;)
    {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        int none = 0;
        // The exchange succeeds only while s_Signal is 0, so the first signal is kept: SIGINT
        // followed by SIGTERM still ends the process by SIGINT.
        if (!s_Signal.compare_exchange_strong(none, signal))
        {
            // The second signal: no more waiting for the run.
            RemoveLeftovers();
            Raise(s_Signal.load());
        }
        SInterruptHandler& handler = Handler();
        std::lock_guard<std::mutex> lock(handler.mutex);
        if (handler.handler)
            handler.handler(signal);
    }
}

} // namespace

void StartSignalWatch()
{
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(&Watch).detach();
}

int InterruptSignal()
{
    return s_Signal.load();
}

CFailure InterruptFailure(int signal)
{
    return CFailure(128 + signal, std::string("interrupted by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                      "; no files written");
}

void ThrowIfInterrupted()
{
    if (const int signal = s_Signal.load())
        throw InterruptFailure(signal);
}

void SetInterruptHandler(std::function<void(int)> handler)
{
    SInterruptHandler& state = Handler();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.handler = std::move(handler);
    // Delivers a signal taken before the handler was set, on the calling thread and under the
    // mutex; a handler must therefore not call SetInterruptHandler itself.
    if (state.handler && s_Signal.load() != 0)
        state.handler(s_Signal.load());
}

void EndByTheSignal()
{
    if (const int signal = s_Signal.load())
    {
        RemoveLeftovers();
        Raise(signal);
    }
}

} // namespace AUHost
