#pragma once

#include "Vantry/Serialization/CIncrementalDataBuffer.h"

#include <cstddef>
#include <cstdint>

namespace Vantry::Serialization {

// A snapshot cell held by share: made with one share, freed with its value (a child
// object included) when the last share is released. Snapshots hold it only through
// AddShare/ReleaseShare.
class CSharedDataBuffer
{
public:
    // An empty cell (kind "None") with one share.
    CSharedDataBuffer(size_t size, const Containers::IConstNamedAttributes* pContext);
    CSharedDataBuffer(const CSharedDataBuffer&) = delete;
    CSharedDataBuffer& operator=(const CSharedDataBuffer&) = delete;

    CIncrementalDataBuffer& GetBuffer() { return m_buffer; }
    const CIncrementalDataBuffer& GetBuffer() const { return m_buffer; }
    int32_t GetShareCount() const { return m_shares; }

    // Returns this, for storing the new share.
    CSharedDataBuffer* AddShare();
    // Deletes the cell when this was its last share.
    void ReleaseShare();

private:
    ~CSharedDataBuffer() = default;

    CIncrementalDataBuffer m_buffer;
    int32_t m_shares = 1;
};

} // namespace Vantry::Serialization
