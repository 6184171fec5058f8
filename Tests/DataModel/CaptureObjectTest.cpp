/*
 * Checks the model-side capture objects for params, texts, curves, surfaces and custom properties:
 * what a write stores, and which events it fires. A write is compared with the held value by the
 * rule of its kind, and only a difference fires the value-changed event. Most tests attach a
 * counter to an event, write, and call Take, which returns the notifications since the previous
 * Take, so the order of the checks matters. Others follow object addresses or destructor counts to
 * pin down who owns a function.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/LockTestSupport.h"
#include "Vantry/Core/ILock.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/DataModel/Objects/GenericPropertyValueWrapper.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Support/NonFinite.h"

#include <limits>
#include <memory>

using namespace Vantry::DataModel::Objects;
using Vantry::Math::CConstantBinaryFunction;
using Vantry::Math::CConstantFunction;
using Vantry::Math::IFunction;
using VantryTest::CCountingLock;
using VantryTest::CLockProbe;
using VantryTest::CNotificationCounter;

namespace {


TEST(CaptureObjectTest, EqualityFunctorsFollowEachKindsRule)
{
    EXPECT_TRUE(ParamFloatEquals()(1.5, 1.5));
    EXPECT_FALSE(ParamFloatEquals()(1.5, 1.25));
    // Not a number compares equal to any number here, unlike with ==, so on its own it does not
    // register as a change.
    EXPECT_TRUE(ParamFloatEquals()(kNaN, 1.0));
    EXPECT_TRUE(ParamFloatEquals()(1.0, kNaN));

    EXPECT_TRUE(StringEquals()("ab", "ab"));
    EXPECT_FALSE(StringEquals()("ab", "abc"));
    // Null equals only null. Null and the empty text are different values, in either order.
    EXPECT_TRUE(StringEquals()(nullptr, nullptr));
    EXPECT_FALSE(StringEquals()(nullptr, ""));
    EXPECT_FALSE(StringEquals()("", nullptr));

    const CConstantFunction f(1.0);
    const CConstantFunction same(1.0);
    // Functions are compared by address: f and same give identical results but are still
    // different.
    EXPECT_TRUE(MathFunctionEquals()(&f, f));
    EXPECT_FALSE(MathFunctionEquals()(&f, same));
    const CConstantBinaryFunction s(1.0);
    EXPECT_TRUE(MathBinaryFunctionEquals()(&s, s));
    EXPECT_FALSE(MathBinaryFunctionEquals()(&s, CConstantBinaryFunction(1.0)));

    const CEmptyDynamicPropertyValue empty;
    // Custom values are compared through their content, so two separate empty values are equal. A
    // null held value differs from an actual one.
    EXPECT_TRUE(DynamicPropertyValueEquals()(&empty, CEmptyDynamicPropertyValue()));
    EXPECT_FALSE(DynamicPropertyValueEquals()(&empty, CFunctionPropertyValue()));
    EXPECT_FALSE(DynamicPropertyValueEquals()(nullptr, empty));
}

// One row of the clamping table: the description's type and range, the number written and the
// number expected back.
struct SClampCase
{
    unsigned int type;
    double min;
    double max;
    double input;
    double stored;
};

TEST(CaptureObjectTest, ParamWritesAreClampedToTheRangeOfTheMoment)
{
    // Only the range acts on a write. With 5..1, both 3 and 9 become 1, as the upper limit is
    // applied last. Not a number ends at the maximum, 4 for the range -1..4.
    const SClampCase cases[] = {
        {eParamTypeReal, 0.0, 1.0, 2.0, 1.0},
        {eParamTypeReal, 0.0, 1.0, -3.0, 0.0},
        {eParamTypeReal, 5.0, 1.0, 3.0, 1.0},  // max wins over a larger min
        {eParamTypeReal, 5.0, 1.0, 9.0, 1.0},
        {eParamTypeReal, -1.0, 4.0, kNaN, 4.0},
        {eParamTypeBoolean, 0.0, 1.0, 0.4, 0.4},  // the type is not applied
        {eParamTypeInteger, 0.0, 10.0, 2.5, 2.5},
    };
    for (const SClampCase& c : cases)
    {
        // A fresh param per row keeps one row's range out of the next. The range has to be set
        // before the write, since it is read at that moment.
        CCaptureParam param;
        param.GetDescription().SetType(c.type);
        param.GetDescription().SetMin(c.min);
        param.GetDescription().SetMax(c.max);
        param.SetValue(c.input);
        EXPECT_EQ(param.GetValue(), c.stored) << c.min << " " << c.max << " " << c.input;
    }
}

TEST(CaptureObjectTest, ParamFiresValueSetAlwaysAndValueChangedOnlyOnAChange)
{
    CCaptureParam param;
    EXPECT_EQ(param.GetValue(), 0.0);
    param.GetDescription().SetMax(1.0);
    CNotificationCounter changed(param.GetValueChangedEvent());
    CNotificationCounter set(param.GetValueSetEvent());

    // 2.0 is clamped to 1.0, which differs from the initial 0.0, so both events fire.
    param.SetValue(2.0);
    EXPECT_EQ(param.GetValue(), 1.0);
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(set.Take(), 1);
    // Comparison comes after clamping: 2.0 becomes 1.0 and equals the stored value, as does the
    // plain 1.0. Two writes therefore give two set events and no change.
    param.SetValue(2.0);
    param.SetValue(1.0);
    EXPECT_EQ(changed.Take(), 0);
    EXPECT_EQ(set.Take(), 2);

    // A range change does not move the value; the next write is clamped to it.
    param.GetDescription().SetMax(0.5);
    EXPECT_EQ(param.GetValue(), 1.0);
    EXPECT_EQ(changed.Take(), 0);
    // The same 1.0 that is already stored now clamps to 0.5, so it counts as a change.
    param.SetValue(1.0);
    EXPECT_EQ(param.GetValue(), 0.5);
    EXPECT_EQ(changed.Take(), 1);

    // The direct write skips clamping and the value-set event.
    param.SetValueDirect(7.0);
    EXPECT_EQ(param.GetValue(), 7.0);
    EXPECT_EQ(changed.Take(), 1);
    // The one set event comes from the clamped write of 1.0 above; the direct write added none.
    EXPECT_EQ(set.Take(), 1);
}

TEST(CaptureObjectTest, CaptureGesturesFireOncePerEdgeUnderTheLock)
{
    using CLockedParam = Vantry::DataModel::TCaptureObject<IConstParamInfo, CParamInfo, Vantry::Core::CEventProvider>;
    CCountingLock lock;
    CLockedParam param(&lock);
    CNotificationCounter begin(param.GetBeginCaptureEvent());
    CNotificationCounter end(param.GetEndCaptureEvent());
    // The probe notes how deep the lock is held when the event reaches it, which shows that
    // listeners run inside the lock.
    CLockProbe probe(lock);
    param.GetBeginCaptureEvent().AddListener(&probe);

    // An end without an open gesture fires nothing, but it still takes the lock.
    param.EndCapture();
    EXPECT_EQ(end.Take(), 0);
    param.BeginCapture();
    param.BeginCapture();
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_EQ(begin.Take(), 1);
    EXPECT_EQ(probe.m_heldDepth, 1);
    // Writing a value during a gesture does not close it.
    param.SetValue(0.0);
    EXPECT_TRUE(param.IsCapturing());
    param.EndCapture();
    param.EndCapture();
    EXPECT_FALSE(param.IsCapturing());
    EXPECT_EQ(end.Take(), 1);
    // Six are the three ends, two begins and one write. Ignored gestures count too, while
    // IsCapturing takes no lock.
    EXPECT_EQ(lock.m_locks, 6);
    EXPECT_EQ(lock.m_depth, 0);
    // The probe is destroyed before the param, so it has to be detached while both exist.
    param.GetBeginCaptureEvent().RemoveAllListeners(&probe);

}

TEST(CaptureObjectTest, ThreadSafeFormTakesItsLockAndUsesItsProvider)
{
    Vantry::System::CCriticalSection lock;
    Vantry::DataModel::TCaptureObject<IConstStringInfo, CStringInfo, Vantry::System::CMTEventProvider> text(&lock);
    EXPECT_STREQ(text.GetValue(), "");
    CNotificationCounter changed(text.GetValueChangedEvent());
    text.SetValue("a");
    text.SetValue("a");
    EXPECT_EQ(changed.Take(), 1);
    // Getting the lock shows that the writes let go of it; it is released again before it is
    // destroyed.
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
}

TEST(CaptureObjectTest, StringStoresACopyAndTreatsNullApart)
{
    // Null given at construction turns into the empty text, for the value and the description's
    // default alike. Null written later is kept as null.
    CCaptureString fromNull(nullptr);
    ASSERT_NE(fromNull.GetValue(), nullptr);
    EXPECT_STREQ(fromNull.GetValue(), "");
    EXPECT_STREQ(fromNull.GetInfo().GetDefaultText(), "");
    CNotificationCounter changed(fromNull.GetValueChangedEvent());
    fromNull.SetValue("");
    EXPECT_EQ(changed.Take(), 0);

    // A writable buffer, so that changing it after the write shows whether the object kept the
    // pointer or the characters.
    char text[] = "abc";
    fromNull.SetValue(text);
    text[0] = 'x';
    EXPECT_STREQ(fromNull.GetValue(), "abc");
    EXPECT_EQ(changed.Take(), 1);
    // Going from "abc" to null is one change; null over null is none.
    fromNull.SetValue(nullptr);
    EXPECT_EQ(fromNull.GetValue(), nullptr);
    EXPECT_EQ(changed.Take(), 1);
    fromNull.SetValue(nullptr);
    EXPECT_EQ(changed.Take(), 0);

    const CCaptureString initial("start");
    EXPECT_STREQ(initial.GetValue(), "start");
}

// A flat curve that reports its destruction.
class CTrackedCaptureFunction : public CConstantFunction
{
public:
    // The count is kept outside the object, so it can still be read after the curve is gone.
    CTrackedCaptureFunction(double value, int& destroyed) : CConstantFunction(value), m_destroyed(destroyed) {}
    ~CTrackedCaptureFunction() override { ++m_destroyed; }
    int& m_destroyed;
};

TEST(CaptureObjectTest, CurveCountsEveryNewFunctionObjectAsAChange)
{
    CCaptureCurve curve;
    // A curve made without a function returns its input, at least at the point tried here.
    EXPECT_EQ(curve.GetValue().GetValue(3.5), 3.5);
    CNotificationCounter changed(curve.GetValueChangedEvent());

    curve.SetValue(CConstantFunction(2.0));
    EXPECT_EQ(changed.Take(), 1);
    const IFunction* pStored = &curve.GetValue();
    // Same constant, but a new temporary: comparison by address makes it a change, and the held
    // object is replaced.
    curve.SetValue(CConstantFunction(2.0));
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_NE(&curve.GetValue(), pStored);

    // Writing back the held object costs nothing.
    pStored = &curve.GetValue();
    curve.SetValue(curve.GetValue());
    EXPECT_EQ(changed.Take(), 0);
    EXPECT_EQ(&curve.GetValue(), pStored);

    // A borrowed function is held itself and never deleted.
    int destroyed = 0;
    {
        const CTrackedCaptureFunction borrowed(4.0, destroyed);
        // With false the holder only borrows. It is destroyed before the curve, so the single
        // destruction counted below is the curve leaving its scope, not a delete by the holder.
        CCaptureCurve holder(&borrowed, false);
        EXPECT_EQ(&holder.GetValue(), &borrowed);
    }
    EXPECT_EQ(destroyed, 1);
    {
        // With true the object takes over the allocation and deletes it, which raises the count to
        // 2.
        CCaptureCurve owner(new CTrackedCaptureFunction(4.0, destroyed), true);
    }
    EXPECT_EQ(destroyed, 2);
}

TEST(CaptureObjectTest, SurfaceStartsFromTheDescriptionsDefaultOrTheGivenFunction)
{
    const CCaptureSurface plain;
    EXPECT_EQ(plain.GetValue().GetValue(1.0, 2.0), 0.0);
    // The value starts as a separate object, so replacing it leaves the description's default
    // untouched.
    EXPECT_NE(&plain.GetValue(), &plain.GetInfo().GetDefaultFunction());

    // Ownership passes to the capture object on the next line, so the test must not delete this
    // pointer.
    auto* pFunction = new CConstantBinaryFunction(6.0);
    CCaptureSurface given(pFunction, true);
    EXPECT_EQ(&given.GetValue(), pFunction);
    CNotificationCounter changed(given.GetValueChangedEvent());
    // Writing the held function back is no change by the address rule, while an equal one at
    // another address is.
    given.SetValue(*pFunction);
    EXPECT_EQ(changed.Take(), 0);
    given.SetValue(CConstantBinaryFunction(6.0));
    EXPECT_EQ(changed.Take(), 1);
}

TEST(CaptureObjectTest, CustomPropertyComparesByTheValuesEquals)
{
    CCaptureCustomProperty property;
    EXPECT_TRUE(property.GetValue().Equals(CEmptyDynamicPropertyValue()));
    CNotificationCounter changed(property.GetValueChangedEvent());
    // A different object with equal content is no change, in contrast to curves and surfaces.
    property.SetValue(CEmptyDynamicPropertyValue());
    EXPECT_EQ(changed.Take(), 0);

    const CFunctionPropertyValue wrapper(CConstantFunction(1.0));
    property.SetValue(wrapper);
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_NE(&property.GetValue(), &wrapper);
    // A clone shares the holder, so it is the same value.
    std::unique_ptr<IDynamicPropertyValue> pClone(wrapper.Clone());
    property.SetValue(*pClone);
    EXPECT_EQ(changed.Take(), 0);
}

// Records what it is connected to and stamps every value it initialises.
class CTestInit : public ICustomPropertyInit
{
public:
    // Runs are counted in the factory's variable, so the total stays readable there, whichever
    // initialiser did the work.
    explicit CTestInit(int& runs) : m_runs(runs) {}
    // Keeps only the address of the description, which lets the test check that it is the
    // property's own.
    void Connect(const IConstCustomPropertyInfo& info) override { m_pInfo = &info; }
    void Execute(IDynamicPropertyValue* /*pValue*/) override { ++m_runs; }
    const IConstCustomPropertyInfo* m_pInfo = nullptr;
    int& m_runs;
};

// Refuses as often as m_failuresLeft says, once by default, and then gives out initialisers.
// m_pLast is just a way for the test to look at the latest one; the factory never deletes it.
class CTestInitFactory : public ICustomPropertyInitFactory
{
public:
    ICustomPropertyInit* Create() override
    {
        ++m_asked;
        if (m_failuresLeft > 0)
        {
            --m_failuresLeft;
            return nullptr;
        }
        m_pLast = new CTestInit(m_runs);
        return m_pLast;
    }
    int m_failuresLeft = 1;
    int m_asked = 0;
    int m_runs = 0;
    CTestInit* m_pLast = nullptr;
};

TEST(CaptureObjectTest, CustomPropertyInitialiserRunsOnEveryWriteAndFiresOnlyOnAChange)
{
    // Declared before the property, so that it outlives the object that keeps asking it.
    CTestInitFactory factory;
    CCaptureCustomProperty property(&factory);
    CNotificationCounter changed(property.GetValueChangedEvent());

    // The factory's first answer is null: an ordinary write, and the next write asks again.
    property.SetValue(CEmptyDynamicPropertyValue());
    EXPECT_EQ(factory.m_asked, 1);
    EXPECT_EQ(changed.Take(), 0);

    // Remembered so that a replaced object can be told from a kept one, since the two compare
    // equal.
    const IDynamicPropertyValue* pBefore = &property.GetValue();
    property.SetValue(CEmptyDynamicPropertyValue());
    EXPECT_EQ(factory.m_asked, 2);
    ASSERT_NE(factory.m_pLast, nullptr);
    EXPECT_EQ(factory.m_pLast->m_pInfo, &property.GetInfo());
    EXPECT_EQ(factory.m_runs, 1);
    // The initialised clone is stored even though it equals the previous value.
    EXPECT_NE(&property.GetValue(), pBefore);
    EXPECT_EQ(changed.Take(), 0);

    property.SetValue(CFunctionPropertyValue(CConstantFunction(2.0)));
    // Still 2: once the factory has delivered an initialiser, the property keeps it and does not
    // ask again, though it runs it on each write.
    EXPECT_EQ(factory.m_asked, 2);
    EXPECT_EQ(factory.m_runs, 2);
    EXPECT_EQ(changed.Take(), 1);
}

} // namespace
