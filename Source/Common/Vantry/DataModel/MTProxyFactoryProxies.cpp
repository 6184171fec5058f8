/*
 * Forwards reads, writes and change notices between a consumer and a source object that lives in
 * another thread. The value proxies park the stream holder in a member, run the source's operation
 * through the source invoker and hand back its result. The description proxy keeps a local copy
 * and a dirty flag: a source change sets the flag, and the next text read fetches the copy again
 * in the source thread. Sources and invokers are held as plain pointers, so they must outlive the
 * proxies.
 */
#include "Vantry/DataModel/MTProxyFactoryProxies.h"

namespace Vantry::DataModel {

CValueDeSerializeProxy::CValueDeSerializeProxy(Serialization::IValueDeSerialize* pSource,
    System::IThreadInvoker* pSourceInvoker)
    : m_pSource(pSource), m_pSourceInvoker(pSourceInvoker)
{
}

CValueDeSerializeProxy::~CValueDeSerializeProxy() = default;

bool CValueDeSerializeProxy::DeSerialize(Serialization::IReadDataHolder& holder)
{
    // Holder and result travel through members, so one proxy serves one call at a time.
    m_pHolder = &holder;
    // The command lives on this stack frame, which works only because Invoke returns after running
    // it.
    Core::TCommand<CValueDeSerializeProxy> command(this, &CValueDeSerializeProxy::Run);
    m_pSourceInvoker->Invoke(&command, false);
    return m_bResult;
}

void CValueDeSerializeProxy::Run()
{
    if (m_pHolder)
        m_bResult = m_pSource->DeSerialize(*m_pHolder);
}

CValueSerializeProxy::CValueSerializeProxy(const Serialization::IValueSerialize* pSource,
    System::IThreadInvoker* pSourceInvoker)
    : m_pSource(pSource), m_pSourceInvoker(pSourceInvoker)
{
}

CValueSerializeProxy::~CValueSerializeProxy() = default;

bool CValueSerializeProxy::Serialize(Serialization::IWriteDataHolder& holder) const
{
    m_pHolder = &holder;
    // Run is not const, hence the cast; the holder and result it works with are mutable.
    auto* pThis = const_cast<CValueSerializeProxy*>(this);
    Core::TCommand<CValueSerializeProxy> command(pThis, &CValueSerializeProxy::Run);
    m_pSourceInvoker->Invoke(&command, false);
    return m_bResult;
}

void CValueSerializeProxy::Run()
{
    if (m_pHolder)
        m_bResult = m_pSource->Serialize(*m_pHolder);
}

// Each base keeps its own holder and result, so reading and writing share only the source and its
// invoker.
CValueSerializableProxy::CValueSerializableProxy(Serialization::IValueSerializable* pSource,
    System::IThreadInvoker* pSourceInvoker)
    : CValueDeSerializeProxy(pSource, pSourceInvoker), CValueSerializeProxy(pSource, pSourceInvoker)
{
}

CValueSerializableProxy::~CValueSerializableProxy() = default;

CConstObjectInfoProxy::CConstObjectInfoProxy(const IConstObjectInfo* pSource, System::IThreadInvoker* pConsumerInvoker,
    System::IThreadInvoker* pSourceInvoker)
    : m_pSource(pSource), m_pSourceInvoker(pSourceInvoker), m_pConsumerInvoker(pConsumerInvoker),
      m_NotifyCommand(this, &CConstObjectInfoProxy::NotifyIfDirty),
      m_FetchCommand(this, &CConstObjectInfoProxy::FetchInfo)
{
    m_pSourceInvoker->Invoke(new Core::TCommand<CConstObjectInfoProxy>(this, &CConstObjectInfoProxy::ConnectSource), true);
}

CConstObjectInfoProxy::~CConstObjectInfoProxy()
{
    // Must come first: a queued notice points at m_NotifyCommand, a member that is about to go.
    m_Liveness.Kill();
    m_pSourceInvoker->Invoke(new Core::TCommand<CConstObjectInfoProxy>(this, &CConstObjectInfoProxy::DisconnectSource),
        true);
}

const char* CConstObjectInfoProxy::GetName() const
{
    FetchIfDirty();
    return m_Info.GetName();
}

const char* CConstObjectInfoProxy::GetComment() const
{
    FetchIfDirty();
    return m_Info.GetComment();
}

// Does not fetch, unlike the text getters: after a change it returns the earlier set until a name
// or comment is read.
const Runtime::IClonableNamedObjectsFactory* CConstObjectInfoProxy::GetMetadata() const
{
    return m_Info.GetMetadata();
}

Core::IEventProvider& CConstObjectInfoProxy::GetInfoChangedEvent() const
{
    return m_InfoChangedEvent;
}

// Runs in the source thread while the constructor waits, so a new proxy already holds the texts.
void CConstObjectInfoProxy::ConnectSource()
{
    m_pListener = new Core::TCommand<CConstObjectInfoProxy>(this, &CConstObjectInfoProxy::OnSourceInfoChanged);
    m_pSource->GetInfoChangedEvent().AddListener(m_pListener);
    FetchInfo();
}

void CConstObjectInfoProxy::DisconnectSource()
{
    m_pSource->GetInfoChangedEvent().RemoveListener(m_pListener, true);
}

// The metadata set is shared with the source, so it stays valid after the source replaces it.
void CConstObjectInfoProxy::FetchInfo()
{
    m_Info.CopyNameAndComment(*m_pSource);
    m_Info.ShareMetadataOf(*m_pSource);
    m_InfoChangedEvent.EnableNotifications(true);
    m_bDirty = false;
}

void CConstObjectInfoProxy::FetchIfDirty() const
{
    // Waits for the source thread, which fills m_Info while the reader is blocked here.
    if (m_bDirty)
        m_pSourceInvoker->Invoke(&m_FetchCommand, false);
}

void CConstObjectInfoProxy::OnSourceInfoChanged()
{
    // Set before the notice goes out, so a listener that reads the texts gets fresh ones.
    m_bDirty = true;
    if (m_pConsumerInvoker)
        m_pConsumerInvoker->InvokeAsync(m_Liveness.CreateGuardedCommand(&m_NotifyCommand), true);
    else
        m_InfoChangedEvent.Notify();
}

// Merges queued notices: after two quick changes, a listener reading the name on the first clears
// the flag, and the second fires nothing.
void CConstObjectInfoProxy::NotifyIfDirty()
{
    if (m_bDirty)
        m_InfoChangedEvent.Notify();
}

// The source is used only here, to obtain its event, and must not be null.
CValueChangedEventProviderMTProxy::CValueChangedEventProviderMTProxy(const Core::IValueChangedEventProvider* pSource,
    System::IThreadInvoker* pConsumerInvoker, System::IThreadInvoker* pSourceInvoker)
    : m_Relay(pSource->GetValueChangedEvent(), pConsumerInvoker, pSourceInvoker)
{
}

CValueChangedEventProviderMTProxy::~CValueChangedEventProviderMTProxy() = default;

Core::IEventProvider& CValueChangedEventProviderMTProxy::GetValueChangedEvent() const
{
    return m_Relay;
}

} // namespace Vantry::DataModel
