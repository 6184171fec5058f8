#include "Vantry/GUI/COSXThreadInvoker.h"

#include <atomic>

#include <Foundation/NSRunLoop.h>
#include <AppKit/NSApplication.h>

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"

namespace Vantry::GUI {

using Core::CAutoLock;
using Core::ICommand;

namespace {

const char* const kCallbackDataName = "ObjCCallbackClass_callbackData";

id CurrentThread()
{
    return ObjCSendClass<id>(objc_getClass("NSThread"), Sel("currentThread"));
}

void Release(id object)
{
    ObjCSend(object, Sel("release"));
}

} // namespace

// Shared by the invoker and the tickets of its callback objects; cleared when the invoker goes.
// The invoker's own locks live here too, so that a run whose command destroys the invoker (its
// owner closing) can still release them.
struct COSXThreadInvoker::SLiveness
{
    System::CCriticalSection lock;
    std::atomic<COSXThreadInvoker*> pInvoker{nullptr};
    System::CCriticalSection setLock;
    System::CCriticalSection runLock;
};

// What a callback object knows of its post.
struct COSXThreadInvoker::STicket
{
    std::shared_ptr<SLiveness> pLiveness;
    uint64_t sequence = 0;
};

COSXThreadInvoker::COSXThreadInvoker(NSThread* pTargetThread) : m_pLiveness(std::make_shared<SLiveness>())
{
    m_pLiveness->pInvoker.store(this);
    SetTargetThread(pTargetThread);
}

COSXThreadInvoker::~COSXThreadInvoker()
{
    {
        CAutoLock lock(m_pLiveness->lock);
        m_pLiveness->pInvoker.store(nullptr);
    }
    ClearPending();
    SetTargetThread(nil);
}

Class COSXThreadInvoker::GetCallbackClass()
{
    static const Class cls = [] {
        Core::CCharString name;
        name.Attach(MakeModuleClassName("COSXThreadInvoker_ObjCCallback"));
        if (Class found = FindRuntimeClass(name.GetString()))
            return found;
        Class made = AllocateRuntimeClass(name.GetString(), nullptr);
        AddMethodVoid(made, Sel("OnCallback"), &COSXThreadInvoker::OnCallback);
        class_addIvar(made, kCallbackDataName, sizeof(void*), 3, "^v");
        RegisterRuntimeClass(made);
        // A class recorded earlier under the name stays in force.
        Class registered = FindRuntimeClass(name.GetString());
        return registered ? registered : made;
    }();
    return cls;
}

bool COSXThreadInvoker::Invoke(ICommand* pCommand, bool owned)
{
    return Post(pCommand, owned, true);
}

bool COSXThreadInvoker::InvokeAsync(ICommand* pCommand, bool owned)
{
    return Post(pCommand, owned, false);
}

bool COSXThreadInvoker::IsInvokerThread() const
{
    id current = CurrentThread();
    CAutoLock lock(m_pLiveness->setLock);
    return m_TargetThread && m_TargetThread == current;
}

void COSXThreadInvoker::SetTargetThread(NSThread* pThread)
{
    id previous = nil;
    {
        CAutoLock lock(m_pLiveness->setLock);
        previous = m_TargetThread;
        m_TargetThread = pThread ? ObjCSend<id>(pThread, Sel("retain")) : nil;
    }
    if (previous)
        Release(previous);
}

bool COSXThreadInvoker::Post(ICommand* pCommand, bool owned, bool wait)
{
    if (!pCommand)
        return false;
    id target = nil;
    {
        CAutoLock lock(m_pLiveness->setLock);
        if (m_TargetThread)
            target = ObjCSend<id>(m_TargetThread, Sel("retain"));
    }
    id callback = nil;
    if (CastToRuntimeClass(target, objc_getClass("NSThread")))
        callback = ObjCSend<id>(class_createInstance(GetCallbackClass(), 0), Sel("init"));
    if (!callback)
    {
        if (target)
            Release(target);
        if (owned)
            delete pCommand;
        return false;
    }

    bool ran = false;
    auto* pCall = new SPendingCall{pCommand, owned, wait ? &ran : nullptr};
    uint64_t sequence = 0;
    {
        CAutoLock lock(m_pLiveness->setLock);
        sequence = m_nNextSequence++;
        m_Pending.emplace(sequence, pCall);
    }
    object_setInstanceVariable(callback, kCallbackDataName, new STicket{m_pLiveness, sequence});

    const SEL onCallback = Sel("OnCallback");
    const bool fromTarget = target == CurrentThread();
    if (!wait && fromTarget && ObjCSend<BOOL>(target, Sel("isMainThread")))
    {
        // Posts of the main thread to itself run in the default and modal-panel modes only.
        const void* modes[] = {NSDefaultRunLoopMode, NSModalPanelRunLoopMode};
        CFArrayRef array = CFArrayCreate(nullptr, modes, 2, &kCFTypeArrayCallBacks);
        ObjCSend(callback, Sel("performSelector:onThread:withObject:waitUntilDone:modes:"), onCallback, target,
                 nil, NO, array);
        CFRelease(array);
    }
    else
    {
        ObjCSend(callback, Sel("performSelector:onThread:withObject:waitUntilDone:"), onCallback, target, nil,
                 wait ? YES : NO);
    }
    Release(target);
    if (!wait)
        return true;
    // A perform that the system dropped (its thread has ended) leaves the record pending.
    SPendingCall* pDropped = nullptr;
    {
        CAutoLock lock(m_pLiveness->setLock);
        auto found = m_Pending.find(sequence);
        if (found != m_Pending.end())
        {
            pDropped = found->second;
            m_Pending.erase(found);
        }
    }
    if (pDropped)
    {
        // The callback never ran: its ticket and object are still this call's.
        Drop(pDropped);
        delete TakeTicket(callback);
        Release(callback);
    }
    return ran;
}

COSXThreadInvoker::STicket* COSXThreadInvoker::TakeTicket(id callback)
{
    void* pData = nullptr;
    object_getInstanceVariable(callback, kCallbackDataName, &pData);
    object_setInstanceVariable(callback, kCallbackDataName, nullptr);
    return static_cast<STicket*>(pData);
}

void COSXThreadInvoker::OnCallback(id self, SEL)
{
    if (std::unique_ptr<STicket> pTicket{TakeTicket(self)})
    {
        // Held while the command runs, so that the invoker cannot go meanwhile.
        CAutoLock lock(pTicket->pLiveness->lock);
        if (COSXThreadInvoker* pInvoker = pTicket->pLiveness->pInvoker.load())
            pInvoker->Run(pTicket->sequence);
    }
    Release(self);
}

void COSXThreadInvoker::Run(uint64_t sequence)
{
    // The command may destroy this invoker: nothing of it is touched after the command ran.
    const std::shared_ptr<SLiveness> pLiveness = m_pLiveness;
    CAutoLock runLock(pLiveness->runLock);
    SPendingCall* pCall = nullptr;
    {
        CAutoLock setLock(pLiveness->setLock);
        auto found = m_Pending.find(sequence);
        if (found == m_Pending.end())
            return;
        pCall = found->second;
        m_Pending.erase(found);
    }
    pCall->pCommand->Execute();
    if (pCall->pRan)
        *pCall->pRan = true;
    Drop(pCall);
}

std::map<uint64_t, COSXThreadInvoker::SPendingCall*> COSXThreadInvoker::TakePending()
{
    std::map<uint64_t, SPendingCall*> pending;
    pending.swap(m_Pending);
    return pending;
}

void COSXThreadInvoker::ExecutePendingAndDetach()
{
    SetTargetThread(nil);
    // A command may destroy this invoker: the commands after it are then dropped unrun, as the
    // destructor drops pending ones, and nothing of the invoker is touched any more.
    const std::shared_ptr<SLiveness> pLiveness = m_pLiveness;
    CAutoLock runLock(pLiveness->runLock);
    CAutoLock setLock(pLiveness->setLock);
    const std::map<uint64_t, SPendingCall*> pending = TakePending();
    for (const auto& [sequence, pCall] : pending)
    {
        pCall->pCommand->Execute();
        if (pCall->pRan)
            *pCall->pRan = true;
        if (pLiveness->pInvoker.load() != this)
            break;
    }
    for (const auto& [sequence, pCall] : pending)
        Drop(pCall);
}

void COSXThreadInvoker::ClearPending()
{
    CAutoLock runLock(m_pLiveness->runLock);
    CAutoLock setLock(m_pLiveness->setLock);
    for (const auto& [sequence, pCall] : TakePending())
        Drop(pCall);
}

void COSXThreadInvoker::Drop(SPendingCall* pCall)
{
    if (pCall->owned)
        delete pCall->pCommand;
    delete pCall;
}

} // namespace Vantry::GUI
