/*
 * Attaches a content widget to a window, lays the text box out in it, and runs the listeners that
 * close the dialog. OpenEditing subscribes three commands, for the content's focus, the box's
 * Return and the window's key state; Unsubscribe removes the same three. All of these paths end in
 * Close, but only the key-state path tells the owner.
 */
#include "Vantry/DataModel/GUIWidgets/FineEditDialogContent.h"

#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/Layout/CLayoutOptions.h"

namespace Vantry::DataModel::GUIWidgets::Private {

CFineEditContent::CFineEditContent() = default;

CFineEditContent::~CFineEditContent() = default;

void CFineEditContent::SetWidth(int width)
{
    SetSize(Core::C2DSize(width, GetSize().GetHeight()));
}

GUI::IWidget* AttachFineEditContent(GUI::CWindow& window, CFineEditContent& content)
{
    if (GUI::IWidget* pContent = window.GetContentWidget())
        return pContent;
    NSWindow* native = window.GetOwnNativeWindow();
    auto* view = native ? static_cast<NSView*>(GUI::ObjCSend<id>(native, sel_registerName("contentView")))
                        : nullptr;
    // The native view has to exist before the window is given the content, so a failure here
    // leaves the window as it was.
    if (!view || !content.CreateNativeNSView(view))
        return nullptr;
    window.SetContentWidget(&content, 0);
    return window.GetContentWidget();
}

bool PlaceFineEditBox(GUI::CWindow& window, GUI::IWidget& content, GUI::CWidget& box)
{
    if (!box.CreateIn(&content))
        return false;
    using namespace Layout;
    // The cells are locals, so this layout is done once and does not follow later size changes.
    GUI::CWidgetLayoutCell boxCell(&box, 0, 0, 0, kLayoutVertical);
    GUI::CWidgetLayoutCell root(&content, 0, 0, 0, kLayoutVertical);
    CLayoutOptions fullWidth;
    fullWidth.SetWidth(1.0f);
    root.AddCell(&boxCell, fullWidth, 0);
    root.SetFitHeight(true);
    root.UpdateSize();
    root.Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
    if (NSWindow* native = window.GetOwnNativeWindow())
        GUI::ObjCSend<BOOL, id>(native, sel_registerName("makeFirstResponder:"), box.GetNativeHandle());
    return true;
}

CFineEditDialogBase::CFineEditDialogBase()
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsTarget()),
      m_KeyChangeCommand(this, &CFineEditDialogBase::OnKeyChange),
      m_CloseCommand(this, &CFineEditDialogBase::OnCloseCommand),
      m_FocusCloseCommand(this, &CFineEditDialogBase::OnContentFocusChanged)
{
    m_Content.SetWidth(kContentWidth);
}

CFineEditDialogBase::~CFineEditDialogBase() = default;

bool CFineEditDialogBase::CreateNativeWindow(NSWindow* parent)
{
    return CreatePanel(parent);
}

void CFineEditDialogBase::CloseForDestruction()
{
    Close();
    // Comes after Close so that a close posted while the window was closing is dropped as well.
    m_ThreadInvoker.ClearPending();
    Unsubscribe();
}

bool CFineEditDialogBase::OpenEditing(const GUI::IWindowCreateEvent& event, GUI::IWidget& content)
{
    SetCloseOnEscape(true);
    if (!GUI::CWidgetEventsTarget::OnOpen(event))
        return false;
    Subscribe(content);
    return true;
}

void CFineEditDialogBase::OnKeyChange()
{
    // The event reports gaining as well as losing key state; only a loss on an existing window
    // goes on.
    if (!IsCreated() || HasFocus())
        return;
    // Closing may destroy the dialog, so m_pOwner is read only once the watch shows it is still
    // alive.
    CDestroyWatch watch(*this);
    Close();
    if (!watch.IsDestroyed() && m_pOwner)
        m_pOwner->OnFineEditDialogClosed(*this);
}

void CFineEditDialogBase::Subscribe(GUI::IWidget& content)
{
    // Keeps each command registered once if the dialog is opened again.
    Unsubscribe();
    m_pFocusContent = &content;
    content.GetFocusChangedEvent().AddListener(&m_FocusCloseCommand);
    GetEditBox().m_EnterEvent.AddListener(&m_CloseCommand);
    GetFocusChangedEvent().AddListener(&m_KeyChangeCommand);
}

void CFineEditDialogBase::Unsubscribe()
{
    if (m_pFocusContent)
        m_pFocusContent->GetFocusChangedEvent().RemoveAllListeners(&m_FocusCloseCommand);
    m_pFocusContent = nullptr;
    // GetEditBox is pure virtual in this class, so this must run no later than the derived
    // destructor.
    GetEditBox().m_EnterEvent.RemoveAllListeners(&m_CloseCommand);
    GetFocusChangedEvent().RemoveAllListeners(&m_KeyChangeCommand);
}

} // namespace Vantry::DataModel::GUIWidgets::Private
