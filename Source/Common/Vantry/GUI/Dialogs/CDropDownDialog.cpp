/*
 * Gathers a prompt and choices, shows them in a modal window and reports which entry was selected
 * and whether Ok closed it. SetText and AddItem only store their data; OnOpen builds the widgets
 * from it once a content widget exists, then connects the buttons. ShowModal clears the previous
 * answer, waits in RunModal and returns what OnOk or OnCancel left in m_bConfirmed and
 * m_ChosenIndex.
 */
#include "Vantry/GUI/Dialogs/CDropDownDialog.h"

#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/Widgets/CDefaultButtonManager.h"
#include "Vantry/Layout/CLayoutOptions.h"

namespace Vantry::GUI::Dialogs {

namespace {

// Takes the pointer by reference so that it can be nulled once the event has let go of the
// command. A null one, from a dialog that never opened, is skipped.
void RemoveCommand(Core::IEventProvider& event, Core::TCommand<CDropDownDialog>*& pCommand)
{
    if (!pCommand)
        return;
    Core::ICommand* pListener = pCommand;
    event.RemoveListener(pListener, true);
    pCommand = nullptr;
}

} // namespace

CDropDownDialog::CDropDownDialog()
    : CWidgetEventsTarget(CWindow::GetEventsTarget())
    , m_Label(true) // on the window's background: an empty prompt shows nothing
    , m_LabelHost(&m_Label, false)
{
    GetDefaultButtonManager().AddButton(&m_OkButton);
    GetDefaultButtonManager().AddButton(&m_CancelButton);
    SetCloseOnEscape(true);
}

CDropDownDialog::~CDropDownDialog()
{
    // The manager was given the addresses of member buttons, which are destroyed right after this
    // body, so it has to forget them here.
    GetDefaultButtonManager().RemoveAllButtons();
    RemoveCommand(m_OkButton.GetClickEvent(), m_pOkCommand);
    RemoveCommand(m_CancelButton.GetClickEvent(), m_pCancelCommand);
    m_Choices.clear();
}

void CDropDownDialog::SetText(const char* text)
{
    m_Label.GetText().SetValue(text);
}

void CDropDownDialog::AddItem(const char* text)
{
    m_Choices.emplace_back(text);
}

bool CDropDownDialog::ShowModal(int* pChosenIndex)
{
    m_ChosenIndex = -1;
    // A dialog run again must not answer an earlier confirmation.
    m_bConfirmed = false;
    RunModal();
    if (pChosenIndex)
        *pChosenIndex = m_ChosenIndex;
    return m_bConfirmed;
}

bool CDropDownDialog::CreateNativeWindow(NSWindow* parent)
{
    return CreateTitledWindow(parent);
}

bool CDropDownDialog::OnOpen(const IWindowCreateEvent&)
{
    IWidget* pContent = GetContentWidget();
    if (!pContent)
        return false;
    m_List.CreateIn(pContent);
    for (const Core::CCharString& choice : m_Choices)
        m_List.AddItem(choice.GetString());
    // Preselects the first entry, so that confirming an untouched list with choices answers 0.
    m_List.SelectItem(0);
    m_OkButton.CreateIn(pContent);
    m_CancelButton.CreateIn(pContent);
    m_LabelHost.CreateIn(pContent);
    GetDefaultButtonManager().SetDefaultButton(&m_OkButton);
    m_OkButton.SetText("Ok");
    m_CancelButton.SetText("Cancel");
    LayOut(pContent);
    Center();
    // A second opening keeps the command already registered. Another listener would run OnOk twice
    // for one click and lose the first pointer.
    if (!m_pOkCommand)
    {
        m_pOkCommand = new Core::TCommand<CDropDownDialog>(this, &CDropDownDialog::OnOk);
        m_OkButton.GetClickEvent().AddListener(m_pOkCommand);
    }
    if (!m_pCancelCommand)
    {
        m_pCancelCommand = new Core::TCommand<CDropDownDialog>(this, &CDropDownDialog::OnCancel);
        m_CancelButton.GetClickEvent().AddListener(m_pCancelCommand);
    }
    m_List.SetFocus(true);
    return true;
}

// Stacks the label, the list, a gap and the button row, with the list at full width and the row
// aligned right. The cells are locals, so the layout is computed once for this opening and nothing
// here follows a later resize.
void CDropDownDialog::LayOut(IWidget* pContent)
{
    using namespace Layout;
    // Children first, so that every group goes before the cells it holds.
    CWidgetLayoutCell okCell(&m_OkButton, 0, 0, 0, kLayoutVertical);
    CWidgetLayoutCell cancelCell(&m_CancelButton, 0, 0, 0, kLayoutVertical);
    CGroupLayoutCell buttons(0, 0, 0, 0, 10, kLayoutHorizontal);
    CGroupLayoutCell gap(0, 0, 0, 0, 0, kLayoutVertical);
    CWidgetLayoutCell listCell(&m_List, 0, 0, 0, kLayoutVertical);
    CWidgetLayoutCell labelCell(&m_LabelHost, 0, 0, 0, kLayoutVertical);
    CWidgetLayoutCell root(pContent, 20, 10, 5, kLayoutVertical);

    const CLayoutOptions defaults;
    CLayoutOptions fullWidth;
    fullWidth.SetWidth(1.0f);
    CLayoutOptions right;
    right.SetHAlign(kHAlignRight);
    root.AddCell(&labelCell, defaults, 0);
    root.AddCell(&listCell, fullWidth, 0);
    root.AddCell(&gap, defaults, 0);
    root.AddCell(&buttons, right, 0);
    buttons.AddCell(&okCell, defaults, 0);
    buttons.AddCell(&cancelCell, defaults, 0);

    root.SetFitWidth(true);
    root.SetFitHeight(true);
    root.UpdateSize();
    root.Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
}

void CDropDownDialog::OnOk()
{
    // Both results are stored before Close, because closing ends the modal run and ShowModal then
    // reads them.
    m_bConfirmed = true;
    m_ChosenIndex = m_List.GetSelectedItem();
    Close();
}

void CDropDownDialog::OnCancel()
{
    m_bConfirmed = false;
    // Cancel reports the selection too, so a caller must go by the bool from ShowModal and not by
    // an index other than -1.
    m_ChosenIndex = m_List.GetSelectedItem();
    Close();
}

} // namespace Vantry::GUI::Dialogs
