#pragma once

// UTF-8 and UTF-16 conversions of the texts VST3 interfaces carry (String128 and other
// NUL-terminated UTF-16 texts). Ill-formed input never fails: each ill-formed UTF-8
// sequence and each unpaired surrogate becomes U+FFFD.

#include <VST3/VST3Interfaces.h>

#include <string>
#include <string_view>

namespace Steinberg::Vst::StringConvert {

// The UTF-16 text up to its terminator, at most maxUnits units; empty for null.
std::string toUTF8(const TChar* text, int32 maxUnits = 128);
std::u16string toUTF16(std::string_view text);
// Writes the text into a String128: at most 127 units and a terminator, never half a
// surrogate pair. Null gives an empty text.
void toString128(const char8* text, String128 out);
void toString128(std::string_view text, String128 out);

} // namespace Steinberg::Vst::StringConvert
