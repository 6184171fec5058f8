/*
 * Shows a text over a widget through AppKit's tooltip rectangles. CreateIn stores the owner,
 * registers its rectangle on the native view and listens to its geometry events; each event takes
 * the rectangle away and registers a new one. When a tip is due, AppKit asks a small owner object
 * for the string, and the user data leads from there to StringAt, which tests the point and reads
 * the text. DestroyNativeView undoes the registration and the listening, and CreateIn for a widget
 * starts with it, so a tooltip has one owner at a time.
 */
#include "Vantry/GUI/CTooltip.h"

#include <algorithm>

#include "Vantry/GUI/Conversions.h"
#include "Vantry/GUI/IWindow.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"
#include "Vantry/Graphics/CFont.h"

namespace Vantry::GUI {

namespace {

constexpr const char* kCallbackMember = "m_CallbackDataMember";

} // namespace

// The functions behind the owner object's Cocoa class. As a nested type it may call the tooltip's
// private methods.
struct CTooltipBase::SMethods
{
    static id StringForToolTip(id self, SEL, id view, NSInteger, CGPoint point, void* pUserData)
    {
        (void)self;
        if (!pUserData)
            return nil;
        // The user data is the tooltip that Register passed as this.
        return static_cast<CTooltipBase*>(pUserData)->StringAt(static_cast<NSView*>(view), point);
    }

    // Asked by the system when it shows the tip.
    static BOOL IsBalloonToolTip(id self, SEL)
    {
        void* pTooltip = nullptr;
        object_getInstanceVariable(self, kCallbackMember, &pTooltip);
        return pTooltip && static_cast<CTooltipBase*>(pTooltip)->m_bBalloon ? YES : NO;
    }

    static Class OwnerClass()
    {
        // Made once and shared by the tooltips; what differs between them is in the instance
        // variable of each owner object.
        static const Class s_Class = GetModuleClass("CTooltipBase_COSXTooltipOwner", "NSObject", [](Class cls) {
            class_addIvar(cls, kCallbackMember, sizeof(void*), 3, "^v");
            // The encoding lists an object result, then self, the selector, the view, a 64-bit
            // tag, a point passed by value and a pointer. It has to match the signature of
            // StringForToolTip.
            class_addMethod(cls, Sel("view:stringForToolTip:point:userData:"),
                            reinterpret_cast<IMP>(StringForToolTip), "@@:@q{CGPoint=dd}^v");
            class_addMethod(cls, Sel("isBalloonToolTip"), reinterpret_cast<IMP>(IsBalloonToolTip), "c@:");
        });
        return s_Class;
    }
};

CTooltipBase::CTooltipBase(const Core::TIConstValue<const char*>& text)
    : m_Text(text),
      m_pFont(new Graphics::CFont(static_cast<CTFontRef>(nullptr))),
      m_TextCommand(this, &CTooltipBase::OnTextChanged),
      m_GeometryCommand(this, &CTooltipBase::OnGeometryChanged)
{
    // The command does nothing, because StringAt reads the text anew for each request; a changed
    // text shows with the next tip.
    m_Text.GetValueChangedEvent().AddListener(&m_TextCommand);
    if (Class cls = SMethods::OwnerClass())
    {
        m_OwnerObject = ObjCSend<id>(ObjCSendClass<id>(cls, Sel("alloc")), Sel("init"));
        object_setInstanceVariable(m_OwnerObject, kCallbackMember, this);
    }
}

CTooltipBase::~CTooltipBase()
{
    Core::ICommand* pCommand = &m_TextCommand;
    const_cast<Core::IEventProvider&>(m_Text.GetValueChangedEvent()).RemoveAllListeners(pCommand);
    m_pFont.reset();
    // Comes before the release of the owner object: a view does not retain the owner of a tooltip
    // rectangle, so the rectangle has to go first.
    DestroyNativeView();
    if (m_OwnerObject)
    {
        object_setInstanceVariable(m_OwnerObject, kCallbackMember, nullptr);
        ObjCSend(m_OwnerObject, Sel("release"));
    }
    ObjCSend(m_LastString, Sel("release"));
}

void CTooltipBase::SetFont(const Graphics::IFont& font)
{
    m_pFont.reset(font.Clone());
}

void CTooltipBase::Subscribe(Core::IEventProvider& provider)
{
    provider.AddListener(&m_GeometryCommand);
    // DestroyNativeView calls the provider through this pointer, so the provider must live until
    // then.
    m_GeometryProviders.push_back(&provider);
}

NSView* CTooltipBase::View() const
{
    return m_pOwner ? m_pOwner->GetNativeHandle() : nullptr;
}

bool CTooltipBase::CreateIn(IWidget* pParent)
{
    DestroyNativeView();
    if (!pParent)
        return false;
    m_pOwner = pParent;
    const Core::C2DSize size = pParent->GetSize();
    // An empty widget gets no rectangle yet; the size event subscribed below brings one once it
    // has grown.
    if (size.GetWidth() > 0 && size.GetHeight() > 0)
        Register(Core::C2DRectangle(0, 0, size.GetWidth(), size.GetHeight()));
    Subscribe(pParent->GetSizeEvent());
    Subscribe(pParent->GetAbsolutePositionChangedEvent());
    return true;
}

bool CTooltipBase::CreateIn(ILightWidget* pParent)
{
    DestroyNativeView();
    if (!pParent)
        return false;
    m_pLightOwner = pParent;
    m_pOwner = pParent->GetHostWidget();
    if (m_pOwner)
    {
        const Core::C2DRectangle rectangle = LightOwnerRectangle();
        if (!rectangle.IsEmpty())
            Register(rectangle);
    }
    // Subscribed even without a host. The result is then false, but a later event lets
    // OnGeometryChanged find the host and register the rectangle.
    Subscribe(pParent->GetSizeEvent());
    Subscribe(pParent->GetAbsolutePositionChangedEvent());
    Subscribe(pParent->GetShownChangedEvent());
    return m_pOwner != nullptr;
}

bool CTooltipBase::CreateIn(IWindow* pParent)
{
    // Without a content widget the present owner stays, as only the widget overload calls
    // DestroyNativeView.
    IWidget* pContent = pParent ? pParent->GetContentWidget() : nullptr;
    return pContent && CreateIn(pContent);
}

void CTooltipBase::DestroyNativeView()
{
    Unregister();
    for (Core::IEventProvider* pProvider : m_GeometryProviders)
        pProvider->RemoveAllListeners(&m_GeometryCommand);
    m_GeometryProviders.clear();
    m_pOwner = nullptr;
    m_pLightOwner = nullptr;
}

void CTooltipBase::Unregister()
{
    // A tag is valid only for the view that gave it, so that view is remembered instead of asking
    // the owner, which may have another one by now.
    if (m_Tag != -1 && m_TagView)
        ObjCSend<void, NSInteger>(m_TagView, Sel("removeToolTip:"), m_Tag);
    m_Tag = -1;
    m_TagView = nullptr;
}

// Overwrites the tag, so an earlier rectangle must have been removed; the callers see to that.
void CTooltipBase::Register(const Core::C2DRectangle& rectangle)
{
    NSView* view = View();
    if (!view)
        return;
    const NSRect rect = Private::FrameworkRectToView(view, rectangle);
    m_Tag = ObjCSend<NSInteger, NSRect, id, void*>(view, Sel("addToolTipRect:owner:userData:"), rect, m_OwnerObject,
                                                   this);
    m_TagView = view;
}

Core::C2DRectangle CTooltipBase::LightOwnerRectangle() const
{
    const auto rectOf = [](const ILightWidget& widget) {
        return Core::C2DRectangle(widget.GetAbsolutePosition(), widget.GetSize());
    };
    Core::C2DRectangle rectangle = rectOf(*m_pLightOwner);
    // Starts with the widget itself, so its own visibility counts too. A widget at (10, 10) of
    // size 100 x 20 in a parent at (0, 0) of size 60 x 60 leaves (10, 10) with 50 x 20.
    for (const ILightWidget* pWidget = m_pLightOwner; pWidget; pWidget = pWidget->GetParent())
    {
        if (!pWidget->IsVisible())
            return Core::C2DRectangle();
        rectangle = rectangle.Intersection(rectOf(*pWidget));
    }
    return rectangle;
}

void CTooltipBase::OnGeometryChanged()
{
    // Done before any of the checks, so an owner that was hidden or became empty is left without a
    // rectangle.
    Unregister();
    if (m_pLightOwner)
    {
        if (!m_pOwner)
            m_pOwner = m_pLightOwner->GetHostWidget();
        if (!m_pOwner)
            return;
        const Core::C2DRectangle rectangle = LightOwnerRectangle();
        if (rectangle.GetWidth() >= 1 && rectangle.GetHeight() >= 1)
            Register(rectangle);
        return;
    }
    if (!m_pOwner)
        return;
    const Core::C2DSize size = m_pOwner->GetSize();
    if (size.GetWidth() >= 1 && size.GetHeight() >= 1)
        Register(Core::C2DRectangle(0, 0, size.GetWidth(), size.GetHeight()));
}

id CTooltipBase::StringAt(NSView* view, CGPoint point)
{
    const Core::C2DPoint at = Private::ViewPointToFramework(view, point);
    if (m_pLightOwner)
    {
        const Core::C2DPoint origin = m_pLightOwner->GetAbsolutePosition();
        const Core::C2DSize size = m_pLightOwner->GetSize();
        // A light widget is tested in its own coordinates. With the origin at (30, 40) and a size
        // of 100 x 20, the point (35, 59) gives (5, 19) and is inside, while (35, 60) gives 20 for
        // dy and is outside.
        const int dx = at.GetX() - origin.GetX();
        const int dy = at.GetY() - origin.GetY();
        if (dx < 0 || dy < 0 || dx >= size.GetWidth() || dy >= size.GetHeight() || !m_pLightOwner->IsShown() ||
            !m_pLightOwner->HitTest(Core::C2DPoint(dx, dy)))
            return nil;
    }
    else if (!m_pOwner || !m_pOwner->HitTest(at) || !m_pOwner->IsShown())
        return nil;
    // The string is not autoreleased: the tooltip owns it until the next request or its
    // destruction, so it stays valid after the return.
    ObjCSend(m_LastString, Sel("release"));
    const char* text = m_Text.GetValue();
    m_LastString = ObjCSend<id, const char*>(ObjCSendClass<id>(reinterpret_cast<Class>(objc_getClass("NSString")),
                                                               Sel("alloc")),
                                             Sel("initWithUTF8String:"), text ? text : "");
    return m_LastString;
}

} // namespace Vantry::GUI
