// The run-time support classes: action and menu item targets and flipped view classes.

#include <gtest/gtest.h>

#include <string>

#include "Platform/ObjcTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/RuntimeClasses.h"

using namespace Vantry::GUI;
using namespace Vantry::GUI::Private;
using ObjcTest::Msg;

namespace {

std::string SuffixedModuleName(const char* base)
{
    Vantry::Core::CCharString name;
    name.Attach(MakeModuleClassName(base));
    return name.GetString();
}

const char* TypesOf(id object, const char* selector)
{
    // The lookup also searches superclasses, so it tells the signature but not which class defined
    // the method.
    return method_getTypeEncoding(class_getInstanceMethod(object_getClass(object), sel_registerName(selector)));
}

class CIndexListener : public Vantry::Core::TIArgCommand<int>
{
public:
    void Execute(int index) override { indexes.push_back(index); }
    std::vector<int> indexes;
};

NSInteger IndexOfItem(id, SEL, id sender)
{
    // Any sender that is not nil is found at index 2; nil gives -1. The fixed 2 makes the index
    // easy to recognise in the listener.
    return sender ? 2 : -1;
}

// Stands for an NSMenu: answers "indexOfItem:".
Class MenuClass()
{
    // The static local registers the class once per process. A second allocation under the same
    // name would fail.
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "SupportClassesTestMenu", 0);
        ObjcTest::Add(c, "indexOfItem:", IndexOfItem, "q@:@");
        objc_registerClassPair(c);
        return c;
    }();
    return cls;
}

id New(Class cls)
{
    // The caller owns the result and has to release it.
    return Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "init");
}

TEST(SupportClasses, ActionTargetRunsItsCommand)
{
    int runs = 0;
    TestSupport::CFunctionCommand command([&] { ++runs; });
    id target = CreateActionTarget(&command);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(class_getName(object_getClass(target)), SuffixedModuleName("COSXActionTarget"));
    EXPECT_STREQ(TypesOf(target, "onAction:"), "v@:@");
    Msg(target, "onAction:", target);
    // The sender plays no part in the action: a nil one runs the command just the same, hence two
    // runs.
    Msg(target, "onAction:", static_cast<id>(nullptr));
    EXPECT_EQ(runs, 2);
    Msg(target, "release");

    // A target without a command is still created, and its action does nothing.
    id empty = CreateActionTarget(nullptr);
    Msg(empty, "onAction:", empty);
    Msg(empty, "release");
    EXPECT_EQ(runs, 2);
}

TEST(SupportClasses, MenuItemTargetPassesTheItemsIndex)
{
    CIndexListener listener;
    id menu = New(MenuClass());
    id target = CreateMenuItemTarget(&listener, menu);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(class_getName(object_getClass(target)), SuffixedModuleName("CPopupMenu_CMenuItemTarget"));
    EXPECT_STREQ(TypesOf(target, "menuItemSelected:"), "v@:@");
    EXPECT_STREQ(ivar_getTypeEncoding(class_getInstanceVariable(object_getClass(target), "m_hMenuMember")), "@");
    // The menu serves as its own sender here, since its "indexOfItem:" accepts any object.
    Msg(target, "menuItemSelected:", menu);
    // The target outlives its link to the menu. Once that is cleared there is no index to ask for,
    // so the listener keeps the single 2 from the first call.
    SetMenuOfItemTarget(target, nil);
    Msg(target, "menuItemSelected:", menu); // no menu: nothing
    EXPECT_EQ(listener.indexes, (std::vector<int>{2}));
    Msg(target, "release");
    Msg(menu, "release");
}

TEST(SupportClasses, FlippedViewClassIsMadeOncePerViewClass)
{
    Class viewClass = objc_getClass("NSView");
    Class flipped = GetFlippedViewClass(viewClass);
    ASSERT_NE(flipped, nullptr);
    // A second request returns the class already made. Its name is derived from the view class, so
    // making it again would clash with the first.
    EXPECT_EQ(GetFlippedViewClass(viewClass), flipped);
    EXPECT_EQ(class_getSuperclass(flipped), viewClass);
    EXPECT_EQ(class_getName(flipped), SuffixedModuleName("OSXGUIUtils_Flipped_NSView"));
    EXPECT_EQ(GetFlippedViewClass(nullptr), nullptr);

    id view = Msg<id>(Msg<id>(reinterpret_cast<id>(flipped), "alloc"), "initWithFrame:", CGRectMake(0, 0, 10, 100));
    EXPECT_STREQ(TypesOf(view, "isFlipped"), "c@:");
    EXPECT_EQ(Msg<BOOL>(view, "isFlipped"), YES);
    // In a flipped view the point passes through unchanged. The height of 100 makes a needless
    // conversion visible, because y would become 100 - 2 = 98.
    EXPECT_EQ(ViewPointToFramework(static_cast<NSView*>(view), NSMakePoint(1, 2)), Vantry::Core::C2DPoint(1, 2));
    Msg(view, "release");
}

} // namespace
