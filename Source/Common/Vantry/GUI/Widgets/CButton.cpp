/*
 * Wraps an NSButton whose caption, font and default mark live in members, so they can be set
 * before the native control exists. The setters store the value and pass it on to the control;
 * CreateNativeView applies the stored values to a new one. A click travels from the control's
 * action to m_ActionTarget, on to m_ClickCommand and into OnAction, which runs the hook and then
 * the event.
 */
#include "Vantry/GUI/Widgets/CButton.h"

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/Widgets/NativeControl.h"

namespace Vantry::GUI {

using namespace Private;

namespace {

// AppKit's raw values for the bezel style and the button type.
constexpr NSUInteger kRoundedBezel = 1;
constexpr NSUInteger kMomentaryLight = 0;
constexpr int kDefaultWidth = 80;
constexpr int kDefaultHeight = 25;

id CellOf(id control)
{
    return control ? ObjCSend<id>(control, ControlSelector("cell")) : nil;
}

} // namespace

// The qualified CWidget::GetMouseTarget matters: the override answers m_MouseTarget itself, which
// would then be chained to itself.
CButton::CButton() : m_ClickCommand(this, &CButton::OnAction), m_MouseTarget(CWidget::GetMouseTarget())
{
    m_ActionTarget = CreateActionTarget(&m_ClickCommand);
    SetSize(Core::C2DSize(kDefaultWidth, kDefaultHeight));
    SetCanBecomeKeyView(true);
}

CButton::~CButton()
{
    // Done while m_ClickCommand is still alive, because the action target was created with its
    // address.
    ReleaseControlTarget(CastControl(m_View, "NSButton"), m_ActionTarget);
}

void CButton::SetText(const char* text)
{
    m_Text.AssignCString(text ? text : "");
    SetControlTitle(CastControl(m_View, "NSButton"), m_Text.GetString());
}

void CButton::SetFont(const Graphics::CSharedFont* pFont)
{
    // The copy is made before reset drops the old font, so passing the font currently held works.
    m_pFont.reset(pFont ? new Graphics::CSharedFont(*pFont) : nullptr);
    ApplyControlFont(CastControl(m_View, "NSButton"), m_pFont.get(), false);
}

void CButton::SetDefault(bool isDefault)
{
    m_bDefault = isDefault;
    id control = CastControl(m_View, "NSButton");
    id window = control ? ObjCSend<id>(control, ControlSelector("window")) : nil;
    // Without a window only m_bDefault changes; CreateNativeView calls again for a marked button.
    if (!window)
        return;
    id cell = CellOf(control);
    if (isDefault)
        ObjCSend<void, id>(window, ControlSelector("setDefaultButtonCell:"), cell);
    else if (ObjCSend<id>(window, ControlSelector("defaultButtonCell")) == cell)
        ObjCSend<void, id>(window, ControlSelector("setDefaultButtonCell:"), nil);
}

void CButton::PerformClick()
{
    // AppKit's performClick: sends the control's action, so OnAction runs as for a real click.
    if (id control = CastControl(m_View, "NSButton"))
        ObjCSend<void, id>(control, ControlSelector("performClick:"), nil);
}

bool CButton::CreateNativeView(IWidget* pParent)
{
    const bool created = CreateNativeViewWithClass(pParent ? pParent->GetNativeHandle() : nullptr,
                                                   reinterpret_cast<Class>(objc_getClass("NSButton")), "CButton");
    id control = CastControl(m_View, "NSButton");
    if (!control)
        return created;
    CAutoreleasePoolGuard pool;
    ObjCSend<void, NSUInteger>(control, ControlSelector("setBezelStyle:"), kRoundedBezel);
    ApplyControlFont(control, m_pFont.get(), true);
    ObjCSend<void, BOOL>(control, ControlSelector("setAllowsMixedState:"), NO);
    ObjCSend<void, NSUInteger>(control, ControlSelector("setButtonType:"), kMomentaryLight);
    ObjCSend<void, SEL>(control, ControlSelector("setAction:"), ControlSelector("onAction:"));
    // A control does not retain its target; the widget keeps m_ActionTarget until its destructor.
    ObjCSend<void, id>(control, ControlSelector("setTarget:"), m_ActionTarget);
    SetControlTitle(control, m_Text.GetString());
    // Repeats a mark set before the control existed; it reaches the window only if the new view is
    // already in one.
    if (m_bDefault)
        SetDefault(true);
    ObjCSend<void, BOOL>(control, ControlSelector("setEnabled:"), m_bEnabled ? YES : NO);
    return created;
}

void CButton::OnAction()
{
    // The hook must not destroy the button, since m_ClickEvent is used right after it.
    OnClicked();
    m_ClickEvent.Notify();
}

} // namespace Vantry::GUI
