/*
 * Checks combinations, which feed the results of two operands into a two-argument function, and
 * compositions, which pass one inner result through a one-argument function. The trees are built
 * from shared GetInstance objects, from locals and from heap objects; the last constructor
 * argument tells whether the object takes its members over (1) or borrows them (0).
 * STrackedCounts::live shows when tracked members die, while member addresses show whether they
 * are shared, cloned or read in place. Storage goes through a TestDataStream that is either
 * complete, where a missing member is a failure, or incremental, where it is not.
 */
#include "Math/FunctionTreeTestSupport.h"

#include "Vantry/Math/CBinaryFunctionComposition.h"
#include "Vantry/Math/CBinaryFunctionsCombination.h"
#include "Vantry/Math/CConstantComposition.h"
#include "Vantry/Math/CConstantsCombination.h"
#include "Vantry/Math/CFunctionsCombination.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CEmptyDataObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Vantry::Math;
using Vantry::Runtime::CreateObjectByClassId;
using namespace VantryTest;

namespace {

// A new object of the class through the registry, seen as I.
template <class C, class I>
std::unique_ptr<C> MakeByClassId(const char* classId)
{
    // The registry hands over a raw pointer that the caller must delete. A null result passes
    // through dynamic_cast and delete harmlessly, so an unknown id simply ends as an empty
    // unique_ptr.
    I* pObject = CreateObjectByClassId<I>(classId);
    auto* pConcrete = dynamic_cast<C*>(pObject);
    // An object of another class is deleted here, because the returned pointer would otherwise be
    // null and nothing would hold the object any more.
    if (pConcrete == nullptr)
        delete pObject;
    return std::unique_ptr<C>(pConcrete);
}

// Stores the object and reads it back into a new object of its class made by the registry.
template <class C, class I>
std::unique_ptr<C> RoundTrip(const C& source)
{
    TestDataStream stream;
    EXPECT_TRUE(source.Serialize(stream));
    // The new object starts with its default members, so whatever the caller finds beyond those
    // has come from the stream.
    std::unique_ptr<C> pRead = MakeByClassId<C, I>(source.GetTypeId());
    EXPECT_NE(pRead, nullptr);
    // EXPECT_NE does not stop the function, so the pointer is tested again before use; callers get
    // null and assert on it themselves.
    if (pRead)
    {
        EXPECT_TRUE(pRead->DeSerialize(stream));
    }
    return pRead;
}

using CombinationTest = TrackedFunctionsTest;

} // namespace

TEST_F(CombinationTest, EvaluatesTheTreeItHolds)
{
    // Both operands receive the same x and the third function joins their results: at 2 they give
    // 2 and 4, and the difference is -2.
    const CFunctionsCombination xMinusSquare(&Identity::GetInstance(), &Square::GetInstance(),
                                             &Difference::GetInstance(), 0);
    const CBinaryFunctionsCombination xPowerY(&X::GetInstance(), &Y::GetInstance(), &Power::GetInstance(), 0);
    const CBinaryFunctionComposition negatedSum(&Negate::GetInstance(), &Sum::GetInstance(), 0);
    // These constants are borrowed by the two objects below, so they have to be declared first and
    // outlive them.
    const CConstant two(2), three(3), sixteen(16);
    const CConstantsCombination twoMinusThree(&two, &three, &Difference::GetInstance(), 0);
    const CConstantComposition rootOfSixteen(&SquareRoot::GetInstance(), &sixteen, 0);

    // The values are computed while the table is built and compared exactly. Exact comparison
    // works because the expected results are small whole numbers that a double holds without
    // rounding.
    const std::vector<std::pair<std::string, std::pair<double, double>>> cases = {
        {"x - x * x at 1", {xMinusSquare.GetValue(1), 0}},
        {"x - x * x at 2", {xMinusSquare.GetValue(2), -2}},
        {"pow(x, y) at (2, 3)", {xPowerY.GetValue(2, 3), 8}},
        {"-(x + y) at (2, 3)", {negatedSum.GetValue(2, 3), -5}},
        {"2 - 3", {twoMinusThree.GetValue(), -1}},
        {"sqrt(16)", {rootOfSixteen.GetValue(), 4}},
        {"factory-made scalar combination", {CConstantsCombination().GetValue(), 0}},
    };
    for (const auto& [name, values] : cases)
        EXPECT_EQ(values.first, values.second) << name;
}

TEST_F(CombinationTest, FactoriesMakeEachClassWithItsDefaultMembers)
{
    auto pCurves = MakeByClassId<CFunctionsCombination, IFunction>("{FA439331-DF20-4e00-8922-1FEEE83F9B39}");
    ASSERT_NE(pCurves, nullptr);
    // Both default operands are the one shared Identity, so the owned flag must be 0: deleting
    // them with the combination would destroy an object that others use.
    EXPECT_EQ(&pCurves->GetFunction1(), &Identity::GetInstance());
    EXPECT_EQ(&pCurves->GetFunction2(), &Identity::GetInstance());
    EXPECT_EQ(&pCurves->GetCombineFunction(), &Average::GetInstance());
    EXPECT_EQ(pCurves->GetOwned(), 0);

    auto pSurfaces =
        MakeByClassId<CBinaryFunctionsCombination, IBinaryFunction>("{A8FBFEF4-0FFE-41a6-83AC-D8B94B84AABF}");
    ASSERT_NE(pSurfaces, nullptr);
    EXPECT_EQ(&pSurfaces->GetFunction1(), &Average::GetInstance());
    EXPECT_EQ(pSurfaces->GetOwned(), 0);
    // The mean of 1 and 3 is 2, which shows that the default tree can be evaluated as soon as the
    // registry has made it.
    EXPECT_EQ(pSurfaces->GetValue(1, 3), 2);

    auto pScalars = MakeByClassId<CConstantsCombination, IConstant>("{5145420A-1DCF-449e-8AC4-0006CF96D0F2}");
    ASSERT_NE(pScalars, nullptr);
    // The two operands are one and the same object, which is another reason why this default must
    // not count as owned: it would be deleted twice.
    EXPECT_EQ(&pScalars->GetFunction1(), &pScalars->GetFunction2());
    EXPECT_EQ(pScalars->GetOwned(), 0);

    auto pSurfaceComposition =
        MakeByClassId<CBinaryFunctionComposition, IBinaryFunction>("{D9BEEC6F-C530-46c7-A19C-FF009E5E2C26}");
    ASSERT_NE(pSurfaceComposition, nullptr);
    EXPECT_EQ(&pSurfaceComposition->GetFunction(), &Identity::GetInstance());
    EXPECT_EQ(&pSurfaceComposition->GetBinaryFunction(), &Average::GetInstance());
    EXPECT_EQ(pSurfaceComposition->GetFunctionHolder().GetOwned(), 0);
    // The inner Average turns (1, 3) into 2 and the outer Identity passes it on unchanged.
    EXPECT_EQ(pSurfaceComposition->GetValue(1, 3), 2);

    auto pScalarComposition =
        MakeByClassId<CConstantComposition, IConstant>("{83F37E7C-0ABF-4083-9F35-DD6310CC0951}");
    ASSERT_NE(pScalarComposition, nullptr);
    // This default differs from the surface composition above: its function is an Identity object
    // of its own, equal to the shared one only by type id, and both holders report ownership.
    EXPECT_NE(&pScalarComposition->GetFunction(), &Identity::GetInstance());
    EXPECT_STREQ(pScalarComposition->GetFunction().GetTypeId(), Identity().GetTypeId());
    EXPECT_EQ(pScalarComposition->GetFunctionHolder().GetOwned(), 1);
    EXPECT_EQ(pScalarComposition->GetInnerHolder().GetOwned(), 1);
    EXPECT_EQ(pScalarComposition->GetValue(), 0);

    // Each class is made for its own interface only.
    for (const char* classId : {"{FA439331-DF20-4e00-8922-1FEEE83F9B39}", "{A8FBFEF4-0FFE-41a6-83AC-D8B94B84AABF}",
                                "{D9BEEC6F-C530-46c7-A19C-FF009E5E2C26}"})
        EXPECT_EQ(CreateObjectByClassId(classId, kIConstantId), nullptr) << classId;
    for (const char* classId : {"{5145420A-1DCF-449e-8AC4-0006CF96D0F2}", "{83F37E7C-0ABF-4083-9F35-DD6310CC0951}"})
        EXPECT_EQ(CreateObjectByClassId(classId, kIFunctionId), nullptr) << classId;
    EXPECT_EQ(CreateObjectByClassId("{FA439331-DF20-4e00-8922-1FEEE83F9B39}", kIBinaryFunctionId), nullptr);
}

TEST_F(CombinationTest, OwnedMembersGoWithTheObjectBorrowedOnesStay)
{
    // These three locals count as live for the whole test, so they form the base of both counts
    // below.
    CTrackedFunction first(1), second(2);
    CTrackedConstant inner(4);
    {
        const CFunctionsCombination borrowing(&first, &second, &Sum::GetInstance(), 0);
        // One flag covers all three members, so the combining function has to be a clone as well;
        // passing the shared Sum with flag 1 would hand a shared instance over for deletion.
        const CFunctionsCombination owning(new CTrackedFunction(3), new CTrackedFunction(4),
                                           Sum::GetInstance().Clone(), 1);
        const CConstantComposition borrowingComposition(&Negate::GetInstance(), &inner, 0);
        const CConstantComposition owningComposition(Negate::GetInstance().Clone(), new CTrackedConstant(5), 1);
        EXPECT_EQ(borrowing.GetValue(0), 3);
        EXPECT_EQ(owning.GetValue(0), 7);
        EXPECT_EQ(borrowingComposition.GetValue(), -4);
        EXPECT_EQ(owningComposition.GetValue(), -5);
        // Three locals plus the heap-made 3, 4 and 5 make six. The borrowing objects add nothing,
        // and the clones of Sum and Negate are not part of this count.
        EXPECT_EQ(STrackedCounts::live, 6);
    }
    // The owning objects took their three tracked members with them, while the borrowed locals are
    // still alive.
    EXPECT_EQ(STrackedCounts::live, 3);
}

TEST_F(CombinationTest, ExchangingMembersDeletesTheOldOnesOnlyWhenOwned)
{
    CTrackedFunction first(1), second(2);
    CFunctionsCombination combination(new CTrackedFunction(3), new CTrackedFunction(4),
                                      Sum::GetInstance().Clone(), 1);

    // The owned 3 and 4 are deleted during the exchange, leaving the two locals, and the flag
    // drops to 0 along with them. The new value is 1 - 2 = -1.
    combination.SetFunctions(&first, &second, &Difference::GetInstance(), 0);
    EXPECT_EQ(STrackedCounts::live, 2);
    EXPECT_EQ(combination.GetValue(0), -1);
    EXPECT_EQ(combination.GetOwned(), 0);

    // The same two objects are now both old and new members, in swapped order. Nothing may be
    // deleted here, and the value turns from -1 into 2 - 1 = 1.
    combination.SetFunctions(&second, &first, &Difference::GetInstance(), 0);
    EXPECT_EQ(STrackedCounts::live, 2);
    EXPECT_EQ(combination.GetValue(0), 1);

    // Going from borrowed to owned must leave the locals alone: they still add up to 3 afterwards,
    // while the combination gives 6 + 1 = 7.
    combination.SetFunctions(new CTrackedFunction(6), new CTrackedFunction(1), Sum::GetInstance().Clone(), 1);
    EXPECT_EQ(first.GetValue(0) + second.GetValue(0), 3);
    EXPECT_EQ(combination.GetValue(0), 7);
}

TEST_F(CombinationTest, CloneOwnsCopiesAndOutlivesItsSource)
{
    auto* pCombination =
        new CFunctionsCombination(new CTrackedFunction(2), new CTrackedFunction(5),
                                  Difference::GetInstance().Clone(), 1);
    std::unique_ptr<IFunction> pCombinationClone(pCombination->Clone());
    // The source dies before its clone is used, so the value 2 - 5 = -3 can only come from members
    // that the clone keeps alive itself.
    delete pCombination;
    EXPECT_EQ(pCombinationClone->GetValue(0), -3);
    EXPECT_EQ(dynamic_cast<CFunctionsCombination&>(*pCombinationClone).GetOwned(), 1);

    // A composition that borrows cannot share its members with a clone, since it does not control
    // how long they live; the clone therefore gets copies of both and owns them.
    CTrackedBinaryFunction borrowed(4);
    auto* pComposition = new CBinaryFunctionComposition(&Negate::GetInstance(), &borrowed, 0);
    std::unique_ptr<IBinaryFunction> pCompositionClone(pComposition->Clone());
    delete pComposition;
    auto& clone = dynamic_cast<CBinaryFunctionComposition&>(*pCompositionClone);
    EXPECT_NE(&clone.GetBinaryFunction(), &borrowed);
    EXPECT_NE(&clone.GetFunction(), &Negate::GetInstance());
    EXPECT_EQ(clone.GetInnerHolder().GetOwned(), 1);
    EXPECT_EQ(clone.GetValue(0, 0), -4);
    // The combination's clone shares the members its source owned: they go with the clone.
    EXPECT_EQ(STrackedCounts::live, 3);
    // Before this the count is 3: the two members shared by the combinations, plus the local. The
    // composition's copy of that local is not counted, so releasing the clone leaves 1.
    pCombinationClone.reset();
    EXPECT_EQ(STrackedCounts::live, 1);
}

// Copies of an owned combination share its members (nothing is cloned; the last copy deletes
// them); a copy of a borrowing one clones them; a read into a copy changes only that copy.
TEST_F(CombinationTest, ClonesOfAnOwnedCombinationShareItsMembersUntilOneIsRead)
{
    CTrackedFunction first(1), second(2);
    const CFunctionsCombination borrowing(&first, &second, &Sum::GetInstance(), 0);
    std::unique_ptr<IFunction> pBorrowingCopy(borrowing.Clone());
    // The copy holds another object in place of the borrowed local, so it would stay valid after
    // that local is gone.
    EXPECT_NE(&dynamic_cast<CFunctionsCombination&>(*pBorrowingCopy).GetFunction1(), &first);
    EXPECT_EQ(pBorrowingCopy->GetValue(0), 3);

    auto* pOwning = new CFunctionsCombination(new CTrackedFunction(1), new CTrackedFunction(2),
                                              Sum::GetInstance().Clone(), 1);
    // First, second and the two heap members make four. The cloned members of pBorrowingCopy are
    // not counted, which is why sharing is checked by address below and not by the count alone.
    EXPECT_EQ(STrackedCounts::live, 4);
    std::vector<std::unique_ptr<IFunction>> copies;
    // The first copy is taken from the source and the later ones from the copy before, so sharing
    // must also carry over from a copy to its own copies.
    for (int i = 0; i < 3; ++i)
        copies.emplace_back(i == 0 ? pOwning->Clone() : copies.back()->Clone());
    EXPECT_EQ(STrackedCounts::live, 4);
    for (const auto& pCopy : copies)
    {
        const auto& copy = dynamic_cast<const CFunctionsCombination&>(*pCopy);
        EXPECT_EQ(&copy.GetFunction1(), &pOwning->GetFunction1());
        EXPECT_EQ(&copy.GetFunction2(), &pOwning->GetFunction2());
        EXPECT_EQ(&copy.GetCombineFunction(), &pOwning->GetCombineFunction());
        EXPECT_EQ(copy.GetOwned(), 1);
    }
    // With the source and the first copy gone, two holders remain. The members must survive until
    // the last one goes, so the count stays at 4.
    delete pOwning;
    copies.erase(copies.begin());
    EXPECT_EQ(STrackedCounts::live, 4);
    EXPECT_EQ(copies.front()->GetValue(0), 3);

    const CConstantFunction five(5), two(2);
    const CFunctionsCombination stored(&five, &two, &Sum::GetInstance(), 0);
    // Both passes lead to 5 + 2 = 7. The incremental one comes first, so it is the one that finds
    // the target still sharing its members with the other copy and has to separate them.
    for (const bool incremental : {true, false})
    {
        SCOPED_TRACE(incremental);
        TestDataStream changes(incremental);
        (incremental ? borrowing : stored).Serialize(changes);
        if (incremental)
            ChangeStoredValue(changes, "func1", 5);
        auto& target = dynamic_cast<CFunctionsCombination&>(*copies.back());
        const auto& other = dynamic_cast<const CFunctionsCombination&>(*copies.front());
        EXPECT_TRUE(target.DeSerialize(changes));
        EXPECT_EQ(target.GetValue(0), 7);
        // A read in place into the shared members would show up here as 7 instead of 3.
        EXPECT_EQ(other.GetValue(0), 3);
        EXPECT_NE(&target.GetFunction1(), &other.GetFunction1());
    }
    // The last holders go and take the shared pair with them; only the two locals remain.
    copies.clear();
    EXPECT_EQ(STrackedCounts::live, 2);
}

TEST_F(CombinationTest, StoredFormReadsBackIntoFactoryMadeObjects)
{
    const CConstantFunction one(1), two(2);
    const CFunctionsCombination curves(&one, &two, &Difference::GetInstance(), 0);
    TestDataStream stream;
    ASSERT_TRUE(curves.Serialize(stream));
    // These names are the keys of the stored form, and other tests here remove or change members
    // by them. Each member is stored with its type id, so a reader can create the right class.
    EXPECT_EQ(stream.GetNames(), (std::vector<std::string>{"combineFunction", "func1", "func2"}));
    EXPECT_EQ(StoredType(stream, "func1"), one.GetTypeId());
    EXPECT_EQ(StoredType(stream, "combineFunction"), Difference().GetTypeId());

    auto pCurves = RoundTrip<CFunctionsCombination, IFunction>(curves);
    ASSERT_NE(pCurves, nullptr);
    EXPECT_EQ(pCurves->GetValue(0), -1);
    // Members read from a stream are new objects that belong to the combination, even though the
    // source only borrowed its own.
    EXPECT_EQ(pCurves->GetOwned(), 1);
    EXPECT_NE(&pCurves->GetFunction1(), &one);

    const CConstant three(3), four(4);
    auto pScalars =
        RoundTrip<CConstantsCombination, IConstant>(CConstantsCombination(&three, &four, &Power::GetInstance(), 0));
    ASSERT_NE(pScalars, nullptr);
    // Power is sensitive to operand order: 3 to the power of 4 is 81, while swapped operands would
    // give 64.
    EXPECT_EQ(pScalars->GetValue(), 81);

    auto pSurfaces = RoundTrip<CBinaryFunctionsCombination, IBinaryFunction>(
        CBinaryFunctionsCombination(&Y::GetInstance(), &X::GetInstance(), &Difference::GetInstance(), 0));
    ASSERT_NE(pSurfaces, nullptr);
    // Y comes first here, so (1, 5) gives 5 - 1 = 4; exchanged operands would give -4.
    EXPECT_EQ(pSurfaces->GetValue(1, 5), 4);

    const CBinaryFunctionComposition negatedSum(&Negate::GetInstance(), &Sum::GetInstance(), 0);
    TestDataStream compositionStream;
    ASSERT_TRUE(negatedSum.Serialize(compositionStream));
    EXPECT_EQ(compositionStream.GetNames(), (std::vector<std::string>{"binaryFunction", "function"}));
    auto pSurfaceComposition = RoundTrip<CBinaryFunctionComposition, IBinaryFunction>(negatedSum);
    ASSERT_NE(pSurfaceComposition, nullptr);
    EXPECT_EQ(pSurfaceComposition->GetValue(2, 3), -5);
    EXPECT_EQ(pSurfaceComposition->GetFunctionHolder().GetOwned(), 1);

    const CConstant sixteen(16);
    auto pScalarComposition =
        RoundTrip<CConstantComposition, IConstant>(CConstantComposition(&SquareRoot::GetInstance(), &sixteen, 0));
    ASSERT_NE(pScalarComposition, nullptr);
    EXPECT_EQ(pScalarComposition->GetValue(), 4);
}

TEST_F(CombinationTest, WritesReportFailure)
{
    // This target does not take the members' data, and each class must pass that failure on
    // through its own return value.
    Vantry::Serialization::CEmptyDataObject nowhere(false, nullptr);
    EXPECT_FALSE(CFunctionsCombination().Serialize(nowhere));
    EXPECT_FALSE(CConstantsCombination().Serialize(nowhere));
    EXPECT_FALSE(CBinaryFunctionComposition().Serialize(nowhere));
    EXPECT_FALSE(CConstantComposition().Serialize(nowhere));
}

// A complete stream puts the default in place of a missing operand and fails; an
// incremental one keeps the operand and succeeds. An operand of the stored class is read
// in place.
TEST_F(CombinationTest, AMissingOperandFailsACompleteReadAndIsKeptByAnIncrementalOne)
{
    const CConstantFunction one(1), two(2);
    const CFunctionsCombination source(&one, &two, &Sum::GetInstance(), 0);

    TestDataStream complete;
    source.Serialize(complete);
    complete.Remove("func2");
    // The raw pointer is kept only for comparing addresses; the combination owns the object.
    auto* pInPlace = new CTrackedFunction(7);
    CFunctionsCombination target(pInPlace, new CTrackedFunction(8), Sum::GetInstance().Clone(), 1);
    EXPECT_FALSE(target.DeSerialize(complete));
    EXPECT_EQ(&target.GetFunction1(), pInPlace);
    // The combination owns all its members under one flag, so the default put in place of func2 is
    // a separate Identity that it may delete, not the shared instance.
    EXPECT_NE(&target.GetFunction2(), &Identity::GetInstance());
    EXPECT_STREQ(target.GetFunction2().GetTypeId(), Identity().GetTypeId());
    // func1 was read as 1 and func2 is now x itself, so 5 gives 1 + 5 = 6.
    EXPECT_EQ(target.GetValue(5), 6);
    // The tracked 8 was deleted when the default replaced it, while the tracked 7 lives on with
    // its new value.
    EXPECT_EQ(STrackedCounts::live, 1);

    TestDataStream changes(true);
    source.Serialize(changes);
    changes.Remove("func2");
    const IFunction* pKept = &target.GetFunction2();
    EXPECT_TRUE(target.DeSerialize(changes));
    EXPECT_EQ(&target.GetFunction2(), pKept);
    EXPECT_EQ(target.GetValue(5), 6);
}

TEST_F(CombinationTest, IncrementalReadIntoBorrowedMembersChangesClones)
{
    CTrackedFunction first(1), second(2);
    CFunctionsCombination combination(&first, &second, &Sum::GetInstance(), 0);
    TestDataStream changes(true);
    combination.Serialize(changes);
    // Only func1 is left in the stream after the two removals, so anything else that changes comes
    // from the switch to owned members.
    ChangeStoredValue(changes, "func1", 5);
    changes.Remove("func2");
    changes.Remove("combineFunction");

    EXPECT_TRUE(combination.DeSerialize(changes));
    // A change to one member turns all three into owned clones, because a single flag cannot
    // describe a mix. The value becomes 5 + 2 = 7 and the borrowed locals keep 1 and 2.
    EXPECT_EQ(combination.GetOwned(), 1);
    EXPECT_EQ(combination.GetValue(0), 7);
    EXPECT_NE(&combination.GetFunction2(), &second);
    EXPECT_NE(&combination.GetCombineFunction(), &Sum::GetInstance());
    EXPECT_EQ(first.GetValue(0), 1);
    EXPECT_EQ(second.GetValue(0), 2);

    CTrackedConstant inner(3);
    CConstantComposition composition(&Negate::GetInstance(), &inner, 0);
    TestDataStream compositionChanges(true);
    composition.Serialize(compositionChanges);
    ChangeStoredValue(compositionChanges, "constFunction", 9);
    compositionChanges.Remove("function");
    EXPECT_TRUE(composition.DeSerialize(compositionChanges));
    EXPECT_EQ(composition.GetValue(), -9);
    EXPECT_EQ(inner.GetValue(), 3);
    // A composition has a separate holder for each member, so only the changed inner constant is
    // replaced by a clone and the function stays borrowed.
    EXPECT_EQ(&composition.GetFunction(), &Negate::GetInstance());
    EXPECT_EQ(composition.GetFunctionHolder().GetOwned(), 0);
}

// A member stored as null never ends up held: a complete stream fails and puts the
// default in its place; an incremental combination keeps its member.
TEST_F(CombinationTest, AMemberStoredAsNullCountsAsFailed)
{
    const CConstantFunction one(1), two(2);
    for (bool incremental : {false, true})
    {
        SCOPED_TRACE(incremental);
        CFunctionsCombination combination(new CTrackedFunction(3), new CTrackedFunction(4),
                                          Sum::GetInstance().Clone(), 1);
        TestDataStream stream(incremental);
        CFunctionsCombination(&one, &two, &Sum::GetInstance(), 0).Serialize(stream);
        StoreNull(stream, "func1");
        EXPECT_EQ(combination.DeSerialize(stream), incremental);
        // The stored func2 is 2 in both modes. An incremental read keeps the 3 and gives 5; a
        // complete one puts Identity in its place and gives 10 + 2 = 12.
        EXPECT_EQ(combination.GetValue(10), incremental ? 3 + 2 : 10 + 2);

        CConstantComposition composition(Negate::GetInstance().Clone(), new CTrackedConstant(5), 1);
        TestDataStream compositionStream(incremental);
        StoreNull(compositionStream, "function");
        EXPECT_EQ(composition.DeSerialize(compositionStream), incremental);
        // Unlike the combination, the composition replaces its function by the shared Identity in
        // both modes. Incrementally the inner 5 is kept and comes out as 5, no longer negated; a
        // complete read also lacks the inner constant, which falls back to 0.
        EXPECT_EQ(&composition.GetFunction(), &Identity::GetInstance());
        EXPECT_EQ(composition.GetValue(), incremental ? 5 : 0);
    }
}

TEST_F(CombinationTest, CompositionMissingMembersFallBackOnlyInACompleteStream)
{
    CConstantComposition scalar(Negate::GetInstance().Clone(), new CTrackedConstant(5), 1);
    TestDataStream noInner;
    CConstantComposition().Serialize(noInner);
    noInner.Remove("constFunction");
    EXPECT_FALSE(scalar.DeSerialize(noInner));
    // The tracked 5 is replaced by a zero CConstant that the composition owns, which brings the
    // live count down to 0.
    EXPECT_STREQ(scalar.GetConstFunction().GetTypeId(), CConstant().GetTypeId());
    EXPECT_EQ(scalar.GetInnerHolder().GetOwned(), 1);
    EXPECT_EQ(scalar.GetValue(), 0);
    EXPECT_EQ(STrackedCounts::live, 0);

    const IFunction* pFunction = &scalar.GetFunction();
    const IConstant* pInner = &scalar.GetConstFunction();
    // An incremental stream without any member means that nothing changed, so the read succeeds
    // and both addresses stay the same.
    TestDataStream nothing(true);
    EXPECT_TRUE(scalar.DeSerialize(nothing));
    EXPECT_EQ(&scalar.GetFunction(), pFunction);
    EXPECT_EQ(&scalar.GetConstFunction(), pInner);

    CBinaryFunctionComposition surface(new CTrackedFunction(1), new CTrackedBinaryFunction(2), 1);
    TestDataStream empty;
    // Here both members are missing, and both fall back to shared instances. The owned flags must
    // drop to 0 with them, after the two tracked members have been deleted.
    EXPECT_FALSE(surface.DeSerialize(empty));
    EXPECT_EQ(&surface.GetFunction(), &Identity::GetInstance());
    EXPECT_EQ(&surface.GetBinaryFunction(), &Average::GetInstance());
    EXPECT_EQ(surface.GetFunctionHolder().GetOwned(), 0);
    EXPECT_EQ(surface.GetInnerHolder().GetOwned(), 0);
    EXPECT_EQ(STrackedCounts::live, 0);
}
