/*
 * Keeps named values in a map of variants and nested objects in a second map of child streams, so
 * tests can serialize, inspect or alter the result, and read it back. The typed reads and writes
 * pass through the private Read and Write templates. Write, WriteObject and AddChild first clear
 * the name from both maps, so the newest entry replaces an older one of either kind. A read
 * succeeds only for the exact type stored.
 */
#pragma once

#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/IReadWriteDataStream.h"
#include "Vantry/Serialization/ISerialize.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace VantryTest {

// A strictly typed data object in memory for the tests: values and child objects by name.
class TestDataStream : public virtual Vantry::Serialization::IReadWriteDataStream
{
public:
    using Bytes = std::vector<unsigned char>;
    using Value = std::variant<bool, int32_t, int64_t, float, double, std::string, Bytes>;

    // The context is kept as a plain pointer and handed on to children, so it must outlive the
    // whole tree.
    explicit TestDataStream(bool incremental = false, const Vantry::Containers::IConstNamedAttributes* pContext = nullptr)
        : m_incremental(incremental), m_pContext(pContext)
    {
    }

    bool IsIncremental() const override { return m_incremental; }
    // The type of the reference selects the variant alternative, here and in the reads below.
    // Nothing is converted: a value written as int32_t is not found by ReadInt64.
    bool ReadBool(const char* name, bool& value) override { return Read(name, value); }
    bool ReadInt32(const char* name, int32_t& value) override { return Read(name, value); }
    bool ReadInt64(const char* name, int64_t& value) override { return Read(name, value); }
    bool ReadFloat32(const char* name, float& value) override { return Read(name, value); }
    bool ReadFloat64(const char* name, double& value) override { return Read(name, value); }

    bool ReadString(const char* name, char*& text) override
    {
        std::string value;
        if (!Read(name, value))
            return false;
        // The caller receives this array and must free it with delete[]. The extra byte holds the
        // terminator, so "abc" takes 4 bytes.
        text = new char[value.size() + 1];
        std::memcpy(text, value.c_str(), value.size() + 1);
        return true;
    }

    bool ReadData(const char* name, unsigned char*& data, int32_t& size) override
    {
        // The size_t variable selects the other overload, which does the allocation.
        size_t fullSize = 0;
        if (!ReadData(name, data, fullSize))
            return false;
        size = static_cast<int32_t>(fullSize);
        return true;
    }

    bool ReadData(const char* name, unsigned char*& data, size_t& size) override
    {
        Bytes value;
        if (!Read(name, value))
            return false;
        // Empty data still yields an array to free with delete[]; only the copy is skipped, as an
        // empty vector may have a null data pointer.
        data = new unsigned char[value.size()];
        if (!value.empty())
            std::memcpy(data, value.data(), value.size());
        size = value.size();
        return true;
    }

    // Returns false both when no child has this name and when the object itself refuses the
    // child's content.
    bool ReadObject(const char* name, Vantry::Serialization::IDeSerialize& object) override
    {
        TestDataStream* pChild = FindChild(name);
        return pChild != nullptr && object.DeSerialize(*pChild);
    }

    // Copies into the caller's buffer or reports the size needed. With 10 bytes stored, a null
    // buffer gives size 10 and true, a size of 4 gives size 10 and false with nothing copied, and
    // a size of 16 copies 10 bytes and sets size to 10.
    bool ReadDataInto(const char* name, void* buffer, size_t& size) override
    {
        Bytes value;
        if (!Read(name, value))
            return false;
        if (buffer == nullptr)
        {
            size = value.size();
            return true;
        }
        if (size < value.size())
        {
            size = value.size();
            return false;
        }
        if (!value.empty())
            std::memcpy(buffer, value.data(), value.size());
        size = value.size();
        return true;
    }

    const Vantry::Containers::IConstNamedAttributes* GetContext() const override { return m_pContext; }

    bool WriteBool(const char* name, const bool& value) override { return Write(name, value); }
    bool WriteInt32(const char* name, const int32_t& value) override { return Write(name, value); }
    bool WriteInt64(const char* name, const int64_t& value) override { return Write(name, value); }
    bool WriteFloat32(const char* name, const float& value) override { return Write(name, value); }
    bool WriteFloat64(const char* name, const double& value) override { return Write(name, value); }
    // Null text is stored as an empty string, so it reads back as "" and not as a missing value.
    bool WriteString(const char* name, const char* text) override { return Write(name, std::string(text ? text : "")); }

    bool WriteData(const char* name, const void* data, size_t size) override
    {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        // Null data makes an empty range whatever the size says, and the entry is still written.
        return Write(name, Bytes(bytes, bytes + (bytes ? size : 0)));
    }

    bool WriteObject(const char* name, const Vantry::Serialization::ISerialize& object) override
    {
        if (name == nullptr || *name == '\0')
            return false;
        Remove(name);
        auto pChild = std::make_unique<TestDataStream>(m_incremental, m_pContext);
        const bool result = object.Serialize(*pChild);
        // The child is stored even when Serialize returned false, so whatever it wrote until then
        // can be inspected.
        m_children[name] = std::move(pChild);
        return result;
    }

    // Test access.
    bool Exists(const char* name) const { return m_values.count(name) != 0 || m_children.count(name) != 0; }
    void Remove(const char* name)
    {
        m_values.erase(name);
        m_children.erase(name);
    }
    // The stream keeps ownership; the pointer is valid until the child is removed or replaced.
    TestDataStream* FindChild(const char* name)
    {
        if (name == nullptr)
            return nullptr;
        auto it = m_children.find(name);
        return it == m_children.end() ? nullptr : it->second.get();
    }
    TestDataStream& AddChild(const char* name)
    {
        Remove(name);
        auto& pChild = m_children[name];
        pChild = std::make_unique<TestDataStream>(m_incremental, m_pContext);
        return *pChild;
    }
    void RenameChild(const char* from, const char* to)
    {
        auto it = m_children.find(from);
        // Taken out before erase, which would otherwise destroy the child. Only ownership moves,
        // so pointers from FindChild stay valid. A child named by from must exist.
        auto pChild = std::move(it->second);
        m_children.erase(it);
        m_children[to] = std::move(pChild);
    }
    // Lists value names first, then child names, each group in the sorted order of its map.
    std::vector<std::string> GetNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : m_values)
            names.push_back(entry.first);
        for (const auto& entry : m_children)
            names.push_back(entry.first);
        return names;
    }

private:
    template <class T>
    bool Read(const char* name, T& value) const
    {
        if (name == nullptr)
            return false;
        auto it = m_values.find(name);
        // Testing the alternative first keeps std::get from throwing; a missing name or another
        // type returns false and leaves the caller's variable as it was.
        if (it == m_values.end() || !std::holds_alternative<T>(it->second))
            return false;
        value = std::get<T>(it->second);
        return true;
    }

    // Refuses null and empty names before anything is removed, so a failed write changes nothing.
    template <class T>
    bool Write(const char* name, T value)
    {
        if (name == nullptr || *name == '\0')
            return false;
        Remove(name);
        m_values[name] = std::move(value);
        return true;
    }

    bool m_incremental;
    const Vantry::Containers::IConstNamedAttributes* m_pContext;
    std::map<std::string, Value> m_values;
    std::map<std::string, std::unique_ptr<TestDataStream>> m_children;
};

} // namespace VantryTest
