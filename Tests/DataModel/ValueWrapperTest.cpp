/*
 * Checks wrappers that publish a getter and setter pair of a plain object as a param or text. A
 * write is converted from double to the setter's type, with integers truncated and clamped to the
 * description's range, and a read converts back. CTarget supplies properties of several types and
 * counts some of its writes, so a test can see what reached it. Events and captures are either the
 * wrapper's own or handed in by the target, which decides who fires. The sub-struct wrappers do
 * the same for one component of a value that the target exchanges as a whole.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/TCaptureValueSubStructWrapper.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Support/NonFinite.h"

#include <cmath>
#include <limits>
#include <string>

using namespace Vantry::DataModel;
using Vantry::Core::C2DSize;
using Vantry::Core::CCapture;
using Vantry::Core::CEventProvider;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::CStringInfo;
using Vantry::DataModel::Objects::IConstParamInfo;
using Vantry::DataModel::Objects::IConstStringInfo;
using VantryTest::CNotificationCounter;

namespace {


// The getter returns this type while the setter takes an int, so the wrapper must handle different
// types for reading and writing.
enum class EMode : unsigned int { kOff, kOn, kAuto };

// A target with a property of every kind; the int setter fires a change event on real changes.
class CTarget
{
public:
    virtual ~CTarget() = default;

    bool GetFlag() const { return m_bFlag; }
    void SetFlag(bool flag) { m_bFlag = flag; ++m_Writes; }
    int GetCount() const { return m_Count; }
    // Counts the call even if the value is unchanged, but notifies only on a real change and after
    // storing it, so a listener reads the new count.
    void SetCount(int count)
    {
        ++m_Writes;
        if (count == m_Count)
            return;
        m_Count = count;
        m_Changed.Notify();
    }
    float GetGain() const { return m_Gain; }
    void SetGain(float gain) { m_Gain = gain; }
    // Virtual so that a derived target can show which version a member pointer calls.
    virtual double GetLevel() const { return m_Level; }
    void SetLevel(double level) { m_Level = level; }
    EMode GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = static_cast<EMode>(mode); }
    const char* GetTitle() const { return m_Title.c_str(); }
    void SetTitle(const char* pTitle) { m_Title = pTitle ? pTitle : ""; }
    // Returns a copy, so changing one component means reading the whole size, altering it and
    // passing it to SetSize.
    C2DSize GetSize() const { return m_Size; }
    void SetSize(const C2DSize& size) { m_Size = size; ++m_Writes; }

    CEventProvider m_Changed;
    CCapture m_Capture;
    // Raised by the flag, count and size setters only; the others leave it alone.
    int m_Writes = 0;

private:
    bool m_bFlag = false;
    int m_Count = 0;
    float m_Gain = 0.0f;
    double m_Level = 0.0;
    EMode m_Mode = EMode::kOff;
    std::string m_Title;
    // Width and height differ, so a test notices if the wrong component is read or written.
    C2DSize m_Size{100, 50};
};

// Ignores the stored level, so 7.5 can only come from the override; the base class would give 0.
class CDerivedTarget : public CTarget
{
public:
    double GetLevel() const override { return 7.5; }
};

// V is what the getter returns and Arg what the setter takes. They differ for the enumeration.
template <class V, class Arg>
using TParamWrapper = TCaptureValueWrapper<CTarget, IConstParamInfo, CParamInfo, V, Arg>;
using CStringWrapper = TCaptureValueWrapper<CTarget, IConstStringInfo, CStringInfo, const char*, const char*>;
using CSizeWrapper = TCaptureValueSubStructWrapper<CTarget, IConstParamInfo, CParamInfo, C2DSize, int, int>;

// Fills the wrapper's description with an integer range, as a creator does.
template <class W>
void SetRange(W& wrapper, double min, double max, double defaultValue)
{
    // Copies into the description the wrapper already owns. The range limits later integer writes,
    // and the default serves for NaN and for a missing target.
    wrapper.GetDescription().CopyFrom(CParamInfo(1, "p", "", "", nullptr, min, max, defaultValue));
}

TEST(ValueWrapperTest, BoolReadsZeroOrOneAndWritesNonZeroAsTrue)
{
    CTarget target;
    TParamWrapper<bool, bool> wrapper(&target, &CTarget::GetFlag, &CTarget::SetFlag);
    EXPECT_EQ(0.0, wrapper.GetValue());
    // Fractions and negatives count as true, both zeros as false. NaN is false here, although a
    // plain C++ conversion would make it true.
    const struct { double x; bool expected; } cases[] = {
        {0.5, true}, {-0.0, false}, {kNaN, false}, {-3.0, true}, {0.0, false}};
    for (const auto& c : cases)
    {
        wrapper.SetValue(c.x);
        EXPECT_EQ(c.expected, target.GetFlag()) << c.x;
        EXPECT_EQ(c.expected ? 1.0 : 0.0, wrapper.GetValue());
    }
}

TEST(ValueWrapperTest, IntegerWritesTruncateWithinTheRange)
{
    CTarget target;
    TParamWrapper<int, int> wrapper(&target, &CTarget::GetCount, &CTarget::SetCount);
    SetRange(wrapper, -10.0, 10.0, 3.0);
    // Truncation goes toward zero, so 2.9 gives 2 and -2.9 gives -2. Values beyond the range,
    // infinity included, stop at 10 or -10, and NaN takes the default of 3.
    const struct { double x; int expected; } cases[] = {
        {2.9, 2}, {-2.9, -2}, {1e12, 10}, {-1e12, -10}, {kNaN, 3}, {-0.0, 0},
        {std::numeric_limits<double>::infinity(), 10}};
    for (const auto& c : cases)
    {
        // The limits must apply before the conversion, because casting a double outside the range
        // of int is undefined behaviour.
        wrapper.SetValue(c.x);
        EXPECT_EQ(c.expected, target.GetCount()) << c.x;
        EXPECT_EQ(static_cast<double>(c.expected), wrapper.GetValue());
    }
}

TEST(ValueWrapperTest, IntegerWritesStayInTheIntegerRangeWithoutAUsableRange)
{
    CTarget target;
    TParamWrapper<int, int> wrapper(&target, &CTarget::GetCount, &CTarget::SetCount);
    // With no usable range the limits of int itself apply, and with no usable default a NaN write
    // ends at 0.
    SetRange(wrapper, 1.0, -1.0, kNaN);  // an inverted range and a NaN default
    wrapper.SetValue(1e12);
    EXPECT_EQ(std::numeric_limits<int>::max(), target.GetCount());
    wrapper.SetValue(-1e12);
    EXPECT_EQ(std::numeric_limits<int>::min(), target.GetCount());
    wrapper.SetValue(kNaN);
    EXPECT_EQ(0, target.GetCount());
}

TEST(ValueWrapperTest, EnumerationReadsItsNumberAndWritesTruncated)
{
    CTarget target;
    TParamWrapper<EMode, int> wrapper(&target, &CTarget::GetMode, &CTarget::SetMode);
    SetRange(wrapper, 0.0, 2.0, 0.0);
    // Rounding would give 2, kAuto; truncation gives 1, kOn.
    wrapper.SetValue(1.99);
    EXPECT_EQ(EMode::kOn, target.GetMode());
    // Written past the wrapper, which still reads 2 because it asks the target on each read.
    target.SetMode(2);
    EXPECT_EQ(2.0, wrapper.GetValue());
}

TEST(ValueWrapperTest, FloatAndDoubleConvert)
{
    CTarget target;
    TParamWrapper<float, float> gain(&target, &CTarget::GetGain, &CTarget::SetGain);
    gain.SetValue(0.1);
    EXPECT_EQ(0.1f, target.GetGain());
    // The double 0.1 is narrowed to float on writing, and widening it again does not restore it,
    // so the read is compared with 0.1f.
    EXPECT_EQ(static_cast<double>(0.1f), gain.GetValue());

    // Not clamped: only integer arguments are.
    TParamWrapper<double, double> level(&target, &CTarget::GetLevel, &CTarget::SetLevel);
    level.SetValue(-1e12);
    EXPECT_EQ(-1e12, level.GetValue());
    level.SetValue(-0.0);
    // Tests the sign bit because -0.0 == 0.0 would pass even if the sign were lost.
    EXPECT_TRUE(std::signbit(target.GetLevel()));
}

TEST(ValueWrapperTest, VirtualGetterResolvesToTheOverride)
{
    CDerivedTarget target;
    // The member pointer names the base class getter, but a call through it is still dispatched
    // virtually.
    TConstCaptureValueWrapper<CTarget, IConstParamInfo, CParamInfo, double> wrapper(&target, &CTarget::GetLevel);
    EXPECT_EQ(7.5, wrapper.GetValue());
}

TEST(ValueWrapperTest, OwnEventFiresAfterEveryWrite)
{
    CTarget target;
    TParamWrapper<bool, bool> wrapper(&target, &CTarget::GetFlag, &CTarget::SetFlag);
    TParamWrapper<bool, bool> noTarget(nullptr, &CTarget::GetFlag, &CTarget::SetFlag);
    CNotificationCounter counter(wrapper.GetValueChangedEvent());
    CNotificationCounter noTargetCounter(noTarget.GetValueChangedEvent());
    wrapper.SetValue(1.0);
    wrapper.SetValue(1.0);
    // The second write leaves the flag as it was and still fires: the wrapper does not compare.
    EXPECT_EQ(2, counter.Take());
    noTarget.SetValue(1.0);
    // Without a target nothing is written, yet listeners are told all the same.
    EXPECT_EQ(1, noTargetCounter.Take());
}

TEST(ValueWrapperTest, GivenEventIsPublishedAndNeverFiredByTheWrapper)
{
    CTarget target;
    TParamWrapper<int, int> wrapper(&target, &CTarget::GetCount, &CTarget::SetCount, &target.m_Changed);
    SetRange(wrapper, 0.0, 100.0, 0.0);
    // Listeners register directly with the target's provider; the wrapper adds no event of its own
    // in between.
    EXPECT_EQ(&target.m_Changed, &wrapper.GetValueChangedEvent());
    CNotificationCounter counter(wrapper.GetValueChangedEvent());
    wrapper.SetValue(0.0);  // the target ignores an unchanged value
    EXPECT_EQ(0, counter.Take());
    wrapper.SetValue(5.0);
    // The single event comes from SetCount. A wrapper that also fired would make it 2.
    EXPECT_EQ(1, counter.Take());
    target.SetCount(6);  // a change made elsewhere reaches the wrapper's listeners
    EXPECT_EQ(1, counter.Take());
}

TEST(ValueWrapperTest, WithoutTargetReadsTheDefaultAndWritesNothing)
{
    TParamWrapper<int, int> param(nullptr, &CTarget::GetCount, &CTarget::SetCount);
    // The description has not been filled yet, so its default is still 0.
    EXPECT_EQ(0.0, param.GetValue());
    SetRange(param, 0.0, 10.0, 4.0);
    EXPECT_EQ(4.0, param.GetValue());

    CStringWrapper text(nullptr, &CTarget::GetTitle, &CTarget::SetTitle);
    // A text wrapper without a target or a default gives an empty string, never null, so readers
    // need no check.
    ASSERT_NE(nullptr, text.GetValue());
    EXPECT_STREQ("", text.GetValue());
    text.GetDescription().CopyFrom(CStringInfo("t", "", "none"));
    EXPECT_STREQ("none", text.GetValue());
}

TEST(ValueWrapperTest, StringWrapperPassesTheTextThrough)
{
    CTarget target;
    CStringWrapper wrapper(&target, &CTarget::GetTitle, &CTarget::SetTitle);
    wrapper.SetValue("abc");
    EXPECT_STREQ("abc", target.GetTitle());
    // Compares pointers: the wrapper returns the target's own buffer without copying, so the text
    // is valid only as long as the target leaves its title alone.
    EXPECT_EQ(target.GetTitle(), wrapper.GetValue());
}

TEST(ValueWrapperTest, OwnCaptureIgnoresRepeatedGestures)
{
    // Gestures need no target, since this wrapper was given no capture and uses its own.
    TParamWrapper<bool, bool> wrapper(nullptr, &CTarget::GetFlag, &CTarget::SetFlag);
    CNotificationCounter begins(wrapper.GetBeginCaptureEvent());
    CNotificationCounter ends(wrapper.GetEndCaptureEvent());
    // No gesture is open, so this must not count as an end; neither may the second begin below
    // count.
    wrapper.EndCapture();
    wrapper.BeginCapture();
    wrapper.BeginCapture();
    EXPECT_TRUE(wrapper.IsCapturing());
    wrapper.EndCapture();
    EXPECT_FALSE(wrapper.IsCapturing());
    EXPECT_EQ(1, begins.Take());
    EXPECT_EQ(1, ends.Take());
}

TEST(ValueWrapperTest, WrappersGivenOneCaptureShareTheGesture)
{
    CTarget target;
    TParamWrapper<bool, bool> first(&target, &CTarget::GetFlag, &CTarget::SetFlag, nullptr, &target.m_Capture);
    // A read-only wrapper around another property. It shares nothing with the first but the
    // capture, so the gesture can only reach it through that.
    TConstCaptureValueWrapper<CTarget, IConstParamInfo, CParamInfo, int> second(
        &target, &CTarget::GetCount, nullptr, &target.m_Capture);
    CNotificationCounter begins(second.GetBeginCaptureEvent());
    first.BeginCapture();
    EXPECT_TRUE(second.IsCapturing());
    EXPECT_TRUE(target.m_Capture.IsCapturing());
    EXPECT_EQ(1, begins.Take());
    // A given capture does not stop the own event provider from being made.
    CNotificationCounter changes(first.GetValueChangedEvent());
    first.SetValue(1.0);
    // The event argument was null, so the wrapper made its own provider even though the capture
    // was handed in.
    EXPECT_EQ(1, changes.Take());
}

TEST(ValueWrapperTest, SubStructWriteChangesOneComponent)
{
    CTarget target;
    CSizeWrapper width(&target, &CTarget::GetSize, &CTarget::SetSize, &C2DSize::GetWidth, &C2DSize::SetWidth);
    SetRange(width, 0.0, 1000.0, 0.0);
    EXPECT_EQ(100.0, width.GetValue());
    CNotificationCounter counter(width.GetValueChangedEvent());
    // Truncated to 30 and written back within the whole size, so the height read along with it
    // stays 50.
    width.SetValue(30.9);
    EXPECT_EQ(30, target.GetSize().GetWidth());
    EXPECT_EQ(50, target.GetSize().GetHeight());
    EXPECT_EQ(1, counter.Take());
    width.SetValue(1e12);
    // The clamp uses the description's maximum of 1000, just as for a plain integer property.
    EXPECT_EQ(1000, target.GetSize().GetWidth());
}

TEST(ValueWrapperTest, SubStructWithoutAMemberActsAsWithoutTarget)
{
    CTarget target;
    // The component functions are there, but without the target's setter the changed size could
    // not be stored, so the wrapper acts as if it had no target.
    CSizeWrapper noSetter(&target, &CTarget::GetSize, nullptr, &C2DSize::GetHeight, &C2DSize::SetHeight);
    SetRange(noSetter, 0.0, 1000.0, 9.0);
    CNotificationCounter counter(noSetter.GetValueChangedEvent());
    noSetter.SetValue(20.0);
    EXPECT_EQ(0, target.m_Writes);
    EXPECT_EQ(50, target.GetSize().GetHeight());
    // The event fires after this write too, although nothing reached the target.
    EXPECT_EQ(1, counter.Take());

    TConstCaptureValueSubStructWrapper<CTarget, IConstParamInfo, CParamInfo, C2DSize, int> noGetter(
        &target, nullptr, &C2DSize::GetWidth);
    SetRange(noGetter, 0.0, 1000.0, 9.0);
    // Without the target's getter there is no size to take the width from, so the read gives the
    // default of 9 and not the actual 100.
    EXPECT_EQ(9.0, noGetter.GetValue());
}

} // namespace
