/*
 * Puts a reference-counted value and its name into one memory block, so a single allocation and a
 * single release serve both.
 */
#include "Vantry/Serialization/CSharedDataBuffer.h"

#include <cstring>
#include <new>

namespace Vantry::Serialization {

CSharedDataBuffer::CSharedDataBuffer(uint64_t hash, const Containers::IConstNamedAttributes* pContext)
    : m_buffer(0, pContext), m_hash(hash)
{
}

CSharedDataBuffer* CSharedDataBuffer::Create(const char* name, uint64_t hash,
                                             const Containers::IConstNamedAttributes* pContext)
{
    // Counts the closing null too: the name "ab" adds 3 bytes behind the object.
    const size_t length = std::strlen(name) + 1;
    void* pMemory = ::operator new(sizeof(CSharedDataBuffer) + length);
    auto* pCell = new (pMemory) CSharedDataBuffer(hash, pContext);
    std::memcpy(static_cast<char*>(pMemory) + sizeof(CSharedDataBuffer), name, length);
    return pCell;
}

CSharedDataBuffer* CSharedDataBuffer::AddShare()
{
    ++m_shares;
    return this;
}

void CSharedDataBuffer::ReleaseShare()
{
    if (--m_shares != 0)
        return;
    // The block came from raw operator new, so the destructor is called by hand before the memory
    // goes back.
    this->~CSharedDataBuffer();
    ::operator delete(static_cast<void*>(this));
}

} // namespace Vantry::Serialization
