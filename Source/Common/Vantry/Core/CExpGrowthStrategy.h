#pragma once

namespace Vantry::Core {

// Geometric growth for buffers built by repeated appends: about 1.5 times, in multiples of 4.
class CExpGrowthStrategy {
public:
    // Smallest multiple of 4 not below value (0 for value <= 0).
    static constexpr int RoundUp4(int value) { return value <= 0 ? 0 : ((value + 3) / 4) * 4; }

    // Capacity wanted for count elements given the current capacity; a result below the capacity
    // is a shrink target, applied only when shrinking is allowed.
    static constexpr int GetCapacity(int count, int capacity)
    {
        if (count > capacity) {
            const int grown = (3 * capacity) / 2;
            return RoundUp4(count > grown ? count : grown);
        }
        if (count >= (2 * capacity) / 3)
            return capacity;
        return RoundUp4(count);
    }
};

} // namespace Vantry::Core
