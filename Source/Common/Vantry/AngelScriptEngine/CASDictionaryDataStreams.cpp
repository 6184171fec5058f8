/*
 * Moves named values between serializable objects and an AngelScript dictionary. The narrow number
 * methods widen and call the 64-bit ones, and byte blocks become Base64 text and go through the
 * string methods, so few methods touch the dictionary directly. Nested objects recurse: a second
 * stream over an inner dictionary is handed to the object, and the inner dictionary's reference is
 * released afterwards. A null dictionary or an unknown script type makes a method return false.
 */
#include "Vantry/AngelScriptEngine/CASDictionaryDataStreams.h"

#include "Vantry/Serialization/Base64.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/ISerialize.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/scriptdictionary.h>

#include <cstring>
#include <memory>

namespace Vantry::AngelScriptEngine {

using AngelScript::asINT64;
using AngelScript::CScriptDictionary;

namespace {

// A null name maps to the empty key, because building a std::string from a null pointer is
// undefined.
std::string KeyOf(const char* name)
{
    return name != nullptr ? std::string(name) : std::string();
}

// The library also answers with a negative number for an unknown declaration, so one test for less
// than zero covers both a missing engine and a missing type.
int32_t TypeIdOf(AngelScript::asIScriptEngine* pEngine, const char* declaration)
{
    return pEngine != nullptr ? pEngine->GetTypeIdByDecl(declaration) : -1;
}

} // namespace

CASDictionaryWriteDataStream::CASDictionaryWriteDataStream(AngelScript::asIScriptEngine* pEngine,
                                                           CScriptDictionary* pDictionary)
    : m_pEngine(pEngine), m_pDictionary(pDictionary), m_nStringTypeId(TypeIdOf(pEngine, "string")),
      m_nDictionaryHandleTypeId(TypeIdOf(pEngine, "dictionary@"))
{
}

bool CASDictionaryWriteDataStream::WriteBool(const char* name, const bool& value)
{
    if (m_pDictionary == nullptr)
        return false;
    // Set takes a pointer to non-const memory, so the const argument is copied to a local first;
    // the dictionary keeps its own copy of the value.
    bool stored = value;
    m_pDictionary->Set(KeyOf(name), &stored, AngelScript::asTYPEID_BOOL);
    return true;
}

bool CASDictionaryWriteDataStream::WriteInt32(const char* name, const int32_t& value)
{
    return WriteInt64(name, static_cast<int64_t>(value));
}

bool CASDictionaryWriteDataStream::WriteInt64(const char* name, const int64_t& value)
{
    if (m_pDictionary == nullptr)
        return false;
    const asINT64 stored = value;
    m_pDictionary->Set(KeyOf(name), stored);
    return true;
}

bool CASDictionaryWriteDataStream::WriteFloat32(const char* name, const float& value)
{
    return WriteFloat64(name, static_cast<double>(value));
}

bool CASDictionaryWriteDataStream::WriteFloat64(const char* name, const double& value)
{
    if (m_pDictionary == nullptr)
        return false;
    m_pDictionary->Set(KeyOf(name), value);
    return true;
}

bool CASDictionaryWriteDataStream::WriteString(const char* name, const char* text)
{
    if (m_pDictionary == nullptr || m_nStringTypeId < 0)
        return false;
    std::string stored(text != nullptr ? text : "");
    m_pDictionary->Set(KeyOf(name), &stored, m_nStringTypeId);
    return true;
}

bool CASDictionaryWriteDataStream::WriteData(const char* name, const void* data, size_t size)
{
    // The encoder's array is freed by the unique_ptr; a null result is stored as an empty text.
    std::unique_ptr<char[]> text(Serialization::Base64Encode(data, size));
    return WriteString(name, text != nullptr ? text.get() : "");
}

bool CASDictionaryWriteDataStream::WriteObject(const char* name, const Serialization::ISerialize& object)
{
    if (m_pDictionary == nullptr || m_pEngine == nullptr || m_nDictionaryHandleTypeId < 0)
        return false;
    CScriptDictionary* pNested = CScriptDictionary::Create(m_pEngine);
    if (pNested == nullptr)
        return false;
    bool result = false;
    {
        // The inner scope ends the nested stream before the dictionary it points to is released.
        CASDictionaryWriteDataStream nested(m_pEngine, pNested);
        result = object.Serialize(nested);
    }
    // For a handle type, Set expects the address of the handle and takes a reference of its own. A
    // failed Serialize skips this, so the outer dictionary gets no half-written entry.
    if (result)
        m_pDictionary->Set(KeyOf(name), &pNested, m_nDictionaryHandleTypeId);
    // Drops the reference from Create; after a successful Set the outer dictionary keeps the
    // nested one alive.
    pNested->Release();
    return result;
}

CASDictionaryReadDataStream::CASDictionaryReadDataStream(AngelScript::asIScriptEngine* pEngine,
                                                         const CScriptDictionary* pDictionary)
    : m_pEngine(pEngine), m_pDictionary(pDictionary), m_nStringTypeId(TypeIdOf(pEngine, "string")),
      m_nDictionaryHandleTypeId(TypeIdOf(pEngine, "dictionary@"))
{
}

bool CASDictionaryReadDataStream::ReadBool(const char* name, bool& value)
{
    // Reading into a local leaves the caller's value unchanged when the key is missing or cannot
    // be converted.
    bool read = false;
    if (m_pDictionary == nullptr || !m_pDictionary->Get(KeyOf(name), &read, AngelScript::asTYPEID_BOOL))
        return false;
    value = read;
    return true;
}

bool CASDictionaryReadDataStream::ReadInt32(const char* name, int32_t& value)
{
    int64_t read = 0;
    if (!ReadInt64(name, read))
        return false;
    value = static_cast<int32_t>(read);
    return true;
}

bool CASDictionaryReadDataStream::ReadInt64(const char* name, int64_t& value)
{
    asINT64 read = 0;
    if (m_pDictionary == nullptr || !m_pDictionary->Get(KeyOf(name), read))
        return false;
    value = read;
    return true;
}

bool CASDictionaryReadDataStream::ReadFloat32(const char* name, float& value)
{
    double read = 0.0;
    if (!ReadFloat64(name, read))
        return false;
    // A float widened to double by WriteFloat32 is represented exactly, so narrowing it here gives
    // the same number back.
    value = static_cast<float>(read);
    return true;
}

bool CASDictionaryReadDataStream::ReadFloat64(const char* name, double& value)
{
    double read = 0.0;
    if (m_pDictionary == nullptr || !m_pDictionary->Get(KeyOf(name), read))
        return false;
    value = read;
    return true;
}

bool CASDictionaryReadDataStream::ReadText(const char* name, std::string& text) const
{
    return m_pDictionary != nullptr && m_nStringTypeId >= 0 && m_pDictionary->Get(KeyOf(name), &text, m_nStringTypeId);
}

bool CASDictionaryReadDataStream::ReadString(const char* name, char*& text)
{
    std::string read;
    if (!ReadText(name, read))
        return false;
    // The extra character is the terminator that c_str supplies: a text of 5 characters takes 6.
    // The caller must free the array with delete[].
    char* copy = new char[read.size() + 1];
    std::memcpy(copy, read.c_str(), read.size() + 1);
    text = copy;
    return true;
}

bool CASDictionaryReadDataStream::ReadData(const char* name, unsigned char*& data, int32_t& size)
{
    std::string read;
    if (!ReadText(name, read))
        return false;
    unsigned char* decoded = Serialization::Base64DecodeToBufferInt(read.c_str(), size);
    if (decoded == nullptr)
        return false;
    data = decoded;
    return true;
}

bool CASDictionaryReadDataStream::ReadData(const char* name, unsigned char*& data, size_t& size)
{
    std::string read;
    if (!ReadText(name, read))
        return false;
    unsigned char* decoded = Serialization::Base64DecodeToBuffer(read.c_str(), size);
    if (decoded == nullptr)
        return false;
    data = decoded;
    return true;
}

bool CASDictionaryReadDataStream::ReadObject(const char* name, Serialization::IDeSerialize& object)
{
    // A null engine needs no test of its own, as it already made the type id -1.
    if (m_pDictionary == nullptr || m_nDictionaryHandleTypeId < 0)
        return false;
    CScriptDictionary* pNested = nullptr;
    // Get adds a reference to the dictionary it hands out, which the Release below balances. A
    // stored null handle counts as a missing object.
    if (!m_pDictionary->Get(KeyOf(name), &pNested, m_nDictionaryHandleTypeId) || pNested == nullptr)
        return false;
    bool result = false;
    {
        CASDictionaryReadDataStream nested(m_pEngine, pNested);
        result = object.DeSerialize(nested);
    }
    pNested->Release();
    return result;
}

bool CASDictionaryReadDataStream::ReadDataInto(const char* name, void* buffer, size_t& size)
{
    std::string read;
    if (!ReadText(name, read))
        return false;
    const size_t needed = Serialization::Base64DecodedSize(read.c_str(), read.size());
    // Zero bytes are a valid result for an empty text alone; for other text a size of zero means
    // that it cannot be decoded.
    if (needed == 0 && !read.empty())
        return false;
    // A null buffer asks for the size. If 10 bytes are needed and the buffer holds 8, size becomes
    // 10, the call returns false and the buffer stays untouched, so the caller can retry with a
    // larger one.
    if (buffer == nullptr)
    {
        size = needed;
        return true;
    }
    if (size < needed)
    {
        size = needed;
        return false;
    }
    size = needed == 0 ? 0 : Serialization::Base64Decode(buffer, read.c_str());
    return true;
}

} // namespace Vantry::AngelScriptEngine
