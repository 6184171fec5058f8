/*
 * Probes an incremental stream for "isNull" and "type" and keeps only what was found, so a caller
 * can choose how to read the object; finding neither still counts as success.
 */
#include "Vantry/Serialization/CTypeDeSerializerTester.h"

#include "Vantry/Serialization/IReadDataStream.h"

namespace Vantry::Serialization {

bool CTypeDeSerializerTester::DeSerialize(IReadDataStream& stream)
{
    m_incremental = stream.IsIncremental();
    m_tested = true;
    if (m_incremental)
    {
        bool isNull = false;
        m_isNullFound = stream.ReadBool("isNull", isNull);
        m_isNull = m_isNullFound && isNull;

        char* type = nullptr;
        m_typeFound = stream.ReadString("type", type);
        // Only the presence of the type matters here, so its text is dropped.
        delete[] type;
    }
    return true;
}

} // namespace Vantry::Serialization
