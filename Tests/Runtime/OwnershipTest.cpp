/*
 * Checks who deletes an object held by the ownership templates, by counting destructor runs. A
 * test hands tracked objects to a holder with a flag, 1 for owned and 0 for borrowed, then reads
 * the shared counter after the holder is reset, moved, detached or destroyed. The clone tests
 * count calls to Clone instead. Each counter is declared before the objects that refer to it, so
 * it outlives them and their destructors can still write to it.
 */
#include "TrackedObjects.h"

#include "Vantry/Core/IVoid.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/Core/THolder.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/Core/TOwnershipWithClone.h"

#include <gtest/gtest.h>

#include <utility>

using Vantry::Core::IDestroy;
using Vantry::Core::IVoid;
using Vantry::Core::TDestroyAdapter;
using Vantry::Core::THolder;
using Vantry::Core::TOwnership;
using Vantry::Core::TOwnershipWithClone;
using VantryTests::CTracked;
using VantryTests::ITracked;
using VantryTests::SDeletions;

namespace {

class IShape
{
public:
    // Clone is const so that it can be called through the const IShape pointer that the clone
    // tests hold.
    virtual IShape* Clone() const = 0;
    virtual int GetSides() const = 0;
    virtual ~IShape() = default;
};

class CShape : public IShape
{
public:
    CShape(int sides, int& clones) : m_sides(sides), m_clones(clones) {}
    IShape* Clone() const override
    {
        ++m_clones;
        return new CShape(m_sides, m_clones);
    }
    int GetSides() const override { return m_sides; }

private:
    int m_sides;
    // Shared by reference with each clone, so cloning a clone raises the same counter. The counter
    // must outlive them all.
    int& m_clones;
};

} // namespace

TEST(TOwnershipTest, DestructionDeletesOnlyAnOwnedObject)
{
    SDeletions deletions;
    CTracked borrowed(deletions, 1);
    {
        TOwnership<ITracked> owned(new CTracked(deletions, 2), 1);
        TOwnership<ITracked> notOwned(&borrowed, 0);
        TOwnership<ITracked> empty;
        EXPECT_EQ(owned.Get()->GetTag(), 2);
        EXPECT_EQ(notOwned.GetOwned(), 0);
        EXPECT_EQ(empty.Get(), nullptr);
        EXPECT_EQ(empty.GetOwned(), 1);
    }
    // Only the object tagged 2 is counted: the borrowed one lives on the stack until the test
    // ends, after this check.
    EXPECT_EQ(deletions.count, 1);
}

TEST(TOwnershipTest, DeletingThroughIVoidReleasesTheObject)
{
    SDeletions deletions;
    IVoid* pHandle = new TOwnership<ITracked>(new CTracked(deletions, 1), 1);
    delete pHandle;
    EXPECT_EQ(deletions.count, 1);
}

TEST(TOwnershipTest, ResetDeletesTheOldOwnedObjectUnlessItIsTheNewOne)
{
    SDeletions deletions;
    auto* pFirst = new CTracked(deletions, 1);
    TOwnership<ITracked> holder(pFirst, 1);

    // Resetting to the pointer already held must not delete it, or the holder would keep a
    // dangling pointer.
    holder.Reset(pFirst, 1);
    EXPECT_EQ(deletions.count, 0);

    CTracked borrowed(deletions, 2);
    holder.Reset(&borrowed, 0);
    EXPECT_EQ(deletions.count, 1);
    EXPECT_EQ(holder.Get(), &borrowed);

    holder.Reset();
    EXPECT_EQ(deletions.count, 1);
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(holder.GetOwned(), 1);
}

TEST(TOwnershipTest, DetachAndMoveHandTheObjectOverWithoutDeletingIt)
{
    SDeletions deletions;
    auto* pObject = new CTracked(deletions, 1);
    TOwnership<ITracked> first(pObject, 1);
    TOwnership<ITracked> second(std::move(first));
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(second.Get(), pObject);

    ITracked* pDetached = second.Detach();
    EXPECT_EQ(pDetached, pObject);
    EXPECT_EQ(second.Get(), nullptr);
    EXPECT_EQ(deletions.count, 0);
    // Detach gave up ownership, so the test must delete the object itself.
    delete pDetached;
}

TEST(TOwnershipWithCloneTest, CopyOwnsAClone)
{
    int clones = 0;
    CShape shared(3, clones);
    TOwnershipWithClone<const IShape> borrowed(&shared, 0);

    // The source only borrows, yet its copy is a separate object with the owned flag at 1.
    TOwnershipWithClone<const IShape> copy(borrowed);
    EXPECT_EQ(clones, 1);
    EXPECT_NE(copy.Get(), &shared);
    EXPECT_EQ(copy.Get()->GetSides(), 3);
    EXPECT_EQ(copy.GetOwned(), 1);

    TOwnershipWithClone<const IShape> empty;
    // Assigning from an empty holder has nothing to clone, so the count stays at 1.
    copy = empty;
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(clones, 1);
}

TEST(TDestroyAdapterTest, DeletesItsObjectAndSkipsNull)
{
    SDeletions deletions;
    IDestroy* pAdapter = new TDestroyAdapter<ITracked>(new CTracked(deletions, 1));
    IDestroy* pEmpty = new TDestroyAdapter<ITracked>(nullptr);
    delete pAdapter;
    delete pEmpty;
    EXPECT_EQ(deletions.count, 1);
}

TEST(THolderTest, BuildsItsObjectWithTheHolderAndDestroysItWithIt)
{
    SDeletions deletions;
    {
        THolder<CTracked> holder(deletions, 7);
        EXPECT_EQ(holder.GetHeld().GetTag(), 7);
        EXPECT_EQ(deletions.count, 0);
    }
    EXPECT_EQ(deletions.count, 1);
}
