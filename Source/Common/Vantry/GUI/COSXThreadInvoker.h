#pragma once

#include <Foundation/Foundation.h>

#include <cstdint>
#include <map>
#include <memory>

#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::GUI {

// Runs commands on a Cocoa thread (the host's main thread for the GUI) by having a small
// Cocoa object perform "OnCallback" on that thread. Posts may come from any thread;
// commands run on the target thread one at a time, under the run lock.
//
// Lifetimes. Each post makes a record, owned by the pending set: it is freed by the run
// of its command, by ClearPending, ExecutePendingAndDetach or the destructor, or by a
// synchronous Invoke whose perform the system dropped. The callback object never points
// at a record or at the invoker: its instance variable holds a ticket, owned by the
// callback object alone, made of the invoker's shared liveness token and the record's
// sequence number. OnCallback locks the token and, while the invoker lives, looks the
// sequence up in the pending set by value; a dropped record is simply not found. The
// perform frees the ticket and releases the callback object. The destructor clears the
// token under its lock: it waits for a callback that is running on another thread, and
// callbacks arriving later find no invoker.
class COSXThreadInvoker : public virtual System::IThreadInvoker
{
public:
    explicit COSXThreadInvoker(NSThread* pTargetThread = nil);
    // Drops the pending commands unrun (owned ones deleted).
    ~COSXThreadInvoker() override;

    COSXThreadInvoker(const COSXThreadInvoker&) = delete;
    COSXThreadInvoker& operator=(const COSXThreadInvoker&) = delete;

    // Runs the command on the target thread and waits for it; on that thread it runs at
    // once. False when there is no target thread and when the command was dropped before
    // it ran (ClearPending); an owned command is deleted in every case.
    bool Invoke(Core::ICommand* pCommand, bool owned) override;
    // Queues the command; false (an owned command deleted) without a target thread.
    bool InvokeAsync(Core::ICommand* pCommand, bool owned) override;
    bool IsInvokerThread() const override;

    // nil: later posts fail.
    void SetTargetThread(NSThread* pThread);
    // Forgets the target thread, then runs every pending command at once in the calling
    // thread, in posting order, and drops them.
    void ExecutePendingAndDetach();
    // Drops every pending command unrun (owned ones deleted); performs still on their way
    // find nothing to do.
    void ClearPending();

    // The run-time class of the callback objects, made once per module.
    static Class GetCallbackClass();

private:
    struct SPendingCall
    {
        Core::ICommand* pCommand = nullptr;
        bool owned = false;
        // Set once the command has run (synchronous calls only).
        bool* pRan = nullptr;
    };
    struct SLiveness;
    struct STicket;

    bool Post(Core::ICommand* pCommand, bool owned, bool wait);
    // Runs the record of the sequence if it is still pending.
    void Run(uint64_t sequence);
    // Under both locks: every pending record in posting order, taken out of the set.
    std::map<uint64_t, SPendingCall*> TakePending();
    // Deletes an owned command and the record.
    static void Drop(SPendingCall* pCall);
    // Takes the callback object's ticket out of it; null once taken.
    static STicket* TakeTicket(id callback);
    static void OnCallback(id self, SEL selector);

    // Pending records by posting order.
    std::map<uint64_t, SPendingCall*> m_Pending;
    uint64_t m_nNextSequence = 0;
    id m_TargetThread = nil; // retained; under the set lock
    // Holds the set and run locks as well.
    std::shared_ptr<SLiveness> m_pLiveness;
};

} // namespace Vantry::GUI
