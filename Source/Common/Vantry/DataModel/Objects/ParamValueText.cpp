/*
 * Converts param values to and from text according to the param type, and rounds values to a
 * number of digits. Parsing tries the readers that suit the type, and a failed reader leaves the
 * output value untouched.
 */
#include "Vantry/DataModel/Objects/ParamValueText.h"

#include "Vantry/Core/StringUtilities.h"
#include "Vantry/DataModel/Objects/ParamType.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vantry::DataModel::Objects {

namespace {

bool ParseInteger(const char* pText, double& value)
{
    char* pEnd = nullptr;
    // strtoll stops at the first character that is not part of the number, so "12abc" gives 12 and
    // "1.9" gives 1.
    const long long parsed = std::strtoll(pText, &pEnd, 10);
    if (pEnd == pText)
        return false;
    value = static_cast<double>(parsed);
    return true;
}

bool ParseWord(const char* pText, double& value)
{
    if (std::strcmp(pText, "true") == 0 || std::strcmp(pText, "yes") == 0)
        value = 1.0;
    else if (std::strcmp(pText, "false") == 0 || std::strcmp(pText, "no") == 0)
        value = 0.0;
    else
        return false;
    return true;
}

bool ParseReal(const char* pText, double& value)
{
    double parsed = 0.0;
    if (Core::ParseDouble(pText, parsed) == 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace

bool ParseValueText(const char* pText, double& value, int type)
{
    if (!pText)
        return false;
    // Numbers are tried before words, and a number is not limited to 0 or 1: "2" gives 2.
    if (IsTwoStateParamType(type))
        return ParseInteger(pText, value) || ParseWord(pText, value);
    if (type == eParamTypeInteger)
        return ParseInteger(pText, value);
    return ParseReal(pText, value);
}

Core::CCharString FormatValueByType(int type, double value)
{
    // The largest double needs 309 digits before the point, so 512 characters hold any value with
    // sign and decimals.
    char buffer[512];
    const bool integral = IsTwoStateParamType(type) || type == eParamTypeInteger;
    const int length = integral ? std::snprintf(buffer, sizeof buffer, "%.0f", value)
                                : std::snprintf(buffer, sizeof buffer, "%.2f", value);
    if (length < 0)
        buffer[0] = '\0';
    return Core::CCharString(buffer);
}

double RoundToSignificantDigits(int digits, double value)
{
    // Zero has no logarithm, so it must leave before log10 is reached.
    if (value == 0.0 || !std::isfinite(value))
        return value;
    // Negative values are rounded by magnitude, which sends halves away from zero: -2.5 with 0
    // digits gives -3.
    if (value < 0.0)
        return -RoundToSignificantDigits(digits, -value);
    if (digits <= 0)
        return std::floor(value + 0.5);
    // For 1234 and 3 digits the exponent is 4 and the scale 0.1; 123.4 rounds to 123, and dividing
    // by the scale gives 1230.
    const int exponent = static_cast<int>(std::log10(value) + 1.0);
    const double scale = std::pow(10.0, static_cast<double>(digits) - static_cast<double>(exponent));
    const double rounded = std::floor(value * scale + 0.5) / scale;
    // A scale beyond the range of doubles (a huge digit count, values near the denormals)
    // leaves nothing to round.
    return std::isfinite(rounded) ? rounded : value;
}

} // namespace Vantry::DataModel::Objects
