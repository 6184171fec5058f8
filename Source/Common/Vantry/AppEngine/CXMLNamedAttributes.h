#pragma once

#include "Vantry/Containers/CNamedAttributes.h"

#include <xercesc/util/XercesDefs.hpp>

#include <string>

namespace Vantry::AppEngine {

// Named attributes filled from the XML parser's attributes. Texts are transcoded from
// the parser's UTF-16 to UTF-8, whatever the process locale; the XML platform must be
// initialised (as it is while the parser runs).
class CXMLNamedAttributes : public Containers::CNamedAttributes
{
public:
    CXMLNamedAttributes() = default;
    ~CXMLNamedAttributes() override = default;

    // Sets the attribute (replacing an existing text). A null name, or a text that
    // cannot be transcoded, sets nothing; a null value counts as "".
    virtual void SetXMLValue(const XMLCh* name, const XMLCh* value);
};

// The parser's UTF-16 text (null: "") as UTF-8 in out; false, with out unspecified, for a text
// holding an unpaired surrogate.
bool XMLTextToUtf8(const XMLCh* text, std::string& out);

} // namespace Vantry::AppEngine
