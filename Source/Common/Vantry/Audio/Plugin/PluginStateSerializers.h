#pragma once

#include "Vantry/Audio/Plugin/IPluginGUIConnections.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/ModelObjectStreams.h"
#include "Vantry/DataModel/Objects/ICustomPropertyInit.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/CTypeDeSerializerTester.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/StrictValueReading.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

#include <memory>
#include <type_traits>

namespace Vantry::Audio::Plugin {

// How a state reader treats the stream: apply tolerates what it cannot read (the undo
// path); check changes nothing and fails on any present entry of the wrong type.
enum class EStateReadMode
{
    eApply,
    eCheck,
};

// The form of every input collection: "count", then one entry per object named by the prefix
// and the index, each behind the meta-data rule of the persistency policy.

// Writes nothing for no entries; write(name, index) writes one entry.
template <class FInfo, class FWrite>
bool WriteEntries(Serialization::IWriteDataStream& stream, int count, const char* pPrefix, FInfo infoOf, FWrite write)
{
    if (count < 1)
        return true;
    bool result = stream.WriteInt32("count", count);
    for (int i = 0; i < count; ++i)
    {
        const Core::CCharString name = Serialization::MakeContainerItemName(pPrefix, i);
        if (DataModel::SerializeModelObjectMetaData(stream, name.GetString(), &infoOf(i),
                &DataModel::CDataModelPersistencyPolicy::GetInstance()))
            result = write(name.GetString(), i) && result;
    }
    return result;
}

// read(name, index) reads one entry; the stored count is not used. True when "count" was
// present, else the stream's incremental flag.
template <class FInfo, class FRead>
bool ReadEntries(Serialization::IReadDataStream& stream, int count, const char* pPrefix, FInfo infoOf, FRead read)
{
    int32_t stored = 0;
    const bool counted = stream.ReadInt32("count", stored);
    for (int i = 0; i < count; ++i)
    {
        const Core::CCharString name = Serialization::MakeContainerItemName(pPrefix, i);
        if (DataModel::DeSerializeModelObjectMetaData(stream, name.GetString(), &infoOf(i),
                &DataModel::CDataModelPersistencyPolicy::GetInstance()))
            read(name.GetString(), i);
    }
    return counted || stream.IsIncremental();
}

// Changes nothing: false when "count" is present and no integer or when check(name, index,
// entry) refuses a present entry.
template <class FCheck>
bool CheckEntries(Serialization::IReadDataStream& stream, int count, const char* pPrefix, FCheck check)
{
    int32_t stored = 0;
    if (Serialization::ProbeStoredEntry(stream, "count") != Serialization::EStoredEntry::eAbsent &&
        !Serialization::ReadStrictInt32(stream, "count", stored))
        return false;
    for (int i = 0; i < count; ++i)
    {
        const Core::CCharString name = Serialization::MakeContainerItemName(pPrefix, i);
        const Serialization::EStoredEntry entry = Serialization::ProbeStoredEntry(stream, name.GetString());
        if (entry != Serialization::EStoredEntry::eAbsent && !check(name.GetString(), i, entry))
            return false;
    }
    return true;
}

// The input params of the adapter ("p"): the current plain values. A read value is limited
// to the param's range before it is set.
class CInputParamsSerializer : public virtual Serialization::ISerializable
{
public:
    CInputParamsSerializer(IPluginParams& params, EStateReadMode mode = EStateReadMode::eApply);
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    IPluginParams& m_Params;
    EStateReadMode m_Mode;
};

// The input strings ("s"): the current texts.
template <class TFactories>
class CInputStringsSerializer : public virtual Serialization::ISerialize
{
public:
    explicit CInputStringsSerializer(TFactories& factories) : m_Factories(factories) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return WriteEntries(stream, m_Factories.GetCount(), "s",
            [this](int i) -> auto& { return m_Factories.GetFactory(i).GetInfo(); },
            [&](const char* pName, int i) {
                const std::unique_ptr<const char[]> text(m_Factories.GetFactory(i).GetValue());
                return stream.WriteString(pName, text.get() != nullptr ? text.get() : "");
            });
    }

private:
    TFactories& m_Factories;
};

template <class TFactories>
class CInputStringsDeSerializer : public virtual Serialization::IDeSerialize
{
public:
    CInputStringsDeSerializer(TFactories& factories, EStateReadMode mode = EStateReadMode::eApply)
        : m_Factories(factories), m_Mode(mode)
    {
    }
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        if (m_Mode == EStateReadMode::eCheck)
            return CheckEntries(stream, m_Factories.GetCount(), "s", [](const char*, int, Serialization::EStoredEntry entry) {
                return entry == Serialization::EStoredEntry::eValue;
            });
        return ReadEntries(stream, m_Factories.GetCount(), "s",
            [this](int i) -> auto& { return m_Factories.GetFactory(i).GetInfo(); },
            [&](const char* pName, int i) {
                auto& factory = m_Factories.GetFactory(i);
                char* pText = nullptr;
                if (stream.ReadString(pName, pText))
                {
                    const std::unique_ptr<char[]> text(pText);
                    factory.SetValue(text.get());
                }
                else if (!stream.IsIncremental())
                {
                    factory.SetValue(factory.GetInfo().GetDefaultText());
                }
            });
    }

private:
    TFactories& m_Factories;
    EStateReadMode m_Mode;
};

// The input curves, surfaces or custom properties ("obj"): the current values in the
// polymorphic form.
template <class TFactories>
class TInputObjectsSerializer : public virtual Serialization::ISerialize
{
public:
    explicit TInputObjectsSerializer(TFactories& factories) : m_Factories(factories) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return WriteEntries(stream, m_Factories.GetCount(), "obj",
            [this](int i) -> auto& { return m_Factories.GetFactory(i).GetInfo(); },
            [&](const char* pName, int i) {
                // The factory hands out a copy for the write.
                const auto& value = m_Factories.GetFactory(i).GetValue();
                const std::unique_ptr<const std::remove_cvref_t<decltype(value)>> copy(&value);
                return stream.WriteObject(pName, Serialization::CTypeSerializer(copy.get()));
            });
    }

private:
    TFactories& m_Factories;
};

template <class TFactories>
class TInputObjectsDeSerializer : public virtual Serialization::IDeSerialize
{
public:
    using Factory = typename TFactories::Factory;
    using Object = std::remove_cvref_t<typename Factory::T>;
    static constexpr bool kIsProperty = std::is_same_v<Object, DataModel::Objects::IDynamicPropertyValue>;
    using Callback =
        std::conditional_t<kIsProperty, DataModel::Objects::ICustomPropertyInit, Core::TIArgCommand<Object*>>;

    // The callback (not owned) runs on every value the read creates.
    TInputObjectsDeSerializer(TFactories& factories, Callback* pPostCreate = nullptr,
        EStateReadMode mode = EStateReadMode::eApply)
        : m_Factories(factories), m_pPostCreate(pPostCreate), m_Mode(mode)
    {
    }

    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        if (m_Mode == EStateReadMode::eCheck)
            return CheckEntries(stream, m_Factories.GetCount(), "obj",
                [&](const char* pName, int i, Serialization::EStoredEntry entry) {
                    // A class that no factory makes is no fault of the document.
                    return entry == Serialization::EStoredEntry::eObject &&
                        (HasUnknownType(stream, pName) || ReadOne(stream, pName, i));
                });
        return ReadEntries(stream, m_Factories.GetCount(), "obj",
            [this](int i) -> auto& { return m_Factories.GetFactory(i).GetInfo(); },
            [&](const char* pName, int i) { ReadOne(stream, pName, i); });
    }

private:
    // Apply: reads the entry into the factory. Check: only whether it reads.
    bool ReadOne(Serialization::IReadDataStream& stream, const char* pName, int index)
    {
        Factory& factory = m_Factories.GetFactory(index);
        const bool check = m_Mode == EStateReadMode::eCheck;
        Serialization::CTypeDeSerializerTester tester;
        stream.ReadObject(pName, tester);
        std::unique_ptr<Object> pStart;
        if (tester.CarriesChangesOnly() || DataModel::IsReferenceObject(&factory.GetInfo()))
            pStart.reset(&const_cast<Object&>(static_cast<const Object&>(factory.GetValue())));
        Callback* pCallback = check ? nullptr : m_pPostCreate;
        if constexpr (kIsProperty)
        {
            if (pCallback != nullptr)
                pCallback->Connect(factory.GetInfo());
        }
        Object* pRead = pStart.get();
        Serialization::TRuntimeDeSerializer<Object> reader(&pRead, pCallback);
        const bool read = stream.ReadObject(pName, reader);
        std::unique_ptr<Object> pCreated(pRead != pStart.get() ? pRead : nullptr);
        if (check)
            return read;
        if (read && pRead != nullptr)
            factory.AdoptValue(pCreated ? pCreated.release() : pStart.release());
        else if (!read && !stream.IsIncremental())
        {
            Object* pDefault = Factory::Kind::Default(factory.GetInfo()).Clone();
            if (pCallback != nullptr)
                pCallback->Execute(pDefault);
            factory.AdoptValue(pDefault);
        }
        return read;
    }

    static bool HasUnknownType(Serialization::IReadDataStream& stream, const char* pName)
    {
        class CTypeProbe : public virtual Serialization::IDeSerialize
        {
        public:
            bool DeSerialize(Serialization::IReadDataStream& child) override
            {
                char* pType = nullptr;
                if (!child.ReadString("type", pType))
                    return true;
                const std::unique_ptr<char[]> type(pType);
                unknown = !Runtime::IsClassRegisteredForInterface(type.get(), Runtime::TTypeInfo<Object>::Id());
                return true;
            }
            bool unknown = false;
        } probe;
        stream.ReadObject(pName, probe);
        return probe.unknown;
    }

    TFactories& m_Factories;
    Callback* m_pPostCreate;
    EStateReadMode m_Mode;
};

} // namespace Vantry::Audio::Plugin
