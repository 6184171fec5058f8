/*
 * Checks an iterator that walks a list of ownership holders in both directions and yields the held
 * objects, not the holders. Begin or Last sets the position, Next and Previous move it, and
 * leaving the list at either side gives the same end state. Neither the iterator nor the list
 * frees the holders.
 */
#include "Vantry/Containers/TStd2WaysIterator.h"

#include <gtest/gtest.h>

#include <string>

using Vantry::Containers::TStd2WaysIterator;
using Vantry::Core::TOwnership;

namespace {

using List = std::list<TOwnership<int>*>;

// The values met walking forwards from First, or backwards from Last.
std::string Walk(TStd2WaysIterator<int>& iterator, bool forwards)
{
    // The values are single digits, so the joined string shows the visiting order without
    // separators.
    std::string seen;
    if (forwards)
        iterator.Begin();
    else
        iterator.Last();
    for (; !iterator.IsEnd(); forwards ? iterator.Next() : iterator.Previous())
        seen += std::to_string(*iterator.GetValue());
    return seen;
}

} // namespace

TEST(Std2WaysIteratorTest, WalksBothWaysOverTheHeldObjects)
{
    int values[] = {1, 2, 3};
    const struct
    {
        int count;
        const char* forwards;
        const char* backwards;
    } cases[] = {{0, "", ""}, {1, "1", "1"}, {3, "123", "321"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.count);
        List list;
        for (int i = 0; i < c.count; ++i)
            list.push_back(new TOwnership<int>(&values[i], 0));
        TStd2WaysIterator<int> iterator(&list);
        // A new iterator counts as ended until Begin or Last is called.
        EXPECT_TRUE(iterator.IsEnd());
        EXPECT_EQ(c.forwards, Walk(iterator, true));
        EXPECT_EQ(c.backwards, Walk(iterator, false));
        for (TOwnership<int>* pHolder : list)
            delete pHolder;
    }
}

TEST(Std2WaysIteratorTest, EndIsSticky)
{
    int a = 1;
    int b = 2;
    TOwnership<int> first(&a, 0);
    TOwnership<int> second(&b, 0);
    List list {&first, &second};
    TStd2WaysIterator<int> iterator(&list);
    iterator.Begin();
    // Stepping back from the first entry leaves the list. Neither Next nor Previous leads back in.
    iterator.Previous();
    EXPECT_TRUE(iterator.IsEnd());
    iterator.Next();
    EXPECT_TRUE(iterator.IsEnd());
    iterator.Previous();
    EXPECT_TRUE(iterator.IsEnd());
    // Last gives the ended iterator a position again.
    iterator.Last();
    const TStd2WaysIterator<int>& constant = iterator;
    EXPECT_EQ(&b, constant.GetValue());
    iterator.Close();
    EXPECT_TRUE(iterator.IsEnd());
}
