/*
 * Checks the five kinds of lockable capture object against one shared contract: which events a
 * write or gesture fires, and how the lock is used meanwhile. Each kind has a small struct of
 * static functions that hides its value type, so the typed tests can run the same script on all of
 * them. RunScript turns the fired events into a string that is compared with and without a lock,
 * while a second typed test counts lock calls and records the depth seen by listeners. The plain
 * tests at the end cover clamping, initial values and null text.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/LockTestSupport.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/DataModel/Objects/GenericPropertyValueWrapper.h"
#include "Vantry/DataModel/Objects/MTCaptureObjects.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Support/NonFinite.h"

#include <limits>
#include <string>

using namespace Vantry::DataModel::Objects;
using Vantry::Math::CConstantBinaryFunction;
using Vantry::Math::CConstantFunction;
using VantryTest::CCountingLock;
using VantryTest::CLockProbe;
using VantryTest::CNotificationCounter;

namespace {


// Per kind: a write of a new value (n makes each one different), a write of a value equal
// to the stored one, and a direct write.
struct SParamKind
{
    using Object = CMTCaptureParam;
    // Raises the maximum so that the script's clamped writes, 2 for n = 1 and 4 for n = 3, are
    // stored unchanged and count as real changes.
    static void Prepare(Object& object) { object.GetDescription().SetMax(1000.0); }
    static void WriteNew(Object& object, int n) { object.SetValue(n + 1.0); }
    static void WriteSame(Object& object) { object.SetValue(object.GetValue()); }
    static void WriteDirect(Object& object, int n) { object.SetValueDirect(500.0 + n); }
};

struct SCurveKind
{
    using Object = CMTCaptureCurve;
    static void Prepare(Object&) {}
    static void WriteNew(Object& object, int n) { object.SetValue(CConstantFunction(n)); }
    static void WriteSame(Object& object) { object.SetValue(object.GetValue()); }
    static void WriteDirect(Object& object, int n) { object.SetValueDirect(CConstantFunction(n)); }
};

struct SSurfaceKind
{
    using Object = CMTCaptureSurface;
    static void Prepare(Object&) {}
    static void WriteNew(Object& object, int n) { object.SetValue(CConstantBinaryFunction(n)); }
    // The argument is the object's own stored surface, so the write has to cope with being handed
    // what it already holds.
    static void WriteSame(Object& object) { object.SetValue(object.GetValue()); }
    static void WriteDirect(Object& object, int n) { object.SetValueDirect(CConstantBinaryFunction(n)); }
};

struct SStringKind
{
    using Object = CMTCaptureString;
    static void Prepare(Object&) {}
    // The temporary buffer dies at the end of the statement, yet WriteSame reads the text back
    // later, so the object has to keep its own copy.
    static void WriteNew(Object& object, int n) { object.SetValue(("text" + std::to_string(n)).c_str()); }
    // Another buffer with the same bytes.
    static void WriteSame(Object& object) { object.SetValue(std::string(object.GetValue()).c_str()); }
    static void WriteDirect(Object& object, int n) { object.SetValueDirect(("direct" + std::to_string(n)).c_str()); }
};

struct SCustomPropertyKind
{
    using Object = CMTCaptureCustomProperty;
    static void Prepare(Object&) {}
    // Both the function and the property value around it are temporaries, so the object cannot
    // keep a reference to either.
    static void WriteNew(Object& object, int n) { object.SetValue(CFunctionPropertyValue(CConstantFunction(n))); }
    static void WriteSame(Object& object) { object.SetValue(object.GetValue()); }
    static void WriteDirect(Object& object, int n) { object.SetValueDirect(CFunctionPropertyValue(CConstantFunction(n))); }
};

template <class K>
class MTCaptureObjects : public ::testing::Test
{
};

using Kinds = ::testing::Types<SParamKind, SCurveKind, SSurfaceKind, SStringKind, SCustomPropertyKind>;
TYPED_TEST_SUITE(MTCaptureObjects, Kinds);

// Runs the same writes and gestures and reports the events they fired, e.g. "c1s1".
template <class K>
std::string RunScript(Vantry::Core::ILock* pLock)
{
    // A fresh object for each run keeps the result with a lock independent of the one without.
    typename K::Object object(pLock);
    K::Prepare(object);
    CNotificationCounter changed(object.GetValueChangedEvent());
    CNotificationCounter set(object.GetValueSetEvent());
    CNotificationCounter begin(object.GetBeginCaptureEvent());
    CNotificationCounter end(object.GetEndCaptureEvent());
    std::string log;
    // Appends one digit per counter in the order changed, set, begin, end. Take also resets a
    // counter, so a step shows only its own events: a write that fires changed and set once gives
    // "new:1100 ". The digits stay readable only while each count is below ten.
    auto step = [&](const char* name) {
        log += std::string(name) + ":" + std::to_string(changed.Take()) + std::to_string(set.Take()) +
               std::to_string(begin.Take()) + std::to_string(end.Take()) + " ";
    };
    K::WriteNew(object, 1);
    step("new");
    K::WriteSame(object);
    step("same");
    // A direct write fires changed but not set, which gives 1000.
    K::WriteDirect(object, 2);
    step("direct");
    object.EndCapture();
    step("end-idle");
    // Gesture events mark edges: the second begin adds nothing, and neither does the second end
    // below, so both pairs count one event.
    object.BeginCapture();
    object.BeginCapture();
    step("begin-twice");
    K::WriteNew(object, 3);
    step("new-capturing");
    object.EndCapture();
    object.EndCapture();
    step("end-twice");
    return log;
}

TYPED_TEST(MTCaptureObjects, WritesAndGesturesFireOnRealChangesAndEdgesWithOrWithoutALock)
{
    // changed, set, begin, end per step.
    const std::string expected = "new:1100 same:0100 direct:1000 end-idle:0000 begin-twice:0010 "
                                 "new-capturing:1100 end-twice:0001 ";
    CCountingLock lock;
    EXPECT_EQ(RunScript<TypeParam>(&lock), expected);
    // A depth of zero shows that each Lock was matched by an Unlock.
    EXPECT_EQ(lock.m_depth, 0);
    EXPECT_EQ(RunScript<TypeParam>(nullptr), expected);
}

TYPED_TEST(MTCaptureObjects, EveryWriteTakesTheLockOnceAndFiresInsideItWhileReadsDoNot)
{
    CCountingLock lock;
    CLockProbe changedProbe(lock);
    CLockProbe setProbe(lock);
    CLockProbe beginProbe(lock);
    CLockProbe endProbe(lock);
    // Declared after the lock and the probes, so it is destroyed first and cannot reach a dead
    // lock or listener, although the probes are never removed.
    typename TypeParam::Object object(&lock);
    TypeParam::Prepare(object);
    EXPECT_EQ(object.GetLock(), &lock);
    object.GetValueChangedEvent().AddListener(&changedProbe);
    object.GetValueSetEvent().AddListener(&setProbe);
    object.GetBeginCaptureEvent().AddListener(&beginProbe);
    object.GetEndCaptureEvent().AddListener(&endProbe);

    // Returns how many times the operation took the lock, and checks that it was released again.
    // Counting starts here, so Prepare and the listener setup do not matter.
    auto locksTakenBy = [&](auto operation) {
        const int before = lock.m_locks;
        operation();
        EXPECT_EQ(lock.m_depth, 0);
        return lock.m_locks - before;
    };
    EXPECT_EQ(locksTakenBy([&] { TypeParam::WriteNew(object, 1); }), 1);
    // A depth of exactly 1 means that the event fired inside the lock and that the lock was not
    // taken a second time on the way.
    EXPECT_EQ(changedProbe.m_heldDepth, 1);
    EXPECT_EQ(setProbe.m_heldDepth, 1);
    // Cleared so that the 1 left by the previous write cannot stand in for the direct write's
    // event.
    changedProbe.m_heldDepth = -1;
    EXPECT_EQ(locksTakenBy([&] { TypeParam::WriteDirect(object, 2); }), 1);
    EXPECT_EQ(changedProbe.m_heldDepth, 1);
    EXPECT_EQ(locksTakenBy([&] { object.BeginCapture(); }), 1);
    EXPECT_EQ(beginProbe.m_heldDepth, 1);
    EXPECT_EQ(locksTakenBy([&] { object.EndCapture(); }), 1);
    EXPECT_EQ(endProbe.m_heldDepth, 1);
    // Without an edge or a change the lock is still taken once.
    EXPECT_EQ(locksTakenBy([&] { object.EndCapture(); }), 1);
    EXPECT_EQ(locksTakenBy([&] { TypeParam::WriteSame(object); }), 1);

    EXPECT_EQ(locksTakenBy([&] {
        // Reading through a const reference selects the const accessors, which must work without
        // touching the lock.
        const auto& reader = object;
        (void)reader.GetValue();
        (void)reader.GetCurrentValue();
        (void)reader.GetInfo();
        (void)reader.GetObjectInfo();
        (void)reader.IsCapturing();
        (void)reader.GetValueChangedEvent();
        (void)reader.GetBeginCaptureEvent();
        (void)reader.GetEndCaptureEvent();
    }), 0);
}

struct SParamWriteCase
{
    const char* name;
    double input;
    bool direct;
    double stored;
};

TEST(MTCaptureParam, WritesAreClampedAndDirectWritesAreNot)
{
    // The range is -1 to 10. A normal write of 12 is stored as 10, one of -3 as -1, and NaN ends
    // up at the maximum. Direct writes keep 12 and -3 although both lie outside the range.
    const SParamWriteCase cases[] = {
        {"above max", 12.0, false, 10.0},
        {"below min", -3.0, false, -1.0},
        {"NaN", kNaN, false, 10.0},
        {"inside", 4.5, false, 4.5},
        {"direct above max", 12.0, true, 12.0},
        {"direct below min", -3.0, true, -3.0},
    };
    for (const SParamWriteCase& c : cases)
    {
        // Each case starts from a new param, so a value stored by the case before cannot hide a
        // failed write.
        CMTCaptureParam param(nullptr);
        EXPECT_EQ(param.GetValue(), 0.0);
        param.GetDescription().SetMin(-1.0);
        param.GetDescription().SetMax(10.0);
        if (c.direct)
            param.SetValueDirect(c.input);
        else
            param.SetValue(c.input);
        EXPECT_EQ(param.GetValue(), c.stored) << c.name;
    }
}

TEST(MTCaptureObjects, NewObjectsHoldTheirInitialValues)
{
    const CMTCaptureCurve curve(nullptr);
    // A new curve is the identity: 3.5 gives 3.5 and -2 gives -2.
    EXPECT_EQ(curve.GetValue().GetValue(3.5), 3.5);
    EXPECT_EQ(curve.GetValue().GetValue(-2.0), -2.0);
    const CMTCaptureString text(nullptr);
    ASSERT_NE(text.GetValue(), nullptr);
    EXPECT_STREQ(text.GetValue(), "");
    const CMTCaptureSurface surface(nullptr);
    // Addresses are compared, not values: the surface must hold its own function and not refer to
    // the description's default.
    EXPECT_NE(&surface.GetValue(), &surface.GetInfo().GetDefaultFunction());
    const CMTCaptureCustomProperty property(nullptr);
    EXPECT_TRUE(property.GetValue().Equals(CEmptyDynamicPropertyValue()));
}

TEST(MTCaptureString, NullOverTheEmptyTextIsStoredAndFires)
{
    CMTCaptureString text(nullptr);
    CNotificationCounter changed(text.GetValueChangedEvent());
    CNotificationCounter set(text.GetValueSetEvent());
    // Null and the empty text are different values, so null over "" is a real change. Null over
    // null fires only the set event, and going back to "" is a change again.
    text.SetValue(nullptr);
    EXPECT_EQ(text.GetValue(), nullptr);
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(set.Take(), 1);
    text.SetValue(nullptr);
    EXPECT_EQ(changed.Take(), 0);
    EXPECT_EQ(set.Take(), 1);
    text.SetValue("");
    EXPECT_STREQ(text.GetValue(), "");
    EXPECT_EQ(changed.Take(), 1);
}

} // namespace
