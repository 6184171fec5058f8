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

// The input params of the adapter: "count", then "p<i>" with the current plain value. A read
// value is limited to the param's range before it is set.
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

// The input strings: "count", then "s<i>" with the current text.
template <class TFactories>
class CInputStringsSerializer : public virtual Serialization::ISerialize
{
public:
    explicit CInputStringsSerializer(TFactories& factories) : m_Factories(factories) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const int count = m_Factories.GetCount();
        bool result = stream.WriteInt32("count", count);
        for (int i = 0; i < count; ++i)
        {
            auto& factory = m_Factories.GetFactory(i);
            const Core::CCharString name = Serialization::MakeContainerItemName("s", i);
            if (!DataModel::SerializeModelObjectMetaData(stream, name.GetString(), &factory.GetInfo(),
                    &DataModel::CDataModelPersistencyPolicy::GetInstance()))
                continue;
            const std::unique_ptr<const char[]> text(factory.GetValue());
            result = stream.WriteString(name.GetString(), text.get() != nullptr ? text.get() : "") && result;
        }
        return result;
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
        int32_t count = 0;
        if (m_Mode == EStateReadMode::eCheck)
        {
            if (Serialization::ProbeStoredEntry(stream, "count") != Serialization::EStoredEntry::eAbsent &&
                !Serialization::ReadStrictInt32(stream, "count", count))
                return false;
            for (int i = 0; i < m_Factories.GetCount(); ++i)
            {
                if (Serialization::ProbeStoredEntry(stream, Serialization::MakeContainerItemName("s", i).GetString()) ==
                    Serialization::EStoredEntry::eObject)
                    return false;
            }
            return true;
        }
        const bool counted = stream.ReadInt32("count", count);
        for (int i = 0; i < m_Factories.GetCount(); ++i)
        {
            auto& factory = m_Factories.GetFactory(i);
            const Core::CCharString name = Serialization::MakeContainerItemName("s", i);
            if (!DataModel::DeSerializeModelObjectMetaData(stream, name.GetString(), &factory.GetInfo(),
                    &DataModel::CDataModelPersistencyPolicy::GetInstance()))
                continue;
            char* pText = nullptr;
            if (stream.ReadString(name.GetString(), pText))
            {
                const std::unique_ptr<char[]> text(pText);
                factory.SetValue(text.get());
            }
            else if (!stream.IsIncremental())
            {
                factory.SetValue(factory.GetInfo().GetDefaultText());
            }
        }
        return counted || stream.IsIncremental();
    }

private:
    TFactories& m_Factories;
    EStateReadMode m_Mode;
};

// The input curves, surfaces or custom properties: "count", then "obj<i>" with the current
// value in the polymorphic form.
template <class TFactories>
class TInputObjectsSerializer : public virtual Serialization::ISerialize
{
public:
    explicit TInputObjectsSerializer(TFactories& factories) : m_Factories(factories) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const int count = m_Factories.GetCount();
        if (count < 1)
            return true;
        bool result = stream.WriteInt32("count", count);
        for (int i = 0; i < count; ++i)
        {
            auto& factory = m_Factories.GetFactory(i);
            const Core::CCharString name = Serialization::MakeContainerItemName("obj", i);
            if (!DataModel::SerializeModelObjectMetaData(stream, name.GetString(), &factory.GetInfo(),
                    &DataModel::CDataModelPersistencyPolicy::GetInstance()))
                continue;
            const auto& value = factory.GetValue();
            const std::unique_ptr<const std::remove_cvref_t<decltype(value)>> copy(&value);
            result = stream.WriteObject(name.GetString(), Serialization::CTypeSerializer(copy.get())) && result;
        }
        return result;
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

    // The callback (custom properties only, not owned) runs on every value the read creates.
    TInputObjectsDeSerializer(TFactories& factories, Callback* pPostCreate = nullptr,
        EStateReadMode mode = EStateReadMode::eApply)
        : m_Factories(factories), m_pPostCreate(pPostCreate), m_Mode(mode)
    {
    }

    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        int32_t count = 0;
        if (m_Mode == EStateReadMode::eCheck)
        {
            if (Serialization::ProbeStoredEntry(stream, "count") != Serialization::EStoredEntry::eAbsent &&
                !Serialization::ReadStrictInt32(stream, "count", count))
                return false;
            for (int i = 0; i < m_Factories.GetCount(); ++i)
            {
                if (!ReadOne(stream, i))
                    return false;
            }
            return true;
        }
        const bool counted = stream.ReadInt32("count", count);
        for (int i = 0; i < m_Factories.GetCount(); ++i)
        {
            const Core::CCharString name = Serialization::MakeContainerItemName("obj", i);
            if (DataModel::DeSerializeModelObjectMetaData(stream, name.GetString(), &m_Factories.GetFactory(i).GetInfo(),
                    &DataModel::CDataModelPersistencyPolicy::GetInstance()))
                ReadOne(stream, i);
        }
        return counted || stream.IsIncremental();
    }

private:
    // Apply: reads entry i into the factory. Check: false when a present entry does not read.
    bool ReadOne(Serialization::IReadDataStream& stream, int index)
    {
        Factory& factory = m_Factories.GetFactory(index);
        const Core::CCharString name = Serialization::MakeContainerItemName("obj", index);
        const bool check = m_Mode == EStateReadMode::eCheck;
        if (check)
        {
            const Serialization::EStoredEntry entry = Serialization::ProbeStoredEntry(stream, name.GetString());
            if (entry == Serialization::EStoredEntry::eAbsent)
                return true;
            if (entry == Serialization::EStoredEntry::eValue || HasUnknownType(stream, name.GetString()))
                return entry == Serialization::EStoredEntry::eObject;
        }

        Serialization::CTypeDeSerializerTester tester;
        stream.ReadObject(name.GetString(), tester);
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
        const bool read = stream.ReadObject(name.GetString(), reader);
        std::unique_ptr<Object> pCreated(pRead != pStart.get() ? pRead : nullptr);
        if (check)
            return read;
        if (read && pRead != nullptr)
        {
            if (pCreated)
                factory.AdoptValue(pCreated.release());
            else
                factory.AdoptValue(pStart.release());
        }
        else if (!read && !stream.IsIncremental())
        {
            Object* pDefault = Factory::Kind::Default(factory.GetInfo()).Clone();
            if constexpr (kIsProperty)
            {
                if (pCallback != nullptr)
                    pCallback->Execute(pDefault);
            }
            factory.AdoptValue(pDefault);
        }
        return read;
    }

    // A stored class that no factory makes: not a fault of the document.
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
