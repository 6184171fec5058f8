#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/DataModel/Objects/CActionInfo.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/System/CLivenessToken.h"
#include "Vantry/System/IThreadInvoker.h"

namespace Vantry::DataModel::Objects {

// A model action whose work, one member function of an object (not owned), runs later on the
// invoker's thread. Executing it counts it as running until the work has run; when a capture
// is given and a gesture is in progress, a nested capture keeps the gesture open until then.
// The post is a small owned command: work still queued when the wrapper goes runs nothing.
// The enabled state is the object's getter when given, else a stored flag.
template <class T>
class TConstAsyncActionWrapper : public virtual IAction
{
public:
    using Member = void (T::*)();
    using IsEnabledMember = bool (T::*)() const;
    using EventMember = Core::IEventProvider& (T::*)();

    TConstAsyncActionWrapper(T* pObject, Member work, System::IThreadInvoker* pInvoker,
                             Core::ICapture* pCapture = nullptr, IsEnabledMember isEnabled = nullptr,
                             EventMember enableChangedEvent = nullptr)
        : m_pObject(pObject)
        , m_Work(work)
        , m_pInvoker(pInvoker)
        , m_pCapture(pCapture)
        , m_IsEnabled(isEnabled)
        , m_pObjectEvent(enableChangedEvent != nullptr ? &(pObject->*enableChangedEvent)() : nullptr)
        , m_Relay(this)
    {
        if (m_pObjectEvent != nullptr)
            m_pObjectEvent->AddListener(&m_Relay);
    }

    ~TConstAsyncActionWrapper() override
    {
        m_Liveness.Kill();
        if (m_pObjectEvent != nullptr)
            m_pObjectEvent->RemoveAllListeners(&m_Relay);
        // Gestures held open for work that will never run end now.
        for (; m_nPendingEnds > 0; --m_nPendingEnds)
            m_pCapture->EndCapture();
    }

    TConstAsyncActionWrapper(const TConstAsyncActionWrapper&) = delete;
    TConstAsyncActionWrapper& operator=(const TConstAsyncActionWrapper&) = delete;

    bool IsEnabled() const override
    {
        return m_IsEnabled != nullptr ? (m_pObject->*m_IsEnabled)() : m_bEnabled;
    }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_EnableChanged; }
    bool IsRunning() const override { return m_nRunning != 0; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_RunningChanged; }
    const IConstActionInfo& GetInfo() const override { return m_Info; }

    // The stored flag; each change fires the enabled event.
    void SetEnabled(bool enabled) override
    {
        if (enabled == m_bEnabled)
            return;
        m_bEnabled = enabled;
        m_EnableChanged.Notify();
    }

    void Execute() override
    {
        if (m_nRunning++ == 0)
            m_RunningChanged.Notify();
        bool endPending = false;
        if (m_pCapture != nullptr && m_pCapture->IsCapturing())
        {
            ++m_nPendingEnds;
            endPending = true;
            m_pCapture->BeginCapture();
        }
        if (m_pInvoker == nullptr || !m_pInvoker->InvokeAsync(new CRun(m_Liveness.GetShare(), this, endPending), true))
            Finish(endPending);
    }

    CActionInfo& GetDescription() { return m_Info; }

private:
    class CRun : public Core::ICommand
    {
    public:
        CRun(System::CLivenessToken::CShare share, TConstAsyncActionWrapper* pWrapper, bool endPending)
            : m_Share(std::move(share)), m_pWrapper(pWrapper), m_bEndPending(endPending)
        {
        }
        void Execute() override
        {
            TConstAsyncActionWrapper* pWrapper = m_pWrapper;
            const bool endPending = m_bEndPending;
            const System::CLivenessToken::CShare& share = m_Share;
            share.RunIfAlive(
                [pWrapper, endPending, &share]
                {
                    pWrapper->RunWork();
                    // The work may have destroyed the wrapper.
                    if (share.IsAlive())
                        pWrapper->Finish(endPending);
                });
        }

    private:
        System::CLivenessToken::CShare m_Share;
        TConstAsyncActionWrapper* m_pWrapper;
        bool m_bEndPending;
    };

    class CRelay : public Core::ICommand
    {
    public:
        explicit CRelay(TConstAsyncActionWrapper* pWrapper) : m_pWrapper(pWrapper) {}
        void Execute() override { m_pWrapper->m_EnableChanged.Notify(); }

    private:
        TConstAsyncActionWrapper* m_pWrapper;
    };

    void RunWork() { (m_pObject->*m_Work)(); }

    // The posted work has run (or could not be posted).
    void Finish(bool endPending)
    {
        if (--m_nRunning == 0)
            m_RunningChanged.Notify();
        if (endPending && m_nPendingEnds > 0)
        {
            --m_nPendingEnds;
            m_pCapture->EndCapture();
        }
    }

    CActionInfo m_Info;
    T* m_pObject;
    Member m_Work;
    System::IThreadInvoker* m_pInvoker;
    Core::ICapture* m_pCapture;
    IsEnabledMember m_IsEnabled;
    Core::IEventProvider* m_pObjectEvent;
    CRelay m_Relay;
    mutable Core::CEventProvider m_EnableChanged;
    mutable Core::CEventProvider m_RunningChanged;
    bool m_bEnabled = true;
    int m_nRunning = 0;
    int m_nPendingEnds = 0;
    System::CLivenessToken m_Liveness;
};

} // namespace Vantry::DataModel::Objects
