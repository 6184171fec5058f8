#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantry::Serialization {

// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding). Results are made with
// array new; the caller deletes them with array delete.
char* Base64Encode(const void* data, size_t count);

// Name-safe variant (alphabet A-Z a-z 0-9 . _), without padding.
char* Base64EncodeName(const void* data, size_t count);

// Number of bytes the text decodes to; 0 for a null or empty text, a length that is
// not a multiple of 4, or a text that is not valid Base64.
size_t Base64DecodedSize(const char* text, size_t length);

// Decodes into target, which must hold Base64DecodedSize bytes; returns the number of
// bytes written, 0 (and nothing written) when the text cannot be decoded.
size_t Base64Decode(void* target, const char* text);

// New block with the decoded bytes. Null (size untouched) for a null text or one that
// is not valid Base64; an empty text gives an empty block and size 0.
unsigned char* Base64DecodeToBuffer(const char* text, size_t& size);
unsigned char* Base64DecodeToBufferInt(const char* text, int32_t& size);

} // namespace Vantry::Serialization
