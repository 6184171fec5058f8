/*
 * Checks how CDynamicObject stores implementations under string ids and answers queries for them.
 * The tests hand over a pointer with an ownership flag, 1 for owned and 0 for borrowed, then query
 * by id and compare the pointer or tag that comes back. The shared deletions counter shows who
 * released what: a refused offer must delete an owned implementation and leave a borrowed one
 * alone, and so must the object's own destruction.
 */
#include "TrackedObjects.h"

#include "Vantry/Runtime/CDynamicObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Vantry::Core::TOwnership;
using Vantry::Runtime::CDynamicObject;
using Vantry::Runtime::IDynamicObject;
using VantryTests::CTracked;
using VantryTests::ITracked;
using VantryTests::SDeletions;

namespace {

constexpr const char* kTrackedId = "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}";
constexpr const char* kOtherId = "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}";

class CDynamicObjectTest : public ::testing::Test
{
protected:
    // Declared before object so that it is destroyed after it: deleting the owned implementations
    // at the end of a test still updates this counter.
    SDeletions deletions;
    CDynamicObject object{2};
};

} // namespace

TEST_F(CDynamicObjectTest, AnswersTheImplementationStoredUnderTheId)
{
    auto* pImplementation = new CTracked(deletions, 1);
    ASSERT_TRUE(object.AddInterface(new TOwnership<ITracked>(pImplementation, 1), kTrackedId));

    IDynamicObject& dynamicObject = object;
    EXPECT_EQ(static_cast<ITracked*>(dynamicObject.QueryInterface(kTrackedId)), pImplementation);
    EXPECT_EQ(static_cast<const ITracked*>(dynamicObject.QueryConstInterface(kTrackedId)), pImplementation);
    EXPECT_EQ(dynamicObject.QueryInterface(kOtherId), nullptr);
    EXPECT_EQ(dynamicObject.QueryInterface(nullptr), nullptr);
    EXPECT_EQ(dynamicObject.QueryConstInterface(nullptr), nullptr);
}

TEST_F(CDynamicObjectTest, AnIdPresentRefusesTheSecondHolderAndDeletesItsOwnedImplementation)
{
    auto* pFirst = new CTracked(deletions, 1);
    ASSERT_TRUE(object.AddInterface<ITracked>(pFirst, 1, kTrackedId));

    // The offer with tag 2 is refused but was owned, so its deletion is the one counted.
    EXPECT_FALSE(object.AddInterface<ITracked>(new CTracked(deletions, 2), 1, kTrackedId));
    EXPECT_EQ(deletions.count, 1);

    // Offered with 0, so the refusal leaves it alone and the count stays at 1; it dies with the
    // test.
    CTracked borrowed(deletions, 3);
    EXPECT_FALSE(object.AddInterface<ITracked>(&borrowed, 0, kTrackedId));
    EXPECT_EQ(deletions.count, 1);

    EXPECT_EQ(static_cast<ITracked*>(object.QueryInterface(kTrackedId))->GetTag(), 1);
    EXPECT_EQ(object.GetInterfacesCount(), 1);
}

TEST_F(CDynamicObjectTest, IdsAreComparedByteForByte)
{
    ASSERT_TRUE(object.AddInterface<ITracked>(new CTracked(deletions, 1), 1, kTrackedId));
    // Only 49ea against 49EA differs here, enough to miss the stored id.
    EXPECT_EQ(object.QueryInterface("{DFBF1DCC-A091-49EA-A2A0-6A347FDEB201}"), nullptr);
    EXPECT_EQ(object.QueryInterface("{dfbf1dcc-a091-49ea-a2a0-6a347fdeb201}"), nullptr);

    // A case-different id is another interface.
    EXPECT_TRUE(object.AddInterface<ITracked>(new CTracked(deletions, 2), 1, "{DFBF1DCC-A091-49EA-A2A0-6A347FDEB201}"));
    EXPECT_EQ(static_cast<ITracked*>(object.QueryInterface(kTrackedId))->GetTag(), 1);
}

TEST_F(CDynamicObjectTest, NullOrEmptyIdRefusesTheHolder)
{
    EXPECT_FALSE(object.AddInterface<ITracked>(new CTracked(deletions, 1), 1, nullptr));
    EXPECT_FALSE(object.AddInterface<ITracked>(new CTracked(deletions, 2), 1, ""));
    // A null holder carries nothing to delete, so the count of 2 below comes from the null and
    // empty ids.
    EXPECT_FALSE(object.AddInterface(static_cast<TOwnership<ITracked>*>(nullptr), kTrackedId));
    EXPECT_EQ(deletions.count, 2);
    EXPECT_EQ(object.GetInterfacesCount(), 0);
    EXPECT_EQ(object.QueryInterface(""), nullptr);
}

TEST_F(CDynamicObjectTest, DestructionDeletesOwnedImplementationsOnly)
{
    // Lives outside the block, so its own deletion comes after the check and the count of 1 is the
    // owned object alone.
    CTracked borrowed(deletions, 1);
    {
        CDynamicObject local;
        local.AddInterface<ITracked>(new CTracked(deletions, 2), 1, kTrackedId);
        local.AddInterface<ITracked>(&borrowed, 0, kOtherId);
    }
    EXPECT_EQ(deletions.count, 1);
}

TEST_F(CDynamicObjectTest, AConstImplementationAnswersOnlyReadOnlyQueries)
{
    const CTracked implementation(deletions, 1);
    // Held as const ITracked, so the mutable query must answer null instead of dropping the const.
    ASSERT_TRUE(object.AddInterface<const ITracked>(&implementation, 0, kTrackedId));
    EXPECT_EQ(object.QueryInterface(kTrackedId), nullptr);
    EXPECT_EQ(object.QueryConstInterface(kTrackedId), static_cast<const ITracked*>(&implementation));
}

TEST_F(CDynamicObjectTest, TypedQueriesUseTheTypeInfoId)
{
    // Lent with 0 because it is a local, gone before the fixture's object is destroyed.
    CDynamicObject inner;
    ASSERT_TRUE(object.AddInterfaceOf<IDynamicObject>(&inner, 0));
    EXPECT_EQ(Vantry::Runtime::QueryInterfaceAs<IDynamicObject>(&object), &inner);
    EXPECT_EQ(Vantry::Runtime::QueryConstInterfaceAs<IDynamicObject>(&object), &inner);
    EXPECT_EQ(object.QueryInterface(IDynamicObject::kInterfaceId), static_cast<IDynamicObject*>(&inner));
    EXPECT_EQ(Vantry::Runtime::QueryInterfaceAs<IDynamicObject>(nullptr), nullptr);
}

TEST_F(CDynamicObjectTest, IdsSharingLeadingBytesOrPrefixesAreToldApart)
{
    // Ids equal in their first eight bytes, prefixes of one another, short and with high bytes.
    const std::vector<std::string> ids = {"{ABCDEFG-1", "{ABCDEFG-2", "{ABCDEFG", "{ABCDEF", "{ABCDEFG-10",
                                          "a",          "ab",         "\xC3\xA9t\xC3\xA9", "\xC3\xA9", "{ABCDEFH"};
    // The tag is the index in ids, so the second loop can tell which entry a lookup reached.
    for (std::size_t i = 0; i < ids.size(); ++i)
        ASSERT_TRUE(object.AddInterface<ITracked>(new CTracked(deletions, static_cast<int>(i)), 1, ids[i].c_str()))
            << ids[i];
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        const auto* pFound = static_cast<ITracked*>(object.QueryInterface(ids[i].c_str()));
        ASSERT_NE(pFound, nullptr) << ids[i];
        EXPECT_EQ(pFound->GetTag(), static_cast<int>(i)) << ids[i];
        EXPECT_FALSE(object.AddInterface<ITracked>(new CTracked(deletions, 99), 1, ids[i].c_str())) << ids[i];
    }
    // Near misses: {ABCDEFG- lies between the stored {ABCDEFG and {ABCDEFG-1, {ABCDEFG-100 extends
    // {ABCDEFG-10, and the lone byte C3 begins a stored two-byte id.
    for (const char* pAbsent : {"{ABCDEFG-", "{ABCDEFG-3", "{ABCDE", "{ABCDEFG-100", "\xC3", "abc", "{"})
        EXPECT_EQ(object.QueryInterface(pAbsent), nullptr) << pAbsent;
}
