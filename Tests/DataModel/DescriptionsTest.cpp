/*
 * Checks the descriptions of curves, surfaces, strings and custom properties: their defaults, how
 * they copy, and when they raise their changed event. A curve or surface without an explicit
 * default function answers with a fallback, a constant made from the default of its value axis, y
 * for a curve and z for a surface. Whether a copy takes over, drops or remakes a default function
 * depends on the class and on the way of copying, which the copy tests pin down case by case.
 * Take() resets the counter, so each count covers only the steps since the previous one.
 */
#include <gtest/gtest.h>

#include "DataModel/DescriptionTestSupport.h"
#include "Vantry/DataModel/Objects/CCurveInfo.h"
#include "Vantry/DataModel/Objects/CCustomPropertyInfo.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/CSurfaceInfo.h"
#include "Vantry/DataModel/Objects/GenericPropertyValueWrapper.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

using namespace Vantry::DataModel::Objects;
using Vantry::Math::CConstantBinaryFunction;
using Vantry::Math::CConstantFunction;
using VantryTest::CNotificationCounter;
using VantryTest::CTestMetadata;
using VantryTest::SMetadataCount;
using VantryTest::TagOf;

namespace {

// The last number is what a fallback function returns, so the tests vary it to see which axis the
// fallback came from.
CParamInfo Axis(double min, double max, double defaultValue)
{
    return CParamInfo(eParamTypeReal, "axis", "", "", nullptr, min, max, defaultValue);
}

TEST(DescriptionsTest, EmptyCurveAndSurfaceHaveEmptyRealAxesAndAConstantZeroDefault)
{
    const CCurveInfo curve("c", "note");
    EXPECT_STREQ(curve.GetName(), "c");
    EXPECT_STREQ(curve.GetComment(), "note");
    EXPECT_EQ(curve.GetMetadata(), nullptr);
    for (const IConstParamInfo* pAxis : {&curve.GetXInfo(), &curve.GetYInfo()})
    {
        EXPECT_EQ(pAxis->GetType(), eParamTypeReal);
        EXPECT_EQ(pAxis->GetMin(), 0.0);
        EXPECT_EQ(pAxis->GetMax(), 0.0);
    }
    // Both accessors must give the same axis object, not a copy, so the addresses are compared.
    EXPECT_EQ(&curve.GetXInfo(), &curve.GetXParamInfo());
    EXPECT_EQ(&curve.GetYInfo(), &curve.GetYParamInfo());
    // A fallback does not count as having a default function, yet GetDefaultFunction() can still
    // be called: here it gives the constant 0 from the empty y axis.
    EXPECT_FALSE(curve.HasDefaultFunction());
    EXPECT_EQ(curve.GetDefaultFunction().GetValue(7.0), 0.0);

    const CSurfaceInfo surface;
    EXPECT_EQ(&surface.GetZInfo(), &surface.GetZParamInfo());
    EXPECT_EQ(surface.GetDefaultFunction().GetValue(1.0, 2.0), 0.0);
}

TEST(DescriptionsTest, CurveFallbackFollowsTheValueAxis)
{
    CCurveInfo curve("c", "", Axis(0, 10, 1), Axis(0, 10, 3), nullptr);
    CNotificationCounter changed(curve.GetInfoChangedEvent());
    const Vantry::Math::IFunction* pFirst = &curve.GetDefaultFunction();
    EXPECT_EQ(pFirst->GetValue(0.0), 3.0);
    // Asking again without a change returns the same object, so the fallback is kept between
    // calls. The pointer is not used after the axis changes below.
    EXPECT_EQ(&curve.GetDefaultFunction(), pFirst);

    curve.SetYInfo(Axis(0, 10, 5));
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(curve.GetDefaultFunction().GetValue(0.0), 5.0);

    // A change made on the axis itself reaches the description too.
    const_cast<CParamInfo&>(dynamic_cast<const CParamInfo&>(curve.GetYInfo())).SetDefault(6.0);
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(curve.GetDefaultFunction().GetValue(0.0), 6.0);

    // An explicit default wins over the axis.
    curve.SetDefaultFunction(CConstantFunction(9.0));
    EXPECT_EQ(changed.Take(), 1);
    // If the fallback were still in use, the result would now be 1.
    curve.SetYInfo(Axis(0, 10, 1));
    EXPECT_EQ(curve.GetDefaultFunction().GetValue(0.0), 9.0);
}

TEST(DescriptionsTest, SurfaceFallbackIsAConstantOfTheZDefault)
{
    CSurfaceInfo surface;
    surface.SetZInfo(Axis(-1, 1, 0.5));
    EXPECT_EQ(surface.GetDefaultFunction().GetValue(3.0, 4.0), 0.5);
    // Only z feeds the fallback, so a new y default of 0.25 must leave the result at 0.5.
    surface.SetYInfo(Axis(-1, 1, 0.25));
    EXPECT_EQ(surface.GetDefaultFunction().GetValue(3.0, 4.0), 0.5);
}

TEST(DescriptionsTest, CurveCopyFromMakesTheOthersFallbackAnExplicitDefaultAndFiresOnce)
{
    // Declared before the metadata and the descriptions so that it is destroyed last: each
    // metadata set, clones included, lowers this count through a reference in its destructor.
    SMetadataCount live;
    CTestMetadata metadata(live, 4);
    CCurveInfo source("src", "comment", Axis(1, 2, 1.5), Axis(0, 8, 4), nullptr);
    source.SetMetadata(&metadata);

    CCurveInfo target;
    target.SetDefaultFunction(CConstantFunction(1.0));
    CNotificationCounter changed(target.GetInfoChangedEvent());
    // The target's explicit 1.0 is replaced by the source's fallback, the constant 4 from its y
    // axis, and from then on counts as explicit. Name, comment, metadata, axes and function all
    // change under a single notification.
    target.CopyFrom(static_cast<const IConstCurveInfo&>(source));
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_STREQ(target.GetName(), "src");
    EXPECT_STREQ(target.GetComment(), "comment");
    EXPECT_EQ(TagOf(target.GetMetadata()), 4);
    EXPECT_EQ(target.GetXInfo().GetMax(), 2.0);
    ASSERT_TRUE(target.HasDefaultFunction());
    EXPECT_EQ(target.GetDefaultFunction().GetValue(0.0), 4.0);

    // Now explicit: a later axis change does not move it; the listener still works once.
    target.SetYInfo(Axis(0, 8, 7));
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_EQ(target.GetDefaultFunction().GetValue(0.0), 4.0);

    // The copy constructor takes only an explicit default.
    const CCurveInfo copyOfSource(source);
    EXPECT_FALSE(copyOfSource.HasDefaultFunction());
    EXPECT_EQ(TagOf(copyOfSource.GetMetadata()), 4);
    const CCurveInfo copyOfTarget(target);
    EXPECT_TRUE(copyOfTarget.HasDefaultFunction());
}

TEST(DescriptionsTest, SurfaceCopyFromKeepsItsOwnExplicitDefault)
{
    CSurfaceInfo source("src", "");
    source.SetZInfo(Axis(0, 4, 2));
    source.SetDefaultFunction(CConstantBinaryFunction(8.0));

    CSurfaceInfo target;
    target.SetDefaultFunction(CConstantBinaryFunction(3.0));
    CNotificationCounter changed(target.GetInfoChangedEvent());
    // Three candidates keep the outcomes apart: the source's explicit 8, the fallback 2 from its z
    // axis, and the target's own 3. The target keeps 3, where a curve would have taken the
    // source's function.
    target.CopyFrom(static_cast<const IConstSurfaceInfo&>(source));
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_STREQ(target.GetName(), "src");
    EXPECT_EQ(target.GetZInfo().GetMax(), 4.0);
    EXPECT_EQ(target.GetDefaultFunction().GetValue(0.0, 0.0), 3.0);

    // Without an explicit default, the fallback is remade from the copied z axis.
    CSurfaceInfo plain;
    (void)plain.GetDefaultFunction();
    plain.CopyFrom(static_cast<const IConstSurfaceInfo&>(source));
    EXPECT_EQ(plain.GetDefaultFunction().GetValue(0.0, 0.0), 2.0);

    // Built from another description, its default function becomes explicit.
    CSurfaceInfo fromFallback(static_cast<const IConstSurfaceInfo&>(plain));
    EXPECT_TRUE(fromFallback.HasDefaultFunction());
    EXPECT_EQ(fromFallback.GetDefaultFunction().GetValue(0.0, 0.0), 2.0);
}

TEST(DescriptionsTest, RepeatedCopiesNeverDoubleTheAxisListener)
{
    CCurveInfo source;
    CCurveInfo target;
    // A copy brings in new axis contents, and the target must go on listening to each axis exactly
    // once. If every copy added another listener, the single axis change below would be reported
    // more than once.
    target.CopyFrom(static_cast<const IConstCurveInfo&>(source));
    target.CopyFrom(static_cast<const IConstCurveInfo&>(source));
    CNotificationCounter changed(target.GetInfoChangedEvent());
    target.SetXInfo(Axis(0, 1, 0));
    EXPECT_EQ(changed.Take(), 1);
}

TEST(DescriptionsTest, StringDefaultTextSetterAndCopyFireOnEveryCall)
{
    CStringInfo info("s", "c", nullptr);
    EXPECT_STREQ(info.GetDefaultText(), "");
    CNotificationCounter changed(info.GetInfoChangedEvent());
    // The setter does not compare with the current text, so the second, identical call notifies as
    // well and the count is 2.
    info.SetDefaultText("abc");
    info.SetDefaultText("abc");
    EXPECT_EQ(changed.Take(), 2);
    EXPECT_STREQ(info.GetDefaultText(), "abc");

    const CStringInfo other("other", "note", "xyz");
    info.CopyFrom(static_cast<const IConstStringInfo&>(other));
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_STREQ(info.GetName(), "other");
    EXPECT_STREQ(info.GetComment(), "note");
    EXPECT_STREQ(info.GetDefaultText(), "xyz");

    const CStringInfo copy(info);
    EXPECT_STREQ(copy.GetDefaultText(), "xyz");
}

TEST(DescriptionsTest, CustomPropertyDescriptionDefaultsToAnEmptyValueAndCopiesByClone)
{
    SMetadataCount live;
    const CTestMetadata metadata(live, 2);
    CCustomPropertyInfo info("p", "c", &metadata);
    EXPECT_EQ(TagOf(info.GetMetadata()), 2);
    EXPECT_TRUE(info.GetDefaultValue().Equals(CEmptyDynamicPropertyValue()));

    // The argument is a temporary, so the description has to keep a value of its own.
    info.SetDefaultValue(CFunctionPropertyValue(CConstantFunction(1.0)));
    const CCustomPropertyInfo copy(static_cast<const IConstCustomPropertyInfo&>(info));
    // The copy owns a separate value object, but it still compares equal because a cloned wrapper
    // shares the function's holder.
    EXPECT_NE(&copy.GetDefaultValue(), &info.GetDefaultValue());
    EXPECT_TRUE(copy.GetDefaultValue().Equals(info.GetDefaultValue()));

    CCustomPropertyInfo target;
    CNotificationCounter changed(target.GetInfoChangedEvent());
    target.CopyFrom(static_cast<const IConstCustomPropertyInfo&>(info));
    EXPECT_EQ(changed.Take(), 1);
    EXPECT_STREQ(target.GetName(), "p");
    EXPECT_EQ(TagOf(target.GetMetadata()), 2);
    EXPECT_TRUE(target.GetDefaultValue().Equals(info.GetDefaultValue()));
    // Copying a description onto itself must not lose the default value, for instance by releasing
    // it before it is cloned.
    target.CopyFrom(static_cast<const IConstCustomPropertyInfo&>(target));
    EXPECT_TRUE(target.GetDefaultValue().Equals(info.GetDefaultValue()));
}

} // namespace
