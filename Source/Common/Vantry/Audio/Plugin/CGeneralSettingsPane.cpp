/*
 * Builds the pane in two stages. The constructor wraps the optional values in params and makes
 * their boxes, which last as long as the pane; OnOpen then creates the controls and labels inside
 * one host widget and lays them out as a column of rows. CloseContent undoes the second stage and
 * runs from both OnClose and the destructor, so it has to cope with content that is already gone.
 */
#include "Vantry/Audio/Plugin/CGeneralSettingsPane.h"

#include "Vantry/Audio/Plugin/SettingsPaneLayout.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/Dialogs/CFileDialog.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/System/FileSystemUtilities.h"

#include <AppKit/NSTextField.h>

namespace Vantry::Audio::Plugin {

using namespace SettingsLayout;

// The qualified call hands the events base the scrollable pane's own target. The override in this
// class returns the pane itself, which would make the base forward to itself.
CGeneralSettingsPane::CGeneralSettingsPane(DataModel::TICaptureValue<const char*>& skinPath,
                                           DataModel::CBoolValue* pUseGlobalSkin,
                                           DataModel::CDoubleValue* pRefreshRate)
    : GUI::CWidgetEventsTarget(GUI::CScrollablePane::GetWidgetEventsTarget()),
      m_pHost(std::make_unique<GUI::CLightWidgetAdapter>(
          new GUI::LightWidgets::CGraphicsLightWidget(new Graphics::C2DEmptyGraphics(), true), true)),
      m_SkinPathBox(skinPath),
      m_BrowseCommand(this, &CGeneralSettingsPane::Browse)
{
    // Param, link and box are made together or not at all. Later code tests only the box or only
    // the link and relies on that.
    if (pUseGlobalSkin)
    {
        m_pUseGlobalSkinParam.reset(DataModel::CreateBoolValueParam(pUseGlobalSkin));
        m_pUseGlobalSkinLink = std::make_unique<DataModel::Objects::CMultipleCaptureParamLink>();
        m_pUseGlobalSkinLink->SetEnabled(true);
        // Reversed because the link drives enabling: a checked box must switch its targets off,
        // not on.
        m_pUseGlobalSkinLink->SetReverse(true);
        m_pUseGlobalSkinLink->AddSource(m_pUseGlobalSkinParam.get());
        m_pUseGlobalSkinBox = std::make_unique<DataModel::GUIWidgets::CGUISysParamCheckBox>(m_pUseGlobalSkinParam.get());
    }
    if (pRefreshRate)
    {
        m_pRefreshRateParam.reset(DataModel::CreateGeneralPaneValueParam(pRefreshRate));
        m_pRefreshRateBox = std::make_unique<DataModel::GUIWidgets::CGUISysParamTextEditBox>(m_pRefreshRateParam.get());
        DataModel::Objects::CParamDataToText& text = m_pRefreshRateBox->GetControl().GetTextObject();
        // No decimals are shown, so 59.94 reads as 60. The unit is a separate label added in
        // OnOpen.
        text.SetFormat("%.0f");
        text.SetContent("{value}");
    }
    m_BrowseButton.GetClickEvent().AddListener(&m_BrowseCommand);
}

CGeneralSettingsPane::~CGeneralSettingsPane()
{
    // The pane lets go of the host before its content is dismantled. The explicit resets below
    // keep users ahead of what they use: link and boxes go before their params. Plain member
    // destruction would run the other way, as the params are declared after them.
    SetContent(nullptr, false);
    // The command is declared after the button and so dies first; the button's event must not keep
    // it as a listener.
    m_BrowseButton.GetClickEvent().RemoveAllListeners(&m_BrowseCommand);
    CloseContent();
    m_pUseGlobalSkinLink.reset();
    m_pUseGlobalSkinBox.reset();
    m_pUseGlobalSkinParam.reset();
    m_pRefreshRateBox.reset();
    m_pRefreshRateParam.reset();
}

// The label sizes itself to its single line, so callers can put it in a cell without giving a
// size. m_Labels keeps plain pointers in creation order for GetShownTexts.
GUI::LightWidgets::CTextLightWidget* CGeneralSettingsPane::MakeLabel(const char* pText)
{
    auto* pLabel = new GUI::LightWidgets::CTextLightWidget(true);
    pLabel->GetText().SetValue(pText);
    Graphics::TextOptions options;
    options.flags = Graphics::TextOptions::kSingleLine;
    pLabel->GetGraphics().SetTextOptions(options);
    pLabel->GetGraphics().SetAutoSizeXY(true, true);
    m_pHost->GetRootWidget()->AddChild(pLabel, true, nullptr);
    m_Labels.push_back(pLabel);
    return pLabel;
}

void CGeneralSettingsPane::LinkToUseGlobalSkin(GUI::IWidget* pWidget)
{
    // Without a global skin value there is no link, and nothing here ever disables the path row.
    if (!m_pUseGlobalSkinLink)
        return;
    // The link holds plain pointers. Each param is a separate allocation, so growth of the vector
    // does not move those already registered.
    m_EnableParams.emplace_back(DataModel::CreateSwitchParam(pWidget));
    m_pUseGlobalSkinLink->AddTarget(m_EnableParams.back().get());
}

bool CGeneralSettingsPane::OnOpen(const GUI::IWindowCreateEvent& event)
{
    GUI::CWidgetEventsTarget::OnOpen(event);
    // The host comes first because every control below is created inside it.
    m_pHost->CreateIn(static_cast<GUI::IWidget*>(this));
    SetContent(m_pHost.get(), false);
    GUI::IWidget* pHost = m_pHost.get();

    auto* pRoot = new Layout::CGroupLayoutCell(0, 0, 15, 5, 5, Layout::kLayoutVertical);
    m_pRoot.reset(pRoot);
    if (m_pUseGlobalSkinBox)
    {
        auto* pRow = Row(5);
        pRoot->AddCell(pRow, Left(), 1);
        m_pUseGlobalSkinBox->CreateIn(pHost);
        pRow->AddCell(CellOf(m_pUseGlobalSkinBox.get()), Centred(), 1);
        pRow->AddCell(CellOf(MakeLabel("Use global skin")), Centred(), 1);
    }
    if (m_bSkinChoiceShown)
    {
        // An empty group holds no control; it only takes a place in the column ahead of the path
        // label.
        pRoot->AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutVertical), Left(), 1);
        pRoot->AddCell(CellOf(MakeLabel("Skin file path:")), Left(), 1);
        auto* pRow = Row(10);
        pRoot->AddCell(pRow, Left(), 1);
        m_SkinPathBox.CreateIn(pHost);
        m_SkinPathBox.SetSize(Core::C2DSize(500, 20));
        // A long path shows its end, the file's name.
        if (id field = m_SkinPathBox.GetNativeHandle())
            GUI::ObjCSend<void, NSUInteger>(GUI::ObjCSend<id>(field, GUI::Sel("cell")), GUI::Sel("setLineBreakMode:"),
                                            NSUInteger(NSLineBreakByTruncatingHead));
        pRow->AddCell(CellOf(&m_SkinPathBox), Centred(), 1);
        m_BrowseButton.CreateIn(pHost);
        m_BrowseButton.SetText("Browse...");
        pRow->AddCell(CellOf(&m_BrowseButton), Centred(), 1);
        // Only the box and the button follow the check box, not the label above them. They are
        // linked anew at each opening because CloseContent drops their switch params.
        LinkToUseGlobalSkin(&m_SkinPathBox);
        LinkToUseGlobalSkin(&m_BrowseButton);
    }
    if (m_pRefreshRateBox)
    {
        auto* pRow = Row(5);
        pRoot->AddCell(pRow, Left(), 1);
        pRow->AddCell(CellOf(MakeLabel("Output data refresh rate:")), Centred(), 1);
        m_pRefreshRateBox->CreateIn(pHost);
        // Only the width is set; the height stays as the box reports it after creation.
        m_pRefreshRateBox->SetSize(Core::C2DSize(35, m_pRefreshRateBox->GetSize().GetHeight()));
        pRow->AddCell(CellOf(m_pRefreshRateBox.get()), Centred(), 1);
        pRow->AddCell(CellOf(MakeLabel("Hz")), Centred(), 1);
    }
    // The column can be measured only once its rows are filled. It is then placed at the origin,
    // and the host takes its size.
    pRoot->UpdateSize();
    pRoot->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
    m_pHost->SetSize(pRoot->GetSize());
    return true;
}

void CGeneralSettingsPane::OnClose(const GUI::IEvent& event)
{
    // Reverse of OnOpen, where the base goes first: the content is taken apart before the base
    // handles the close.
    CloseContent();
    GUI::CWidgetEventsTarget::OnClose(event);
}

void CGeneralSettingsPane::CloseContent()
{
    // The link survives a close, so it must forget the switch params before they are destroyed. On
    // a second call the list is empty and the loop does nothing.
    if (m_pUseGlobalSkinLink)
        for (auto& pParam : m_EnableParams)
            m_pUseGlobalSkinLink->RemoveTarget(pParam.get());
    m_EnableParams.clear();
    m_pRoot.reset();
    m_Labels.clear();
    if (m_pHost)
        m_pHost->ResetInput();
}

std::vector<std::string> CGeneralSettingsPane::GetShownTexts() const
{
    // With every row present this gives "Use global skin", "Skin file path:", "Output data refresh
    // rate:" and "Hz"; button and box texts are not included.
    std::vector<std::string> texts;
    for (GUI::LightWidgets::CTextLightWidget* pLabel : m_Labels)
        texts.push_back(pLabel->GetText().GetValue());
    return texts;
}

void CGeneralSettingsPane::Browse()
{
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetFileTypes("Skin Files (*.xml)", "*.xml");
    DataModel::TICaptureValue<const char*>& path = m_SkinPathBox.GetTextValue();
    const char* pCurrent = path.GetValue();
    // The dialog is pointed at the current file only if that still exists; an empty or stale path
    // leaves its starting place alone.
    if (pCurrent && *pCurrent && System::PathExists(pCurrent))
        dialog.SetInitialFileName(pCurrent);
    char* pChosen = nullptr;
    if (dialog.Run(this, &pChosen) && pChosen)
        path.SetValue(pChosen);
    // The chosen path arrives as an array this method must free, after the value has been set.
    // Following a cancel it is null and the delete does nothing.
    delete[] pChosen;
}

} // namespace Vantry::Audio::Plugin
