#pragma once

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/DataModel/TCaptureObject.h"
#include "Vantry/DataModel/TIConstCaptureObjectProxy.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CLivenessToken.h"
#include "Vantry/System/IThreadInvoker.h"

#include <atomic>
#include <type_traits>
#include <utility>

namespace Vantry::DataModel {

// Shows, in a consumer thread, a capture object owned by another thread (the source
// thread). The proxy keeps a copy of the value and of the description. The source's events
// only mark them stale and post one notice each to the consumer invoker; the consumer's
// Update fires the change, and a read fetches a stale value by a synchronous call into the
// source thread. Without a consumer invoker changes surface at the next read, in the
// reading thread. Notices still queued when the proxy is destroyed do nothing.
// ConstI is the source's read-only capture-object interface, InfoC the description class
// of the copy. The source, its description and both invokers must outlive the proxy.
template <class ConstI, class InfoC>
class TConstCaptureObjectMTProxy : public virtual TIConstCaptureObjectProxy<ConstI>
{
public:
    using T = decltype(std::declval<const ConstI&>().GetValue());
    using InfoI = std::remove_cvref_t<decltype(std::declval<const ConstI&>().GetInfo())>;
    using Kind = TCaptureKind<InfoI>;
    using Equals = typename Kind::Equals;

    // Connects to the source in its thread and copies value and description before it
    // returns; a source already capturing fires the begin-capture event here.
    TConstCaptureObjectMTProxy(const ConstI* pSource, System::IThreadInvoker* pConsumerInvoker,
        System::IThreadInvoker* pSourceInvoker)
        : m_pConsumerInvoker(pConsumerInvoker)
        , m_pSourceInvoker(pSourceInvoker)
        , m_pSource(pSource)
        , m_UpdateCommand(this, &IProxyValueUpdate::Update)
        , m_CaptureCommand(this, &TConstCaptureObjectMTProxy::ApplyCaptureState)
        , m_FetchValueCommand(this, &TConstCaptureObjectMTProxy::FetchValue)
        , m_FetchInfoCommand(this, &TConstCaptureObjectMTProxy::FetchInfo)
    {
        m_pSourceInvoker->Invoke(new Command(this, &TConstCaptureObjectMTProxy::ConnectSource), true);
        if (m_bPublishedCapturing)
            m_BeginCaptureEvent.Notify();
    }

    TConstCaptureObjectMTProxy(const TConstCaptureObjectMTProxy&) = delete;
    TConstCaptureObjectMTProxy& operator=(const TConstCaptureObjectMTProxy&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }

    // Queued notices turn void first; then the listeners leave the source in its thread.
    ~TConstCaptureObjectMTProxy() override
    {
        m_Liveness.Kill();
        m_pSourceInvoker->Invoke(new Command(this, &TConstCaptureObjectMTProxy::DisconnectSource), true);
    }

    // The cached value, fetched first when stale (and updates are enabled). A reference
    // stays valid until the next refresh of the cache.
    T GetValue() const override
    {
        auto* pThis = const_cast<TConstCaptureObjectMTProxy*>(this);
        if (!m_pConsumerInvoker)
            pThis->Update();
        pThis->FetchValueIfDirty();
        return m_cache.GetValue();
    }

    // The copy; refreshed here only in polling mode, without firing.
    const InfoI& GetInfo() const override
    {
        if (!m_pConsumerInvoker && m_bInfoDirty)
        {
            Core::CAutoLock lock(m_Lock);
            if (m_bEnabled)
                m_pSourceInvoker->Invoke(&m_FetchInfoCommand, false);
        }
        return m_Info;
    }

    const InfoI& GetObjectInfo() const override { return GetInfo(); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }

    // The capture state published to the consumer; polling mode publishes a change first.
    bool IsCapturing() const override
    {
        if (!m_pConsumerInvoker)
            const_cast<TConstCaptureObjectMTProxy*>(this)->ApplyCaptureState();
        return m_bPublishedCapturing;
    }

    // Under the lock, listeners included: fires value-changed while the value is stale,
    // then refreshes a stale description and fires its info-changed event.
    void Update() override
    {
        Core::CAutoLock lock(m_Lock);
        if (!m_bEnabled)
            return;
        if (m_bValueDirty)
            m_ValueChangedEvent.Notify();
        if (m_bInfoDirty)
        {
            if (m_bEnabled)
                m_pSourceInvoker->Invoke(&m_FetchInfoCommand, false);
            GetInfoEvent().Notify();
        }
    }

    // While disabled, reads return the copies as they are and Update does nothing; capture
    // changes are still published and writes still reach the source.
    void EnableUpdate(bool enable) override
    {
        Core::CAutoLock lock(m_Lock);
        m_bEnabled = enable;
    }

protected:
    using Command = Core::TCommand<TConstCaptureObjectMTProxy>;

    // The event of the description copy, which the proxy switches and fires itself.
    Core::CEventProvider& GetInfoEvent() { return dynamic_cast<Core::CEventProvider&>(m_Info.GetInfoChangedEvent()); }

    void FetchValueIfDirty()
    {
        if (!m_bValueDirty)
            return;
        Core::CAutoLock lock(m_Lock);
        if (m_bEnabled)
            m_pSourceInvoker->Invoke(&m_FetchValueCommand, false);
    }

    // In the consumer thread: publishes a capture edge the source made.
    void ApplyCaptureState()
    {
        const bool source = m_bSourceCapturing;
        if (source == m_bPublishedCapturing)
            return;
        m_bPublishedCapturing = source;
        if (source)
            m_BeginCaptureEvent.Notify();
        else
            m_EndCaptureEvent.Notify();
    }

    // Whether v differs from the cached value by the kind's equality.
    bool DiffersFromCache(T value) const { return !m_cache.IsSet() || !Equals()(m_cache.GetStored(), value); }

    Core::TValue<T, Core::CEventProvider, Equals>& GetCache() { return m_cache; }
    System::IThreadInvoker* GetSourceInvoker() const { return m_pSourceInvoker; }
    const ConstI* GetSource() const { return m_pSource; }
    bool IsValueDirty() const { return m_bValueDirty; }
    void SetValueClean() { m_bValueDirty = false; }
    void NotifyValueChanged() { m_ValueChangedEvent.Notify(); }
    void NotifyBeginCapture() { m_BeginCaptureEvent.Notify(); }
    void NotifyEndCapture() { m_EndCaptureEvent.Notify(); }
    bool ExchangePublishedCapturing(bool capturing) { return m_bPublishedCapturing.exchange(capturing); }
    // In the source thread, while the consumer waits: the source's notices of the proxy's
    // own write post nothing.
    System::IThreadInvoker* DetachConsumerInvoker() { return m_pConsumerInvoker.exchange(nullptr); }
    void RestoreConsumerInvoker(System::IThreadInvoker* pInvoker) { m_pConsumerInvoker = pInvoker; }

private:
    // Source thread, once.
    void ConnectSource()
    {
        m_pBeginListener = new Command(this, &TConstCaptureObjectMTProxy::OnSourceBeginCapture);
        m_pEndListener = new Command(this, &TConstCaptureObjectMTProxy::OnSourceEndCapture);
        m_pValueListener = new Command(this, &TConstCaptureObjectMTProxy::OnSourceValueChanged);
        m_pInfoListener = new Command(this, &TConstCaptureObjectMTProxy::OnSourceInfoChanged);
        m_pSource->GetBeginCaptureEvent().AddListener(m_pBeginListener);
        m_pSource->GetEndCaptureEvent().AddListener(m_pEndListener);
        m_pSource->GetValueChangedEvent().AddListener(m_pValueListener);
        m_pSource->GetInfo().GetInfoChangedEvent().AddListener(m_pInfoListener);
        FetchValue();
        FetchInfo();
        const bool capturing = m_pSource->IsCapturing();
        m_bPublishedCapturing = capturing;
        m_bSourceCapturing = capturing;
    }

    // Source thread, during destruction.
    void DisconnectSource()
    {
        m_pSource->GetBeginCaptureEvent().RemoveListener(m_pBeginListener, true);
        m_pSource->GetEndCaptureEvent().RemoveListener(m_pEndListener, true);
        m_pSource->GetValueChangedEvent().RemoveListener(m_pValueListener, true);
        m_pSource->GetInfo().GetInfoChangedEvent().RemoveListener(m_pInfoListener, true);
    }

    void FetchValue()
    {
        m_cache.SetValue(m_pSource->GetValue());
        m_bValueDirty = false;
    }

    // The source's metadata set is shared, not borrowed: it stays valid for the copy after
    // the source replaces it.
    void FetchInfo()
    {
        GetInfoEvent().EnableNotifications(false);
        const InfoI& source = m_pSource->GetInfo();
        m_Info.CopyFrom(source);
        m_Info.ShareMetadataOf(source);
        GetInfoEvent().EnableNotifications(true);
        m_bInfoDirty = false;
    }

    // Source thread, inside the source's fire: flags and posts only.
    void OnSourceValueChanged()
    {
        m_bValueDirty = true;
        Post(&m_UpdateCommand);
    }

    void OnSourceInfoChanged()
    {
        m_bInfoDirty = true;
        Post(&m_UpdateCommand);
    }

    void OnSourceBeginCapture()
    {
        m_bSourceCapturing = true;
        if (!m_bPublishedCapturing)
            Post(&m_CaptureCommand);
    }

    void OnSourceEndCapture()
    {
        m_bSourceCapturing = false;
        if (m_bPublishedCapturing)
            Post(&m_CaptureCommand);
    }

    void Post(Core::ICommand* pCommand)
    {
        if (System::IThreadInvoker* pConsumer = m_pConsumerInvoker)
            pConsumer->InvokeAsync(m_Liveness.CreateGuardedCommand(pCommand), true);
    }

    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    std::atomic<System::IThreadInvoker*> m_pConsumerInvoker;
    System::IThreadInvoker* m_pSourceInvoker;
    Core::TValue<T, Core::CEventProvider, Equals> m_cache;
    InfoC m_Info;
    std::atomic<bool> m_bValueDirty{true};
    std::atomic<bool> m_bInfoDirty{true};
    std::atomic<bool> m_bPublishedCapturing{false};
    std::atomic<bool> m_bSourceCapturing{false};
    const ConstI* m_pSource;
    Core::ICommand* m_pBeginListener = nullptr;
    Core::ICommand* m_pEndListener = nullptr;
    Core::ICommand* m_pValueListener = nullptr;
    Core::ICommand* m_pInfoListener = nullptr;
    Core::TCommand<IProxyValueUpdate> m_UpdateCommand;
    Command m_CaptureCommand;
    mutable Command m_FetchValueCommand;
    mutable Command m_FetchInfoCommand;
    bool m_bEnabled = true;
    mutable System::CCriticalSection m_Lock;
    // Posted notices hold a share; killed first in the destructor.
    System::CLivenessToken m_Liveness;
};

} // namespace Vantry::DataModel
