#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerialize.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cstdint>
#include <type_traits>

namespace Vantry::Serialization {

// Stored form of a container: prefix + "Count" (32-bit integer), then the items under
// prefix + index in decimal (p0, p1, ..., p10).
Core::CCharString MakeContainerCountName(const char* prefix);
Core::CCharString MakeContainerItemName(const char* prefix, int index);

// The largest item count a container reader accepts from stored data; a larger count is
// refused like a negative one, so a damaged count cannot make a reader allocate or loop
// without bound.
inline constexpr int32_t kDefaultMaxStoredItemCount = 1 << 20;
int32_t GetMaxStoredItemCount();
// Values below 0 count as 0. Returns the previous maximum.
int32_t SetMaxStoredItemCount(int32_t count);
// 0 <= count <= the maximum.
bool IsStoredItemCountAccepted(int32_t count);

// How one container item is stored: texts as text values, ints as 32-bit integers, every
// other item as a child object that writes and reads itself.
template <class T>
struct TContainerItem
{
    static bool Write(IWriteDataStream& stream, const char* name, const T& item) { return stream.WriteObject(name, item); }
    static bool Read(IReadDataStream& stream, const char* name, T& item) { return stream.ReadObject(name, item); }
};

template <>
struct TContainerItem<const char*>
{
    static bool Write(IWriteDataStream& stream, const char* name, const char* item) { return stream.WriteString(name, item); }
    // The new text replaces the element; the one it held is not freed.
    static bool Read(IReadDataStream& stream, const char* name, const char*& item)
    {
        char* text = nullptr;
        if (!stream.ReadString(name, text))
            return false;
        item = text;
        return true;
    }
};

template <>
struct TContainerItem<char*>
{
    static bool Write(IWriteDataStream& stream, const char* name, const char* item) { return stream.WriteString(name, item); }
    // The new text replaces the element; the one it held is not freed.
    static bool Read(IReadDataStream& stream, const char* name, char*& item) { return stream.ReadString(name, item); }
};

template <>
struct TContainerItem<int32_t>
{
    static bool Write(IWriteDataStream& stream, const char* name, const int32_t& item) { return stream.WriteInt32(name, item); }
    static bool Read(IReadDataStream& stream, const char* name, int32_t& item) { return stream.ReadInt32(name, item); }
};

template <>
struct TContainerItem<double>
{
    static bool Write(IWriteDataStream& stream, const char* name, const double& item) { return stream.WriteFloat64(name, item); }
    static bool Read(IReadDataStream& stream, const char* name, double& item) { return stream.ReadFloat64(name, item); }
};

} // namespace Vantry::Serialization
