#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"

namespace Vantry::Serialization {

// A name and a serialisable object that the pair does not own, stored as the text "name"
// and the child object "value".
template <class T>
class TSerializableNamedPointer : public virtual ISerializable
{
public:
    TSerializableNamedPointer() = default;
    TSerializableNamedPointer(const char* name, T* pObject) : m_name(name), m_pObject(pObject) {}
    TSerializableNamedPointer(const TSerializableNamedPointer&) = default;
    TSerializableNamedPointer& operator=(const TSerializableNamedPointer&) = default;
    ~TSerializableNamedPointer() override = default;

    // Without an object only "name" is written, and the result is false.
    bool Serialize(IWriteDataStream& stream) const override
    {
        const bool nameWritten = stream.WriteString("name", m_name.GetString());
        const bool valueWritten = m_pObject != nullptr && stream.WriteObject("value", *m_pObject);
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
        const bool valueRead = m_pObject != nullptr && stream.ReadObject("value", *m_pObject);
        return (nameRead && valueRead) || stream.IsIncremental();
    }

    const char* GetName() const { return m_name.GetString(); }
    void SetName(const char* name) { m_name = name; }
    T* GetObject() const { return m_pObject; }
    void SetObject(T* pObject) { m_pObject = pObject; }

private:
    Core::CCharString m_name;
    T* m_pObject = nullptr;
};

} // namespace Vantry::Serialization
