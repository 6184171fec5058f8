/*
 * Turns a parse into XML text: the base parser carries out the elements it knows, and those it
 * leaves unhandled are appended to xmlText. Start and end tags are decided separately, so the
 * output is balanced only if the base class gives the same answer for both.
 */
#include "Vantry/AppEngine/CSkinParserToXmlString.h"

#include "Vantry/Containers/IConstValueIterator.h"
#include "Vantry/Serialization/XmlEscaping.h"

#include <memory>

namespace Vantry::AppEngine {

CSkinParserToXmlString::CSkinParserToXmlString(Core::IMessageLog* pLog) : CSkinParser(pLog)
{
}

bool CSkinParserToXmlString::DispatchElementStart(const char* name,
                                                  const Containers::IConstNamedAttributes& attributes, bool& handled)
{
    // The base class must run first, because it sets the flag tested next.
    const bool result = CSkinParser::DispatchElementStart(name, attributes, handled);
    if (!handled)
    {
        xmlText.Append("<");
        xmlText.Append(name);
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
        for (names->Begin(); !names->IsEnd(); names->Next())
        {
            const char* attributeName = names->GetValue();
            // Only attribute values are escaped; element and attribute names are written as they
            // are.
            const Core::CCharString value(Serialization::EscapeXmlText(attributes.GetValue(attributeName)), true);
            xmlText.Append(" ");
            xmlText.Append(attributeName);
            xmlText.Append("=\"");
            xmlText.Append(value.GetString());
            xmlText.Append("\"");
        }
        xmlText.Append(">\n");
    }
    // Set in both cases, so the caller sees every element as handled, while the base class's
    // result is passed on unchanged.
    handled = true;
    return result;
}

bool CSkinParserToXmlString::DispatchElementEnd(const char* name, bool& handled)
{
    const bool result = CSkinParser::DispatchElementEnd(name, handled);
    if (!handled)
    {
        xmlText.Append("</");
        xmlText.Append(name);
        xmlText.Append(">\n");
    }
    handled = true;
    return result;
}

} // namespace Vantry::AppEngine
