/*
 * Formats a double through a string stream and hands the text to the caller's string.
 */
#include "Vantry/CoreUtilities/FormatDoubleText.h"

#include <locale>
#include <sstream>

namespace Vantry::CoreUtilities {

void FormatDoubleText(double value, Core::CCharString& out, bool fixed, bool shrink)
{
    std::ostringstream stream;
    // The classic locale guarantees a point as decimal separator and no digit grouping.
    stream.imbue(std::locale::classic());
    stream.precision(20);
    if (fixed)
        stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream << value;
    // Returning here leaves the caller's previous text in place.
    if (stream.fail())
        return;
    const std::string text = stream.str();
    out.AssignCString(text.c_str(), shrink);
}

} // namespace Vantry::CoreUtilities
