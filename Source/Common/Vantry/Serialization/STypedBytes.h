#pragma once

#include "Vantry/Serialization/EDataBufferType.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Vantry::Serialization {

// A view of one stored value held as bytes: its kind (an EDataBufferType code), its byte
// count and its bytes (null when there are none). Reads are strictly typed: the kind and,
// for numbers, the size must match. Texts are stored with their NUL.
struct STypedBytes
{
    int32_t type;
    uint64_t length;
    const void* pData;

    // A number of the given kind and of exactly sizeof(T) bytes.
    template <class T>
    bool ReadNumber(int32_t kind, T& value) const
    {
        if (type != kind || length != sizeof(T) || pData == nullptr)
            return false;
        std::memcpy(&value, pData, sizeof(T));
        return true;
    }
    bool ReadBool(bool& value) const;
    // A new array copy of the text, or null for a text without bytes.
    bool CopyText(char*& text) const;
    // A new array copy of the block and its size, or null and 0 for an empty block.
    bool CopyBlock(unsigned char*& data, size_t& size) const;
    // Fails for a block too large for a 32-bit size.
    bool CopyBlock(unsigned char*& data, int32_t& size) const;
    // Null buffer: the block size. Capacity (size) too small: the needed size, false.
    bool CopyBlockInto(void* buffer, size_t& size) const;

    // Floats are equal when they compare equal or are both NaN.
    template <class T>
    bool EqualsNumber(int32_t kind, const T& value) const
    {
        T stored{};
        if (!ReadNumber(kind, stored))
            return false;
        if constexpr (std::is_floating_point_v<T>)
            return stored == value || (std::isnan(stored) && std::isnan(value));
        else
            return stored == value;
    }
    bool EqualsBool(bool value) const;
    // A null text equals a text without bytes.
    bool EqualsText(const char* text) const;
    // An empty block (null data or size 0) equals a block without bytes.
    bool EqualsBlock(const void* data, size_t size) const;
};

} // namespace Vantry::Serialization
