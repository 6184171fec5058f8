/*
 * Checks the name, comment and metadata that describe a model object, with the focus on who owns
 * the metadata and when a change event fires. Setting or copying metadata stores a clone, while
 * attaching stores the given pointer with a flag that says whether to delete it. A shared count of
 * living metadata sets makes leaks and early deletes visible. The fixture's own two sets are part
 * of that count, so the expected numbers start at 2.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "Vantry/DataModel/CObjectInfo.h"

#include <functional>
#include <memory>

using Vantry::DataModel::CObjectInfo;
using Vantry::DataModel::IConstObjectInfo;
using Vantry::DataModel::IObjectInfo;
using VantryTest::CNotificationCounter;
using VantryTest::CTestMetadata;
using VantryTest::SMetadataCount;
using VantryTest::TagOf;

namespace {

class ObjectInfoTest : public ::testing::Test
{
protected:
    // Must stay the first member: both sets below are constructed with it and so need it to exist
    // before them and to outlive them.
    SMetadataCount m_metadata;
    CTestMetadata m_first{m_metadata, 1};
    CTestMetadata m_second{m_metadata, 2};
};

TEST_F(ObjectInfoTest, ConstructionCopiesTextsAndClonesTheMetadata)
{
    // Null texts are accepted and read back as empty strings, whereas null metadata stays null.
    const CObjectInfo empty(nullptr, nullptr, nullptr);
    EXPECT_STREQ(empty.GetName(), "");
    EXPECT_STREQ(empty.GetComment(), "");
    EXPECT_EQ(empty.GetMetadata(), nullptr);

    const CObjectInfo info("Gain", "Output gain", &m_first);
    EXPECT_STREQ(info.GetName(), "Gain");
    EXPECT_STREQ(info.GetComment(), "Output gain");
    ASSERT_NE(info.GetMetadata(), nullptr);
    EXPECT_NE(info.GetMetadata(), &m_first);
    EXPECT_EQ(TagOf(info.GetMetadata()), 1);
    EXPECT_TRUE(info.IsMetadataOwned());
    // Two sets of the fixture and the one clone held by info.
    EXPECT_EQ(m_metadata.live, 3);
}

// The event reports the call and not a difference, so listeners are told even when the text stays
// the same.
TEST_F(ObjectInfoTest, EverySetterAndCopyFiresOnceEvenWithoutAChange)
{
    CObjectInfo info("Gain", "Output gain", &m_first);
    const CObjectInfo other("Level", "Input level", nullptr);
    CNotificationCounter counter(info.GetInfoChangedEvent());
    IObjectInfo& writable = info;

    // The operations run in this order on one object, so each starts from what the one before left
    // behind.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"SetName, same text", [&] { writable.SetName("Gain"); }},
        {"SetComment, same text", [&] { writable.SetComment("Output gain"); }},
        {"SetMetadata", [&] { writable.SetMetadata(&m_second); }},
        {"SetMetadata, null", [&] { writable.SetMetadata(nullptr); }},
        {"CopyFrom", [&] { writable.CopyFrom(other); }},
        {"CopyNameAndComment", [&] { writable.CopyNameAndComment(other); }},
        {"operator=", [&] { writable = static_cast<const IConstObjectInfo&>(other); }},
        {"AttachMetadata", [&] { info.AttachMetadata(nullptr, false); }},
    };
    for (const auto& [name, operation] : operations) {
        operation();
        // The count must be 1 after each step, so Take has to start afresh after each call.
        EXPECT_EQ(counter.Take(), 1) << name;
    }

    // The Assign family does the same kind of work without the event; a caller that needs
    // listeners to know must use the setters or copies above.
    info.Assign(other);
    info.AssignNameAndComment(other);
    info.AssignMetadata(&m_first);
    EXPECT_EQ(counter.Take(), 0) << "the silent assignments";
}

TEST_F(ObjectInfoTest, CopyFromReplacesTheMetadataByACloneOrNone)
{
    CObjectInfo target("Gain", "", &m_first);
    const CObjectInfo withMetadata("Level", "Input level", &m_second);
    const CObjectInfo withoutMetadata("Pan", "", nullptr);
    // Two from the fixture plus one clone each for target and withMetadata; the third description
    // has none.
    EXPECT_EQ(m_metadata.live, 4);

    target.CopyFrom(withMetadata);
    EXPECT_STREQ(target.GetName(), "Level");
    EXPECT_STREQ(target.GetComment(), "Input level");
    EXPECT_EQ(TagOf(target.GetMetadata()), 2);
    EXPECT_NE(target.GetMetadata(), withMetadata.GetMetadata());
    EXPECT_EQ(m_metadata.live, 4) << "the old clone is deleted";

    target.CopyFrom(withoutMetadata);
    EXPECT_EQ(target.GetMetadata(), nullptr);
    // The target dropped its clone and got no new one, so the count falls from 4 to 3.
    EXPECT_EQ(m_metadata.live, 3);

    target.SetMetadata(&m_first);
    target.CopyNameAndComment(withMetadata);
    EXPECT_EQ(TagOf(target.GetMetadata()), 1) << "CopyNameAndComment keeps the metadata";
    EXPECT_STREQ(target.GetName(), "Level");
}

// Descriptions a and b differ in metadata alone and are equal. An empty comment or a different
// letter case in the name makes them unequal.
TEST_F(ObjectInfoTest, EqualsComparesNamesAndCommentsOnly)
{
    const CObjectInfo a("Gain", "Output gain", &m_first);
    const CObjectInfo b("Gain", "Output gain", &m_second);
    const CObjectInfo c("Gain", "", &m_first);
    const CObjectInfo d("gain", "Output gain", &m_first);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_FALSE(a.Equals(d));
}

TEST_F(ObjectInfoTest, AttachMetadataTakesThePointerItselfWithItsOwnedFlag)
{
    auto pAttached = std::make_unique<CTestMetadata>(m_metadata, 7);
    {
        CObjectInfo info("Gain", "", &m_first);
        // With the flag set, info would delete the set that pAttached also holds. The next attach
        // clears the flag before info goes out of scope, which prevents a double delete.
        info.AttachMetadata(pAttached.get(), true);
        EXPECT_EQ(info.GetMetadata(), pAttached.get());
        EXPECT_EQ(m_metadata.live, 3) << "the owned clone is deleted";

        // The same pointer, borrowed: kept alive, only the flag changes.
        info.AttachMetadata(pAttached.get(), false);
        EXPECT_EQ(info.GetMetadata(), pAttached.get());
        EXPECT_FALSE(info.IsMetadataOwned());

        // A borrowed set is not deleted when replaced.
        info.AttachMetadata(pAttached->Clone(), true);
        // The fixture's two sets, pAttached and its new clone. Attaching the borrowed pointer
        // again deletes that owned clone, which brings the count back to 3.
        EXPECT_EQ(m_metadata.live, 4);
        info.AttachMetadata(pAttached.get(), false);
        EXPECT_EQ(m_metadata.live, 3);
    }
    EXPECT_EQ(m_metadata.live, 3) << "the borrowed set outlives the description";
    EXPECT_EQ(pAttached->GetTag(), 7);
}

TEST_F(ObjectInfoTest, CopiesHoldTheirOwnClones)
{
    auto pFirst = std::make_unique<CObjectInfo>("Gain", "Output gain", &m_first);
    const CObjectInfo copy(*pFirst);
    const CObjectInfo fromInterface(static_cast<const IConstObjectInfo&>(*pFirst));
    CObjectInfo assigned;
    assigned = *pFirst;
    // The source goes away before the checks, so a copy that shared its texts or metadata would be
    // caught here.
    pFirst.reset();

    // The cast gives the three pointers one type, which the braced list needs, as assigned is not
    // const.
    for (const CObjectInfo* pCopy : {&copy, &fromInterface, static_cast<const CObjectInfo*>(&assigned)}) {
        EXPECT_STREQ(pCopy->GetName(), "Gain");
        EXPECT_STREQ(pCopy->GetComment(), "Output gain");
        EXPECT_EQ(TagOf(pCopy->GetMetadata()), 1);
    }
    // The fixture's two sets and one clone for each of the three copies; the source's clone is
    // gone.
    EXPECT_EQ(m_metadata.live, 5);
}

TEST_F(ObjectInfoTest, SetMetadataWithItsOwnSetKeepsAValidClone)
{
    CObjectInfo info("Gain", "", &m_first);
    // The argument is the very set about to be replaced, so it has to be cloned before the old one
    // is deleted. Copying a description from itself below needs the same order.
    info.SetMetadata(info.GetMetadata());
    EXPECT_EQ(TagOf(info.GetMetadata()), 1);
    info.CopyFrom(info);
    EXPECT_EQ(TagOf(info.GetMetadata()), 1);
    EXPECT_STREQ(info.GetName(), "Gain");
    EXPECT_EQ(m_metadata.live, 3);
}

} // namespace
