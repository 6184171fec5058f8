#pragma once

#include "Vantry/Audio/Plugin/CGeneralSettingsPane.h"
#include "Vantry/Audio/Plugin/CMIDICCSettingsPane.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/Widgets/CButton.h"
#include "Vantry/GUI/Widgets/CTabWidget.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/System/TAsyncCommand.h"

#include <memory>

namespace Vantry::Audio::Plugin {

// The modal plug-in settings window: the tabs "General", "Control Input" and "Control Output"
// (each only when it has something to edit) with "Ok" and "Cancel". It edits only the values
// it is given; the caller applies them when DoModal answers true. Its own state is the
// selected tab ("v", "tab"). One object serves one opening. GUI thread only.
class CPluginSettingsDialog : public virtual Serialization::ISerializable,
                              public GUI::CWindow,
                              public GUI::CWidgetEventsTarget
{
public:
    // Everything is borrowed and must outlive the dialog; the value pointers may be null.
    CPluginSettingsDialog(const IConstMIDICCMessage& received, DataModel::TICaptureValue<const char*>& skinPath,
                          IPluginParams& inputParams, CMIDICCSettingsPane::CSettings& inputSettings,
                          IPluginParams& outputParams, CMIDICCSettingsPane::CSettings& outputSettings,
                          DataModel::CDoubleValue* pRefreshRate, DataModel::CBoolValue* pUseGlobalSkin,
                          DataModel::CBoolValue* pUseGlobalInput, DataModel::CBoolValue* pUseGlobalOutput);
    ~CPluginSettingsDialog() override;
    CPluginSettingsDialog(const CPluginSettingsDialog&) = delete;
    CPluginSettingsDialog& operator=(const CPluginSettingsDialog&) = delete;

    // CWindow: a titled, closable window.
    bool CreateNativeWindow(NSWindow* parent) override;
    GUI::IWidgetEventsTarget* GetEventsTarget() override { return static_cast<GUI::CWidgetEventsTarget*>(this); }

    // Whether the General tab offers the skin choice (true by default); before the window is made.
    void SetSkinChoiceShown(bool shown);
    // Counts "General" as 0 whether it is shown or not; a negative index does nothing.
    void SelectTabIndex(int index);
    // Runs the window modally; true only when "Ok" closed it.
    virtual bool DoModal();
    // "v" = 0 and "tab" = the selected tab among those shown.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Selects the stored tab only when both values are read.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
    virtual bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    virtual void OnClose(const GUI::IEvent& event) override;

    // Whether the General tab is offered.
    bool HasGeneralTab() const;
    // For inspection.
    GUI::CTabWidget& GetTabView() { return m_TabView; }
    CGeneralSettingsPane& GetGeneralPane() { return m_GeneralPane; }
    CMIDICCSettingsPane& GetInputPane() { return m_InputPane; }
    CMIDICCSettingsPane& GetOutputPane() { return m_OutputPane; }
    GUI::CButton& GetOkButton() { return m_OkButton; }
    GUI::CButton& GetCancelButton() { return m_CancelButton; }
    // The labels of the tabs shown, in order.
    const std::vector<const char*>& GetTabLabels() const { return m_TabLabels; }

private:
    void OnOk();
    void OnCancel();

    GUI::CTabWidget m_TabView;
    CGeneralSettingsPane m_GeneralPane;
    CMIDICCSettingsPane m_InputPane;
    CMIDICCSettingsPane m_OutputPane;
    GUI::CButton m_OkButton;
    GUI::CButton m_CancelButton;
    bool m_bResult = false;
    std::unique_ptr<System::TAsyncCommand<CPluginSettingsDialog>> m_pOkCommand;
    std::unique_ptr<System::TAsyncCommand<CPluginSettingsDialog>> m_pCancelCommand;
    std::unique_ptr<Layout::ILayoutCell> m_pRoot;
    std::vector<const char*> m_TabLabels;
};

} // namespace Vantry::Audio::Plugin
