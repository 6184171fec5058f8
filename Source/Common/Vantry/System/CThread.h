#pragma once

#include <pthread.h>

#include <atomic>

namespace Vantry::System {

// One operating-system thread running an entry function with an argument.
// The destructor neither cancels nor joins: the owner joins before destroying it.
class CThread
{
public:
    using EntryFunction = void* (*)(void* pArgument);
    using Handle = pthread_t;

    // With start set, Start(-1) is called at once.
    CThread(EntryFunction pEntry, void* pArgument, bool start);

    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Creates the thread; 0 or the error code of the failing system call. A priority of
    // 0 or more is mapped into the range of the new thread's scheduling policy (0 its
    // lowest, 1 its highest); a negative one leaves the scheduling alone.
    virtual int Start(float priority);
    // Asks the system to cancel the thread.
    virtual void Cancel();
    // False before Start.
    virtual bool IsCurrentThread() const;
    // Waits until the thread has ended; every time-out waits without limit. A second
    // Join, or a Join before Start or on the thread itself, does nothing.
    virtual void Join(int timeoutMs);
    virtual Handle GetHandle() const;
    virtual ~CThread();

    static Handle GetCurrentThreadHandle();
    static bool IsSameThread(Handle first, Handle second);
    static void JoinThread(Handle handle);
    // The system's "hw.logicalcpu"; 1 when the query fails.
    static int GetLogicalCPUCount();
    // min + (max - min) * priority, the product in 32-bit float truncated toward zero.
    static int ScalePriority(int minPriority, int maxPriority, float priority);

private:
    static void* Run(void* pThread);

    std::atomic<Handle> m_Handle{};
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bJoinable{false};
    void* m_pArgument;
    EntryFunction m_pEntry;
};

// Names the calling thread for the system's tools; a name longer than 15 bytes is cut.
void SetCurrentThreadName(const char* pName);

} // namespace Vantry::System
