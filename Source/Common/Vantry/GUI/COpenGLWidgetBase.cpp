/*
 * Builds a subclass of NSOpenGLView at run time and links each of its views to a COpenGLWidgetBase
 * through an instance variable. MakeNativeClass adds the variable and the overrides,
 * CreateNativeView stores the widget in it, and Close and the destructor set it back to null, so
 * that a view that outlives its widget finds nothing to call. While the base class creates the
 * view, OnOpen already runs and reads the implementation's strings, but the variable is still
 * null. Later size changes go through Reshape to OnReshape, and drawing through DrawRect to
 * OnDraw.
 */
#include "Vantry/GUI/COpenGLWidgetBase.h"

#include <AppKit/NSOpenGL.h>
#include <OpenGL/gl.h>

#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"

namespace Vantry::GUI {

using namespace Private;

namespace {

const char* const kWidgetMemberName = "m_COpenGLWidgetBaseMember";

id NewPixelFormat(const NSOpenGLPixelFormatAttribute* attributes)
{
    // The alloc reference passes to the initialiser, which gives nil when no renderer matches; a
    // non-nil result is released by the caller.
    id format = ObjCSendClass<id>(reinterpret_cast<Class>(objc_getClass("NSOpenGLPixelFormat")), Sel("alloc"));
    return ObjCSend<id, const NSOpenGLPixelFormatAttribute*>(format, Sel("initWithAttributes:"), attributes);
}

id ContextOfView(NSView* view)
{
    return ObjCSend<id>(view, Sel("openGLContext"));
}

void ReadString(Core::CCharString& target, GLenum name)
{
    // glGetString answers only for the current context, so the caller must have made one current.
    target = reinterpret_cast<const char*>(glGetString(name));
}

} // namespace

struct COpenGLViewMethods
{
    static COpenGLWidgetBase* Widget(id self)
    {
        void* value = nullptr;
        object_getInstanceVariable(self, kWidgetMemberName, &value);
        return static_cast<COpenGLWidgetBase*>(value);
    }

    // Multisampled with 4 samples, else 2, else without multisampling; nil when none of
    // them can be had.
    static id InitWithFrame(id self, SEL, CGRect frame)
    {
        id format = nil;
        // Tries 4 samples, then 2, and stops at the first format that can be had. The attribute
        // list ends with 0.
        for (const NSOpenGLPixelFormatAttribute samples : {4u, 2u})
        {
            const NSOpenGLPixelFormatAttribute attributes[] = {
                NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer, NSOpenGLPFANoRecovery, NSOpenGLPFADepthSize, 32,
                NSOpenGLPFASampleBuffers, 1, NSOpenGLPFASamples, samples, 0};
            if ((format = NewPixelFormat(attributes)))
                break;
        }
        if (!format)
        {
            // Besides the multisampling, the fallback drops NSOpenGLPFANoRecovery, so it accepts
            // more renderers than the loop above.
            const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFAAccelerated, NSOpenGLPFADoubleBuffer,
                                                               NSOpenGLPFADepthSize, 32, 0};
            format = NewPixelFormat(attributes);
        }
        id view = ObjCSend<id, CGRect, id>(self, Sel("initWithFrame:pixelFormat:"), frame, format);
        // The view keeps its own reference to the format, so the one from alloc is given up here.
        ObjCSend(format, Sel("release"));
        return view;
    }

    static void Reshape(id self, SEL cmd)
    {
        COSXNativeEvent event(self, cmd);
        COpenGLWidgetBase* pWidget = Widget(self);
        if (!pWidget)
        {
            // The variable is null while the view is being initialised and after Close; the
            // message then goes straight to the superclass.
            event.CallSuper(class_getSuperclass(object_getClass(self)));
            return;
        }
        // The superclass handles the message first, by way of DefaultProc, so OnReshape comes
        // after the view's own reshape.
        pWidget->HandleNativeEvent(event);
        if (ContextOfView(static_cast<NSView*>(self)))
            pWidget->OnReshape();
    }
};

COpenGLWidgetBase::~COpenGLWidgetBase()
{
    if (m_View)
        object_setInstanceVariable(m_View, kWidgetMemberName, nullptr);
}

void COpenGLWidgetBase::Close()
{
    // Has to come before CWidget::Close, which may deallocate the view and leaves m_View null.
    if (m_View)
        object_setInstanceVariable(m_View, kWidgetMemberName, nullptr);
    CWidget::Close();
}

void COpenGLWidgetBase::MakeCurrent()
{
    ObjCSend(ContextOfView(m_View), Sel("makeCurrentContext"));
}

void COpenGLWidgetBase::ClearCurrent()
{
    ObjCSendClass(reinterpret_cast<Class>(objc_getClass("NSOpenGLContext")), Sel("clearCurrentContext"));
}

Class COpenGLWidgetBase::MakeNativeClass(Class superclass, const char* className)
{
    Class cls = CWidget::MakeNativeClass(superclass, className);
    AddMethodVoid(cls, Sel("reshape"), COpenGLViewMethods::Reshape);
    class_addMethod(cls, Sel("initWithFrame:"), reinterpret_cast<IMP>(COpenGLViewMethods::InitWithFrame),
                    "@@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    // The runtime adds variables only to a class that is not registered yet. The 3 is the
    // alignment as a power of two: 8 bytes, which suits a pointer.
    if (cls)
        class_addIvar(cls, kWidgetMemberName, sizeof(void*), 3, "^v");
    return cls;
}

bool COpenGLWidgetBase::CreateNativeView(IWidget* pParent)
{
    const bool created = CreateNativeViewWithClass(pParent ? pParent->GetNativeHandle() : nullptr,
                                                   reinterpret_cast<Class>(objc_getClass("NSOpenGLView")),
                                                   "COpenGLWidgetBase");
    // m_View is null here when the creation failed or OnOpen refused.
    if (m_View)
        object_setInstanceVariable(m_View, kWidgetMemberName, this);
    return created;
}

bool COpenGLWidgetBase::OnOpen(const IWindowCreateEvent& event)
{
    MakeCurrent();
    ReadString(m_Vendor, GL_VENDOR);
    ReadString(m_Renderer, GL_RENDERER);
    ReadString(m_Version, GL_VERSION);
    // The context is released before the base class passes the event on, so a target that makes
    // OpenGL calls in its OnOpen must call MakeCurrent itself.
    ClearCurrent();
    return CWidget::OnOpen(event);
}

void COpenGLWidgetBase::DrawRect(COSXNativeDrawEvent&)
{
    OnDraw();
    // The pixel formats are double buffered: what OnDraw rendered shows only after this swap.
    ObjCSend(ContextOfView(m_View), Sel("flushBuffer"));
}

} // namespace Vantry::GUI
