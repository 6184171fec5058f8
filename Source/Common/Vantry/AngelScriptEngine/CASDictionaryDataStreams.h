/*
 * Declares a pair of streams through which serializable objects save themselves to a script
 * dictionary and load themselves back from it. Each stream looks up two script type ids in its
 * constructor, and its methods then turn one named value at a time into a dictionary entry or
 * back. The bool result tells whether the value was stored or found. A nested object passes
 * through a second stream of the same class, and the engine and dictionary must outlive the stream
 * that uses them.
 */
#pragma once

#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace AngelScript {
// Forward declarations keep the AngelScript headers out of code that includes this one.
class asIScriptEngine;
class CScriptDictionary;
} // namespace AngelScript

namespace Vantry::AngelScriptEngine {

// Data streams over a script "dictionary": each named value is one key, a nested object a
// nested dictionary held by a "dictionary@" handle. Integers are stored as 64-bit integers,
// floats as doubles, texts as "string" and byte blocks as Base64 "string"s. Neither stream
// owns the engine or the dictionary.
class CASDictionaryWriteDataStream : public virtual Serialization::IWriteDataStream
{
public:
    CASDictionaryWriteDataStream(AngelScript::asIScriptEngine* pEngine, AngelScript::CScriptDictionary* pDictionary);
    CASDictionaryWriteDataStream(const CASDictionaryWriteDataStream&) = delete;
    CASDictionaryWriteDataStream& operator=(const CASDictionaryWriteDataStream&) = delete;

    bool WriteBool(const char* name, const bool& value) override;
    bool WriteInt32(const char* name, const int32_t& value) override;
    bool WriteInt64(const char* name, const int64_t& value) override;
    bool WriteFloat32(const char* name, const float& value) override;
    bool WriteFloat64(const char* name, const double& value) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteData(const char* name, const void* data, size_t size) override;
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override;
    const Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }
    ~CASDictionaryWriteDataStream() override = default;

private:
    AngelScript::asIScriptEngine* m_pEngine;
    AngelScript::CScriptDictionary* m_pDictionary;
    // Negative when the engine is null or does not know the type; the methods that need the id
    // then return false.
    int32_t m_nStringTypeId;
    int32_t m_nDictionaryHandleTypeId;
};

class CASDictionaryReadDataStream : public virtual Serialization::IReadDataStream
{
public:
    CASDictionaryReadDataStream(AngelScript::asIScriptEngine* pEngine, const AngelScript::CScriptDictionary* pDictionary);
    CASDictionaryReadDataStream(const CASDictionaryReadDataStream&) = delete;
    CASDictionaryReadDataStream& operator=(const CASDictionaryReadDataStream&) = delete;

    bool IsIncremental() const override { return false; }
    bool ReadBool(const char* name, bool& value) override;
    bool ReadInt32(const char* name, int32_t& value) override;
    bool ReadInt64(const char* name, int64_t& value) override;
    bool ReadFloat32(const char* name, float& value) override;
    bool ReadFloat64(const char* name, double& value) override;
    // On success text is a new[] array that the caller must free with delete[]; on failure it is
    // left unchanged.
    bool ReadString(const char* name, char*& text) override;
    bool ReadData(const char* name, unsigned char*& data, int32_t& size) override;
    bool ReadData(const char* name, unsigned char*& data, size_t& size) override;
    bool ReadObject(const char* name, Serialization::IDeSerialize& object) override;
    // Call it with a null buffer to learn the size, then with a buffer of at least that many
    // bytes.
    bool ReadDataInto(const char* name, void* buffer, size_t& size) override;
    const Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }
    ~CASDictionaryReadDataStream() override = default;

private:
    bool ReadText(const char* name, std::string& text) const;

    AngelScript::asIScriptEngine* m_pEngine;
    const AngelScript::CScriptDictionary* m_pDictionary;
    int32_t m_nStringTypeId;
    int32_t m_nDictionaryHandleTypeId;
};

} // namespace Vantry::AngelScriptEngine
