// The Cocoa side of framework windows: the window's run-time class and its methods, and the
// go-between of a deferred modal start.

#include "Vantry/GUI/CWindow.h"

#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"

namespace Vantry::GUI {

using namespace Private;

namespace {

// The starter keeps a CWindowBase pointer under this name, while a window class keeps an IWindow
// pointer under the same name (kWindowIvarName). The base is virtual, so the two addresses can
// differ: read a starter's variable only as CWindowBase.
const char* const kStarterWindowIvarName = "m_GUIWindowBaseMember";
const char* const kStarterNativeWindowIvarName = "m_NativeWindowMember";

void AddPointerIvar(Class cls, const char* name)
{
    // The runtime takes the alignment as a power of two, so 3 means 8 bytes. It accepts new
    // variables only until the class is registered.
    if (cls)
        class_addIvar(cls, name, sizeof(void*), 3, "^v");
}

} // namespace

// The methods of the window and modal starter classes.
struct CNativeWindowMethods
{
    static CWindowBase* Window(id self) { return CWindowBase::WindowFromNativeWindow(self); }

    static void Key(id self, SEL cmd, id argument)
    {
        // The handler may close the window, and closing releases it. This extra reference keeps
        // self valid until the event, which refers to it, has gone out of scope.
        ObjCSend(self, Sel("retain"));
        if (CWindowBase* pWindow = Window(self))
        {
            COSXNativeNSEvent event(self, cmd, argument);
            pWindow->HandleNativeEvent(event);
        }
        ObjCSend(self, Sel("release"));
    }

    static void CancelOperation(id self, SEL, id)
    {
        CWindowBase* pWindow = Window(self);
        if (pWindow && pWindow->IsCloseOnEscape())
            pWindow->Close();
    }

    // The handler leaves its answer in the event. The call through the member pointer is still
    // virtual, so an override such as CWindow::OnCanBecomeKeyWindow runs. A native window without
    // a framework window answers NO.
    static BOOL Answer(id self, SEL cmd, void (CWindowBase::*handler)(INativeEvent&))
    {
        CWindowBase* pWindow = Window(self);
        if (!pWindow)
            return NO;
        COSXNativeBoolReturnEvent event(self, cmd);
        (pWindow->*handler)(event);
        return event.GetResult() ? YES : NO;
    }

    static BOOL AcceptsFirstResponder(id self, SEL cmd)
    {
        return Answer(self, cmd, &CWindowBase::OnAcceptsFirstResponder);
    }

    static BOOL CanBecomeKeyWindow(id self, SEL cmd) { return Answer(self, cmd, &CWindowBase::OnCanBecomeKeyWindow); }

    static void KeyWindowChanged(id self, SEL cmd)
    {
        COSXNativeEvent event(self, cmd);
        // The superclass goes first, so listeners of the activation event run after Cocoa's own
        // handling of the change. The framework window is looked up only after that call.
        event.CallSuper(class_getSuperclass(object_getClass(self)));
        if (CWindowBase* pWindow = Window(self))
            pWindow->m_ActivationChangedEvent.Notify();
    }

    static BOOL ShouldClose(id self, SEL cmd, id sender)
    {
        CWindowBase* pWindow = Window(self);
        if (!pWindow)
            return YES;
        COSXNativeShouldCloseEvent event(self, cmd, sender);
        return pWindow->OnShouldClose(event) ? YES : NO;
    }

    // The order matters: the modal loop is told to stop and the hook runs while the owner is still
    // set, then the owner is dropped, and OnWillClose comes last. Its event carries neither
    // receiver nor selector, unlike the one from dealloc.
    static void WillClose(id self, SEL, id)
    {
        CWindowBase* pWindow = Window(self);
        if (!pWindow)
            return;
        pWindow->StopModal();
        pWindow->OnBeforeWillClose();
        pWindow->SetOwner(nullptr, false);
        COSXNativeEvent event(nil, nullptr);
        pWindow->OnWillClose(event);
    }

    static void ParentWillClose(id self, SEL, id)
    {
        if (CWindowBase* pWindow = Window(self))
            pWindow->Close();
    }

    // While a framework window is still attached, OnWillClose receives the dealloc event and
    // nothing here calls the superclass. Once the back pointer is gone, the superclass dealloc is
    // called directly.
    static void Dealloc(id self, SEL cmd)
    {
        COSXNativeEvent event(self, cmd);
        if (CWindowBase* pWindow = Window(self))
            pWindow->OnWillClose(event);
        else
            event.CallSuper(class_getSuperclass(object_getClass(self)));
    }

    static void Resized(id self, SEL, id)
    {
        if (CWindowBase* pWindow = Window(self))
            pWindow->OnResized();
    }

    static void Moved(id self, SEL, id)
    {
        if (CWindowBase* pWindow = Window(self))
            pWindow->OnMoved();
    }

    static id OwningWindow(id self, SEL)
    {
        CWindowBase* pWindow = Window(self);
        return pWindow ? static_cast<id>(pWindow->GetOwner()) : nil;
    }

    // A cancelled starter holds null in both variables, so a late call does nothing. The native
    // window is passed along so that StartDeferredModal can tell whether the start still applies
    // to it.
    static void StartModal(id self, SEL, id)
    {
        void* pWindow = nullptr;
        void* window = nullptr;
        object_getInstanceVariable(self, kStarterWindowIvarName, &pWindow);
        object_getInstanceVariable(self, kStarterNativeWindowIvarName, &window);
        if (pWindow)
            static_cast<CWindowBase*>(pWindow)->StartDeferredModal(static_cast<NSWindow*>(window));
    }
};

CWindowBase* CWindowBase::WindowFromNativeWindow(id window)
{
    // IWindow is a virtual base, so only dynamic_cast can get from it to CWindowBase. It also
    // gives null for an IWindow of another kind.
    return dynamic_cast<CWindowBase*>(GetWindowOfNativeWindow(static_cast<NSWindow*>(window)));
}

Class CWindowBase::GetNativeClass(Class superclass, const char* baseName)
{
    m_Superclass = superclass;
    // The lambda calls the virtual MakeNativeClass, so a derived class can add its own methods and
    // variables while the class is being built.
    return GetModuleSubclass(superclass, baseName,
                             [this](Class cocoaClass, const char* name) { return MakeNativeClass(cocoaClass, name); });
}

Class CWindowBase::MakeNativeClass(Class superclass, const char* className)
{
    using M = CNativeWindowMethods;
    Class cls = AllocateRuntimeClass(className, GetRuntimeClassName(superclass));
    AddMethodVoidObject(cls, Sel("keyDown:"), M::Key);
    AddMethodVoidObject(cls, Sel("keyUp:"), M::Key);
    AddMethodVoidObject(cls, Sel("cancelOperation:"), M::CancelOperation);
    AddMethodBool(cls, Sel("acceptsFirstResponder"), M::AcceptsFirstResponder);
    AddMethodBool(cls, Sel("canBecomeKeyWindow"), M::CanBecomeKeyWindow);
    // Gaining and losing key status share one handler, because both raise the same activation
    // event.
    AddMethodVoid(cls, Sel("becomeKeyWindow"), M::KeyWindowChanged);
    AddMethodVoid(cls, Sel("resignKeyWindow"), M::KeyWindowChanged);
    AddMethodBoolObject(cls, Sel("windowShouldClose:"), M::ShouldClose);
    AddMethodVoidObject(cls, Sel("CWindowBase_OnWillClose:"), M::WillClose);
    AddMethodVoidObject(cls, Sel("CWindowBase_OnParentWillClose:"), M::ParentWillClose);
    AddMethodVoid(cls, Sel("dealloc"), M::Dealloc);
    AddMethodVoidObject(cls, Sel("CWindowBase_OnResized:"), M::Resized);
    AddMethodVoidObject(cls, Sel("CWindowBase_OnMoved:"), M::Moved);
    // The encoding "@@:" describes a method that returns an object and takes only the implicit
    // self and selector.
    if (cls)
        class_addMethod(cls, Sel("CWindowBase_GetOwningWindow"), reinterpret_cast<IMP>(M::OwningWindow), "@@:");
    AddPointerIvar(cls, kNullWindowIvarName);
    return cls;
}

Class CWindow::MakeNativeClass(Class superclass, const char* className)
{
    Class cls = CWindowBase::MakeNativeClass(superclass, className);
    // WindowFromNativeWindow depends on this variable. Without it the back pointer can be neither
    // stored nor read, and the methods above would treat the window as foreign.
    AddPointerIvar(cls, kWindowIvarName);
    return cls;
}

id CWindowBase::NewModalStarter(CWindowBase* pWindow, NSWindow* window)
{
    static const Class s_Class = GetModuleClass("CWindowBase_ModalStarter", "NSObject", [](Class cls) {
        AddPointerIvar(cls, kStarterWindowIvarName);
        AddPointerIvar(cls, kStarterNativeWindowIvarName);
        AddMethodVoidObject(cls, Sel("CWindowBase_StartModal:"), CNativeWindowMethods::StartModal);
    });
    if (!s_Class)
        return nil;
    id starter = ObjCSend<id>(class_createInstance(s_Class, 0), Sel("init"));
    // Both pointers are stored without being retained, so CancelModalStarter has to run before
    // either window goes away.
    object_setInstanceVariable(starter, kStarterWindowIvarName, pWindow);
    object_setInstanceVariable(starter, kStarterNativeWindowIvarName, window);
    return starter;
}

void CWindowBase::CancelModalStarter(id starter)
{
    if (!starter)
        return;
    // Only the pointers are cleared. The starter itself is not released here, so the caller still
    // holds its reference.
    object_setInstanceVariable(starter, kStarterWindowIvarName, nullptr);
    object_setInstanceVariable(starter, kStarterNativeWindowIvarName, nullptr);
}

} // namespace Vantry::GUI
