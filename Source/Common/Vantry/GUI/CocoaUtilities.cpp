/*
 * Links Cocoa objects to framework objects and wraps the few Objective-C calls the toolkit
 * repeats. The links are raw pointers in instance variables that ReadIvar and WriteIvar reach by
 * name, and neither end is kept alive by them. The target classes are built once on first use;
 * their methods read the stored callback back from self and run it. Strings, colours and targets
 * are handed out with a reference the caller must release.
 */
#include "Vantry/GUI/CocoaUtilities.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"

namespace Vantry::GUI::Private {

namespace {

const char* const kCallbackIvarName = "m_callbackMember";
const char* const kMenuIvarName = "m_hMenuMember";

// Looked up once, when the module is loaded.
const SEL s_onAction = sel_registerName("onAction:");
const SEL s_menuItemSelected = sel_registerName("menuItemSelected:");
const SEL s_isFlipped = sel_registerName("isFlipped");

id CastTo(id object, const char* className)
{
    return CastToRuntimeClass(object, objc_getClass(className));
}

void* ReadIvar(id object, const char* name)
{
    void* value = nullptr;
    // The call returns null when neither the object's class nor a superclass has the variable,
    // which is how foreign objects are recognised.
    if (object && object_getInstanceVariable(object, name, &value))
        return value;
    return nullptr;
}

void WriteIvar(id object, const char* name, void* value)
{
    // The variable is looked up first, so a foreign object is left alone. The value is assigned
    // without a retain.
    if (object && class_getInstanceVariable(object_getClass(object), name))
        object_setInstanceVariable(object, name, value);
}

void OnAction(id self, SEL, id)
{
    if (auto* pCommand = static_cast<Core::ICommand*>(ReadIvar(self, kCallbackIvarName)))
        pCommand->Execute();
}

void OnMenuItemSelected(id self, SEL, id sender)
{
    id menu = static_cast<id>(ReadIvar(self, kMenuIvarName));
    auto* pCallback = static_cast<Core::TIArgCommand<int>*>(ReadIvar(self, kCallbackIvarName));
    if (!menu || !pCallback)
        return;
    // NSMenu answers -1 for an item that is not in the menu, and that value reaches the callback
    // unchanged.
    pCallback->Execute(static_cast<int>(ObjCSend<NSInteger>(menu, Sel("indexOfItem:"), sender)));
}

BOOL AnswerFlipped(id, SEL)
{
    return YES;
}

void AddPointerIvar(Class cls, const char* name, const char* types)
{
    class_addIvar(cls, name, sizeof(void*), 3, types);
}

Class ActionTargetClass()
{
    static const Class cls = GetModuleClass("COSXActionTarget", nullptr, [](Class made) {
        AddMethodVoidObject(made, s_onAction, OnAction);
        // Variables have to be added in this callback, because the runtime refuses them once a
        // class is registered.
        AddPointerIvar(made, kCallbackIvarName, "^v");
    });
    return cls;
}

Class MenuItemTargetClass()
{
    static const Class cls = GetModuleClass("CPopupMenu_CMenuItemTarget", nullptr, [](Class made) {
        AddMethodVoidObject(made, s_menuItemSelected, OnMenuItemSelected);
        AddPointerIvar(made, kCallbackIvarName, "^v");
        AddPointerIvar(made, kMenuIvarName, "@");
    });
    return cls;
}

id NewInstance(Class cls)
{
    // A missing class gives nil. WriteIvar ignores nil, so the Create functions then return nil as
    // well.
    return cls ? ObjCSend<id>(class_createInstance(cls, 0), Sel("init")) : nil;
}

} // namespace

// The slot is overwritten without a look at its old content, so each push needs its own slot or a
// pop first. Pools nest per thread and must be popped in reverse order.
void AutoreleasePoolPush(id& slot)
{
    slot = ObjCSend<id>(ObjCSendClass<id>(objc_getClass("NSAutoreleasePool"), Sel("alloc")), Sel("init"));
}

void AutoreleasePoolPop(id& slot)
{
    if (slot)
        ObjCSend(slot, Sel("release"));
    // Clearing the slot makes a second pop harmless.
    slot = nil;
}

NSString* NSStringFromUTF8(const char* text)
{
    static const SEL initWithUTF8String = Sel("initWithUTF8String:");
    // Cocoa raises an exception for a null C string, hence the empty one. For invalid UTF-8 the
    // initializer returns nil, and the second attempt below supplies an empty string.
    id made = ObjCSend<id>(ObjCSendClass<id>(objc_getClass("NSString"), Sel("alloc")), initWithUTF8String,
                           text ? text : "");
    if (!made)
        made = ObjCSend<id>(ObjCSendClass<id>(objc_getClass("NSString"), Sel("alloc")), initWithUTF8String, "");
    return static_cast<NSString*>(made);
}

NSColor* NSColorFromRGB(const Graphics::RGBColor& color)
{
    constexpr float kScale = 255.0f;
    // Components are scaled from 0..255 to 0..1, so 51 becomes 0.2, and alpha is fixed at opaque.
    // The factory method returns an autoreleased colour; the retain below lets it outlive the
    // current pool.
    id made = ObjCSendClass<id>(objc_getClass("NSColor"), Sel("colorWithCalibratedRed:green:blue:alpha:"),
                                static_cast<double>(color.red / kScale), static_cast<double>(color.green / kScale),
                                static_cast<double>(color.blue / kScale), 1.0);
    return static_cast<NSColor*>(ObjCSend<id>(made, Sel("retain")));
}

NSView* ToNSView(id object)
{
    return static_cast<NSView*>(CastTo(object, "NSView"));
}

NSWindow* ToNSWindow(id object)
{
    return static_cast<NSWindow*>(CastTo(object, "NSWindow"));
}

NSCursor* ToNSCursor(id object)
{
    return static_cast<NSCursor*>(CastTo(object, "NSCursor"));
}

NSEvent* ToNSEvent(id object)
{
    return static_cast<NSEvent*>(CastTo(object, "NSEvent"));
}

NSFont* ToNSFont(id object)
{
    return static_cast<NSFont*>(CastTo(object, "NSFont"));
}

void SetWidgetOfView(NSView* view, IWidget* pWidget)
{
    WriteIvar(view, kWidgetIvarName, pWidget);
}

IWidget* GetWidgetOfView(NSView* view)
{
    return static_cast<IWidget*>(ReadIvar(view, kWidgetIvarName));
}

void SetWindowOfNativeWindow(NSWindow* window, IWindow* pWindow)
{
    // The pointer is stored as void* and read back as IWindow*, so it must be converted to
    // IWindow* before it gets here, as the parameter type ensures.
    WriteIvar(window, kWindowIvarName, pWindow);
}

IWindow* GetWindowOfNativeWindow(NSWindow* window)
{
    return static_cast<IWindow*>(ReadIvar(window, kWindowIvarName));
}

bool IsNullWindow(NSWindow* window)
{
    return ReadIvar(window, kNullWindowIvarName) != nullptr;
}

void SetNullWindow(NSWindow* window, bool isNull)
{
    // Only the address of this variable is used, as a non-null mark; its value is never read.
    static int s_marker = 0;
    WriteIvar(window, kNullWindowIvarName, isNull ? &s_marker : nullptr);
}

id CreateActionTarget(Core::ICommand* pCommand)
{
    id target = NewInstance(ActionTargetClass());
    WriteIvar(target, kCallbackIvarName, pCommand);
    return target;
}

id CreateMenuItemTarget(Core::TIArgCommand<int>* pCallback, id menu)
{
    id target = NewInstance(MenuItemTargetClass());
    WriteIvar(target, kCallbackIvarName, pCallback);
    SetMenuOfItemTarget(target, menu);
    return target;
}

void SetMenuOfItemTarget(id target, id menu)
{
    // Setting nil disarms the target, since OnMenuItemSelected returns early without a menu.
    WriteIvar(target, kMenuIvarName, menu);
}

Class GetFlippedViewClass(Class viewClass)
{
    if (!viewClass)
        return nullptr;
    // The name includes the view class, so each class gets its own flipped subclass: NSView leads
    // to "OSXGUIUtils_Flipped_NSView".
    Core::CCharString baseName("OSXGUIUtils_Flipped_");
    baseName.Append(class_getName(viewClass));
    return GetModuleClass(baseName.GetString(), class_getName(viewClass),
                       [](Class made) { AddMethodBool(made, s_isFlipped, AnswerFlipped); });
}

} // namespace Vantry::GUI::Private
