/*
 * Builds the settings window as it opens, runs it modally and reports whether it was confirmed.
 * DoModal starts the run. OnOpen finds the content widget, lays out the tabs and the two buttons,
 * and binds the buttons to commands whose handlers store m_bResult and call Close. OnClose takes
 * tabs and layout apart again. HasGeneralTab and the settings counts of the two MIDI panes decide
 * which tabs appear, so tab positions vary between openings.
 */
#include "Vantry/Audio/Plugin/CPluginSettingsDialog.h"

#include "Vantry/Audio/Plugin/SettingsPaneLayout.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/CWidgetAdapter.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

namespace Vantry::Audio::Plugin {

using namespace SettingsLayout;

namespace {

constexpr int kWorkingCursor = 11;

} // namespace

CPluginSettingsDialog::CPluginSettingsDialog(const IConstMIDICCMessage& received,
                                             DataModel::TICaptureValue<const char*>& skinPath,
                                             IPluginParams& inputParams, CMIDICCSettingsPane::CSettings& inputSettings,
                                             IPluginParams& outputParams,
                                             CMIDICCSettingsPane::CSettings& outputSettings,
                                             DataModel::CDoubleValue* pRefreshRate,
                                             DataModel::CBoolValue* pUseGlobalSkin,
                                             DataModel::CBoolValue* pUseGlobalInput,
                                             DataModel::CBoolValue* pUseGlobalOutput)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsTarget()),
      m_GeneralPane(skinPath, pUseGlobalSkin, pRefreshRate),
      m_InputPane(received, inputParams, inputSettings, pUseGlobalInput),
      m_OutputPane(received, outputParams, outputSettings, pUseGlobalOutput)
{
    m_OutputPane.SetOutput(true);
    SetCloseOnEscape(true);
}

CPluginSettingsDialog::~CPluginSettingsDialog()
{
    // The commands exist only after an OnOpen that got as far as the buttons. The click events
    // were given their raw pointers, so the listeners are removed before the commands are freed.
    if (m_pOkCommand)
        m_OkButton.GetClickEvent().RemoveAllListeners(m_pOkCommand.get());
    if (m_pCancelCommand)
        m_CancelButton.GetClickEvent().RemoveAllListeners(m_pCancelCommand.get());
    m_pOkCommand.reset();
    m_pCancelCommand.reset();
    // A window still open releases its controls first.
    Close();
}

bool CPluginSettingsDialog::CreateNativeWindow(NSWindow* parent)
{
    return CreateTitledWindow(parent);
}

void CPluginSettingsDialog::SetSkinChoiceShown(bool shown)
{
    m_GeneralPane.SetSkinChoiceShown(shown);
}

bool CPluginSettingsDialog::HasGeneralTab() const
{
    // Read both when OnOpen adds the tabs and when SelectTabIndex maps an index, so the answer
    // must not change while the window is open.
    return m_GeneralPane.HasRefreshRate() || m_GeneralPane.IsSkinChoiceShown();
}

void CPluginSettingsDialog::SelectTabIndex(int index)
{
    if (index < 0)
        return;
    // Without the General tab, 1 becomes 0 and 2 becomes 1, while 0 stays 0 and selects the first
    // tab shown.
    m_TabView.SelectTab(!HasGeneralTab() && index > 0 ? index - 1 : index);
}

bool CPluginSettingsDialog::DoModal()
{
    RunModal();
    // m_bResult starts false and only OnOk sets it to true, so a window closed without either
    // button answers false.
    return m_bResult;
}

bool CPluginSettingsDialog::Serialize(Serialization::IWriteDataStream& stream) const
{
    const int32_t version = 0;
    const int32_t tab = const_cast<GUI::CTabWidget&>(m_TabView).GetSelectedTab();
    const bool versionWritten = stream.WriteInt32("v", version);
    // Written even when the version failed, since both results are collected before they are
    // combined.
    const bool tabWritten = stream.WriteInt32("tab", tab);
    return versionWritten && tabWritten;
}

bool CPluginSettingsDialog::DeSerialize(Serialization::IReadDataStream& stream)
{
    int32_t version = 0;
    int32_t tab = 0;
    const bool versionRead = stream.ReadInt32("v", version);
    const bool tabRead = stream.ReadInt32("tab", tab);
    if (!versionRead || !tabRead)
        return false;
    // The stored number is a position among the tabs shown, so it is used without the shift that
    // SelectTabIndex makes.
    m_TabView.SelectTab(tab);
    return true;
}

bool CPluginSettingsDialog::OnOpen(const GUI::IWindowCreateEvent& event)
{
    // The previous cursor is kept so that both exits below can put it back. If no working cursor
    // can be made, the current one simply stays.
    NSCursor* previous = GUI::GetCurrentMouseCursor();
    std::unique_ptr<GUI::CCursor> pWorking(GUI::CCursor::CreateSystemCursor(kWorkingCursor));
    if (pWorking)
        GUI::SetMouseCursor(reinterpret_cast<id>(pWorking->GetNativeCursor()));
    auto restoreCursor = [&] {
        // The previous cursor is set before the working one is destroyed, so the cursor in use is
        // never one already released.
        GUI::SetMouseCursor(reinterpret_cast<id>(previous));
        pWorking.reset();
    };

    GUI::CWidgetEventsTarget::OnOpen(event);
    GUI::IWidget* pContent = GetContentWidget();
    if (!pContent && m_NativeWindow)
    {
        // The content view's own widget (an adapter of the view, which owns it).
        auto* view = static_cast<NSView*>(GUI::ObjCSend<id>(m_NativeWindow, sel_registerName("contentView")));
        pContent = GUI::GetWidgetForView(view);
        if (pContent)
            SetContentWidget(pContent, 0);
    }
    if (!pContent)
    {
        restoreCursor();
        return false;
    }

    auto* pRoot = new GUI::CWidgetLayoutCell(pContent, 4, 4, 4, Layout::kLayoutVertical);
    // m_pRoot owns the layout from here on, and OnClose releases it.
    m_pRoot.reset(pRoot);
    pRoot->SetFitSize(true, true);
    m_TabView.CreateIn(pContent);
    pRoot->AddCell(CellOf(&m_TabView), Centred(), 1);

    m_TabLabels.clear();
    auto addTab = [&](GUI::CScrollablePane& pane, const char* pLabel) {
        // The pane gets its size before it becomes a tab: 695 by 510, which leaves 15 across and
        // 30 down inside the 710 by 540 tab view. The label list grows in step with the tabs, so
        // an index means the same in both.
        pane.SetSize(Core::C2DSize(695, 510));
        m_TabView.AddTab(&pane, pLabel);
        m_TabLabels.push_back(pLabel);
    };
    // The order of these three checks fixes the tab positions. With no General tab and settings in
    // both MIDI panes, Control Input is 0 and Control Output is 1.
    if (HasGeneralTab())
        addTab(m_GeneralPane, "General");
    if (m_InputPane.GetSettings().GetCount() > 0)
        addTab(m_InputPane, "Control Input");
    if (m_OutputPane.GetSettings().GetCount() > 0)
        addTab(m_OutputPane, "Control Output");
    m_TabView.SetSize(Core::C2DSize(710, 540));

    m_OkButton.CreateIn(pContent);
    m_OkButton.SetText("Ok");
    m_CancelButton.CreateIn(pContent);
    m_CancelButton.SetText("Cancel");
    auto* pButtons = new Layout::CGroupLayoutCell(0, 0, 2, 2, 5, Layout::kLayoutHorizontal);
    pButtons->AddCell(CellOf(&m_OkButton), Centred(), 1);
    pButtons->AddCell(CellOf(&m_CancelButton), Centred(), 1);
    pRoot->AddCell(pButtons, Aligned(Layout::kHAlignRight, Layout::kVAlignCenter), 1);

    // Sizes are updated once all cells are in place, and only then are the cells arranged from the
    // origin.
    pRoot->UpdateSize();
    pRoot->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));

    // Made once per object: a second pass through OnOpen keeps the existing commands, so a click
    // does not reach two listeners.
    if (!m_pOkCommand)
    {
        m_pOkCommand = std::make_unique<System::TAsyncCommand<CPluginSettingsDialog>>(this, &CPluginSettingsDialog::OnOk,
                                                                               &GetThreadInvoker());
        m_pCancelCommand = std::make_unique<System::TAsyncCommand<CPluginSettingsDialog>>(
            this, &CPluginSettingsDialog::OnCancel, &GetThreadInvoker());
        m_OkButton.GetClickEvent().AddListener(m_pOkCommand.get());
        m_CancelButton.GetClickEvent().AddListener(m_pCancelCommand.get());
    }
    restoreCursor();
    return true;
}

void CPluginSettingsDialog::OnOk()
{
    // Stored before Close, because DoModal reads it as soon as the modal run ends.
    m_bResult = true;
    Close();
}

void CPluginSettingsDialog::OnCancel()
{
    m_bResult = false;
    Close();
}

void CPluginSettingsDialog::OnClose(const GUI::IEvent& event)
{
    GUI::CWidgetEventsTarget::OnClose(event);
    // Tabs and layout cells refer to the panes and buttons, so they are dropped before the panes
    // close. A pane without a native handle has nothing to close and is passed over, such as one
    // that was not given a tab.
    m_TabView.RemoveAllTabs();
    m_TabLabels.clear();
    m_pRoot.reset();
    // The panes build their controls again at the next opening.
    for (GUI::CScrollablePane* pPane : {static_cast<GUI::CScrollablePane*>(&m_GeneralPane),
                                        static_cast<GUI::CScrollablePane*>(&m_InputPane),
                                        static_cast<GUI::CScrollablePane*>(&m_OutputPane)})
        if (pPane->GetNativeHandle())
            pPane->Close();
}

} // namespace Vantry::Audio::Plugin
