#include "Vantry/Serialization/SaveXmlFileReplacing.h"

#include "Vantry/Serialization/CXmlDataObject.h"

#include <cstdio>
#include <string>

namespace Vantry::Serialization {

bool SaveXmlFileReplacing(const CXmlDataObject& document, const char* pPath)
{
    if (pPath == nullptr || *pPath == '\0')
        return false;
    const std::string temporary = std::string(pPath) + ".tmp";
    if (!document.SaveFile(temporary.c_str()) || std::rename(temporary.c_str(), pPath) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace Vantry::Serialization
