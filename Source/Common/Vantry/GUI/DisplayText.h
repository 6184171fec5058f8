#pragma once

// Texts from outside (skins, presets) made fit to show: every byte that does not start a
// well-formed UTF-8 sequence stands for one U+FFFD.

#include <Foundation/Foundation.h>

#include <string>

namespace Vantry::GUI::Private {

// Null gives an empty text.
std::string SubstituteInvalidUTF8(const char* text);
// A new string owned by the caller.
NSString* NSStringForDisplay(const char* text);

} // namespace Vantry::GUI::Private
