// The least-recently-used map: look-ups and insertions move entries to the front; an insertion
// that reaches capacity + elasticity drops entries from the back down to the capacity.

#include "Vantry/Core/TLRUCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LRUCacheTest {

using CLRUTestCache = Vantry::Core::TLRUCache<std::string, int>;

// Collects the keys in the order ForEachKey visits them, which the cases below take to be from the
// most to the least recently used. It reads through a const reference and makes no look-ups, since
// a hit would itself change the order being checked.
std::vector<std::string> LRUKeys(const CLRUTestCache& cache)
{
    std::vector<std::string> keys;
    cache.ForEachKey([&keys](const std::string& key) { keys.push_back(key); });
    return keys;
}

// One action on the cache. For an insertion hit is not read, and for a look-up expected to miss
// value is not read.
struct SLRUStep
{
    char operation; // 'i' insert, 'l' look up
    std::string key;
    int value;      // inserted, or expected from a hit
    bool hit;       // expected result of a look-up
};

struct SLRUCase
{
    const char* name;
    std::size_t capacity;
    std::size_t elasticity;
    std::vector<SLRUStep> steps;
    std::vector<std::string> order; // most to least recently used at the end
};

TEST(LRUCache, InsertAndLookupSequences)
{
    // In the last case the limit is 2 + 2 = 4: a, b and c stay together as three entries, then d
    // makes four and the cache drops to its capacity of 2, leaving d and c. With elasticity 0 and
    // capacity 2, two entries fit, and the third insertion pushes one out.
    const SLRUCase cases[] = {
        {"a miss changes nothing", 3, 0, {{'i', "a", 1, false}, {'l', "x", 0, false}}, {"a"}},
        {"newest first", 3, 0, {{'i', "a", 1, false}, {'i', "b", 2, false}, {'i', "c", 3, false}}, {"c", "b", "a"}},
        {"a hit moves to the front",
         3,
         0,
         {{'i', "a", 1, false}, {'i', "b", 2, false}, {'l', "a", 1, true}},
         {"a", "b"}},
        {"insertion of a present key replaces and moves",
         3,
         0,
         {{'i', "a", 1, false}, {'i', "b", 2, false}, {'i', "a", 7, false}, {'l', "a", 7, true}},
         {"a", "b"}},
        {"the least recently used goes at capacity",
         2,
         0,
         {{'i', "a", 1, false}, {'i', "b", 2, false}, {'l', "a", 1, true}, {'i', "c", 3, false},
          {'l', "b", 0, false}},
         {"c", "a"}},
        {"elasticity lets the cache grow before it shrinks to capacity",
         2,
         2,
         {{'i', "a", 1, false}, {'i', "b", 2, false}, {'i', "c", 3, false}, {'i', "d", 4, false}},
         {"d", "c"}},
    };
    for (const SLRUCase& test : cases)
    {
        CLRUTestCache cache(test.capacity, test.elasticity);
        for (const SLRUStep& step : test.steps)
        {
            if (step.operation == 'i')
            {
                cache.Insert(step.key, step.value);
                continue;
            }
            // No step expects -1, so a hit that failed to write the value would show.
            int value = -1;
            EXPECT_EQ(cache.Lookup(step.key, value), step.hit) << test.name << ": " << step.key;
            if (step.hit)
            {
                EXPECT_EQ(value, step.value) << test.name;
            }
        }
        // The order is read only after the last step, so look-ups among the steps count towards it
        // as well.
        EXPECT_EQ(LRUKeys(cache), test.order) << test.name;
    }
}

TEST(LRUCache, NeverHoldsMoreThanSixtyFour)
{
    CLRUTestCache cache(64, 0);
    for (int i = 0; i < 65; ++i)
    {
        cache.Insert("k" + std::to_string(i), i);
        EXPECT_LE(cache.GetSize(), 64u);
    }
    EXPECT_EQ(cache.GetSize(), 64u);
    int value = 0;
    // The 65 insertions run from k0 to k64 without look-ups, so k0 is the oldest and the only one
    // to go.
    EXPECT_FALSE(cache.Lookup("k0", value));
    EXPECT_TRUE(cache.Lookup("k1", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(cache.Lookup("k64", value));
}

} // namespace LRUCacheTest
