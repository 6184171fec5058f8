#include "Vantry/CoreUtilities/FormatDoubleText.h"

#include <locale>
#include <sstream>

namespace Vantry::CoreUtilities {

void FormatDoubleText(double value, Core::CCharString& out)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(20);
    stream << value;
    out = stream.str().c_str();
}

} // namespace Vantry::CoreUtilities
