/*
 * Reads, copies and compares stored values through a view of their kind, length and bytes. Each
 * method fails on a kind that does not match before it touches the bytes. Copies are new arrays
 * that pass to the caller, while the comparisons work in place.
 */
#include "Vantry/Serialization/STypedBytes.h"

#include <climits>

namespace Vantry::Serialization {

bool STypedBytes::ReadBool(bool& value) const
{
    if (type != eDataBufferBool || length != 1 || pData == nullptr)
        return false;
    // Compared as a byte, so that a stored value other than 0 or 1 still gives a valid bool.
    value = *static_cast<const unsigned char*>(pData) != 0;
    return true;
}

bool STypedBytes::CopyText(char*& text) const
{
    if (type != eDataBufferString)
        return false;
    if (pData == nullptr || length == 0)
    {
        text = nullptr;
        return true;
    }
    text = new char[length];
    std::memcpy(text, pData, length);
    // Terminates the copy even when the stored bytes lack a NUL: the three bytes "abc" give "ab".
    text[length - 1] = '\0';
    return true;
}

bool STypedBytes::CopyBlock(unsigned char*& data, size_t& size) const
{
    if (type != eDataBufferBytes)
        return false;
    if (pData == nullptr || length == 0)
    {
        data = nullptr;
        size = 0;
        return true;
    }
    data = new unsigned char[length];
    std::memcpy(data, pData, length);
    size = length;
    return true;
}

bool STypedBytes::CopyBlock(unsigned char*& data, int32_t& size) const
{
    // The size is checked before the copy, so a refused block allocates nothing and leaves both
    // outputs alone.
    if (type != eDataBufferBytes || length > static_cast<uint64_t>(INT32_MAX))
        return false;
    size_t fullSize = 0;
    // Cannot fail here, as the kind was checked above.
    CopyBlock(data, fullSize);
    size = static_cast<int32_t>(fullSize);
    return true;
}

bool STypedBytes::CopyBlockInto(void* buffer, size_t& size) const
{
    if (type != eDataBufferBytes)
        return false;
    const size_t stored = pData != nullptr ? length : 0;
    if (buffer == nullptr)
    {
        size = stored;
        return true;
    }
    if (size < stored)
    {
        size = stored;
        return false;
    }
    // memcpy must not be given a null pointer, even for 0 bytes.
    if (stored > 0)
        std::memcpy(buffer, pData, stored);
    size = stored;
    return true;
}

bool STypedBytes::EqualsBool(bool value) const
{
    bool stored = false;
    return ReadBool(stored) && stored == value;
}

bool STypedBytes::EqualsText(const char* text) const
{
    if (type != eDataBufferString)
        return false;
    // Null and empty texts differ: "" is stored as one NUL byte and does not equal a text without
    // bytes.
    if (text == nullptr || pData == nullptr)
        return text == nullptr && pData == nullptr;
    // The length counts the NUL, so "ab" needs 3. Testing it first keeps memcmp within both texts.
    return length == std::strlen(text) + 1 && std::memcmp(pData, text, length) == 0;
}

bool STypedBytes::EqualsBlock(const void* data, size_t size) const
{
    if (type != eDataBufferBytes)
        return false;
    const size_t stored = pData != nullptr ? length : 0;
    if (data == nullptr || size == 0)
        return stored == 0;
    return stored == size && std::memcmp(pData, data, size) == 0;
}

} // namespace Vantry::Serialization
