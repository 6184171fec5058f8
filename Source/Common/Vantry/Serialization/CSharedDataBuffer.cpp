#include "Vantry/Serialization/CSharedDataBuffer.h"

namespace Vantry::Serialization {

CSharedDataBuffer::CSharedDataBuffer(size_t size, const Containers::IConstNamedAttributes* pContext)
    : m_buffer(size, pContext)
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
