#pragma once

namespace Vantry::Core {

// Exact growth for vectors sized once to a known count: grows by at least the step (1).
class CStepGrowthStrategy {
public:
    int GetStep() const { return m_Step; }
    void SetStep(int step) { m_Step = step; }

    // Capacity wanted for count elements given the current capacity; a result below the capacity
    // is a shrink target, applied only when shrinking is allowed.
    constexpr int GetCapacity(int count, int capacity) const
    {
        if (count > capacity) {
            const int grown = capacity + m_Step;
            return count > grown ? count : grown;
        }
        if (count < capacity - m_Step)
            return count < 0 ? 0 : count;
        return capacity;
    }

private:
    int m_Step = 1;
};

} // namespace Vantry::Core
