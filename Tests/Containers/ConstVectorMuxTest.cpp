/*
 * Checks that a mux of two lists reads as one sequence, the first list's items before the
 * second's, including when either or both are empty. Each row builds a mux over shared lists, then
 * compares its count and every item with the expected values.
 */
#include "Support/ListOf.h"

#include "Vantry/Containers/TConstVectorMux.h"

#include <gtest/gtest.h>

using TestSupport::CListOf;
using Vantry::Containers::TConstVectorMux;

TEST(ConstVectorMuxTest, FirstThenSecondWithEmptySides)
{
    const int a = 1;
    const int b = 2;
    const int d = 3;
    const CListOf<int> empty({});
    const CListOf<int> one({&a});
    const CListOf<int> two({&b, &d});
    struct SCase
    {
        const char* name;
        const CListOf<int>& first;
        const CListOf<int>& second;
        std::vector<int> expected;
    };
    const SCase cases[] = {
        {"both filled", one, two, {1, 2, 3}},
        {"first empty", empty, two, {2, 3}},
        {"second empty", one, empty, {1}},
        {"both empty", empty, empty, {}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TConstVectorMux<int> mux(c.first, c.second);
        // Fatal, so that the loop can't index past the end of expected.
        ASSERT_EQ(static_cast<int>(c.expected.size()), mux.GetCount());
        for (int i = 0; i < mux.GetCount(); ++i)
            EXPECT_EQ(c.expected[static_cast<size_t>(i)], mux.GetAt(i));
    }
}
