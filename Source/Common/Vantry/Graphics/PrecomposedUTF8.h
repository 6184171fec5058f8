#pragma once

namespace Vantry::Graphics {

// Frees the buffer's text (delete[]) and stores a new[] copy of the UTF-8 text in Unicode
// canonical precomposed form (NFC); invalid sequences become U+FFFD, so the result is always
// valid UTF-8. A null text leaves the buffer null. Returns the buffer.
char* AssignPrecomposedUTF8(char*& pBuffer, const char* pText);

} // namespace Vantry::Graphics
