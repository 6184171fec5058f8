#pragma once

#include <cstdint>
#include <unordered_map>

#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CLivenessToken.h"
#include "Vantry/System/IThreadInvoker.h"
#include "Vantry/System/ITimerProvider.h"

namespace Vantry::System {

// Timers that tick on a source provider's thread and run on a target invoker's thread:
// each timer has an adapter at the source whose tick posts the real command to the
// target. While the previous post has not run the adapter skips ticks, at most 16 in a
// row; the tick after them posts anyway. AddTimer, RemoveTimer, the deliveries and
// destruction run on the target's thread. Deliveries still queued on the target when the
// timer is removed, or the synchronizer destroyed, do nothing.
class CTimerWithThreadSynchronization : public virtual ITimerProvider
{
public:
    static constexpr int kMaxSkippedTicks = 16;

    // Neither is owned.
    CTimerWithThreadSynchronization(ITimerProvider* pSource, IThreadInvoker* pTarget);

    CTimerWithThreadSynchronization(const CTimerWithThreadSynchronization&) = delete;
    CTimerWithThreadSynchronization& operator=(const CTimerWithThreadSynchronization&) = delete;

    // A command already registered only has its period changed at the source.
    void AddTimer(int periodMs, Core::ICommand* pCommand) override;
    // The source deletes the adapter after any tick of it that is running. With destroy,
    // the command is deleted, registered or not.
    void RemoveTimer(Core::ICommand* pCommand, bool destroy) override;
    // Removes every adapter from the source, which deletes it.
    ~CTimerWithThreadSynchronization() override;

private:
    class CThreadSyncCommandAdapter;
    class CDeliveryPost;

    // On the source's thread: posts a delivery of the adapter's command.
    void Post(CThreadSyncCommandAdapter* pAdapter);
    // On the target's thread: runs the command while the registration that posted is
    // still its timer's.
    void Deliver(Core::ICommand* pCommand, uint64_t generation);

    ITimerProvider* m_pSource;
    IThreadInvoker* m_pTarget;
    std::unordered_map<Core::ICommand*, CThreadSyncCommandAdapter*> m_Adapters;
    CLivenessToken m_Liveness;
    // Tells registrations apart: an adapter made after a removal may take the old one's address.
    uint64_t m_nNextGeneration = 0;
};

} // namespace Vantry::System
