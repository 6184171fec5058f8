#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/System/IClipboard.h"

#include <CoreFoundation/CoreFoundation.h>

namespace Vantry::System {

// Plain text and file references on any clipboard, under the system's standard types.
// Texts returned are new (the caller frees them with delete[]).

const char* GetTextClipboardType();
bool ClipboardHasText(IClipboard& clipboard);
bool WriteTextToClipboard(IClipboard& clipboard, const char* text);
// The stored text, with a NUL added when it lacks one, cut at an embedded NUL.
bool ReadTextFromClipboard(IClipboard& clipboard, char*& text);

const char* GetFileURLClipboardType();
bool ClipboardHasFileURL(IClipboard& clipboard);
// Stores the path as a file URL (percent-encoded) with its NUL.
bool WriteFileURLToClipboard(IClipboard& clipboard, const char* path);
// The POSIX path of the stored file URL; false for anything that is not a file URL.
bool ReadFileURLFromClipboard(IClipboard& clipboard, char*& path);

// The UTF-8 form of a string; false (out empty) for null or on failure.
bool CFStringToCharString(CFStringRef string, Core::CCharString& out);
// The precomposed canonical form (NFC) of UTF-8 text. A null text gives true and no
// output; text that is not UTF-8 gives false and no output.
bool ToPrecomposedUTF8(const char* text, char*& out);

} // namespace Vantry::System
