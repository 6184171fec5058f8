// Message sends through the GUI helpers: results returned in registers and in memory.

#include <gtest/gtest.h>

#include <CoreGraphics/CGGeometry.h>
#include <objc/runtime.h>

#include "Vantry/GUI/ObjCMessage.h"

using Vantry::GUI::ObjCSend;
using Vantry::GUI::kObjCResultInMemory;

namespace {

// Offset() needs the class, and the class needs the functions that call Offset(), so one has to be
// declared ahead.
Class ShapeClass();

// The receiver's own state goes into the results, so a receiver taken for the result
// buffer shows.
double& Offset(id self)
{
    // Looked up once. ShapeClass() has registered the class by the time it returns, which fixes
    // where the variable lies.
    static const ptrdiff_t at = ivar_getOffset(class_getInstanceVariable(ShapeClass(), "offset"));
    return *reinterpret_cast<double*>(reinterpret_cast<char*>(self) + at);
}

CGRect Frame(id self, SEL)
{
    const double offset = Offset(self);
    return CGRectMake(offset + 1, offset + 2, offset + 3, offset + 4);
}

CGRect Inset(id self, SEL, CGRect rect, double by)
{
    const double offset = Offset(self);
    return CGRectMake(rect.origin.x + by + offset, rect.origin.y + by, rect.size.width - 2 * by,
                      rect.size.height - 2 * by);
}

CGPoint Origin(id self, SEL)
{
    const double offset = Offset(self);
    return CGPointMake(offset, -offset);
}

Class ShapeClass()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "VantryGUITest_ObjCMessageShape", 0);
        // The alignment is given as a power of two: 3 means 8 bytes. Variables can be added only
        // before the class is registered.
        class_addIvar(made, "offset", sizeof(double), 3, "d");
        class_addMethod(made, sel_registerName("frame"), reinterpret_cast<IMP>(&Frame),
                        "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
        class_addMethod(made, sel_registerName("inset:by:"), reinterpret_cast<IMP>(&Inset),
                        "{CGRect={CGPoint=dd}{CGSize=dd}}@:{CGRect={CGPoint=dd}{CGSize=dd}}d");
        class_addMethod(made, sel_registerName("origin"), reinterpret_cast<IMP>(&Origin), "{CGPoint=dd}@:");
        objc_registerClassPair(made);
        return made;
    }();
    return cls;
}

#if defined(__x86_64__)
// CGRect takes 32 bytes. The x86-64 convention returns such a struct through a hidden pointer
// passed ahead of the receiver, which needs another send function, while the 16 bytes of a CGPoint
// fit in registers. Other processors may differ, hence the condition.
static_assert(kObjCResultInMemory<CGRect>);
#endif
static_assert(!kObjCResultInMemory<CGPoint>);
static_assert(!kObjCResultInMemory<double>);

TEST(ObjCMessage, ResultsInMemoryAndInRegistersReadTheReceiver)
{
    id shape = class_createInstance(ShapeClass(), 0);
    ASSERT_NE(nil, shape);
    // The offset makes the results depend on the receiver: for inset:by: x is 10 + 5 + 100 = 115,
    // which a send with the wrong receiver would not give.
    Offset(shape) = 100;
    // Twice: the first send misses the method cache, the second hits it.
    for (int send = 0; send < 2; ++send)
    {
        const CGRect frame = ObjCSend<CGRect>(shape, sel_registerName("frame"));
        EXPECT_DOUBLE_EQ(101, frame.origin.x);
        EXPECT_DOUBLE_EQ(102, frame.origin.y);
        EXPECT_DOUBLE_EQ(103, frame.size.width);
        EXPECT_DOUBLE_EQ(104, frame.size.height);

        const CGRect inset = ObjCSend<CGRect>(shape, sel_registerName("inset:by:"), CGRectMake(10, 20, 30, 40), 5.0);
        EXPECT_DOUBLE_EQ(115, inset.origin.x);
        EXPECT_DOUBLE_EQ(25, inset.origin.y);
        EXPECT_DOUBLE_EQ(20, inset.size.width);
        EXPECT_DOUBLE_EQ(30, inset.size.height);

        const CGPoint origin = ObjCSend<CGPoint>(shape, sel_registerName("origin"));
        EXPECT_DOUBLE_EQ(100, origin.x);
        EXPECT_DOUBLE_EQ(-100, origin.y);
    }
    // Pairs with class_createInstance() above.
    object_dispose(shape);
}

} // namespace
