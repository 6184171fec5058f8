#include "Vantry/Serialization/CSharedDataBuffer.h"

namespace Vantry::Serialization {

CSharedDataBuffer::CSharedDataBuffer(const char* name, uint64_t hash, size_t size,
                                     const Containers::IConstNamedAttributes* pContext)
    : m_buffer(size, pContext), m_name(name), m_hash(hash)
{
}

CSharedDataBuffer* CSharedDataBuffer::AddShare()
{
    ++m_shares;
    return this;
}

void CSharedDataBuffer::ReleaseShare()
{
    if (--m_shares == 0)
        delete this;
}

} // namespace Vantry::Serialization
