/*
 * Builds the names under which a container's count and items are stored, and checks stored counts
 * against a process-wide limit.
 */
#include "Vantry/Serialization/ContainerStoredForm.h"

#include <atomic>
#include <charconv>
#include <cstring>

namespace Vantry::Serialization {

namespace {

std::atomic<int32_t> s_maxStoredItemCount{kDefaultMaxStoredItemCount};

} // namespace

Core::CCharString MakeContainerCountName(const char* prefix)
{
    Core::CCharString name(prefix);
    name.Append("Count");
    return name;
}

Core::CCharString MakeContainerItemName(const char* prefix, int index)
{
    char digits[16];
    // One byte is held back for the terminator. The longest int, -2147483648, takes 11 characters,
    // so the conversion cannot run out of room.
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits) - 1, index);
    *result.ptr = '\0';
    // Every item of a list is named on every write: one allocation for the whole name.
    const int prefixLength = prefix != nullptr ? static_cast<int>(std::strlen(prefix)) : 0;
    Core::CCharString name;
    name.Reserve(prefixLength + static_cast<int>(result.ptr - digits));
    name.AppendChars(prefix, prefixLength);
    name.AppendChars(digits, static_cast<int>(result.ptr - digits));
    return name;
}

int32_t GetMaxStoredItemCount()
{
    return s_maxStoredItemCount.load(std::memory_order_relaxed);
}

int32_t SetMaxStoredItemCount(int32_t count)
{
    // The exchange stores and fetches in one step, so of two concurrent callers each gets the
    // value it replaced.
    return s_maxStoredItemCount.exchange(count < 0 ? 0 : count, std::memory_order_relaxed);
}

bool IsStoredItemCountAccepted(int32_t count)
{
    // With a maximum of 0 only an empty container passes.
    return count >= 0 && count <= GetMaxStoredItemCount();
}

} // namespace Vantry::Serialization
