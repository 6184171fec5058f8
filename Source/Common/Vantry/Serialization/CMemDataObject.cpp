/*
 * Keeps each named value in a cell of its own and forwards typed reads and writes to that cell.
 * Reads go through Find, writes through WriteCell, which drops the old cell before it makes a new
 * one. Copying replays the values as writes into the target stream, while Serialize and
 * DeSerialize use a form with a sorted name list and a separate child for the cells. That sorting
 * is what lets an incremental stream refer to held names by position, so both directions must use
 * the same order.
 */
#include "Vantry/Serialization/CMemDataObject.h"

#include "Vantry/Serialization/CDataBuffer.h"
#include "Vantry/Serialization/CStoredFormDepthGuard.h"
#include "Vantry/Serialization/TStdContainerDeSerializer.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <unordered_set>
#include <vector>

namespace Vantry::Serialization {

namespace {

const char kIdsChild[] = "ids";
const char kIdsPrefix[] = "id";
const char kDataChild[] = "data";

bool IsStorableName(const char* name)
{
    return name != nullptr && *name != '\0';
}

// Byte order, not numeric: "item10" comes before "item2".
bool TextLess(const char* a, const char* b)
{
    return std::strcmp(a, b) < 0;
}

// Writes one child per value, each holding the cell's stored form.
class CDataWriter : public virtual ISerialize
{
public:
    using Cells = std::vector<std::pair<const char*, const CDataBuffer*>>;

    // Only a reference is kept, so the cell list must outlive the writer.
    explicit CDataWriter(const Cells& cells) : m_cells(cells) {}

    bool Serialize(IWriteDataStream& stream) const override
    {
        bool result = true;
        // The write stands before the && so that one failed cell does not keep the later ones from
        // being written.
        for (const auto& [name, pCell] : m_cells)
            result = stream.WriteObject(name, *pCell) && result;
        return result;
    }

private:
    const Cells& m_cells;
};

} // namespace

CMemDataObject::CMemDataObject(const Containers::IConstNamedAttributes* pContext) : m_pContext(pContext)
{
}

CMemDataObject::CMemDataObject(const CMemDataObject& other)
    : m_pContext(other.m_pContext)
{
    other.CopyTo(*this);
}

CMemDataObject& CMemDataObject::operator=(const CMemDataObject& other)
{
    // Without this check a self-assignment would clear the values before they could be copied.
    if (this != &other)
    {
        Clear();
        // Set before the copy, because WriteCell hands the current context to each cell it makes.
        m_pContext = other.m_pContext;
        other.CopyTo(*this);
    }
    return *this;
}

CMemDataObject::~CMemDataObject() = default;

// Null is sorted out before a key is built from the name. The cell comes back writable even from a
// const object, since reading from a cell needs non-const access.
CDataBuffer* CMemDataObject::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : it->second.get();
}

const CDataBuffer* CMemDataObject::GetBuffer(const char* name) const
{
    return Find(name);
}

bool CMemDataObject::IsIncremental() const
{
    return m_incremental;
}

// A missing name fails before the cell call, so the output keeps its old value; the other reads
// work the same way.
bool CMemDataObject::ReadBool(const char* name, bool& value)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadBool(value);
}

bool CMemDataObject::ReadInt32(const char* name, int32_t& value)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadInt32(value);
}

bool CMemDataObject::ReadInt64(const char* name, int64_t& value)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadInt64(value);
}

bool CMemDataObject::ReadFloat32(const char* name, float& value)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadFloat32(value);
}

bool CMemDataObject::ReadFloat64(const char* name, double& value)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadFloat64(value);
}

bool CMemDataObject::ReadString(const char* name, char*& text)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadString(text);
}

bool CMemDataObject::ReadData(const char* name, unsigned char*& data, int32_t& size)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadData(data, size);
}

bool CMemDataObject::ReadData(const char* name, unsigned char*& data, size_t& size)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadData(data, size);
}

bool CMemDataObject::ReadObject(const char* name, IDeSerialize& object)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadObject(object);
}

bool CMemDataObject::ReadDataInto(const char* name, void* buffer, size_t& size)
{
    CDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->ReadDataInto(buffer, size);
}

const Containers::IConstNamedAttributes* CMemDataObject::GetContext() const
{
    return m_pContext;
}

bool CMemDataObject::Exists(const char* name) const
{
    return Find(name) != nullptr;
}

// The old value goes first and stays gone if the write fails: when "a" holds 5 and a new write to
// "a" fails, "a" no longer exists afterwards. The new cell is filled before it enters the map, so
// a half-written cell can't be found by a read.
template <class TWrite>
bool CMemDataObject::WriteCell(const char* name, TWrite write)
{
    Remove(name);
    if (!IsStorableName(name))
        return false;
    auto pCell = std::make_unique<CDataBuffer>(0, m_pContext);
    if (!write(*pCell))
        return false;
    m_values.emplace(Core::CCharString(name), std::move(pCell));
    return true;
}

bool CMemDataObject::WriteBool(const char* name, const bool& value)
{
    return WriteCell(name, [&](CDataBuffer& cell) { return cell.WriteBool(value); });
}

bool CMemDataObject::WriteInt32(const char* name, const int32_t& value)
{
    return WriteCell(name, [&](CDataBuffer& cell) { return cell.WriteInt32(value); });
}

bool CMemDataObject::WriteInt64(const char* name, const int64_t& value)
{
    return WriteCell(name, [&](CDataBuffer& cell) { return cell.WriteInt64(value); });
}

bool CMemDataObject::WriteFloat32(const char* name, const float& value)
{
    return WriteCell(name, [&](CDataBuffer& cell) { return cell.WriteFloat32(value); });
}

bool CMemDataObject::WriteFloat64(const char* name, const double& value)
{
    return WriteCell(name, [&](CDataBuffer& cell) { return cell.WriteFloat64(value); });
}

bool CMemDataObject::WriteString(const char* name, const char* text)
{
    return WriteCell(name, [&](CDataBuffer& cell) { return cell.WriteString(text); });
}

bool CMemDataObject::WriteData(const char* name, const void* data, size_t size)
{
    return WriteCell(name, [&](CDataBuffer& cell) { return cell.WriteData(data, size); });
}

bool CMemDataObject::WriteObject(const char* name, const ISerialize& object)
{
    return WriteCell(name, [&](CDataBuffer& cell) { return cell.WriteObject(object); });
}

bool CMemDataObject::Remove(const char* name)
{
    if (name != nullptr)
    {
        const auto it = m_values.find(name);
        if (it != m_values.end())
            m_values.erase(it);
    }
    return true;
}

bool CMemDataObject::Clear()
{
    m_values.clear();
    return true;
}

// Values go out in the map's hash order, so a target must not depend on their sequence. A failure
// is remembered but does not stop the rest.
bool CMemDataObject::CopyTo(IWriteDataStream& stream) const
{
    bool result = true;
    for (const auto& [name, pCell] : m_values)
        result = pCell->CopyTo(stream, name.GetString()) && result;
    return result;
}

// Sorting makes the stored form independent of hash order: values "b" and "a" give id0 "a" and id1
// "b", then one child each under "data". The lists borrow the map's key texts and cells, so the
// map must not change until both children are written.
bool CMemDataObject::Serialize(IWriteDataStream& stream) const
{
    CDataWriter::Cells cells;
    cells.reserve(m_values.size());
    for (const auto& [name, pCell] : m_values)
        cells.emplace_back(name.GetString(), pCell.get());
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return TextLess(a.first, b.first); });

    std::list<const char*> names;
    for (const auto& cell : cells)
        names.push_back(cell.first);

    const TStdContainerSerializer<std::list<const char*>> ids(&names, kIdsPrefix);
    // Kept in a variable so that "data" is written even when the name list failed.
    const bool idsWritten = stream.WriteObject(kIdsChild, ids);
    const CDataWriter data(cells);
    const bool dataWritten = stream.WriteObject(kDataChild, data);
    return idsWritten && dataWritten;
}

namespace {

// Reads the cell of every listed name from the child "data": held cells in place, new
// cells stored only when their read succeeded.
class CDataReader : public virtual IDeSerialize
{
public:
    using Cells = std::unordered_map<Core::CCharString, std::unique_ptr<CDataBuffer>, CoreUtilities::CCharStringHash,
                                     CoreUtilities::CCharStringEquals>;

    // Both the cell map and the name list are borrowed and must outlive the reader.
    CDataReader(Cells& cells, const std::vector<const char*>& names) : m_cells(cells), m_names(names) {}

    bool DeSerialize(IReadDataStream& stream) override
    {
        bool result = true;
        for (const char* name : m_names)
        {
            // A name that can't be stored counts as a failure, but the names after it are still
            // read.
            if (!IsStorableName(name))
            {
                result = false;
                continue;
            }
            // Reading into the existing cell lets an incremental stream build on the content it
            // already has. A name listed twice also lands here the second time, on the cell stored
            // by the first.
            const auto it = m_cells.find(name);
            if (it != m_cells.end())
            {
                result = stream.ReadObject(name, *it->second) && result;
                continue;
            }
            // Cells made here are not given the object's context, unlike those made by WriteCell.
            auto pCell = std::make_unique<CDataBuffer>();
            if (stream.ReadObject(name, *pCell))
                m_cells.emplace(Core::CCharString(name), std::move(pCell));
            else
                result = false;
        }
        return result;
    }

private:
    Cells& m_cells;
    const std::vector<const char*>& m_names;
};

} // namespace

bool CMemDataObject::DeSerialize(IReadDataStream& stream)
{
    // Objects nested too deep fail and leave the content as it is.
    const CStoredFormDepthGuard depth;
    if (!depth.IsWithinBound())
        return false;
    const bool incremental = stream.IsIncremental();

    // One null entry per held value, so a position that the stream leaves out stays null and can
    // be told from a name that was read.
    std::list<char*> readNames(m_values.size(), nullptr);
    TStdContainerDeSerializer<char*> idsReader(&readNames, kIdsPrefix);
    const bool idsRead = stream.ReadObject(kIdsChild, idsReader);

    std::vector<const char*> heldNames;
    heldNames.reserve(m_values.size());
    for (const auto& entry : m_values)
        heldNames.push_back(entry.first.GetString());
    // The same order as in Serialize, so that position n here means the name stored as id n.
    std::sort(heldNames.begin(), heldNames.end(), TextLess);

    // The new name list; an incremental stream keeps the held name where it left an entry out.
    std::vector<Core::CCharString> newNames;
    // These are copies on purpose: the held names point into map keys that may be erased below.
    newNames.reserve(readNames.size());
    size_t position = 0;
    for (const char* readName : readNames)
    {
        // With "a", "b", "c" held and an incremental stream that brings only id1 as "x", the new
        // list is "a", "x", "c". A complete stream has no such fallback, and its null entries are
        // dropped.
        if (readName != nullptr)
            newNames.emplace_back(readName);
        else if (incremental && position < heldNames.size())
            newNames.emplace_back(heldNames[position]);
        ++position;
    }
    // The name texts read from the stream belong to this method and are freed once copied.
    for (char* readName : readNames)
        delete[] readName;

    std::unordered_set<Core::CCharString, CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals> kept(
        newNames.begin(), newNames.end());
    // Values whose names are not in the new list go before the data is read; in the example above
    // that is "b". If a complete stream yields no names, the list is empty and every held value is
    // erased.
    for (auto it = m_values.begin(); it != m_values.end();)
    {
        if (kept.find(it->first) == kept.end())
            it = m_values.erase(it);
        else
            ++it;
    }

    // These pointers lead into newNames, which must not change from here until the reader is done.
    std::vector<const char*> names;
    names.reserve(newNames.size());
    for (const Core::CCharString& name : newNames)
        names.push_back(name.GetString());
    CDataReader reader(m_values, names);
    // Runs even when the name list failed, so whatever can be read is read, but success needs
    // both.
    const bool dataRead = stream.ReadObject(kDataChild, reader);
    return idsRead && dataRead;
}

} // namespace Vantry::Serialization
