/*
 * Turns an object's writes into an index of shared cells and works out the difference between two
 * neighbouring snapshots. Fill borrows the base's index under a new stamp and lets the object
 * write itself; a value is compared with the base's cell and goes to Keep or Store, and EndFill
 * settles the names not written. Nested objects take the same path one level down, after a cheaper
 * try with a probe where the base child is small and flat. The marks of a fill sit on the cells,
 * which snapshots share, so fills over the same base must not overlap.
 */
#include "Vantry/Serialization/CIncrementalMemDataObject.h"

#include "Vantry/Serialization/CIncrementalDataBuffer.h"
#include "Vantry/Serialization/CSharedDataBuffer.h"
#include "Vantry/Serialization/ISerialize.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Vantry::Serialization {

namespace {

bool IsStorableName(const char* name)
{
    return name != nullptr && *name != '\0';
}

// Fill stamps: even, unique in the process, so a stamp left on a cell by an earlier fill never
// matches a later one.
uint64_t NextFillStamp()
{
    // The first stamp is 2, because 0 means that no fill is running. The step of 2 leaves the odd
    // number after each stamp for the mark of dropped cells: with fills 2 and 4, the mark 3
    // belongs to the first alone. Relaxed order is enough, since only uniqueness matters.
    static std::atomic<uint64_t> s_lastStamp{0};
    return s_lastStamp.fetch_add(2, std::memory_order_relaxed) + 2;
}

// Writes nothing: tells whether an object's writes would leave a snapshot (the base child of
// the name it is written under) exactly as it is, so the base's cell can be kept without a
// child object of its own. Values only: an object, an unusable or repeated name, or more values
// than it follows make it give up, and the child is then made the full way.
class CUnchangedProbe final : public IWriteDataStream
{
public:
    CUnchangedProbe(const CIncrementalMemDataObject& base, const Containers::IConstNamedAttributes* pContext)
        : m_base(base), m_pContext(pContext)
    {
    }

    // Whether a probe can tell for the base: one of no more values than it follows.
    static bool Follows(const CIncrementalMemDataObject& base)
    {
        // An empty base passes too: it is unchanged when the object succeeds without writing
        // anything.
        return static_cast<size_t>(base.GetCount()) <= kMaxValues;
    }

    // True when the object wrote, with success, every value of the base again and nothing else.
    bool IsUnchanged(bool serialized) const
    {
        // The count catches names left out: over a base of 3 values, an object that writes 2 of
        // them unchanged keeps m_same true, but 2 is not 3.
        return serialized && m_same && m_count == static_cast<size_t>(m_base.GetCount());
    }

    bool WriteBool(const char* name, const bool& value) override
    {
        return Check(name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsBool(value); });
    }
    bool WriteInt32(const char* name, const int32_t& value) override
    {
        return Check(name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsInt32(value); });
    }
    bool WriteInt64(const char* name, const int64_t& value) override
    {
        return Check(name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsInt64(value); });
    }
    bool WriteFloat32(const char* name, const float& value) override
    {
        return Check(name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsFloat32(value); });
    }
    bool WriteFloat64(const char* name, const double& value) override
    {
        return Check(name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsFloat64(value); });
    }
    bool WriteString(const char* name, const char* text) override
    {
        return Check(name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsString(text); });
    }
    bool WriteData(const char* name, const void* data, size_t size) override
    {
        return Check(name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsData(data, size); });
    }
    bool WriteObject(const char*, const ISerialize&) override { return GiveUp(); }
    const Containers::IConstNamedAttributes* GetContext() const override { return m_pContext; }

private:
    static constexpr size_t kMaxValues = 8;

    // The flag is never set back, so one mismatch decides the outcome. The false result also lets
    // a writer that checks its writes stop early.
    bool GiveUp()
    {
        m_same = false;
        return false;
    }

    template <class TEquals>
    bool Check(const char* name, TEquals equals)
    {
        // The limit is tested before the array is used, so m_matched is written at index 7 at
        // most.
        if (!m_same || !IsStorableName(name) || m_count == kMaxValues)
            return GiveUp();
        const CSharedDataBuffer* pCell = m_base.GetCell(name);
        if (pCell == nullptr || !equals(pCell->GetBuffer()))
            return GiveUp();
        // Without this search a repeated name could hide a missing one: over a base of a and b,
        // writing a twice would give a count of 2 although b was never written.
        for (size_t i = 0; i < m_count; ++i)
        {
            if (m_matched[i] == pCell)
                return GiveUp();
        }
        m_matched[m_count++] = pCell;
        return true;
    }

    const CIncrementalMemDataObject& m_base;
    const Containers::IConstNamedAttributes* m_pContext;
    const CSharedDataBuffer* m_matched[kMaxValues] = {};
    size_t m_count = 0;
    bool m_same = true;
};

} // namespace

// The unchanged flag starts true only with a base, and writes can only clear it. Both pointers are
// kept as given, so the context must outlive the snapshot and the base must stay alive until
// SetBase replaces it.
CIncrementalMemDataObject::CIncrementalMemDataObject(const CIncrementalMemDataObject* pBase, bool incremental,
                                                     const Containers::IConstNamedAttributes* pContext)
    : m_pBase(pBase), m_unchanged(pBase != nullptr), m_incremental(incremental), m_pContext(pContext)
{
}

CIncrementalMemDataObject::CIncrementalMemDataObject(const Containers::IConstNamedAttributes* pContext)
    : CIncrementalMemDataObject(nullptr, false, pContext)
{
}

CIncrementalMemDataObject::~CIncrementalMemDataObject()
{
    ReleaseAll();
}

void CIncrementalMemDataObject::ReleaseAll()
{
    // During a fill the index also lists borrowed cells of which this snapshot holds no share.
    // Releasing those would take away the base's own share, so only cells bearing the fill's stamp
    // are released.
    m_index.ForEach([this](CSharedDataBuffer* pCell) {
        if (!IsFilling() || pCell->GetStamp() == m_fillStamp)
            pCell->ReleaseShare();
    });
    m_index.Clear();
    // This also ends a running fill, so after a Clear in the middle of one, EndFill has nothing
    // left to settle.
    m_fillStamp = 0;
}

CSharedDataBuffer* CIncrementalMemDataObject::Find(const char* name) const
{
    // Null is answered before hashing, which is why a read of a null name simply fails.
    return name != nullptr ? Find(name, CSnapshotIndex::HashName(name)) : nullptr;
}

CSharedDataBuffer* CIncrementalMemDataObject::FindInBase(const char* name, uint64_t hash) const
{
    return m_pBase != nullptr ? m_pBase->Find(name, hash) : nullptr;
}

const CSharedDataBuffer* CIncrementalMemDataObject::GetCell(const char* name) const
{
    return Find(name);
}

// Touches neither stamps nor m_written, so it serves snapshots that are not filling and difference
// objects; during a fill, Store keeps those counts right.
void CIncrementalMemDataObject::Put(CSharedDataBuffer* pCell)
{
    if (CSharedDataBuffer* pReplaced = m_index.Put(pCell))
        pReplaced->ReleaseShare();
}

void CIncrementalMemDataObject::Dropped(CSharedDataBuffer* pCell)
{
    if (!IsFilling())
    {
        pCell->ReleaseShare();
        return;
    }
    // The mark must be read before it is overwritten: it alone tells a cell this snapshot holds a
    // share of from one merely borrowed from the base.
    const bool held = pCell->GetStamp() == m_fillStamp;
    // Marked before the release, since the cell may be gone afterwards. The mark tells a later
    // Keep that the index no longer holds this cell.
    pCell->SetStamp(m_fillStamp + 1);
    if (held)
    {
        --m_written;
        pCell->ReleaseShare();
    }
}

void CIncrementalMemDataObject::Store(CSharedDataBuffer* pCell)
{
    if (!IsFilling())
    {
        Put(pCell);
        return;
    }
    // Example with x = 5 in the base: writing 7 stores a new cell, m_written becomes 1 and the
    // borrowed cell gets the dropped mark. Writing 5 again brings the base's cell back through
    // Keep, m_written goes to 2, and dropping the cell of 7 returns it to 1, the number of stamped
    // cells in the index.
    pCell->SetStamp(m_fillStamp);
    ++m_written;
    if (CSharedDataBuffer* pReplaced = m_index.Put(pCell))
        Dropped(pReplaced);
}

void CIncrementalMemDataObject::Keep(CSharedDataBuffer* pBaseCell)
{
    if (!IsFilling())
    {
        Put(pBaseCell->AddShare());
        return;
    }
    const uint64_t stamp = pBaseCell->GetStamp();
    // The same value written twice in one fill: the share is already held and counted, and a
    // second one would never be released.
    if (stamp == m_fillStamp)
        return;
    if (stamp == m_fillStamp + 1)
    {
        // Replaced or removed earlier in this fill: enter it again.
        Store(pBaseCell->AddShare());
        return;
    }
    // Not touched in this fill, so the index still holds it from the base: confirm it in place.
    pBaseCell->AddShare();
    pBaseCell->SetStamp(m_fillStamp);
    ++m_written;
}

bool CIncrementalMemDataObject::Fill(const ISerialize& object)
{
    // Only an empty index can take over the base's. Otherwise the writes go straight into the
    // existing cells, and counting them from 1 rules out a write record, because the record can
    // then never be asked for at count 0.
    const bool empty = m_index.GetCount() == 0;
    if (m_pBase != nullptr && empty)
    {
        m_index.ShareAll(m_pBase->m_index);
        // Borrowed names may hold objects even if this fill writes none, and a wrong false here
        // would let a later probe be tried on a child that is not flat.
        m_holdsObjects = m_holdsObjects || m_pBase->m_holdsObjects;
        m_fillStamp = NextFillStamp();
        m_written = 0;
    }
    // The old record describes contents that this fill is about to change.
    m_pWriteRecord.reset();
    SFillWrites fillWrites;
    fillWrites.writes = empty ? 0 : 1;
    m_pFillWrites = &fillWrites;
    const bool result = object.Serialize(*this);
    // Runs while m_pFillWrites is still set, because it reads keepUnwritten there. The pointer
    // must then be cleared, as it refers to a local variable. A failed Serialize comes through
    // here too, so every cell left in the index has its share.
    EndFill();
    m_pFillWrites = nullptr;
    // A record describes the snapshot only when its writer wrote it alone.
    if (fillWrites.atRecordAsked == 0 && fillWrites.atRecordKept == fillWrites.writes)
        m_pWriteRecord = std::move(fillWrites.pRecord);
    return result;
}

SWriteRecord CIncrementalMemDataObject::GetBaseWriteRecord()
{
    if (m_pFillWrites == nullptr)
        return {};
    // Noted even when no record can be given: a first snapshot without base still notes 0 here and
    // can so keep a record for the snapshot built over it.
    m_pFillWrites->atRecordAsked = m_pFillWrites->writes;
    // IsFilling is tested before the base is used, since a fill stamp exists only with a base.
    if (m_pFillWrites->writes != 0 || !IsFilling() || m_written != 0 || m_pBase->m_pWriteRecord == nullptr)
        return {};
    return *m_pBase->m_pWriteRecord;
}

void CIncrementalMemDataObject::KeepWriteRecord(const SWriteRecord& record, bool partial)
{
    if (m_pFillWrites == nullptr)
        return;
    SFillWrites& fill = *m_pFillWrites;
    fill.pRecord = record.pParts != nullptr ? std::make_unique<SWriteRecord>(record) : nullptr;
    // A write made after this call raises the count, and Fill then discards the record: kept at 4
    // writes and ended at 5, it no longer covers the whole snapshot.
    fill.atRecordKept = fill.writes;
    // Only a writer handed the base's record can have left names out.
    fill.keepUnwritten = partial && fill.atRecordAsked == 0 && IsFilling();
}

void CIncrementalMemDataObject::EndFill()
{
    if (!IsFilling())
        return;
    if (m_pFillWrites != nullptr && m_pFillWrites->keepUnwritten)
    {
        // The writer wrote only what changed: the base's names not written again stay, shared.
        m_index.ForEach([this](CSharedDataBuffer* pCell) {
            // Borrowed cells get the share they lacked; stamping and counting them keeps m_written
            // equal to the number of stamped cells.
            if (pCell->GetStamp() != m_fillStamp)
            {
                pCell->AddShare();
                pCell->SetStamp(m_fillStamp);
                ++m_written;
            }
        });
    }
    else if (m_written != m_index.GetCount())
    {
        // Example: the base holds a, b and c, and the fill wrote a and c, so m_written is 2
        // against 3 cells and b has to go. The cells are collected first because removing changes
        // the index being walked.
        std::vector<CSharedDataBuffer*> notWritten;
        m_index.ForEach([&](CSharedDataBuffer* pCell) {
            if (pCell->GetStamp() != m_fillStamp)
                notWritten.push_back(pCell);
        });
        // The removed cell is not released here, because this snapshot never took a share of it.
        for (CSharedDataBuffer* pCell : notWritten)
            m_index.Remove(pCell->GetName(), pCell->GetHash());
    }
    m_fillStamp = 0;
}

bool CIncrementalMemDataObject::IsIncremental() const
{
    return m_incremental;
}

// The typed reads share one pattern: find the cell, then let its buffer deliver the value or
// refuse. With a null or absent name the output is left untouched.
bool CIncrementalMemDataObject::ReadBool(const char* name, bool& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadBool(value);
}

bool CIncrementalMemDataObject::ReadInt32(const char* name, int32_t& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadInt32(value);
}

bool CIncrementalMemDataObject::ReadInt64(const char* name, int64_t& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadInt64(value);
}

bool CIncrementalMemDataObject::ReadFloat32(const char* name, float& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadFloat32(value);
}

bool CIncrementalMemDataObject::ReadFloat64(const char* name, double& value)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadFloat64(value);
}

bool CIncrementalMemDataObject::ReadString(const char* name, char*& text)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadString(text);
}

bool CIncrementalMemDataObject::ReadData(const char* name, unsigned char*& data, int32_t& size)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadData(data, size);
}

bool CIncrementalMemDataObject::ReadData(const char* name, unsigned char*& data, size_t& size)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadData(data, size);
}

bool CIncrementalMemDataObject::ReadObject(const char* name, IDeSerialize& object)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadObject(object);
}

bool CIncrementalMemDataObject::ReadDataInto(const char* name, void* buffer, size_t& size)
{
    CSharedDataBuffer* pCell = Find(name);
    return pCell != nullptr && pCell->GetBuffer().ReadDataInto(buffer, size);
}

const Containers::IConstNamedAttributes* CIncrementalMemDataObject::GetContext() const
{
    return m_pContext;
}

bool CIncrementalMemDataObject::Exists(const char* name) const
{
    return Find(name) != nullptr;
}

// Compares with the base's cell, not with what this snapshot holds under the name at the moment,
// so a value changed and then changed back shares the base's cell again.
template <class TEquals, class TWrite>
bool CIncrementalMemDataObject::WriteValue(const char* name, TEquals equals, TWrite write)
{
    // Each write replaces what the name held.
    if (!IsStorableName(name))
    {
        // Remove counts the write itself, so Wrote is called only on the path below.
        Remove(name);
        return false;
    }
    Wrote();
    // Computed once and used for both the look-up in the base and the new cell.
    const uint64_t hash = CSnapshotIndex::HashName(name);
    CSharedDataBuffer* pBaseCell = FindInBase(name, hash);
    if (pBaseCell != nullptr && equals(pBaseCell->GetBuffer()))
    {
        Keep(pBaseCell);
        return true;
    }
    // Stays false even if a later write restores the base's value. That errs on the side of
    // changed: it may cost an extra object but never hides a difference.
    m_unchanged = false;
    auto* pCell = CSharedDataBuffer::Create(name, hash, m_pContext);
    write(pCell->GetBuffer());
    Store(pCell);
    return true;
}

// Both member functions must be of the same value kind, or a value would be compared as one kind
// and stored as another.
template <class T>
bool CIncrementalMemDataObject::WriteNumber(const char* name, const T& value, Equals<T> equals, Write<T> write)
{
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& cell) { return (cell.*equals)(value); },
        [&](CIncrementalDataBuffer& cell) { (cell.*write)(value); });
}

bool CIncrementalMemDataObject::WriteBool(const char* name, const bool& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsBool, &CIncrementalDataBuffer::WriteBool);
}

bool CIncrementalMemDataObject::WriteInt32(const char* name, const int32_t& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsInt32, &CIncrementalDataBuffer::WriteInt32);
}

bool CIncrementalMemDataObject::WriteInt64(const char* name, const int64_t& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsInt64, &CIncrementalDataBuffer::WriteInt64);
}

bool CIncrementalMemDataObject::WriteFloat32(const char* name, const float& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsFloat32, &CIncrementalDataBuffer::WriteFloat32);
}

bool CIncrementalMemDataObject::WriteFloat64(const char* name, const double& value)
{
    return WriteNumber(name, value, &CIncrementalDataBuffer::EqualsFloat64, &CIncrementalDataBuffer::WriteFloat64);
}

bool CIncrementalMemDataObject::WriteString(const char* name, const char* text)
{
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsString(text); },
        [&](CIncrementalDataBuffer& cell) { cell.WriteString(text); });
}

bool CIncrementalMemDataObject::WriteData(const char* name, const void* data, size_t size)
{
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& cell) { return cell.EqualsData(data, size); },
        [&](CIncrementalDataBuffer& cell) { cell.WriteData(data, size); });
}

// The caller owns the returned child even when result is false; a failed Serialize does not give
// null.
CIncrementalMemDataObject* CIncrementalMemDataObject::MakeChild(const ISerialize& object,
                                                                const CIncrementalMemDataObject* pChildBase,
                                                                const Containers::IConstNamedAttributes* pContext,
                                                                bool& result, bool& unchanged)
{
    auto* pChild = new CIncrementalMemDataObject(pChildBase, false, pContext);
    result = pChild->Fill(object);
    unchanged = pChild->IsUnchanged();
    return pChild;
}

bool CIncrementalMemDataObject::WriteObject(const char* name, const ISerialize& object)
{
    if (!IsStorableName(name))
    {
        Remove(name);
        return false;
    }
    Wrote();
    const uint64_t hash = CSnapshotIndex::HashName(name);
    CSharedDataBuffer* pBaseCell = FindInBase(name, hash);
    // Set before the outcome is known and kept if the object fails. A needless true only costs the
    // probe shortcut.
    m_holdsObjects = true;
    // A base child of values only is first compared in place: unchanged, its cell is kept and
    // no child object is made.
    if (pBaseCell != nullptr)
    {
        // Null when the base held a plain value under this name. The new child then has no base
        // and counts as changed.
        const CIncrementalMemDataObject* pBaseChild = pBaseCell->GetBuffer().GetChild();
        if (pBaseChild != nullptr && !pBaseChild->m_holdsObjects && CUnchangedProbe::Follows(*pBaseChild))
        {
            CUnchangedProbe probe(*pBaseChild, m_pContext);
            // One write may run Serialize twice, first into the probe and then into a real child,
            // so the object must write the same values each time.
            const bool serialized = object.Serialize(probe);
            if (probe.IsUnchanged(serialized))
            {
                Keep(pBaseCell);
                return true;
            }
        }
    }
    bool result = false;
    bool childUnchanged = false;
    // Owned here until it is attached to a cell, so a failed or unchanged child is deleted on
    // return.
    std::unique_ptr<CIncrementalMemDataObject> pChild(
        MakeChild(object, pBaseCell != nullptr ? pBaseCell->GetBuffer().GetChild() : nullptr, m_pContext, result,
                  childUnchanged));
    m_unchanged = m_unchanged && childUnchanged;
    if (!result)
    {
        // During a fill the index may still list the base's cell under this name; without the
        // removal a failed object would appear to hold its old state.
        Remove(name);
        return false;
    }
    if (childUnchanged)
    {
        // An unchanged child has a base, so the base holds an object cell under the name.
        Keep(pBaseCell);
        return true;
    }
    auto* pCell = CSharedDataBuffer::Create(name, hash, m_pContext);
    pCell->GetBuffer().Attach(pChild.release(), CIncrementalDataBuffer::kChildLength, eDataBufferObject);
    Store(pCell);
    return true;
}

bool CIncrementalMemDataObject::Clear()
{
    Wrote();
    // In the middle of a fill this also gives up the borrowed index. Later values equal to the
    // base's still share its cells, now entered directly.
    ReleaseAll();
    m_pWriteRecord.reset();
    m_unchanged = false;
    return true;
}

// Leaves m_unchanged alone, because IsUnchanged notices a missing name by comparing counts.
bool CIncrementalMemDataObject::Remove(const char* name)
{
    Wrote();
    if (name != nullptr)
    {
        if (CSharedDataBuffer* pRemoved = m_index.Remove(name, CSnapshotIndex::HashName(name)))
            Dropped(pRemoved);
    }
    return true;
}

void CIncrementalMemDataObject::SetBase(const CIncrementalMemDataObject* pBase)
{
    // Borrowed cells must get their share or leave the index while the old base is still there to
    // keep them alive.
    EndFill();
    m_pBase = pBase;
    m_unchanged = false;
    if (pBase != nullptr)
        return;
    // Child objects made here may still point at children of the dropped base. A child
    // without base has no linked descendants, so the walk stops there.
    m_index.ForEach([](CSharedDataBuffer* pCell) {
        CIncrementalMemDataObject* pChild = pCell->GetBuffer().GetChild();
        if (pChild != nullptr && pChild->m_pBase != nullptr)
            pChild->SetBase(nullptr);
    });
}

void CIncrementalMemDataObject::ResetUnchanged()
{
    m_unchanged = m_pBase != nullptr;
}

// While the flag is true, the names written all match the base's, so equal counts mean equal sets
// of names. With 3 names in the base and 2 here, the flag alone would wrongly report no change.
bool CIncrementalMemDataObject::IsUnchanged() const
{
    // A snapshot that dropped values the base holds has changed too.
    return m_unchanged && m_pBase != nullptr && m_index.GetCount() == m_pBase->m_index.GetCount();
}



namespace {

// The state of one level of a difference.
struct SDifference
{
    SDifference(const CIncrementalMemDataObject& fromObject, CIncrementalMemDataObject& outObject)
        : from(fromObject), out(outObject)
    {
    }

    const CIncrementalMemDataObject& from;
    CIncrementalMemDataObject& out;
    // Names of to that from holds too.
    size_t held = 0;
    // Stays true while every value of to has gone into out.
    bool complete = true;
    // What to shares with from: cells one by one and whole index subtrees.
    std::vector<CSharedDataBuffer*> sharedCells;
    // Neither list takes a share; the entries stay valid because to is not changed during the
    // call.
    std::vector<const void*> sharedNodes;
};

} // namespace

// Example: from holds a, b and c, and to shares a, has a new cell for b and lacks c. The walk puts
// b into out and sets a aside, so held is 2 against 3. The missing c then makes the difference
// complete: a is added back and out is not marked incremental.
bool CIncrementalMemDataObject::DiffSnapshots(const CIncrementalMemDataObject& from,
                                              const CIncrementalMemDataObject& to, CIncrementalMemDataObject& out)
{
    // Both directions are accepted: for redo from is the base of to, for undo to is the base of
    // from.
    if (to.m_pBase != &from && from.m_pBase != &to)
        return false;
    SDifference difference(from, out);
    const auto visit = [](CSharedDataBuffer* pCell, void* pArgument) {
        SDifference& d = *static_cast<SDifference*>(pArgument);
        const CSharedDataBuffer* pFromCell = d.from.Find(pCell->GetName(), pCell->GetHash());
        if (pFromCell == nullptr)
        {
            d.out.Put(pCell->AddShare());
            return;
        }
        ++d.held;
        // Comparing addresses is enough to find an unchanged value, because an equal value written
        // over its base shares the base's cell.
        if (pFromCell == pCell)
        {
            d.sharedCells.push_back(pCell);
            d.complete = false;
            return;
        }
        const CIncrementalMemDataObject* pToChild = pCell->GetBuffer().GetChild();
        const CIncrementalMemDataObject* pFromChild = pFromCell->GetBuffer().GetChild();
        if (pToChild != nullptr && pFromChild != nullptr)
        {
            auto pChildDiff = std::make_unique<CIncrementalMemDataObject>(d.out.m_pContext);
            // Children that are not neighbours take the complete child below.
            if (DiffSnapshots(*pFromChild, *pToChild, *pChildDiff))
            {
                // The child left values out, so a reader must not take this level as complete
                // either.
                if (pChildDiff->IsIncremental())
                    d.complete = false;
                auto* pDiffCell =
                    CSharedDataBuffer::Create(pCell->GetName(), pCell->GetHash(), pChildDiff->m_pContext);
                pDiffCell->GetBuffer().Attach(pChildDiff.release(), CIncrementalDataBuffer::kChildLength,
                                              eDataBufferObject);
                d.out.Put(pDiffCell);
                return;
            }
        }
        d.out.Put(pCell->AddShare());
    };
    const auto skip = [](const void* pShared, size_t count, void* pArgument) {
        SDifference& d = *static_cast<SDifference*>(pArgument);
        // A shared subtree is skipped without visiting its cells, so its whole count is added;
        // otherwise its names would look missing from to.
        d.held += count;
        d.sharedNodes.push_back(pShared);
        d.complete = false;
    };
    to.m_index.VisitNotShared(from.m_index, visit, skip, &difference);
    // A name that from holds and to lacks is reset only by a complete difference.
    if (difference.held < from.m_index.GetCount())
    {
        const auto share = [](CSharedDataBuffer* pCell, void* pArgument) {
            static_cast<CIncrementalMemDataObject*>(pArgument)->Put(pCell->AddShare());
        };
        for (CSharedDataBuffer* pCell : difference.sharedCells)
            share(pCell, &out);
        // Subtrees skipped earlier are walked only now, when their cells are really needed.
        for (const void* pShared : difference.sharedNodes)
            CSnapshotIndex::ForEachInShared(pShared, share, &out);
        difference.complete = true;
    }
    // If nothing was left out, out is complete even though it came from a comparison, for instance
    // when every value changed.
    out.m_incremental = !difference.complete;
    return true;
}

} // namespace Vantry::Serialization
