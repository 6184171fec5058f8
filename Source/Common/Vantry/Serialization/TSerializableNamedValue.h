#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/ChangeStamp.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"

namespace Vantry::Serialization {

// How the "value" of a named pair is stored, by value type. The default form embeds a
// serialisable object (a model state) written as a child object.
template <class T>
struct TNamedValueTraits
{
    using Storage = T;
    using Argument = const T&;
    // A pair of this form reads successfully only when both "name" and "value" were read.
    static constexpr bool kStrict = true;
    // Whether every change of the value goes through the pair (an object can change inside).
    static constexpr bool kFollowsChanges = false;

    static const T& Get(const Storage& value) { return value; }
    static void Set(Storage& value, Argument argument) { value = argument; }
    static bool Write(IWriteDataStream& stream, const char* name, const Storage& value) { return stream.WriteObject(name, value); }
    static bool Read(IReadDataStream& stream, const char* name, Storage& value) { return stream.ReadObject(name, value); }
};

template <>
struct TNamedValueTraits<double>
{
    using Storage = double;
    using Argument = double;
    static constexpr bool kStrict = true;
    static constexpr bool kFollowsChanges = true;

    static double Get(const Storage& value) { return value; }
    static void Set(Storage& value, Argument argument) { value = argument; }
    static bool Write(IWriteDataStream& stream, const char* name, const Storage& value) { return stream.WriteFloat64(name, value); }
    static bool Read(IReadDataStream& stream, const char* name, Storage& value) { return stream.ReadFloat64(name, value); }
};

template <>
struct TNamedValueTraits<int>
{
    using Storage = int;
    using Argument = int;
    static constexpr bool kStrict = true;
    static constexpr bool kFollowsChanges = true;

    static int Get(const Storage& value) { return value; }
    static void Set(Storage& value, Argument argument) { value = argument; }
    static bool Write(IWriteDataStream& stream, const char* name, const Storage& value) { return stream.WriteInt32(name, value); }
    static bool Read(IReadDataStream& stream, const char* name, Storage& value) { return stream.ReadInt32(name, value); }
};

// Texts are held in a CCharString; a read that misses a part still succeeds on an
// incremental stream.
template <>
struct TNamedValueTraits<char*>
{
    using Storage = Core::CCharString;
    using Argument = const char*;
    static constexpr bool kStrict = false;
    static constexpr bool kFollowsChanges = true;

    static const char* Get(const Storage& value) { return value.GetString(); }
    static void Set(Storage& value, Argument argument) { value = argument; }
    static bool Write(IWriteDataStream& stream, const char* name, const Storage& value) { return stream.WriteString(name, value.GetString()); }
    static bool Read(IReadDataStream& stream, const char* name, Storage& value)
    {
        char* text = nullptr;
        if (!stream.ReadString(name, text))
            return false;
        value = text;
        delete[] text;
        return true;
    }
};

// A name and a value, stored as the texts "name" and "value" (by the value's type: a
// 64-bit float, a 32-bit integer, a text or a child object).
template <class T>
class TSerializableNamedValue : public virtual ISerializable
{
public:
    using Traits = TNamedValueTraits<T>;
    using Storage = typename Traits::Storage;

    TSerializableNamedValue() = default;
    TSerializableNamedValue(const char* name, typename Traits::Argument value) : m_name(name) { Traits::Set(m_value, value); }
    // A copy is a new object: its stamp is its own.
    TSerializableNamedValue(const TSerializableNamedValue& other) : m_name(other.m_name), m_value(other.m_value) {}
    TSerializableNamedValue& operator=(const TSerializableNamedValue& other)
    {
        m_name = other.m_name;
        m_value = other.m_value;
        Changed();
        return *this;
    }
    ~TSerializableNamedValue() override = default;

    bool Serialize(IWriteDataStream& stream) const override
    {
        const bool nameWritten = stream.WriteString("name", m_name.GetString());
        const bool valueWritten = Traits::Write(stream, "value", m_value);
        return nameWritten && valueWritten;
    }

    // A part found replaces the old one.
    bool DeSerialize(IReadDataStream& stream) override
    {
        Changed();
        char* name = nullptr;
        const bool nameRead = stream.ReadString("name", name);
        if (nameRead)
        {
            m_name = name;
            delete[] name;
        }
        const bool valueRead = Traits::Read(stream, "value", m_value);
        if (nameRead && valueRead)
            return true;
        return Traits::kStrict ? false : stream.IsIncremental();
    }

    const char* GetName() const { return m_name.GetString(); }
    void SetName(const char* name)
    {
        m_name = name;
        Changed();
    }
    decltype(auto) GetValue() const { return Traits::Get(m_value); }
    void SetValue(typename Traits::Argument value)
    {
        Traits::Set(m_value, value);
        Changed();
    }
    // Counts as a change: the value may be changed through the reference.
    Storage& Value()
    {
        Changed();
        return m_value;
    }
    const Storage& Value() const { return m_value; }

    // The change stamp of the last change of the name or value (or of the making of the pair);
    // kUnfollowedChangeStamp for a value that can change inside.
    uint64_t GetChangeStamp() const { return Traits::kFollowsChanges ? m_changeStamp : kUnfollowedChangeStamp; }

private:
    void Changed() { m_changeStamp = NextChangeStamp(); }

    Core::CCharString m_name;
    Storage m_value{};
    uint64_t m_changeStamp = NextChangeStamp();
};

} // namespace Vantry::Serialization
