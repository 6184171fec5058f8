/*
 * Holds a tree of named values and named child trees that tests write to and read from data
 * streams, plus an adapter that makes a serialisable object out of a function. Serialize writes
 * the values first and then hands each child to WriteObject, which leads back into the child's own
 * Serialize. DeSerialize goes through Read, which passes each child to a small reader carrying the
 * dotted path and the log pointer. The names already in the tree drive a read, so a name found
 * only in the stream is not picked up. Both walks follow the sorted order of std::map, whatever
 * the order of insertion.
 */
#pragma once

#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cmath>
#include <functional>
#include <ostream>
#include <type_traits>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace VantryTest {

struct NullText
{
    // The variant's own comparison needs an operator== on each alternative; nulls carry no data,
    // so two of them are equal.
    bool operator==(const NullText&) const { return true; }
};

using TreeBytes = std::vector<unsigned char>;
using TreeValue = std::variant<bool, int32_t, int64_t, float, double, std::string, NullText, TreeBytes>;

// A state of named values and named child states, written and read as a data stream would
// hold it. Reading keeps the state's own names: an absent value keeps its value when the
// stream is incremental and takes its kind's default otherwise. Every value read is logged
// as its path ("child.name").
class TreeState : public virtual Vantry::Serialization::ISerializable
{
public:
    // The kind a value holds chooses the typed read used for it, so a state must hold values of
    // the expected kinds before it is read into.
    std::map<std::string, TreeValue> values;
    std::map<std::string, TreeState> children;
    // Serialize fails after writing.
    bool failWrite = false;
    // Not owned, and null turns logging off. Assigning a whole new state replaces this pointer
    // too, while operator== ignores it.
    std::vector<std::string>* pReadLog = nullptr;
    // Called at the start of every Serialize and DeSerialize of the root, with its stream's context.
    std::function<void(const Vantry::Containers::IConstNamedAttributes*)> onAccess;

    bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override
    {
        if (onAccess)
            onAccess(stream.GetContext());
        bool result = true;
        // The write stands left of "&& result", so one failed write does not keep the later values
        // and children from being written.
        for (const auto& [name, value] : values)
            result = Write(stream, name.c_str(), value) && result;
        for (const auto& [name, child] : children)
            result = stream.WriteObject(name.c_str(), child) && result;
        return result && !failWrite;
    }

    bool DeSerialize(Vantry::Serialization::IReadDataStream& stream) override
    {
        if (onAccess)
            onAccess(stream.GetContext());
        // The root's prefix is empty: its values log as "gain", those of a child as "band.on".
        return Read(stream, "");
    }

    // NaN equals NaN.
    bool operator==(const TreeState& other) const
    {
        // The loop below looks up this state's names alone, so without the size check extra names
        // in the other state would go unnoticed. Comparing the maps of children recurses into this
        // operator.
        if (values.size() != other.values.size() || children != other.children)
            return false;
        for (const auto& [name, value] : values)
        {
            const auto it = other.values.find(name);
            if (it == other.values.end() || !SameValue(value, it->second))
                return false;
        }
        return true;
    }

    // Kinds must match before contents: int32_t 1 and int64_t 1 differ. The index check also makes
    // the std::get calls on b valid.
    static bool SameValue(const TreeValue& a, const TreeValue& b)
    {
        if (a.index() != b.index())
            return false;
        if (const double* pA = std::get_if<double>(&a))
            return *pA == std::get<double>(b) || (std::isnan(*pA) && std::isnan(std::get<double>(b)));
        if (const float* pA = std::get_if<float>(&a))
            return *pA == std::get<float>(b) || (std::isnan(*pA) && std::isnan(std::get<float>(b)));
        return a == b;
    }

    friend void PrintTo(const TreeState& state, std::ostream* pOut)
    {
        *pOut << "{";
        for (const auto& [name, value] : state.values)
        {
            *pOut << name << "=";
            std::visit(
                [pOut](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The branches are chosen at compile time because NullText and byte vectors
                    // have no operator<< to instantiate.
                    if constexpr (std::is_same_v<T, NullText>)
                        *pOut << "null";
                    else if constexpr (std::is_same_v<T, TreeBytes>)
                        *pOut << v.size() << " bytes";
                    else
                        *pOut << v;
                },
                value);
            *pOut << " ";
        }
        for (const auto& [name, child] : state.children)
        {
            *pOut << name << "=";
            PrintTo(child, pOut);
            *pOut << " ";
        }
        *pOut << "}";
    }

private:
    // Takes the child's place in ReadObject so that path and log reach the nested read. The
    // child's own DeSerialize would start again with an empty path.
    class CChildReader : public virtual Vantry::Serialization::IDeSerialize
    {
    public:
        CChildReader(TreeState& state, std::string prefix, std::vector<std::string>* pLog)
            : m_state(state), m_prefix(std::move(prefix)), m_pLog(pLog)
        {
        }
        bool DeSerialize(Vantry::Serialization::IReadDataStream& stream) override
        {
            // The parent's pointer overwrites the child's, null included, so setting the log on
            // the root is enough for the whole tree.
            m_state.pReadLog = m_pLog;
            return m_state.Read(stream, m_prefix);
        }

    private:
        TreeState& m_state;
        std::string m_prefix;
        std::vector<std::string>* m_pLog;
    };

    static bool Write(Vantry::Serialization::IWriteDataStream& stream, const char* name, const TreeValue& value)
    {
        // std::visit picks the overload by the kind held, and with it the typed write. A null text
        // goes out as a null string pointer.
        struct Visitor
        {
            Vantry::Serialization::IWriteDataStream& stream;
            const char* name;
            bool operator()(bool v) const { return stream.WriteBool(name, v); }
            bool operator()(int32_t v) const { return stream.WriteInt32(name, v); }
            bool operator()(int64_t v) const { return stream.WriteInt64(name, v); }
            bool operator()(float v) const { return stream.WriteFloat32(name, v); }
            bool operator()(double v) const { return stream.WriteFloat64(name, v); }
            bool operator()(const std::string& v) const { return stream.WriteString(name, v.c_str()); }
            bool operator()(NullText) const { return stream.WriteString(name, nullptr); }
            bool operator()(const TreeBytes& v) const { return stream.WriteData(name, v.data(), v.size()); }
        };
        return std::visit(Visitor{stream, name}, value);
    }

    // Reads the value in place, by the kind it holds.
    static bool ReadValue(Vantry::Serialization::IReadDataStream& stream, const char* name, TreeValue& value)
    {
        struct Visitor
        {
            Vantry::Serialization::IReadDataStream& stream;
            const char* name;
            TreeValue& target;
            bool operator()(bool& v) { return stream.ReadBool(name, v); }
            bool operator()(int32_t& v) { return stream.ReadInt32(name, v); }
            bool operator()(int64_t& v) { return stream.ReadInt64(name, v); }
            bool operator()(float& v) { return stream.ReadFloat32(name, v); }
            bool operator()(double& v) { return stream.ReadFloat64(name, v); }
            bool operator()(std::string&) { return ReadText(); }
            bool operator()(NullText&) { return ReadText(); }
            bool operator()(TreeBytes& v)
            {
                unsigned char* data = nullptr;
                size_t size = 0;
                if (!stream.ReadData(name, data, size))
                    return false;
                // The buffer is copied and then freed here, as ReadData hands it over. Null with
                // size 0 gives an empty block.
                v.assign(data, data + size);
                delete[] data;
                return true;
            }
            bool ReadText()
            {
                char* text = nullptr;
                if (!stream.ReadString(name, text))
                    return false;
                // Assigning target may switch the variant to another alternative while std::visit
                // is still running. The two text overloads therefore leave their parameter unnamed
                // and must not use it after this.
                if (text == nullptr)
                    target = NullText{};
                else
                    target = std::string(text);
                delete[] text;
                return true;
            }
        };
        Visitor visitor{stream, name, value};
        return std::visit(visitor, value);
    }

    // Absence depends on the stream: with an int32_t 7 missing, a complete stream gives 0 and a
    // false result, an incremental one leaves 7 and returns true.
    bool Read(Vantry::Serialization::IReadDataStream& stream, const std::string& prefix)
    {
        const bool incremental = stream.IsIncremental();
        bool result = true;
        for (auto& [name, value] : values)
        {
            if (ReadValue(stream, name.c_str(), value))
            {
                if (pReadLog != nullptr)
                    pReadLog->push_back(prefix + name);
                continue;
            }
            if (!incremental)
            {
                // The default has the same kind as the old value ("x" becomes "", true becomes
                // false), so the next read still uses the right typed call. Defaults are not
                // logged.
                value = std::visit([](const auto& v) { return TreeValue(std::decay_t<decltype(v)>{}); }, value);
                result = false;
            }
        }
        for (auto& [name, child] : children)
        {
            CChildReader reader(child, prefix + name + ".", pReadLog);
            if (stream.ReadObject(name.c_str(), reader))
                continue;
            if (!incremental)
            {
                // An empty object offers no values, so reading the child from it sends its whole
                // subtree through the default branch above.
                Vantry::Serialization::CEmptyDataObject empty(false, stream.GetContext());
                reader.DeSerialize(empty);
                result = false;
            }
        }
        return result || incremental;
    }
};

// A serialisable that runs a function.
class CWriteFunction : public virtual Vantry::Serialization::ISerialize
{
public:
    explicit CWriteFunction(std::function<bool(Vantry::Serialization::IWriteDataStream&)> write)
        : m_write(std::move(write))
    {
    }
    // An empty function would throw std::bad_function_call here.
    bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override { return m_write(stream); }

private:
    std::function<bool(Vantry::Serialization::IWriteDataStream&)> m_write;
};

} // namespace VantryTest
