#pragma once

#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/Core/CCharString.h"

namespace Vantry::AppEngine {

// A parser that writes the elements fed to it (a replayed recording) as XML text: one tag per
// line, every element with an explicit end tag, attribute values escaped, no text content.
// Registered handlers (the directives) still run; the elements they take are not written.
class CSkinParserToXmlString : public CSkinParser
{
public:
    // The log (not owned) must outlive the parser and must not be null.
    explicit CSkinParserToXmlString(Core::IMessageLog* pLog);

    // The text written so far.
    Core::CCharString xmlText;

protected:
    bool DispatchElementStart(const char* name, const Containers::IConstNamedAttributes& attributes,
                              bool& handled) override;
    bool DispatchElementEnd(const char* name, bool& handled) override;
};

} // namespace Vantry::AppEngine
