/*
 * Checks the conditionals if(condition, then, else) over constants, curves and surfaces. The first
 * tests fix which branch is chosen and that the other is not evaluated; the later ones follow the
 * parts through destruction, cloning, default construction and streams. The last constructor
 * argument decides ownership: 1 deletes the parts with the object, 0 borrows them. Tracked
 * functions count evaluations and live objects in the static STrackedCounts, so the order of steps
 * within a test matters.
 */
#include "Math/FunctionTreeTestSupport.h"

#include "Vantry/Math/CBinaryFunctionsIf.h"
#include "Vantry/Math/CConstantComposition.h"
#include "Vantry/Math/CConstantsIf.h"
#include "Vantry/Math/CFunctionsCombination.h"
#include "Vantry/Math/CFunctionsIf.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry::Math;
using Vantry::Runtime::CreateObjectByClassId;
using namespace VantryTest;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr const char* kCConstantsIfId = "{549EE09F-9F56-4242-88D7-AE4A6F915E8B}";
constexpr const char* kCFunctionsIfId = "{73BD765D-A0CB-4069-8B58-A08ABA3A88F7}";
constexpr const char* kCBinaryFunctionsIfId = "{3CBEA486-8961-436A-8448-1A70D5E80E37}";

// The curve of "if(x > 0, 1, -1)", owning its parts.
CFunctionsIf* MakeSignCurve()
{
    // The trailing 1 makes each level delete its parts, so deleting the result frees the whole
    // tree. Identity and GreaterThan are cloned because their shared instances must survive.
    auto* pCondition = new CFunctionsCombination(Identity::GetInstance().Clone(), new CConstantFunction(0),
                                                 GreaterThan::GetInstance().Clone(), 1);
    return new CFunctionsIf(pCondition, new CConstantFunction(1), new CConstantFunction(-1), 1);
}

using IfFunctionTest = TrackedFunctionsTest;

} // namespace

// A condition holds when it is neither zero nor NaN: -0.5 and both infinities give 10, while 0.0,
// -0.0 and NaN give 20.
TEST_F(IfFunctionTest, ZeroOfEitherSignAndNaNChooseTheElseBranch)
{
    const CConstant then(10), otherwise(20);
    const std::vector<std::pair<double, double>> cases = {
        {1, 10}, {-0.5, 10}, {kInfinity, 10}, {-kInfinity, 10}, {0.0, 20}, {-0.0, 20}, {kNaN, 20},
    };
    for (const auto& [condition, expected] : cases)
    {
        const CConstant value(condition);
        EXPECT_EQ(CConstantsIf(&value, &then, &otherwise, 0).GetValue(), expected) << condition;
    }

    // A NaN from the chosen branch is the result. It needs isnan because NaN is unequal even to
    // itself.
    const CConstant one(1), nan(kNaN);
    EXPECT_TRUE(std::isnan(CConstantsIf(&one, &nan, &then, 0).GetValue()));
}

TEST_F(IfFunctionTest, ConditionAndBranchesTakeTheSameArguments)
{
    std::unique_ptr<CFunctionsIf> pSign(MakeSignCurve());
    EXPECT_EQ(pSign->GetValue(2), 1);
    EXPECT_EQ(pSign->GetValue(-2), -1);
    // The comparison is strict: 0 > 0 fails, so x = 0 gives -1 just as x = -2 does.
    EXPECT_EQ(pSign->GetValue(0), -1);

    // "if(log(-1), 1, 2)": the logarithm of -1 is NaN.
    const CConstantsIf logOfMinusOne(new CConstantComposition(Log::GetInstance().Clone(), new CConstant(-1), 1),
                                     new CConstant(1), new CConstant(2), 1);
    EXPECT_EQ(logOfMinusOne.GetValue(), 2);

    // if(x - y, x, y)
    const CBinaryFunctionsIf surface(&Difference::GetInstance(), &X::GetInstance(), &Y::GetInstance(), 0);
    // 3 - 1 = 2 is nonzero and picks X; 2 - 2 = 0 picks Y.
    EXPECT_EQ(surface.GetValue(3, 1), 3);
    EXPECT_EQ(surface.GetValue(2, 2), 2);
}

TEST_F(IfFunctionTest, OnlyTheChosenBranchIsEvaluated)
{
    const CConstant zero(0), one(1), five(5);
    const CTrackedConstant scalar(7);
    EXPECT_EQ(CConstantsIf(&zero, &scalar, &five, 0).GetValue(), 5);
    EXPECT_EQ(CConstantsIf(&one, &five, &scalar, 0).GetValue(), 5);
    // The tracked scalar was the unchosen branch twice, once as then and once as else, and was not
    // evaluated.
    EXPECT_EQ(STrackedCounts::evaluations, 0);
    EXPECT_EQ(CConstantsIf(&one, &scalar, &five, 0).GetValue(), 7);
    EXPECT_EQ(STrackedCounts::evaluations, 1);

    const CConstantFunction curveOne(1), curveFive(5);
    const CTrackedFunction curve(7);
    EXPECT_EQ(CFunctionsIf(&curveOne, &curveFive, &curve, 0).GetValue(3), 5);
    const CConstantBinaryFunction surfaceZero(0), surfaceFive(5);
    const CTrackedBinaryFunction surface(7);
    EXPECT_EQ(CBinaryFunctionsIf(&surfaceZero, &surface, &surfaceFive, 0).GetValue(3, 4), 5);
    // Still the 1 from the scalar: the tracked curve and surface were both in the unchosen branch.
    EXPECT_EQ(STrackedCounts::evaluations, 1);
}

TEST_F(IfFunctionTest, OwnedFunctionsGoWithTheObjectBorrowedOnesStay)
{
    const CTrackedFunction condition(1), then(2), otherwise(3);
    {
        const CFunctionsIf borrowing(&condition, &then, &otherwise, 0);
        const CFunctionsIf owning(new CTrackedFunction(0), new CTrackedFunction(2), new CTrackedFunction(3), 1);
        EXPECT_EQ(borrowing.GetValue(0), 2);
        EXPECT_EQ(owning.GetValue(0), 3);
        // 3 borrowed and 3 owned functions exist here; when the scope ends, just the borrowed 3
        // remain.
        EXPECT_EQ(STrackedCounts::live, 6);
    }
    EXPECT_EQ(STrackedCounts::live, 3);
}

TEST_F(IfFunctionTest, CloneIsIndependentOfItsSource)
{
    auto* pSource = new CFunctionsIf(new CTrackedFunction(0), new CTrackedFunction(2), new CTrackedFunction(3), 1);
    std::unique_ptr<IFunction> pClone(pSource->Clone());
    delete pSource;
    // The copies inside the clone are not counted, so 0 means the source freed its own three parts
    // while the clone still works.
    EXPECT_EQ(STrackedCounts::live, 0);
    EXPECT_EQ(pClone->GetValue(0), 3);
    EXPECT_EQ(dynamic_cast<CFunctionsIf&>(*pClone).GetOwned(), 1);

    std::unique_ptr<CFunctionsIf> pSign(MakeSignCurve());
    std::unique_ptr<IFunction> pSignClone(pSign->Clone());
    // The condition here has parts of its own. They must be copied too, or the clone would use
    // freed objects after this reset.
    pSign.reset();
    EXPECT_EQ(pSignClone->GetValue(2), 1);
    EXPECT_EQ(pSignClone->GetValue(-2), -1);
}

TEST_F(IfFunctionTest, DefaultsAndFactories)
{
    // The default scalar owns its constants, while the default curve and surface borrow shared
    // instances and must not delete them.
    const CConstantsIf scalar;
    EXPECT_EQ(scalar.GetOwned(), 1);
    EXPECT_STREQ(scalar.GetCondition().GetTypeId(), CConstant().GetTypeId());
    EXPECT_EQ(scalar.GetValue(), 0);

    const CFunctionsIf curve;
    EXPECT_EQ(curve.GetOwned(), 0);
    EXPECT_EQ(&curve.GetThen(), &Identity::GetInstance());
    EXPECT_EQ(curve.GetValue(3), 3);

    const CBinaryFunctionsIf surface;
    EXPECT_EQ(surface.GetOwned(), 0);
    EXPECT_EQ(&surface.GetElse(), &Average::GetInstance());
    EXPECT_EQ(surface.GetValue(1, 3), 2);

    struct SCase
    {
        const char* classId;
        const char* interfaceId;
    };
    for (const SCase& test : {SCase{kCConstantsIfId, kIConstantId}, SCase{kCFunctionsIfId, kIFunctionId},
                              SCase{kCBinaryFunctionsIfId, kIBinaryFunctionId}})
    {
        SCOPED_TRACE(test.classId);
        for (const char* interfaceId : {kIConstantId, kIFunctionId, kIBinaryFunctionId})
        {
            void* pMade = CreateObjectByClassId(test.classId, interfaceId);
            // Compares pointers, not text, which works because both sides come from the same named
            // constants. A request for an interface other than the class's own gives null.
            EXPECT_EQ(pMade != nullptr, interfaceId == test.interfaceId) << interfaceId;
            if (pMade == nullptr)
                continue;
            // The void pointer refers to the requested interface, so it must be cast back to
            // exactly that type before delete.
            if (interfaceId == kIConstantId)
                delete static_cast<IConstant*>(pMade);
            else if (interfaceId == kIFunctionId)
                delete static_cast<IFunction*>(pMade);
            else
                delete static_cast<IBinaryFunction*>(pMade);
        }
    }
}

TEST_F(IfFunctionTest, StoredConditionalReadsBackIntoADefaultObject)
{
    std::unique_ptr<CFunctionsIf> pSign(MakeSignCurve());
    TestDataStream stream;
    ASSERT_TRUE(pSign->Serialize(stream));
    EXPECT_EQ(stream.GetNames(), (std::vector<std::string>{"func1", "func2", "func3"}));
    EXPECT_EQ(StoredType(stream, "func1"), CFunctionsCombination().GetTypeId());

    CFunctionsIf read;
    EXPECT_TRUE(read.DeSerialize(stream));
    // The default object borrowed shared instances. Reading must put new, owned objects in their
    // place and leave the shared ones alone.
    EXPECT_EQ(read.GetOwned(), 1);
    EXPECT_NE(&read.GetThen(), &Identity::GetInstance());
    for (double x : {-2.0, -0.5, 0.0, 0.5, 2.0})
        EXPECT_EQ(read.GetValue(x), pSign->GetValue(x)) << x;

    const CConstant one(1), two(2), three(3);
    TestDataStream scalarStream;
    ASSERT_TRUE(CConstantsIf(&one, &two, &three, 0).Serialize(scalarStream));
    std::unique_ptr<IConstant> pScalar(CreateObjectByClassId<IConstant>(kCConstantsIfId));
    ASSERT_NE(pScalar, nullptr);
    EXPECT_TRUE(pScalar->DeSerialize(scalarStream));
    EXPECT_EQ(pScalar->GetValue(), 2);
}

TEST_F(IfFunctionTest, WritesReportFailure)
{
    Vantry::Serialization::CEmptyDataObject nowhere(false, nullptr);
    EXPECT_FALSE(CConstantsIf().Serialize(nowhere));
    EXPECT_FALSE(CFunctionsIf().Serialize(nowhere));
    EXPECT_FALSE(CBinaryFunctionsIf().Serialize(nowhere));
}

TEST_F(IfFunctionTest, AMissingBranchFailsACompleteReadAndIsKeptByAnIncrementalOne)
{
    std::unique_ptr<CFunctionsIf> pSign(MakeSignCurve());
    TestDataStream complete;
    pSign->Serialize(complete);
    complete.Remove("func2");
    CFunctionsIf read;
    // The missing func2 fails the read, yet the object stays usable: then becomes a new Identity
    // and the other parts are applied. So x = 2 gives Identity(2) = 2, and x = -2 gives the stored
    // -1.
    EXPECT_FALSE(read.DeSerialize(complete));
    EXPECT_NE(&read.GetThen(), &Identity::GetInstance());
    EXPECT_STREQ(read.GetThen().GetTypeId(), Identity().GetTypeId());
    EXPECT_EQ(read.GetValue(2), 2);
    EXPECT_EQ(read.GetValue(-2), -1);

    // The argument true makes the stream incremental. A missing part then means no change, so the
    // read succeeds and the same object stays.
    TestDataStream changes(true);
    pSign->Serialize(changes);
    changes.Remove("func2");
    const IFunction* pKept = &pSign->GetThen();
    EXPECT_TRUE(pSign->DeSerialize(changes));
    EXPECT_EQ(&pSign->GetThen(), pKept);
}

// A function stored as null is never held (and a borrowed one never becomes owned): a
// complete stream puts the default in its place, an incremental one keeps the function.
TEST_F(IfFunctionTest, AFunctionStoredAsNullCountsAsFailed)
{
    TestDataStream complete;
    CFunctionsIf().Serialize(complete);
    StoreNull(complete, "func1");
    CFunctionsIf borrowing;
    EXPECT_FALSE(borrowing.DeSerialize(complete));
    // The object now owns all its parts, so none may be the shared Identity, which must not be
    // deleted with it.
    EXPECT_EQ(borrowing.GetOwned(), 1);
    EXPECT_NE(&borrowing.GetCondition(), &Identity::GetInstance());
    EXPECT_NE(&borrowing.GetThen(), &Identity::GetInstance());
    EXPECT_EQ(borrowing.GetValue(3), 3);

    auto* pCondition = new CTrackedFunction(0);
    CFunctionsIf owning(pCondition, new CConstantFunction(1), new CConstantFunction(2), 1);
    TestDataStream changes(true);
    StoreNull(changes, "func1");
    // Here the null does not fail the read. The old condition, 0, is kept, so the else branch
    // still gives 2.
    EXPECT_TRUE(owning.DeSerialize(changes));
    EXPECT_EQ(&owning.GetCondition(), pCondition);
    EXPECT_EQ(owning.GetValue(0), 2);
}

TEST_F(IfFunctionTest, IncrementalReadIntoBorrowedFunctionsChangesClones)
{
    CTrackedConstant condition(0), then(1), otherwise(2);
    CConstantsIf conditional(&condition, &then, &otherwise, 0);
    TestDataStream changes(true);
    conditional.Serialize(changes);
    ChangeStoredValue(changes, "func1", 1);
    changes.Remove("func2");
    changes.Remove("func3");

    // The change to func1 must not reach the borrowed constants, so clones take their place. The
    // unchanged branches are cloned too, because one ownership flag covers all three parts.
    EXPECT_TRUE(conditional.DeSerialize(changes));
    EXPECT_EQ(conditional.GetOwned(), 1);
    // The cloned condition went from 0 to 1, which moves the result from else, 2, to then, 1. The
    // original condition still reads 0.
    EXPECT_EQ(conditional.GetValue(), 1);
    EXPECT_NE(&conditional.GetThen(), &then);
    EXPECT_EQ(condition.GetValue(), 0);
    EXPECT_EQ(STrackedCounts::live, 3);
}
