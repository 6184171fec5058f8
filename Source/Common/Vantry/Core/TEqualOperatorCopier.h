#pragma once

namespace Vantry::Core {

// Transfers elements one by one with the element type's assignment.
template <class T>
struct TEqualOperatorCopier {
    static void Copy(T* destination, const T* source, int count)
    {
        for (int i = 0; i < count; ++i)
            destination[i] = source[i];
    }
};

} // namespace Vantry::Core
