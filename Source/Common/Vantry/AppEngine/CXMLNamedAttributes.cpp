#include "Vantry/AppEngine/CXMLNamedAttributes.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

#include <optional>

namespace Vantry::AppEngine {

namespace {

const char kEncoding[] = "UTF-8";

const char* AsText(const xercesc::TranscodeToStr& text)
{
    const XMLByte* bytes = text.str();
    return bytes != nullptr ? reinterpret_cast<const char*>(bytes) : "";
}

} // namespace

void CXMLNamedAttributes::SetXMLValue(const XMLCh* name, const XMLCh* value)
{
    if (name == nullptr || xercesc::XMLPlatformUtils::fgTransService == nullptr)
        return;
    try
    {
        const xercesc::TranscodeToStr name8(name, kEncoding);
        std::optional<xercesc::TranscodeToStr> value8;
        if (value != nullptr)
            value8.emplace(value, kEncoding);
        SetValue(AsText(name8), value8 ? AsText(*value8) : "");
    }
    catch (const xercesc::XMLException&)
    {
        // Not representable (an unpaired surrogate): the attribute is left out.
    }
}

} // namespace Vantry::AppEngine
