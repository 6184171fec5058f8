#pragma once

#include "Vantry/Core/CCharString.h"

#include <cstdint>

namespace Vantry::Serialization {

// The text form of stored numbers in the text data objects (XML, INI), always in the
// C locale: bools "1"/"0", integers in decimal, 32-bit floats with 11 and 64-bit floats
// with 20 significant digits as %g prints them. False when the value cannot be printed.
bool PrintDataValue(bool value, Core::CCharString& text);
bool PrintDataValue(int32_t value, Core::CCharString& text);
bool PrintDataValue(int64_t value, Core::CCharString& text);
bool PrintDataValue(float value, Core::CCharString& text);
bool PrintDataValue(double value, Core::CCharString& text);

// Parses a stored number by stream extraction in the C locale: leading white space is
// skipped and the valid prefix converted. Text that holds no number gives 0 (false for a
// bool; a bool is true for any non-zero number); integers out of range give the nearest
// limit; the infinity and NaN texts that the printer writes read back as such.
void ParseDataValue(const char* text, bool& value);
void ParseDataValue(const char* text, int32_t& value);
void ParseDataValue(const char* text, int64_t& value);
void ParseDataValue(const char* text, float& value);
void ParseDataValue(const char* text, double& value);

} // namespace Vantry::Serialization
