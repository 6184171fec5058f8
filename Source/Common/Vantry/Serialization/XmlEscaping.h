#pragma once

namespace Vantry::Serialization {

// Escapes the five XML special characters as entities and every byte below 32 as a
// hexadecimal character reference ("&#x%02X;"); other bytes are copied. Null gives "".
// The result is made with array new; the caller deletes it with array delete.
char* EscapeXmlText(const char* text);

// Replaces every character reference and named entity by its character; a malformed
// reference is copied literally. Null gives "". Array new result.
char* UnescapeXmlText(const char* text);

// Decodes the reference that starts at position (an "&"). Returns the position after
// it with the character in character and count 1, or null with count 0 when the
// reference is malformed. An "&" that starts no reference stands for itself.
const char* DecodeXmlEntity(const char* position, char& character, int& count);

} // namespace Vantry::Serialization
