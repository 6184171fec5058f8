// Tooltip rectangles of views and the hover that asks their owners.

#include "ControlTestSupport.h"

#include <AppKit/AppKitTestHooks.h>

#include <string>

using namespace ControlTest;

namespace {

id AnswerPoint(id, SEL, id, NSToolTipTag tag, CGPoint point, void* userData)
{
    const std::string text = std::to_string(tag) + " " + std::to_string(int(point.x)) + "," +
                             std::to_string(int(point.y)) + " " + static_cast<const char*>(userData);
    return Str(text.c_str());
}

id NewOwner()
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "ToolTipTestOwner", 0);
        class_addMethod(c, sel_registerName("view:stringForToolTip:point:userData:"),
                        reinterpret_cast<IMP>(AnswerPoint), "@@:@q{CGPoint=dd}^v");
        objc_registerClassPair(c);
        return c;
    }();
    return Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "init");
}

std::string Hover(id view, double x, double y)
{
    std::string text;
    return NSViewTestHoverToolTip(reinterpret_cast<NSView*>(view), CGPointMake(x, y), &text) ? text : "(none)";
}

using NSToolTipTest = ControlTestBase;

} // namespace

TEST_F(NSToolTipTest, TheLastRectangleHoldingThePointAsksItsOwner)
{
    id view = Add("NSView", CGRectMake(0, 0, 100, 100));
    id owner = NewOwner();
    static char data[] = "data";
    const auto add = [&](CGRect rect, id by) {
        return Msg<NSToolTipTag>(view, "addToolTipRect:owner:userData:", rect, by, static_cast<void*>(data));
    };
    const NSToolTipTag wide = add(CGRectMake(0, 0, 100, 100), owner);
    const NSToolTipTag plain = add(CGRectMake(0, 0, 10, 10), Str("plain"));
    EXPECT_LT(wide, plain);
    EXPECT_EQ(NSViewTestToolTipCount(reinterpret_cast<NSView*>(view)), 2u);
    EXPECT_EQ(Hover(view, 5, 5), "plain");
    EXPECT_EQ(Hover(view, 50, 20), std::to_string(wide) + " 50,20 data");
    EXPECT_EQ(Hover(view, 150, 20), "(none)");
    Msg(view, "removeToolTip:", plain);
    EXPECT_EQ(Hover(view, 5, 5), std::to_string(wide) + " 5,5 data");
    Msg(view, "removeFromSuperview");
    EXPECT_EQ(NSViewTestToolTipCount(reinterpret_cast<NSView*>(view)), 0u);
    Msg(owner, "release");
}
