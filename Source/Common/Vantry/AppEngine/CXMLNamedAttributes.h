#pragma once

#include "Vantry/Containers/CNamedAttributes.h"

#include <xercesc/util/XercesDefs.hpp>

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

} // namespace Vantry::AppEngine
