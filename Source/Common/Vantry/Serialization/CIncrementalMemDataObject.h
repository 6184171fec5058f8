#pragma once

#include "Vantry/Serialization/CSnapshotIndex.h"
#include "Vantry/Serialization/IReadWriteDataStream.h"

#include <memory>

namespace Vantry::Serialization {

class CIncrementalDataBuffer;
class CSharedDataBuffer;

// An in-memory snapshot of a whole state, built over the snapshot before it (its base): a
// written value equal to the base's value of the same name shares the base's cell instead
// of a copy, at every depth of nested objects. The snapshot is complete: reads are answered
// from its own cells only, never through the base. Filled through Fill, its index of cells
// starts as the base's and is copied only along the paths of the names that changed, so a
// snapshot costs memory with the change, not with the state. Names are case-sensitive; reads
// are strictly typed.
class CIncrementalMemDataObject : public virtual IReadWriteDataStream
{
public:
    // A snapshot over the base (not owned, may be null). The context (not owned) goes to
    // every cell and child object made here.
    CIncrementalMemDataObject(const CIncrementalMemDataObject* pBase, bool incremental,
                              const Containers::IConstNamedAttributes* pContext);
    // A difference object: no base, not incremental until a difference is computed into it.
    explicit CIncrementalMemDataObject(const Containers::IConstNamedAttributes* pContext);
    CIncrementalMemDataObject(const CIncrementalMemDataObject&) = delete;
    CIncrementalMemDataObject& operator=(const CIncrementalMemDataObject&) = delete;

    bool IsIncremental() const override;
    bool ReadBool(const char* name, bool& value) override;
    bool ReadInt32(const char* name, int32_t& value) override;
    bool ReadInt64(const char* name, int64_t& value) override;
    bool ReadFloat32(const char* name, float& value) override;
    bool ReadFloat64(const char* name, double& value) override;
    bool ReadString(const char* name, char*& text) override;
    bool ReadData(const char* name, unsigned char*& data, int32_t& size) override;
    bool ReadData(const char* name, unsigned char*& data, size_t& size) override;
    bool ReadObject(const char* name, IDeSerialize& object) override;
    bool ReadDataInto(const char* name, void* buffer, size_t& size) override;
    const Containers::IConstNamedAttributes* GetContext() const override;
    ~CIncrementalMemDataObject() override;

    virtual bool Exists(const char* name) const;

    // Every write replaces what the name held. A null or empty name stores nothing and fails.
    bool WriteBool(const char* name, const bool& value) override;
    bool WriteInt32(const char* name, const int32_t& value) override;
    bool WriteInt64(const char* name, const int64_t& value) override;
    bool WriteFloat32(const char* name, const float& value) override;
    bool WriteFloat64(const char* name, const double& value) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteData(const char* name, const void* data, size_t size) override;
    // The name keeps no value when the object's Serialize fails.
    bool WriteObject(const char* name, const ISerialize& object) override;
    // While filling over a base, before anything was written: the record the base kept.
    SWriteRecord GetBaseWriteRecord() override;
    // The record is kept when its writer was the only writer of this fill.
    void KeepWriteRecord(const SWriteRecord& record, bool partial) override;

    // Releases every value; the snapshot is no longer unchanged.
    virtual bool Clear();
    // Succeeds also for a null or absent name.
    virtual bool Remove(const char* name);

    const CIncrementalMemDataObject* GetBase() const { return m_pBase; }
    // Clears the unchanged flag. Null detaches the snapshot (and the child objects inside
    // it) from the snapshot it was built over: nothing is copied, it already holds every value.
    void SetBase(const CIncrementalMemDataObject* pBase);
    // Before the snapshot is written anew.
    void ResetUnchanged();
    // True when there is a base and the values written, at every depth, are exactly the
    // base's: the same names, kinds and values. Meaningful right after the snapshot is filled.
    bool IsUnchanged() const;
    // Lets the object write itself into this empty snapshot and returns its result. With a base,
    // the snapshot starts as the base's index and the values written again unchanged cost no
    // memory; names of the base not written again are dropped at the end. Child objects are
    // filled this way. The snapshot is not read while it is being filled.
    bool Fill(const ISerialize& object);
    // A new child object over the base child (may be null), filled by the object; result is the
    // object's, unchanged the child's IsUnchanged.
    static CIncrementalMemDataObject* MakeChild(const ISerialize& object, const CIncrementalMemDataObject* pChildBase,
                                                const Containers::IConstNamedAttributes* pContext, bool& result,
                                                bool& unchanged);

    // The cell held under the name, or null.
    const CSharedDataBuffer* GetCell(const char* name) const;
    int GetCount() const { return static_cast<int>(m_index.GetCount()); }

    // Fills out (a difference object) with the cells of to that differ from from, so that a
    // reader holding from's state reaches to's state. Fails, leaving out as it was, unless one
    // of the two snapshots is the other's base. out becomes incremental when it left a value out.
    static bool DiffSnapshots(const CIncrementalMemDataObject& from, const CIncrementalMemDataObject& to,
                              CIncrementalMemDataObject& out);

private:
    CSharedDataBuffer* Find(const char* name) const;
    CSharedDataBuffer* Find(const char* name, uint64_t hash) const { return m_index.Find(name, hash); }
    CSharedDataBuffer* FindInBase(const char* name, uint64_t hash) const;
    // Enters the cell (the caller's share) under its name, releasing what the name held.
    void Put(CSharedDataBuffer* pCell);
    // Enters the base's cell that holds the value written.
    void Keep(CSharedDataBuffer* pBaseCell);
    // Enters a new cell (the caller's share).
    void Store(CSharedDataBuffer* pCell);
    // A cell left the index: released when this snapshot held a share of it.
    void Dropped(CSharedDataBuffer* pCell);
    bool IsFilling() const { return m_fillStamp != 0; }
    // Counts a write (or removal) of the fill.
    void Wrote()
    {
        if (m_pFillWrites != nullptr)
            ++m_pFillWrites->writes;
    }
    // Drops the base's names not written again.
    void EndFill();
    // Shares the base's cell when equals finds it holding the value, else stores a new cell
    // written by write.
    template <class TEquals, class TWrite>
    bool WriteValue(const char* name, TEquals equals, TWrite write);
    template <class T>
    using Equals = bool (CIncrementalDataBuffer::*)(const T&) const;
    template <class T>
    using Write = bool (CIncrementalDataBuffer::*)(const T&);
    template <class T>
    bool WriteNumber(const char* name, const T& value, Equals<T> equals, Write<T> write);
    void ReleaseAll();

    const CIncrementalMemDataObject* m_pBase;
    CSnapshotIndex m_index;
    bool m_unchanged;
    bool m_incremental;
    const Containers::IConstNamedAttributes* m_pContext;
    // While filling over the base's index: the stamp of this fill (even, never 0) marks the cells
    // written in it, the stamp + 1 the cells it replaced or removed; the index may still hold
    // cells of the base not written again, of which this snapshot holds no share.
    uint64_t m_fillStamp = 0;
    // Cells marked with the fill's stamp.
    size_t m_written = 0;
    // False while no object was ever written here (nor held by the base shared at a fill): the
    // snapshot then holds values only.
    bool m_holdsObjects = false;
    // During a fill: the writes made, the writes made when the record was asked for and when it
    // was handed back (none: SIZE_MAX), and whether the base's names not written again stay.
    struct SFillWrites
    {
        size_t writes = 0;
        size_t atRecordAsked = SIZE_MAX;
        size_t atRecordKept = SIZE_MAX;
        bool keepUnwritten = false;
        std::unique_ptr<SWriteRecord> pRecord;
    };
    // The record of a writer that wrote the whole snapshot (see IWriteDataStream::GetBaseWriteRecord).
    std::unique_ptr<SWriteRecord> m_pWriteRecord;
    // The fill's writes while Fill runs, else null.
    SFillWrites* m_pFillWrites = nullptr;
};

} // namespace Vantry::Serialization
