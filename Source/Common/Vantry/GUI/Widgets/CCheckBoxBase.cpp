/*
 * Wraps an NSButton that acts as a switch or a push-on/push-off button. Caption and look are kept
 * in members and applied by CreateNativeView, but the checked state lives in the native control
 * alone. Clicks pass from the control through m_ActionTarget and m_ClickCommand to OnAction, which
 * calls the derived class's handler before the click event.
 */
#include "Vantry/GUI/Widgets/CCheckBoxBase.h"

#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/Widgets/NativeControl.h"

namespace Vantry::GUI {

using namespace Private;

namespace {

// AppKit's raw values for the two button types and the bezel style.
constexpr NSUInteger kPushOnPushOff = 1;
constexpr NSUInteger kSwitch = 3;
constexpr NSUInteger kCheckBoxRoundedBezel = 1;
constexpr int kDefaultSide = 18;

} // namespace

CCheckBoxBase::CCheckBoxBase() : m_ClickCommand(this, &CCheckBoxBase::OnAction), m_MouseTarget(CWidget::GetMouseTarget())
{
    m_ActionTarget = CreateActionTarget(&m_ClickCommand);
    SetSize(Core::C2DSize(kDefaultSide, kDefaultSide));
    SetCanBecomeKeyView(true);
}

CCheckBoxBase::~CCheckBoxBase()
{
    // The target is released before m_ClickCommand, whose address it was given, is destroyed.
    ReleaseControlTarget(CastControl(m_View, "NSButton"), m_ActionTarget);
}

void CCheckBoxBase::SetText(const char* text)
{
    m_Text.AssignCString(text ? text : "");
    SetControlTitle(CastControl(m_View, "NSButton"), m_Text.GetString());
}

void CCheckBoxBase::SetPushButtonLook(bool pushButtonLook)
{
    m_bPushButtonLook = pushButtonLook;
    // Before the control exists this does nothing; CreateNativeView calls ApplyLook again.
    ApplyLook();
}

bool CCheckBoxBase::IsChecked() const
{
    id control = CastControl(m_View, "NSButton");
    // State 1 is on. Off (0) and mixed (-1) both answer false, as does a check box without a
    // native control.
    return control && ObjCSend<NSInteger>(control, ControlSelector("state")) == 1;
}

void CCheckBoxBase::SetChecked(bool checked)
{
    // Setting the state from code does not send the action, so neither the handler nor the click
    // event runs.
    if (id control = CastControl(m_View, "NSButton"))
        ObjCSend<void, NSInteger>(control, ControlSelector("setState:"), checked ? 1 : 0);
}

void CCheckBoxBase::ApplyLook()
{
    id control = CastControl(m_View, "NSButton");
    if (!control)
        return;
    ObjCSend<void, NSUInteger>(control, ControlSelector("setButtonType:"), m_bPushButtonLook ? kPushOnPushOff : kSwitch);
    // Only the push-button look sets a bezel; going back to the switch changes the button type
    // alone.
    if (m_bPushButtonLook)
        ObjCSend<void, NSUInteger>(control, ControlSelector("setBezelStyle:"), kCheckBoxRoundedBezel);
}

bool CCheckBoxBase::CreateNativeView(IWidget* pParent)
{
    const bool created = CreateNativeViewWithClass(pParent ? pParent->GetNativeHandle() : nullptr,
                                                   reinterpret_cast<Class>(objc_getClass("NSButton")),
                                                   "CCheckBoxBase");
    id control = CastControl(m_View, "NSButton");
    if (!control)
        return created;
    CAutoreleasePoolGuard pool;
    // Otherwise clicks could step through a third, mixed state that IsChecked reports as
    // unchecked.
    ObjCSend<void, BOOL>(control, ControlSelector("setAllowsMixedState:"), NO);
    ApplyLook();
    SetControlTitle(control, m_Text.GetString());
    ObjCSend<void, SEL>(control, ControlSelector("setAction:"), ControlSelector("onAction:"));
    ObjCSend<void, id>(control, ControlSelector("setTarget:"), m_ActionTarget);
    InvalidateAll();
    return created;
}

void CCheckBoxBase::OnAction()
{
    // AppKit changes the state before it sends the action, so IsChecked already gives the new
    // value here. The handler must leave this object alive for the event that follows.
    GetEventsHandler().OnClick();
    m_ClickEvent.Notify();
}

} // namespace Vantry::GUI
