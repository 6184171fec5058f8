#pragma once

// Controls under test: an action target that records what it was sent, and the strings and
// numbers the tests hand to the controls.

#include "AppKitTestFixture.h"
#include "Support/FontTestSupport.h"

#include <string>
#include <vector>

namespace ControlTest {

using AppKitTest::ClassObject;
using AppKitTest::Msg;

struct Received
{
    std::string target; // the target's name
    std::string action;
    id sender = nullptr;
};

inline std::vector<Received>*& Log()
{
    static std::vector<Received>* log = nullptr;
    return log;
}

inline void Act(id self, SEL sel, id sender)
{
    void* name = nullptr;
    object_getInstanceVariable(self, "name", &name);
    if (Log())
        Log()->push_back({name ? static_cast<const char*>(name) : "", sel_getName(sel), sender});
}

// A target answering "act:" and "other:" (retain count 1); the name must outlive it.
inline id NewTarget(const char* name)
{
    static Class cls = [] {
        Class c = objc_allocateClassPair(objc_getClass("NSObject"), "ControlTestTarget", 0);
        class_addIvar(c, "name", sizeof(void*), 3, "^v");
        class_addMethod(c, sel_registerName("act:"), reinterpret_cast<IMP>(Act), "v@:@");
        class_addMethod(c, sel_registerName("other:"), reinterpret_cast<IMP>(Act), "v@:@");
        objc_registerClassPair(c);
        return c;
    }();
    id target = Msg<id>(Msg<id>(reinterpret_cast<id>(cls), "alloc"), "init");
    object_setInstanceVariable(target, "name", const_cast<char*>(name));
    return target;
}

// An autoreleased string.
inline id Str(const char* text)
{
    return Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", text);
}

inline std::string Text(id string)
{
    const char* text = string ? Msg<const char*>(string, "UTF8String") : nullptr;
    return text ? text : "";
}

inline id Number(NSInteger value)
{
    return Msg<id>(ClassObject("NSNumber"), "numberWithInteger:", value);
}

// A control of the class with the frame (retain count 1).
inline id NewControl(const char* cls, CGRect frame)
{
    return Msg<id>(Msg<id>(ClassObject(cls), "alloc"), "initWithFrame:", frame);
}

// A press and a release at two points of the window.
inline void Click(id window, CGPoint down, CGPoint up)
{
    auto* w = reinterpret_cast<NSWindow*>(window);
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseDown, down, 1, 0);
    NSEventTestInjectMouse(w, NSEventTypeLeftMouseUp, up, 1, 0);
}

class ControlTestBase : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        NSEventTestReset();
        Log() = &received;
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 300, 200));
        Msg(window, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
        content = Msg<id>(window, "contentView");
    }
    void TearDown() override
    {
        Msg(window, "close");
        Log() = nullptr;
        NSEventTestReset();
        AppKitTestBase::TearDown();
    }

    // A control added to the window's content (owned by it).
    id Add(const char* cls, CGRect frame)
    {
        id control = NewControl(cls, frame);
        Msg(content, "addSubview:", control);
        Msg(control, "release");
        return control;
    }

    std::vector<Received> received;
    id window = nullptr;
    id content = nullptr;
};

} // namespace ControlTest
