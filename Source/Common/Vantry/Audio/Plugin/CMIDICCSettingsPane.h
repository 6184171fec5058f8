#pragma once

#include "Vantry/Audio/Plugin/IConstMIDICCMessage.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Audio/Plugin/IPluginGUIConnections.h"
#include "Vantry/DataModel/Objects/CCaptureParamLink.h"
#include "Vantry/DataModel/Objects/CMultipleCaptureParamLink.h"
#include "Vantry/DataModel/PublishedParamWrappers.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/Widgets/CScrollablePane.h"
#include "Vantry/Layout/ILayoutCell.h"

#include <memory>
#include <vector>

namespace Vantry::GUI {
class CLightWidgetAdapter;
}
namespace Vantry::Graphics {
class CSharedFont;
}
namespace Vantry::Layout {
class CTableLayoutCell;
}
namespace Vantry::DataModel::GUIWidgets {
class CGUISysParamCheckBox;
}

namespace Vantry::Audio::Plugin {

// The response curve names of a direction: value k reads item k ("Linear" is 6 in both).
const char* GetResponseCurveName(int curve, bool output);

// The "Control Input" and "Control Output" tabs of the settings dialog: one row per param
// with its MIDI controller setting, an "All Parameters" row writing a column into every row,
// per-row "Learn" buttons (one at a time) fed by the received controller message, and, when a
// use-global value is given, "Use global setting" disabling the whole table. It edits the
// settings it is given; its controls, params and links exist while its view is open. GUI
// thread only.
class CMIDICCSettingsPane : public GUI::CScrollablePane, public GUI::CWidgetEventsTarget
{
public:
    using CSettings = Containers::IVector<IMIDICCSetting>;

    // Everything is borrowed and must outlive the pane; pUseGlobal may be null.
    CMIDICCSettingsPane(const IConstMIDICCMessage& received, IPluginParams& params, CSettings& settings,
                        DataModel::CBoolValue* pUseGlobal);
    ~CMIDICCSettingsPane() override;
    CMIDICCSettingsPane(const CMIDICCSettingsPane&) = delete;
    CMIDICCSettingsPane& operator=(const CMIDICCSettingsPane&) = delete;

    virtual bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    virtual void OnClose(const GUI::IEvent& event) override;
    GUI::IWidgetEventsTarget* GetWidgetEventsTarget() override { return static_cast<GUI::CWidgetEventsTarget*>(this); }

    void SetOutput(bool output) { m_bOutput = output; }
    bool IsOutput() const { return m_bOutput; }
    CSettings& GetSettings() { return m_Settings; }
    // The rows shown: the smaller of the settings and params counts.
    int GetRowCount() const;

    // The controls while open, for inspection: the "Use global setting" box (null without a
    // use-global value), the all-controls of a column and the controls of row i.
    enum class EColumn
    {
        Automation,
        MIDI,
        Channel,
        Number,
        Learn,
        Response,
        Min,
        Max,
    };
    GUI::IWidgetBase* GetUseGlobalBox() const { return m_pUseGlobalBox; }
    // Null for a column without an all-control or absent in this direction.
    GUI::IWidgetBase* GetAllControl(EColumn column) const;
    DataModel::Objects::ICaptureParam* GetAllParam(EColumn column) const;
    GUI::IWidgetBase* GetRowControl(int row, EColumn column) const;
    DataModel::Objects::ICaptureParam* GetRowParam(int row, EColumn column) const;
    // The name text of row i.
    GUI::IWidgetBase* GetRowName(int row) const;
    // Every widget made for the table (the header texts aside), while open.
    const std::vector<GUI::IWidgetBase*>& GetTableControls() const { return m_TableControls; }

private:
    static constexpr int kColumns = 8;
    struct SRow
    {
        GUI::IWidgetBase* pName = nullptr;
        GUI::IWidgetBase* controls[kColumns] = {};
        DataModel::Objects::ICaptureParam* params[kColumns] = {};
    };

    DataModel::Objects::ICaptureParam* KeepParam(DataModel::Objects::ICaptureParam* pParam);
    DataModel::Objects::CMultipleCaptureParamLink* NewMultipleLink(bool applyOnConnect);
    GUI::ILightWidget* AddText(const char* pText, const Graphics::CSharedFont& font);
    void FitTableWidth(Layout::ILayoutCell& root, Layout::CTableLayoutCell& table);
    void AddHeader(Layout::CTableLayoutCell& table);
    void AddAllRow(Layout::CTableLayoutCell& table);
    void AddParamRow(Layout::CTableLayoutCell& table, int i);
    DataModel::GUIWidgets::CGUISysParamCheckBox* AddCheckBox(DataModel::Objects::ICaptureParam* pParam);
    GUI::IWidget* AddBox(DataModel::Objects::ICaptureParam* pParam);
    GUI::IWidget* AddResponseList(DataModel::Objects::ICaptureParam* pParam);
    void LinkToUseGlobal(GUI::IWidgetBase* pWidget);
    void CloseContent();

    CSettings& m_Settings;
    IPluginParams& m_Params;
    const IConstMIDICCMessage& m_Received;
    bool m_bOutput = false;
    DataModel::CBoolValue* m_pUseGlobal;
    std::unique_ptr<GUI::CLightWidgetAdapter> m_pHost;
    std::vector<std::unique_ptr<GUI::IWidget>> m_Widgets;
    std::vector<std::unique_ptr<DataModel::Objects::ICaptureParam>> m_OwnedParams;
    std::vector<std::unique_ptr<DataModel::Objects::CCaptureParamLink>> m_OneWayLinks;
    std::vector<std::unique_ptr<DataModel::Objects::CMultipleCaptureParamLink>> m_MultipleLinks;
    std::unique_ptr<Layout::ILayoutCell> m_pRoot;
    std::unique_ptr<Graphics::CSharedFont> m_pRegularFont;
    std::unique_ptr<Graphics::CSharedFont> m_pBoldFont;
    std::unique_ptr<Graphics::CSharedFont> m_pBoldItalicFont;
    DataModel::Objects::CMultipleCaptureParamLink* m_pUseGlobalLink = nullptr;
    DataModel::Objects::CMultipleCaptureParamLink* m_pExclusiveLearn = nullptr;
    DataModel::Objects::CMultipleCaptureParamLink* m_AllLinks[kColumns] = {};
    std::vector<std::unique_ptr<DataModel::Objects::IConstCaptureParam>> m_ReceivedParams;
    const DataModel::Objects::IConstCaptureParam* m_pReceivedChannel = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pReceivedNumber = nullptr;
    GUI::IWidgetBase* m_pUseGlobalBox = nullptr;
    SRow m_AllRow;
    std::vector<SRow> m_Rows;
    std::vector<GUI::IWidgetBase*> m_TableControls;
};

} // namespace Vantry::Audio::Plugin
