#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

#include <type_traits>

namespace Vantry::Serialization {

namespace Detail {

// A single-thread reference-counted holder that owns one object (null allowed); the
// release that brings the count to 0 deletes the holder and the object.
template <class T>
class TSharedOwnedItem
{
public:
    explicit TSharedOwnedItem(T* pObject) : m_pObject(pObject) {}
    TSharedOwnedItem(const TSharedOwnedItem&) = delete;
    TSharedOwnedItem& operator=(const TSharedOwnedItem&) = delete;

    int AddRef() { return ++m_count; }
    int Release()
    {
        const int count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    int GetRefCount() const { return m_count; }
    T* Get() const { return m_pObject; }

private:
    ~TSharedOwnedItem() { delete m_pObject; }

    T* m_pObject;
    int m_count = 1;
};

} // namespace Detail

// A name and a polymorphic object (a curve, a surface, a property value), stored as the
// text "name" and the child "value" in the polymorphic form ("isNull", "type", content).
// The object lives in a reference-counted holder shared by every copy of the pair; a new
// value installs a new holder, so copies made earlier keep the old object. Reading never
// changes an object that other copies share: it reads into a clone. The creation command
// (optional) is handed every object the reader creates, before it reads its values.
template <class I>
class TSerializableNamedTypedPointer : public virtual ISerializable
{
public:
    using Object = std::remove_const_t<I>;
    using CreationCommand = Core::TIArgCommand<Object*>;

    TSerializableNamedTypedPointer() : m_pValue(new ValueItem(nullptr)), m_pCommand(new CommandItem(nullptr)) {}

    // Takes ownership of the object.
    TSerializableNamedTypedPointer(const char* name, Object* pObject)
        : m_name(name), m_pValue(new ValueItem(pObject)), m_pCommand(new CommandItem(nullptr))
    {
    }

    TSerializableNamedTypedPointer(const TSerializableNamedTypedPointer& other)
        : m_name(other.m_name), m_pValue(other.m_pValue), m_pCommand(other.m_pCommand)
    {
        m_pValue->AddRef();
        m_pCommand->AddRef();
    }

    TSerializableNamedTypedPointer& operator=(const TSerializableNamedTypedPointer& other)
    {
        if (this != &other)
        {
            m_name = other.m_name;
            other.m_pValue->AddRef();
            other.m_pCommand->AddRef();
            m_pValue->Release();
            m_pCommand->Release();
            m_pValue = other.m_pValue;
            m_pCommand = other.m_pCommand;
        }
        return *this;
    }

    ~TSerializableNamedTypedPointer() override
    {
        m_pValue->Release();
        m_pCommand->Release();
    }

    bool Serialize(IWriteDataStream& stream) const override
    {
        const bool nameWritten = stream.WriteString("name", m_name.GetString());
        const CTypeSerializer serializer(m_pValue->Get());
        const bool valueWritten = stream.WriteObject("value", serializer);
        return nameWritten && valueWritten;
    }

    bool DeSerialize(IReadDataStream& stream) override
    {
        char* name = nullptr;
        const bool nameRead = stream.ReadString("name", name);
        if (nameRead)
        {
            m_name = name;
            delete[] name;
        }

        Object* pHeld = m_pValue->Get();
        Object* pClone = nullptr;
        if (pHeld != nullptr && m_pValue->GetRefCount() > 1)
            pClone = static_cast<Object*>(pHeld->Clone());
        Object* pWorking = pClone != nullptr ? pClone : pHeld;

        TRuntimeDeSerializer<Object> reader(&pWorking, m_pCommand->Get());
        const bool valueRead = stream.ReadObject("value", reader);
        if (!valueRead && !stream.IsIncremental())
            pWorking = nullptr;
        if (pClone != nullptr && pWorking != pClone)
            delete pClone;
        if (pWorking != pHeld)
            InstallValue(pWorking);

        return (nameRead && valueRead) || stream.IsIncremental();
    }

    const char* GetName() const { return m_name.GetString(); }
    void SetName(const char* name) { m_name = name; }

    // The held object (owned by the shared holder), or null.
    Object* GetValue() const { return m_pValue->Get(); }
    // Takes ownership of the object in a new holder; copies made earlier keep the old one.
    void SetValue(Object* pObject) { InstallValue(pObject); }
    // Number of pairs sharing the object's holder.
    int GetValueRefCount() const { return m_pValue->GetRefCount(); }

    CreationCommand* GetCreationCommand() const { return m_pCommand->Get(); }
    // Takes ownership of the command in a new holder.
    void SetCreationCommand(CreationCommand* pCommand)
    {
        CommandItem* pOld = m_pCommand;
        m_pCommand = new CommandItem(pCommand);
        pOld->Release();
    }

private:
    using ValueItem = Detail::TSharedOwnedItem<Object>;
    using CommandItem = Detail::TSharedOwnedItem<CreationCommand>;

    void InstallValue(Object* pObject)
    {
        if (pObject != nullptr && pObject == m_pValue->Get())
            return;
        ValueItem* pOld = m_pValue;
        m_pValue = new ValueItem(pObject);
        pOld->Release();
    }

    Core::CCharString m_name;
    ValueItem* m_pValue;
    CommandItem* m_pCommand;
};

} // namespace Vantry::Serialization
