#pragma once

#include "Vantry/Serialization/CIncrementalDataBuffer.h"

#include <cstddef>
#include <cstdint>

namespace Vantry::Serialization {

// A snapshot cell held by share: made with one share, freed with its value (a child
// object included) when the last share is released. Snapshots hold it only through
// AddShare/ReleaseShare. The cell carries the name it is held under (every snapshot holds
// it under that name) and the name's key in the snapshot index.
class CSharedDataBuffer
{
public:
    // A new empty cell (kind "None") with one share, the name copied into it; hash is
    // CSnapshotIndex::HashName (name).
    static CSharedDataBuffer* Create(const char* name, uint64_t hash, const Containers::IConstNamedAttributes* pContext);
    CSharedDataBuffer(const CSharedDataBuffer&) = delete;
    CSharedDataBuffer& operator=(const CSharedDataBuffer&) = delete;

    CIncrementalDataBuffer& GetBuffer() { return m_buffer; }
    const CIncrementalDataBuffer& GetBuffer() const { return m_buffer; }
    int32_t GetShareCount() const { return m_shares; }
    const char* GetName() const { return reinterpret_cast<const char*>(this + 1); }
    uint64_t GetHash() const { return m_hash; }

    // Marks what a snapshot being filled did with the cell (see CIncrementalMemDataObject::Fill).
    uint64_t GetStamp() const { return m_stamp; }
    void SetStamp(uint64_t stamp) const { m_stamp = stamp; }

    // Returns this, for storing the new share.
    CSharedDataBuffer* AddShare();
    // Deletes the cell when this was its last share.
    void ReleaseShare();

private:
    CSharedDataBuffer(uint64_t hash, const Containers::IConstNamedAttributes* pContext);
    ~CSharedDataBuffer() = default;

    // The name follows the object in the same allocation.
    CIncrementalDataBuffer m_buffer;
    uint64_t m_hash;
    mutable uint64_t m_stamp = 0;
    int32_t m_shares = 1;
};

} // namespace Vantry::Serialization
