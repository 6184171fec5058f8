/*
 * Copier policy that moves a whole run of elements with one memcpy.
 */
#pragma once

#include <cstring>
#include <type_traits>

namespace Vantry::Core {

// Transfers elements by copying their bytes.
template <class T>
struct TMemoryCopier {
    static_assert(std::is_trivially_copyable_v<T>, "TMemoryCopier needs a trivially copyable type");

    static void Copy(T* destination, const T* source, int count)
    {
        // Skips an empty range, whose pointers may be null, and a negative count, which would
        // convert to a huge size.
        if (count > 0)
            std::memcpy(destination, source, sizeof(T) * static_cast<std::size_t>(count));
    }
};

} // namespace Vantry::Core
