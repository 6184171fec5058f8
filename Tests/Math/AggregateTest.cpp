/*
 * Checks the function lists that evaluate either as a chain, where each result feeds the next
 * function, or as a fold with an arithmetic operation. Both kinds share one aggregate base with a
 * count, entries that may be null and a single ownership flag for the whole list. Make builds a
 * list, and the tests then resize, replace, clone or store it. The shared count of live tracked
 * functions shows which entries were deleted. Reading works in two modes: a complete read that
 * fails empties the list, while an incremental one keeps what the stream does not change.
 */
#include "Math/FunctionTreeTestSupport.h"

#include "Vantry/Containers/ICount.h"
#include "Vantry/Math/CFunctionsComposition.h"
#include "Vantry/Math/TFunctionsOperation.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/ContainerStoredForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Math;
using Vantry::Runtime::CreateObjectByClassId;
using namespace VantryTest;

namespace {

using SumOperation = TFunctionsOperation<&FunctionsLibrary::Sum>;
using DifferenceOperation = TFunctionsOperation<&FunctionsLibrary::Difference>;
using ProductOperation = TFunctionsOperation<&FunctionsLibrary::Product>;
using DivisionOperation = TFunctionsOperation<&FunctionsLibrary::Division>;
using Aggregate = TNFunctionsAggregate<IFunction>;

// Sets the list's length first and then fills it by index, since SetFunction refuses an index
// outside the list. With the default owned = 0 the functions must outlive the aggregate; with 1
// they must come from new.
template <class A>
std::unique_ptr<A> Make(std::initializer_list<const IFunction*> functions, int owned = 0)
{
    auto pAggregate = std::make_unique<A>(static_cast<int>(functions.size()), owned);
    int index = 0;
    for (const IFunction* pFunction : functions)
        pAggregate->SetFunction(index++, pFunction);
    return pAggregate;
}

// The stored "functions" child of an aggregate.
TestDataStream& StoredList(TestDataStream& stream)
{
    // The child is dereferenced unchecked, so the aggregate must have been serialized into this
    // stream before.
    return *stream.FindChild("functions");
}

using AggregateTest = TrackedFunctionsTest;

} // namespace

TEST_F(AggregateTest, EvaluatesTheListAsAChainOrAFold)
{
    // The aggregates below borrow these constants, so they are declared first and destroyed last.
    const CConstantFunction f0(0), f2(2), f3(3), f4(4), f5(5), f10(10), f100(100);
    const IFunction* pSquare = &Square::GetInstance();
    const IFunction* pNegate = &Negate::GetInstance();
    struct SCase
    {
        const char* name;
        std::unique_ptr<Aggregate> pAggregate;
        double expected;
    };
    // With x = 3, [square, negate] gives 9 and then -9, while the reverse order gives -3 and then
    // 9. Folds run from the left: 10 - 3 - 2 is 5 and not 10 - (3 - 2) = 9, and 100 / 5 / 2 is 10.
    // A null entry is skipped in a chain but counts as 0 in a fold, so 10 - null - 2 is 8 and a
    // product with a null is 0. An empty chain passes x through, whereas an empty fold gives 0,
    // even for the product.
    SCase cases[] = {
        {"empty chain gives x", Make<CFunctionsComposition>({}), 3},
        {"empty sum", Make<SumOperation>({}), 0},
        {"empty difference", Make<DifferenceOperation>({}), 0},
        {"empty product", Make<ProductOperation>({}), 0},
        {"empty division", Make<DivisionOperation>({}), 0},
        {"[square, negate]", Make<CFunctionsComposition>({pSquare, pNegate}), -9},
        {"[negate, square]", Make<CFunctionsComposition>({pNegate, pSquare}), 9},
        {"[square, null, negate]", Make<CFunctionsComposition>({pSquare, nullptr, pNegate}), -9},
        {"10 - 3 - 2", Make<DifferenceOperation>({&f10, &f3, &f2}), 5},
        {"100 / 5 / 2", Make<DivisionOperation>({&f100, &f5, &f2}), 10},
        {"10 - null - 2", Make<DifferenceOperation>({&f10, nullptr, &f2}), 8},
        {"sum of [null, 4]", Make<SumOperation>({nullptr, &f4}), 4},
        {"product of [null, 4]", Make<ProductOperation>({nullptr, &f4}), 0},
        {"difference of [null, 4]", Make<DifferenceOperation>({nullptr, &f4}), -4},
        {"product of [3, 4, 5]", Make<ProductOperation>({&f3, &f4, &f5}), 60},
        {"5 / 0", Make<DivisionOperation>({&f5, &f0}), std::numeric_limits<double>::infinity()},
    };
    for (const SCase& test : cases)
        EXPECT_EQ(test.pAggregate->GetValue(3), test.expected) << test.name;
    // 0 / 0 is NaN, which compares unequal to itself, so it cannot stand in the table with its
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(Make<DivisionOperation>({&f0, &f0})->GetValue(3)));
}

TEST_F(AggregateTest, FactoriesMakeEmptyListsHeldWithoutOwnership)
{
    for (const char* classId : {"{C6B18AB7-10C4-46c3-975E-91255060ECA9}", "{B8280134-87FF-44ae-809E-1B645160B214}",
                                "{F95377FF-6828-4a2d-8CB9-2A63C47EA65D}", "{3D5E106B-C306-476c-8817-24E755168A5C}",
                                "{41B8F3B2-540C-4c85-B874-FFA435C71129}"})
    {
        SCOPED_TRACE(classId);
        std::unique_ptr<IFunction> pMade(CreateObjectByClassId<IFunction>(classId));
        ASSERT_NE(pMade, nullptr);
        EXPECT_STREQ(pMade->GetTypeId(), classId);
        // The cast is to a reference, so a factory that made something other than an aggregate
        // would throw here and fail the test.
        auto& aggregate = dynamic_cast<Aggregate&>(*pMade);
        EXPECT_EQ(aggregate.GetCount(), 0);
        // A factory-made list starts without ownership. Reading stored functions into it later has
        // to switch the flag on, as the stored form test checks.
        EXPECT_EQ(aggregate.GetOwned(), 0);
        EXPECT_EQ(CreateObjectByClassId(classId, "{EAD44198-7EE3-4880-BC12-476597EF40AA}"), nullptr);
    }
}

TEST_F(AggregateTest, ShrinkingDeletesOwnedEntriesOnlyAndGrowingAddsNullEntries)
{
    auto pOwning = Make<SumOperation>({new CTrackedFunction(1), new CTrackedFunction(2), new CTrackedFunction(4)}, 1);
    Vantry::Containers::ICount& count = *pOwning;
    // Cutting the list to 2 deletes the third function, so two of the three stay alive.
    count.SetCount(2);
    EXPECT_EQ(STrackedCounts::live, 2);
    // Growing back within the capacity brings no stale entry back.
    count.SetCount(3);
    EXPECT_EQ(pOwning->GetCount(), 3);
    EXPECT_EQ(pOwning->GetFunction(2), nullptr);
    // The entries are 1, 2 and null, and the null adds 0. The deleted 4 would show up as 7.
    EXPECT_EQ(pOwning->GetValue(0), 3);
    count.SetCount(1);
    EXPECT_EQ(STrackedCounts::live, 1);
    // Releases the last owned function, so that the count of 2 checked below stands for the two
    // local functions alone.
    pOwning.reset();

    CTrackedFunction first(1), second(2);
    auto pBorrowing = Make<CFunctionsComposition>({&first, &second});
    pBorrowing->SetCount(0);
    EXPECT_EQ(pBorrowing->GetCount(), 0);
    // A list that does not own its entries forgets them when it shrinks. These two live on the
    // stack, so deleting them would be an error.
    EXPECT_EQ(STrackedCounts::live, 2);
}

TEST_F(AggregateTest, SetFunctionDeletesTheReplacedEntryWhenOwned)
{
    auto* pFirst = new CTrackedFunction(1);
    SumOperation owning(2, 1);
    owning.SetFunction(0, pFirst);
    // Setting the same pointer again must not delete it as a replaced entry, or the list would
    // keep a pointer to freed memory.
    owning.SetFunction(0, pFirst);
    EXPECT_EQ(STrackedCounts::live, 1);
    // Here the entry does change: the old function is deleted and the new one takes its place, so
    // the live count stays 1.
    owning.SetFunction(0, new CTrackedFunction(2));
    EXPECT_EQ(STrackedCounts::live, 1);
    // Outside the list: refused, and an owned function is not leaked.
    owning.SetFunction(2, new CTrackedFunction(3));
    owning.SetFunction(-1, new CTrackedFunction(3));
    EXPECT_EQ(owning.GetCount(), 2);
    // Both refused functions were deleted by the list, which had taken them over with the call.
    // The one still alive is the entry at index 0.
    EXPECT_EQ(STrackedCounts::live, 1);

    CTrackedFunction borrowed(4);
    SumOperation borrowing(1, 0);
    borrowing.SetFunction(0, &borrowed);
    borrowing.SetFunction(0, nullptr);
    // Index 1 lies outside this list of one. The function is refused but not deleted, because the
    // list does not own what it is given.
    borrowing.SetFunction(1, &borrowed);
    EXPECT_EQ(borrowed.GetValue(0), 4);
}

TEST_F(AggregateTest, CloneCopiesEveryEntryAndOutlivesItsSource)
{
    auto pSource = Make<DifferenceOperation>({new CTrackedFunction(10), nullptr, new CTrackedFunction(4)}, 1);
    std::unique_ptr<IFunction> pClone(pSource->Clone());
    pSource.reset();
    // The clone still holds two functions while the count is 0, so its copies are not counted as
    // tracked. The zero therefore proves that the source released its own entries.
    EXPECT_EQ(STrackedCounts::live, 0);
    auto& clone = dynamic_cast<DifferenceOperation&>(*pClone);
    EXPECT_EQ(clone.GetOwned(), 1);
    EXPECT_EQ(clone.GetCount(), 3);
    EXPECT_EQ(clone.GetFunction(1), nullptr);
    // The copied list is 10, null, 4. The null keeps its place and counts as 0, so the result is
    // 10 - 0 - 4 = 6.
    EXPECT_EQ(clone.GetValue(0), 6);
}

TEST_F(AggregateTest, StoredFormKeepsNullEntries)
{
    const CConstantFunction five(5);
    auto pSource = Make<CFunctionsComposition>({&five, nullptr});
    TestDataStream stream;
    ASSERT_TRUE(pSource->Serialize(stream));
    TestDataStream& list = StoredList(stream);
    int32_t count = 0;
    ASSERT_TRUE(list.ReadInt32("itemCount", count));
    // The null entry counts as an item and is stored with an isNull mark, so the entries after it
    // would keep their indices.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(StoredType(list, "item0"), five.GetTypeId());
    bool isNull = false;
    ASSERT_TRUE(list.FindChild("item1")->ReadBool("isNull", isNull));
    EXPECT_TRUE(isNull);

    std::unique_ptr<IFunction> pRead(CreateObjectByClassId<IFunction>(pSource->GetTypeId()));
    ASSERT_NE(pRead, nullptr);
    EXPECT_TRUE(pRead->DeSerialize(stream));
    auto& read = dynamic_cast<CFunctionsComposition&>(*pRead);
    // The functions made while reading belong to the list, so it must own them from now on,
    // although the source merely borrowed its entries.
    EXPECT_EQ(read.GetOwned(), 1);
    ASSERT_EQ(read.GetCount(), 2);
    ASSERT_NE(read.GetFunction(0), nullptr);
    EXPECT_NE(read.GetFunction(0), &five);
    EXPECT_EQ(read.GetFunction(1), nullptr);
    // The constant turns the input 1 into 5, and the null after it passes the 5 on.
    EXPECT_EQ(read.GetValue(1), 5);
}

TEST_F(AggregateTest, ASmallerStoredCountDeletesTheOwnedEntriesBeyondIt)
{
    const CConstantFunction five(5);
    TestDataStream stream;
    Make<SumOperation>({&five})->Serialize(stream);

    auto* pFirst = new CTrackedFunction(1);
    auto pTarget = Make<SumOperation>({pFirst, new CTrackedFunction(2), new CTrackedFunction(3)}, 1);
    EXPECT_TRUE(pTarget->DeSerialize(stream));
    EXPECT_EQ(pTarget->GetCount(), 1);
    // The first entry is reused: the same object takes over the stored value 5. The other two lie
    // beyond the stored count of 1 and are deleted.
    EXPECT_EQ(pTarget->GetFunction(0), pFirst);
    EXPECT_EQ(pTarget->GetValue(0), 5);
    EXPECT_EQ(STrackedCounts::live, 1);
}

TEST_F(AggregateTest, WithoutStoredListACompleteReadEmptiesAndAnIncrementalOneKeeps)
{
    auto* pSecond = new CTrackedFunction(2);
    auto pOwning = Make<SumOperation>({new CTrackedFunction(1), pSecond}, 1);
    TestDataStream changes(true);
    // An incremental stream holds just the changes, so a missing list means that nothing changed,
    // and the read succeeds.
    EXPECT_TRUE(pOwning->DeSerialize(changes));
    EXPECT_EQ(pOwning->GetFunction(1), pSecond);
    EXPECT_EQ(pOwning->GetValue(0), 3);

    TestDataStream complete;
    // In a complete stream the missing list is a failure. The owned functions are deleted and the
    // list ends up empty instead of keeping old content.
    EXPECT_FALSE(pOwning->DeSerialize(complete));
    EXPECT_EQ(pOwning->GetCount(), 0);
    EXPECT_EQ(STrackedCounts::live, 0);

    CTrackedFunction borrowed(1);
    auto pBorrowing = Make<SumOperation>({&borrowed});
    EXPECT_FALSE(pBorrowing->DeSerialize(complete));
    EXPECT_EQ(pBorrowing->GetCount(), 0);
    // The borrowing list is emptied as well, but its function survives.
    EXPECT_EQ(STrackedCounts::live, 1);
}

// Stored counts are bounded like every stored container count: a negative or too large
// count is refused without allocating.
TEST_F(AggregateTest, AStoredCountOutsideTheBoundsIsRefused)
{
    // Lowers the limit to 4 for this test, so that 5 is the first refused count. The destructor
    // restores the previous limit even if the test ends early, because the setting would otherwise
    // carry over into other tests.
    struct SMaxCountGuard
    {
        int32_t previous = Vantry::Serialization::SetMaxStoredItemCount(4);
        ~SMaxCountGuard() { Vantry::Serialization::SetMaxStoredItemCount(previous); }
    } guard;
    const CConstantFunction five(5);
    for (int32_t storedCount : {-1, 5, std::numeric_limits<int32_t>::max()})
    {
        for (bool incremental : {false, true})
        {
            SCOPED_TRACE(testing::Message() << storedCount << (incremental ? " incremental" : " complete"));
            TestDataStream stream(incremental);
            Make<SumOperation>({&five})->Serialize(stream);
            // The list is stored properly first and then just its count is overwritten, so the
            // count is the sole reason for a refusal.
            StoredList(stream).WriteInt32("itemCount", storedCount);

            auto pTarget = Make<SumOperation>({new CTrackedFunction(1), new CTrackedFunction(2)}, 1);
            // An incremental read passes over the refused count, succeeds and keeps both entries.
            // A complete read fails and leaves an empty list with its two functions deleted.
            EXPECT_EQ(pTarget->DeSerialize(stream), incremental);
            EXPECT_EQ(pTarget->GetCount(), incremental ? 2 : 0);
            EXPECT_EQ(STrackedCounts::live, incremental ? 2 : 0);
        }
    }
}

TEST_F(AggregateTest, IncrementalReadIntoBorrowedEntriesChangesClones)
{
    CTrackedFunction first(1), second(2);
    auto pAggregate = Make<SumOperation>({&first, &second});
    TestDataStream changes(true);
    pAggregate->Serialize(changes);
    TestDataStream& list = StoredList(changes);
    // Without a stored count the list keeps its length. The stream then carries one change, the
    // value 5 for item0, and nothing for item1.
    list.Remove("itemCount");
    ChangeStoredValue(list, "item0", 5);
    list.Remove("item1");

    EXPECT_TRUE(pAggregate->DeSerialize(changes));
    // Applying the change in place would alter a function that belongs to someone else, so the
    // entries are cloned first. The ownership flag covers the whole list, hence the unchanged
    // second entry is cloned too. The sum is 5 + 2 = 7, while the two originals still give 1 and
    // 2.
    EXPECT_EQ(pAggregate->GetOwned(), 1);
    EXPECT_EQ(pAggregate->GetValue(0), 7);
    EXPECT_NE(pAggregate->GetFunction(0), &first);
    EXPECT_NE(pAggregate->GetFunction(1), &second);
    EXPECT_EQ(first.GetValue(0), 1);
    EXPECT_EQ(second.GetValue(0), 2);
}

// An unreadable item fails a complete read: the functions made for the other items are
// released and the list is emptied.
TEST_F(AggregateTest, AnUnreadableItemFailsACompleteRead)
{
    const CConstantFunction five(5);
    TestDataStream stream;
    Make<SumOperation>({&five, &five, &five})->Serialize(stream);
    // The damaged item stands in the middle, so there are readable items on both sides of the
    // failure.
    StoredList(stream).FindChild("item1")->WriteString("type", "{00000000-0000-0000-0000-000000000000}");

    CTrackedFunction borrowed(1);
    auto pTarget = Make<SumOperation>({&borrowed});
    EXPECT_FALSE(pTarget->DeSerialize(stream));
    EXPECT_EQ(pTarget->GetCount(), 0);
    // The borrowed function is the one still alive: emptying the list after the failure must not
    // delete it.
    EXPECT_EQ(STrackedCounts::live, 1);
}
