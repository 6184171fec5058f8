/*
 * Formats an int through a string stream and reports whether the caller's string was replaced.
 */
#include "Vantry/CoreUtilities/IntToString.h"

#include <locale>
#include <sstream>

namespace Vantry::CoreUtilities {

bool IntToString(const int& value, Core::CCharString& out, bool allowShrink, bool fixed)
{
    std::ostringstream stream;
    // Without this a global locale with digit grouping could put separators into 1234567.
    stream.imbue(std::locale::classic());
    stream.precision(14);
    if (fixed)
        stream.setf(std::ios::fixed, std::ios::floatfield);
    stream << value;
    if (stream.fail())
        return false;
    // The temporary string lives until the call ends, so its pointer stays valid for the copy.
    out.AssignCString(stream.str().c_str(), allowShrink);
    return true;
}

} // namespace Vantry::CoreUtilities
