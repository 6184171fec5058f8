#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TICaptureObject.h"
#include "Vantry/DataModel/Objects/CMultipleCaptureParamLink.h"
#include "Vantry/DataModel/PublishedParamWrappers.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/Layout/ILayoutCell.h"
#include "Vantry/GUI/Widgets/CButton.h"
#include "Vantry/GUI/Widgets/CScrollablePane.h"
#include "Vantry/GUI/Widgets/CTextEditBoxBase.h"

#include <memory>
#include <string>
#include <vector>

namespace Vantry::GUI {
class CLightWidgetAdapter;
namespace LightWidgets {
class CTextLightWidget;
}
} // namespace Vantry::GUI

namespace Vantry::DataModel::GUIWidgets {
class CGUISysParamCheckBox;
class CGUISysParamTextEditBox;
} // namespace Vantry::DataModel::GUIWidgets

namespace Vantry::Audio::Plugin {

// The "General" tab of the settings dialog: the skin file path with "Browse...", whether the
// global skin is used (the path row is disabled while it is) and the output data refresh rate.
// It writes only into the values it is given. Its controls exist while its view is open.
// GUI thread only.
class CGeneralSettingsPane : public GUI::CScrollablePane, public GUI::CWidgetEventsTarget
{
public:
    // The values must outlive the pane; a null value leaves its row out.
    CGeneralSettingsPane(DataModel::TICaptureValue<const char*>& skinPath, DataModel::CBoolValue* pUseGlobalSkin,
                         DataModel::CDoubleValue* pRefreshRate);
    ~CGeneralSettingsPane() override;
    CGeneralSettingsPane(const CGeneralSettingsPane&) = delete;
    CGeneralSettingsPane& operator=(const CGeneralSettingsPane&) = delete;

    virtual bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    virtual void OnClose(const GUI::IEvent& event) override;
    GUI::IWidgetEventsTarget* GetWidgetEventsTarget() override { return static_cast<GUI::CWidgetEventsTarget*>(this); }

    // Whether the skin path row is offered (true at construction).
    void SetSkinChoiceShown(bool shown) { m_bSkinChoiceShown = shown; }
    bool IsSkinChoiceShown() const { return m_bSkinChoiceShown; }
    bool HasRefreshRate() const { return m_pRefreshRateBox != nullptr; }
    // Runs the skin file chooser.
    void Browse();

    // For inspection.
    GUI::CTextEditBoxBase& GetSkinPathBox() { return m_SkinPathBox; }
    GUI::CButton& GetBrowseButton() { return m_BrowseButton; }
    DataModel::GUIWidgets::CGUISysParamCheckBox* GetUseGlobalSkinBox() const { return m_pUseGlobalSkinBox.get(); }
    DataModel::GUIWidgets::CGUISysParamTextEditBox* GetRefreshRateBox() const { return m_pRefreshRateBox.get(); }
    DataModel::Objects::ICaptureParam* GetUseGlobalSkinParam() const { return m_pUseGlobalSkinParam.get(); }
    DataModel::Objects::ICaptureParam* GetRefreshRateParam() const { return m_pRefreshRateParam.get(); }
    // The texts shown, in order (empty while closed).
    std::vector<std::string> GetShownTexts() const;

private:
    void CloseContent();
    GUI::LightWidgets::CTextLightWidget* MakeLabel(const char* pText);
    void LinkToUseGlobalSkin(GUI::IWidget* pWidget);

    std::unique_ptr<GUI::CLightWidgetAdapter> m_pHost;
    GUI::CTextEditBoxBase m_SkinPathBox;
    GUI::CButton m_BrowseButton;
    std::unique_ptr<DataModel::GUIWidgets::CGUISysParamCheckBox> m_pUseGlobalSkinBox;
    std::unique_ptr<DataModel::GUIWidgets::CGUISysParamTextEditBox> m_pRefreshRateBox;
    std::unique_ptr<DataModel::Objects::CMultipleCaptureParamLink> m_pUseGlobalSkinLink;
    std::unique_ptr<DataModel::Objects::ICaptureParam> m_pUseGlobalSkinParam;
    std::unique_ptr<DataModel::Objects::ICaptureParam> m_pRefreshRateParam;
    std::vector<std::unique_ptr<DataModel::Objects::ICaptureParam>> m_EnableParams;
    std::vector<GUI::LightWidgets::CTextLightWidget*> m_Labels;
    std::unique_ptr<Layout::ILayoutCell> m_pRoot;
    bool m_bSkinChoiceShown = true;
    Core::TCommand<CGeneralSettingsPane> m_BrowseCommand;
};

} // namespace Vantry::Audio::Plugin
