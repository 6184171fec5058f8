/*
 * Wraps one pthread: Start creates it with Run as its entry, and Run calls the stored entry
 * function. The handle and the started flag are atomic because both the creator and the new thread
 * write them. The joinable flag is set by Start alone and lets a single Join reach pthread_join.
 */
#include "Vantry/System/CThread.h"

#include <sched.h>
#include <sys/sysctl.h>

#include <cstdint>
#include <cstring>

namespace Vantry::System {

CThread::CThread(EntryFunction pEntry, void* pArgument, bool start) : m_pArgument(pArgument), m_pEntry(pEntry)
{
    // The entry and argument are already initialized here, so Run finds them set. The error code
    // is not kept; a caller that needs it passes false and calls Start itself.
    if (start)
        CThread::Start(-1.0f);
}

CThread::~CThread() = default;

void* CThread::Run(void* pThread)
{
    // The new thread records itself first, so it knows itself before its creator has
    // returned from Start; it does not touch the object after the entry function.
    auto* pSelf = static_cast<CThread*>(pThread);
    pSelf->m_Handle.store(pthread_self(), std::memory_order_release);
    // Stored after the handle with release order, so a thread that sees the flag set also sees the
    // handle.
    pSelf->m_bStarted.store(true, std::memory_order_release);
    EntryFunction pEntry = pSelf->m_pEntry;
    void* pArgument = pSelf->m_pArgument;
    return pEntry ? pEntry(pArgument) : nullptr;
}

int CThread::Start(float priority)
{
    pthread_t handle{};
    int error = pthread_create(&handle, nullptr, &CThread::Run, this);
    if (error != 0)
        return error;
    // Run stores the same values, but it may not have been scheduled yet; storing them here too
    // lets Cancel and Join work as soon as Start returns.
    m_Handle.store(handle, std::memory_order_release);
    m_bStarted.store(true, std::memory_order_release);
    m_bJoinable.store(true, std::memory_order_release);
    if (priority < 0.0f)
        return 0;

    int policy = 0;
    sched_param parameters{};
    error = pthread_getschedparam(handle, &policy, &parameters);
    // From here on an error concerns only the priority: the thread is running and still has to be
    // joined.
    if (error != 0)
        return error;
    parameters.sched_priority =
        ScalePriority(sched_get_priority_min(policy), sched_get_priority_max(policy), priority);
    return pthread_setschedparam(handle, policy, &parameters);
}

void CThread::Cancel()
{
    if (m_bStarted.load(std::memory_order_acquire))
        pthread_cancel(m_Handle.load(std::memory_order_acquire));
}

bool CThread::IsCurrentThread() const
{
    return m_bStarted.load(std::memory_order_acquire) &&
           pthread_equal(m_Handle.load(std::memory_order_acquire), pthread_self()) != 0;
}

void CThread::Join(int /*timeoutMs*/)
{
    // A thread waiting for itself would never finish. Returning before the exchange leaves the
    // flag set, so another thread can still join.
    if (IsCurrentThread())
        return;
    // The exchange lets one caller through, as joining a pthread twice is undefined. A concurrent
    // second caller returns at once, perhaps before the thread has ended.
    if (m_bJoinable.exchange(false, std::memory_order_acq_rel))
        pthread_join(m_Handle.load(std::memory_order_acquire), nullptr);
}

CThread::Handle CThread::GetHandle() const
{
    return m_Handle.load(std::memory_order_acquire);
}

CThread::Handle CThread::GetCurrentThreadHandle()
{
    return pthread_self();
}

bool CThread::IsSameThread(Handle first, Handle second)
{
    return pthread_equal(first, second) != 0;
}

void SetCurrentThreadName(const char* pName)
{
    // Zero-filled and one byte larger than the longest copy, so the name stays terminated; a null
    // name gives an empty one.
    char name[16] = {};
    if (pName != nullptr)
        std::strncpy(name, pName, sizeof(name) - 1);
    pthread_setname_np(pthread_self(), name);
}

void CThread::JoinThread(Handle handle)
{
    // Does not touch any object's joinable flag, so a handle joined here must not be joined
    // through Join as well.
    pthread_join(handle, nullptr);
}

int CThread::GetLogicalCPUCount()
{
    int32_t count = 0;
    size_t length = sizeof count;
    if (sysctlbyname("hw.logicalcpu", &count, &length, nullptr, 0) != 0)
        return 1;
    return count;
}

int CThread::ScalePriority(int minPriority, int maxPriority, float priority)
{
    // Not clamped: for a range of 15 to 47, priority 0.5 gives 15 + 16 = 31, and a priority above
    // 1 lands above 47.
    const float offset = static_cast<float>(maxPriority - minPriority) * priority;
    return minPriority + static_cast<int>(offset);
}

} // namespace Vantry::System
