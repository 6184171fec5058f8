/*
 * Converts attribute names and values from UTF-16 to UTF-8 and stores them as named attributes.
 * SetXMLValue passes both texts through XMLTextToUtf8, which does its own encoding, and sets the
 * attribute only when both succeed.
 */
#include "Vantry/AppEngine/CXMLNamedAttributes.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace Vantry::AppEngine {

bool XMLTextToUtf8(const XMLCh* text, std::string& out)
{
    out.clear();
    if (text == nullptr)
        return true;
    for (const XMLCh* p = text; *p != 0; ++p)
    {
        uint32_t code = *p;
        if (code < 0x80)
        {
            out.push_back(static_cast<char>(code));
            continue;
        }
        // Looking at p[1] stays within the text: at the last character it is the closing zero,
        // which is below 0xDC00 and so refused.
        if (code >= 0xD800 && code <= 0xDFFF)
        {
            // A high surrogate must be followed by a low one.
            if (code >= 0xDC00 || p[1] < 0xDC00 || p[1] > 0xDFFF)
                return false;
            // For D83D DE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (code < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        }
        else if (code < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        }
        // The last byte is common to all the longer forms: 0xE9 gives 0xC3 above and 0xA9 here.
        if (code >= 0x80)
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return true;
}

void CXMLNamedAttributes::SetXMLValue(const XMLCh* name, const XMLCh* value)
{
    // A null transcoding service means that the XML platform is not initialised.
    if (name == nullptr || xercesc::XMLPlatformUtils::fgTransService == nullptr)
        return;
    // Reused between calls: a parse sets every attribute of every element here.
    thread_local std::string name8;
    thread_local std::string value8;
    // Not representable (an unpaired surrogate): the attribute is left out.
    if (!XMLTextToUtf8(name, name8) || !XMLTextToUtf8(value, value8))
        return;
    SetValue(name8.c_str(), value8.c_str());
}

} // namespace Vantry::AppEngine
