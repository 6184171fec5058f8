#pragma once

#include <Foundation/Foundation.h>

#include <cstdint>
#include <map>

#include "Vantry/Core/ICommand.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::GUI {

// Runs commands on a Cocoa thread (the host's main thread for the GUI) by having a small
// Cocoa object perform "OnCallback" on that thread. Posts may come from any thread;
// commands run on the target thread one at a time, under the run lock.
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
        id callbackObject = nil;
        COSXThreadInvoker* pInvoker = nullptr;
        uint64_t sequence = 0;
        // Set once the command has run (synchronous calls only).
        bool* pRan = nullptr;
    };

    bool Post(Core::ICommand* pCommand, bool owned, bool wait);
    void Run(SPendingCall* pCall);
    // Under both locks: every pending record in posting order, taken out of the set.
    std::map<uint64_t, SPendingCall*> TakePending();
    // Clears the callback object's back pointer, deletes an owned command and the record.
    static void Drop(SPendingCall* pCall);
    static void OnCallback(id self, SEL selector);

    // Pending records by posting order.
    std::map<uint64_t, SPendingCall*> m_Pending;
    uint64_t m_nNextSequence = 0;
    mutable System::CCriticalSection m_SetLock;
    System::CCriticalSection m_RunLock;
    id m_TargetThread = nil; // retained; under the set lock
};

} // namespace Vantry::GUI
