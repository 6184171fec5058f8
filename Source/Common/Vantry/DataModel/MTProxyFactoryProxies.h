#pragma once

#include "Vantry/Core/IValueChangedEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/CEventProviderMTProxy.h"
#include "Vantry/DataModel/CObjectInfo.h"
#include "Vantry/Serialization/IValueSerializable.h"
#include "Vantry/System/CLivenessToken.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Vantry/System/IThreadInvoker.h"

#include <atomic>

// The proxies that the cross-thread proxy factory makes besides the capture-object ones.
// Each runs its source's operations in the source thread by synchronous calls.
namespace Vantry::DataModel {

// DeSerialize runs in the source thread; the result is the source's.
class CValueDeSerializeProxy : public virtual Serialization::IValueDeSerialize
{
public:
    CValueDeSerializeProxy(Serialization::IValueDeSerialize* pSource, System::IThreadInvoker* pSourceInvoker);
    ~CValueDeSerializeProxy() override;

    CValueDeSerializeProxy(const CValueDeSerializeProxy&) = delete;
    CValueDeSerializeProxy& operator=(const CValueDeSerializeProxy&) = delete;

    bool DeSerialize(Serialization::IReadDataHolder& holder) override;

private:
    void Run();

    Serialization::IValueDeSerialize* m_pSource;
    System::IThreadInvoker* m_pSourceInvoker;
    Serialization::IReadDataHolder* m_pHolder = nullptr;
    bool m_bResult = false;
};

// Serialize runs in the source thread; the result is the source's.
class CValueSerializeProxy : public virtual Serialization::IValueSerialize
{
public:
    CValueSerializeProxy(const Serialization::IValueSerialize* pSource, System::IThreadInvoker* pSourceInvoker);
    ~CValueSerializeProxy() override;

    CValueSerializeProxy(const CValueSerializeProxy&) = delete;
    CValueSerializeProxy& operator=(const CValueSerializeProxy&) = delete;

    bool Serialize(Serialization::IWriteDataHolder& holder) const override;

private:
    void Run();

    const Serialization::IValueSerialize* m_pSource;
    System::IThreadInvoker* m_pSourceInvoker;
    mutable Serialization::IWriteDataHolder* m_pHolder = nullptr;
    mutable bool m_bResult = false;
};

class CValueSerializableProxy : public CValueDeSerializeProxy,
                                public CValueSerializeProxy,
                                public virtual Serialization::IValueSerializable
{
public:
    CValueSerializableProxy(Serialization::IValueSerializable* pSource, System::IThreadInvoker* pSourceInvoker);
    ~CValueSerializableProxy() override;
};

// Name, comment and metadata of a description owned by another thread. A change of the
// source posts a notice to the consumer invoker (fires at once, in the source thread,
// without one); the texts are fetched again when read after a change. The metadata set is
// shared with the source, as last fetched.
class CConstObjectInfoProxy : public virtual IConstObjectInfo
{
public:
    CConstObjectInfoProxy(const IConstObjectInfo* pSource, System::IThreadInvoker* pConsumerInvoker,
        System::IThreadInvoker* pSourceInvoker);
    // Queued notices turn void first; then the listener leaves the source in its thread.
    ~CConstObjectInfoProxy() override;

    CConstObjectInfoProxy(const CConstObjectInfoProxy&) = delete;
    CConstObjectInfoProxy& operator=(const CConstObjectInfoProxy&) = delete;

    const char* GetName() const override;
    const char* GetComment() const override;
    const Runtime::IClonableNamedObjectsFactory* GetMetadata() const override;
    Core::IEventProvider& GetInfoChangedEvent() const override;

private:
    void ConnectSource();
    void DisconnectSource();
    void FetchInfo();
    void FetchIfDirty() const;
    void OnSourceInfoChanged();
    void NotifyIfDirty();

    const IConstObjectInfo* m_pSource;
    System::IThreadInvoker* m_pSourceInvoker;
    CObjectInfo m_Info;
    System::IThreadInvoker* m_pConsumerInvoker;
    mutable System::CMTEventProvider m_InfoChangedEvent;
    Core::ICommand* m_pListener = nullptr;
    std::atomic<bool> m_bDirty{true};
    Core::TCommand<CConstObjectInfoProxy> m_NotifyCommand;
    mutable Core::TCommand<CConstObjectInfoProxy> m_FetchCommand;
    System::CLivenessToken m_Liveness;
};

// The value-changed event of an object owned by another thread, repeated in the consumer's.
class CValueChangedEventProviderMTProxy : public virtual Core::IValueChangedEventProvider
{
public:
    CValueChangedEventProviderMTProxy(const Core::IValueChangedEventProvider* pSource,
        System::IThreadInvoker* pConsumerInvoker, System::IThreadInvoker* pSourceInvoker);
    ~CValueChangedEventProviderMTProxy() override;

    Core::IEventProvider& GetValueChangedEvent() const override;

private:
    mutable CEventProviderMTProxy m_Relay;
};

} // namespace Vantry::DataModel
