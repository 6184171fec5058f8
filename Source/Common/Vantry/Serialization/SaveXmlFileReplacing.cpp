/*
 * Saves an XML document by handing System::WriteFileReplacing a callback that writes it into the
 * given file and returns whether that worked.
 */
#include "Vantry/Serialization/SaveXmlFileReplacing.h"

#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/System/WriteFileReplacing.h"

namespace Vantry::Serialization {

bool SaveXmlFileReplacing(const CXmlDataObject& document, const char* pPath)
{
    return System::WriteFileReplacing(pPath, [&document](std::FILE* file) { return document.SaveToStream(file); });
}

} // namespace Vantry::Serialization
