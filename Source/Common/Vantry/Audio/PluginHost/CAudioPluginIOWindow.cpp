/*
 * Connects a tree of controls to a channel map and reports through ShowModal how the dialog was
 * closed. The constructor prepares the parameters, channel lists and listeners; OnOpen builds the
 * layout around them, and OnClose takes it down again. Count changes travel from a parameter into
 * the map, then through a listener that shows or hides rows and refills the lists from the map.
 * Channel choices go the other way, from a list straight into the map. Layout cells, owned widgets
 * and member controls have different lifetimes, so the order of release matters.
 */
#include "Vantry/Audio/PluginHost/CAudioPluginIOWindow.h"

#include "Vantry/Audio/DSP/IIOConfiguration.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/CWidgetAdapter.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/CLayoutOptions.h"

#include <cstdio>
#include <string>

namespace Vantry::Audio::PluginHost {

namespace {

using Layout::CGroupLayoutCell;
using Layout::CLayoutOptions;

// A value of -1 means automatic, so the range begins below zero. With a maximum of 2 it covers -1,
// 0, 1 and 2, which matches the four entries the drop-down list is given.
void DescribeCount(DataModel::Objects::CParamInfo& info, int maximum)
{
    info.SetType(DataModel::Objects::eParamTypeInteger);
    info.SetMin(-1.0);
    info.SetMax(maximum);
    info.SetDefault(-1.0);
}

// "01.", "02.", ... "10.", ...
std::string RowLabel(int row)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02d.", row);
    return text;
}

// "<n> Inputs", without its last letter for one.
std::string CountText(const char* pWord, int n)
{
    std::string text = std::to_string(n) + " " + pWord;
    if (n == 1)
        text.pop_back();
    return text;
}

CLayoutOptions Aligned(Layout::EHAlign hAlign, Layout::EVAlign vAlign, float flex = 0.0f)
{
    CLayoutOptions options;
    options.SetHAlign(hAlign);
    options.SetVAlign(vAlign);
    options.SetFlex(flex);
    return options;
}

CLayoutOptions Centred(float flex = 0.0f)
{
    return Aligned(Layout::kHAlignCenter, Layout::kVAlignCenter, flex);
}

GUI::CWidgetLayoutCell* CellOf(GUI::IWidget* pWidget)
{
    return new GUI::CWidgetLayoutCell(pWidget, 0, 0, 0, Layout::kLayoutVertical);
}

} // namespace

// The qualified GetEventsTarget and GetKeyboardTarget calls fetch the base window's targets. The
// overrides return this dialog's own targets, which would then be chained to themselves. Negative
// host counts become zero, which leaves "None" as the one entry in each channel list.
CAudioPluginIOWindow::CAudioPluginIOWindow(DSP::CProcessorIOMap& map, Plugin::IAudioProcessor& processor,
                                           int32_t hostInputs, int32_t hostOutputs)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsTarget()),
      m_Map(map),
      m_Processor(processor),
      m_HostInputs(hostInputs < 0 ? 0 : hostInputs),
      m_HostOutputs(hostOutputs < 0 ? 0 : hostOutputs),
      m_InputsCount(&map, &DSP::CProcessorIOMap::GetInputsCount, &DSP::CProcessorIOMap::SetInputsCount),
      m_OutputsCount(&map, &DSP::CProcessorIOMap::GetOutputsCount, &DSP::CProcessorIOMap::SetOutputsCount),
      m_Mute(&map, &DSP::CProcessorIOMap::GetMuteUnusedChannels, &DSP::CProcessorIOMap::SetMuteUnusedChannels),
      m_InputsCountListener(this, &CAudioPluginIOWindow::OnInputsCountChanged),
      m_OutputsCountListener(this, &CAudioPluginIOWindow::OnOutputsCountChanged),
      m_OkCommand(this, &CAudioPluginIOWindow::OnOk, &GetThreadInvoker()),
      m_CancelCommand(this, &CAudioPluginIOWindow::OnCancel, &GetThreadInvoker()),
      m_Keys(*this, GUI::CWindow::GetKeyboardTarget())
{
    // The sizes come from the inputs and outputs the process declares, not from the configuration
    // in use, so there is a list and a row slot for each channel the user could turn on.
    const DSP::IProcessInfo& info = processor.GetProcessInfo();
    const int inputs = info.GetInputInfos().GetCount();
    const int outputs = info.GetOutputInfos().GetCount();
    DescribeCount(m_InputsCount.GetDescription(), inputs);
    DescribeCount(m_OutputsCount.GetDescription(), outputs);
    DataModel::Objects::CParamInfo& mute = m_Mute.GetDescription();
    mute.SetType(DataModel::Objects::eParamTypeBoolean);
    mute.SetMin(0.0);
    mute.SetMax(1.0);
    mute.SetDefault(0.0);
    m_InputsCount.GetValueChangedEvent().AddListener(&m_InputsCountListener);
    m_OutputsCount.GetValueChangedEvent().AddListener(&m_OutputsCountListener);

    // The events are given raw pointers to the listeners. Holding lists and listeners by
    // unique_ptr keeps their addresses fixed while the vectors grow. The bound i tells the shared
    // handler which channel's list has changed.
    for (int i = 0; i < inputs; ++i)
    {
        m_InputLists.push_back(std::make_unique<GUI::CDropDownList>());
        m_InputListeners.push_back(std::make_unique<CChannelListener>(
            CChannelCommand(this, &CAudioPluginIOWindow::OnInputChannelSelected), i, false));
        m_InputLists.back()->GetSelectionChangedEvent().AddListener(m_InputListeners.back().get());
    }
    for (int i = 0; i < outputs; ++i)
    {
        m_OutputLists.push_back(std::make_unique<GUI::CDropDownList>());
        m_OutputListeners.push_back(std::make_unique<CChannelListener>(
            CChannelCommand(this, &CAudioPluginIOWindow::OnOutputChannelSelected), i, false));
        m_OutputLists.back()->GetSelectionChangedEvent().AddListener(m_OutputListeners.back().get());
    }
    // The slots stay null until the layout is built, and UpdateChannelRows skips null slots.
    m_InputRows.assign(static_cast<size_t>(inputs), nullptr);
    m_OutputRows.assign(static_cast<size_t>(outputs), nullptr);

    GetDefaultButtonManager().AddButton(&m_OkButton);
    m_OkButton.GetClickEvent().AddListener(&m_OkCommand);
    m_CancelButton.GetClickEvent().AddListener(&m_CancelCommand);
    SetCloseOnEscape(true);
}

CAudioPluginIOWindow::~CAudioPluginIOWindow()
{
    // Each listener is taken off its event before it is destroyed, so no event is left with a
    // dangling pointer and nothing raised while closing reaches the handlers.
    GetDefaultButtonManager().RemoveAllButtons();
    m_OkButton.GetClickEvent().RemoveAllListeners(&m_OkCommand);
    m_CancelButton.GetClickEvent().RemoveAllListeners(&m_CancelCommand);
    m_InputsCount.GetValueChangedEvent().RemoveAllListeners(&m_InputsCountListener);
    m_OutputsCount.GetValueChangedEvent().RemoveAllListeners(&m_OutputsCountListener);
    for (size_t i = 0; i < m_InputLists.size(); ++i)
        m_InputLists[i]->GetSelectionChangedEvent().RemoveAllListeners(m_InputListeners[i].get());
    for (size_t i = 0; i < m_OutputLists.size(); ++i)
        m_OutputLists[i]->GetSelectionChangedEvent().RemoveAllListeners(m_OutputListeners[i].get());
    m_InputListeners.clear();
    m_OutputListeners.clear();
    // A window still open releases its controls first.
    Close();
    // The lists go after Close, because the layout cells released there refer to them.
    m_InputLists.clear();
    m_OutputLists.clear();
}

bool CAudioPluginIOWindow::CreateNativeWindow(NSWindow* parent)
{
    return CreateTitledWindow(parent);
}

bool CAudioPluginIOWindow::ShowModal(GUI::IWidget* pParent)
{
    // OnOk is the one place that sets this to true, so closing the window by Escape or its title
    // bar answers false, just like Cancel.
    m_bAccepted = false;
    const bool created = pParent ? CreateIn(pParent) : Create(static_cast<NSWindow*>(nullptr));
    if (!created || !IsCreated())
        return false;
    Center();
    SetVisible(true);
    BringToFront();
    RunModal();
    return m_bAccepted;
}

bool CAudioPluginIOWindow::OnOpen(const GUI::IWindowCreateEvent& event)
{
    // The result is true even if no content widget was found and no control was built.
    GUI::CWidgetEventsTarget::OnOpen(event);
    BuildPluginIOWindowLayout();
    return true;
}

GUI::IWidget* CAudioPluginIOWindow::MakeText(GUI::IWidget& content, const char* pText, int width)
{
    auto* pLabel = new GUI::LightWidgets::CTextLightWidget(true);
    pLabel->GetText().SetValue(pText);
    Graphics::CTextDrawer& drawer = pLabel->GetGraphics();
    Graphics::TextOptions options;
    options.flags = Graphics::TextOptions::kSingleLine;
    drawer.SetTextOptions(options);
    // A negative width lets the label follow its text in both directions. Otherwise just the
    // height follows, and the width is set below while keeping that height. Both count labels pass
    // 120, so their lists start at the same position.
    drawer.SetAutoSizeXY(width < 0, true);
    if (width >= 0)
        pLabel->SetSize(Core::C2DSize(width, pLabel->GetSize().GetHeight()));
    auto* pHost = new GUI::CLightWidgetAdapter(pLabel, true);
    pHost->CreateIn(&content);
    // OnClose closes and deletes what is in this vector, so a caller must not delete the returned
    // widget.
    m_OwnedWidgets.push_back(pHost);
    return pHost;
}

// Creates the controls inside the content widget and hangs a cell for each in the tree under
// m_pRoot, from top to bottom: count rows, channel columns, mute row, buttons. Sizing waits until
// the tree is complete.
void CAudioPluginIOWindow::BuildPluginIOWindowLayout()
{
    GUI::IWidget* pContent = GetContentWidget();
    if (!pContent && m_NativeWindow)
    {
        // The content view's own widget (an adapter of the view, which owns it).
        auto* view = static_cast<NSView*>(GUI::ObjCSend<id>(m_NativeWindow, sel_registerName("contentView")));
        pContent = GUI::GetWidgetForView(view);
        if (pContent)
            SetContentWidget(pContent, 0);
    }
    // m_pRoot is still null on this path, which OnClose tolerates because deleting null does
    // nothing.
    if (!pContent)
        return;
    GUI::IWidget& content = *pContent;
    const DSP::IIOConfiguration& current = m_Processor.GetCurrentIOConfiguration();

    m_pRoot = new GUI::CWidgetLayoutCell(pContent, 15, 10, 4, Layout::kLayoutVertical);
    m_pRoot->SetFitSize(true, true);
    // Notifications stay off while cells are added, so the half-built tree does not react to each
    // addition; they are turned on again just before the first sizing.
    m_pRoot->EnableNotifications(false);

    // The two count rows.
    struct SCountRow
    {
        const char* pLabel;
        CCountParam& param;
        // currentChannels is the number in use now and is shown beside "Automatic"; channels is
        // the full number the plug-in declares and ends the list of choices.
        int currentChannels;
        int channels;
        const char* pWord;
    };
    const SCountRow countRows[] = {
        {"Audio Inputs:", m_InputsCount, current.GetInputInfos().GetCount(), static_cast<int>(m_InputLists.size()),
         "Inputs"},
        {"Audio Outputs:", m_OutputsCount, current.GetOutputInfos().GetCount(),
         static_cast<int>(m_OutputLists.size()), "Outputs"},
    };
    for (const SCountRow& row : countRows)
    {
        auto* pRow = new CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutHorizontal);
        m_pRoot->AddCell(pRow, Centred(), 1);
        pRow->AddCell(CellOf(MakeText(content, row.pLabel, 120)), Centred(), 1);
        auto* pList = new DataModel::GUIWidgets::CGUISysParamDropDownList(&row.param, false);
        pList->CreateIn(pContent);
        m_OwnedWidgets.push_back(pList);
        pList->SetSize(Core::C2DSize(140, pList->GetSize().GetHeight()));
        // With the parameter at -1 and 2 channels in use, the entry reads "Automatic (2)". The
        // text is made once per opening, so it does not follow later changes of the count.
        const std::string automatic =
            row.param.GetValue() < 0 ? "Automatic (" + std::to_string(row.currentChannels) + ")" : "Automatic";
        pList->AddItem(automatic.c_str());
        // The entries must keep the order of the parameter's range, with automatic first and then
        // zero upwards. Two declared inputs give "Automatic", "0 Inputs", "1 Input" and "2
        // Inputs".
        for (int n = 0; n <= row.channels; ++n)
            pList->AddItem(CountText(row.pWord, n).c_str());
        pList->InvalidateAll();
        pRow->AddCell(CellOf(pList), Centred(), 1);
    }

    // An empty group that serves as a gap above the channel columns.
    m_pRoot->AddCell(new CGroupLayoutCell(0, 8, 0, 0, 0, Layout::kLayoutVertical), Centred(), 1);

    // The channel columns.
    auto* pChannels = new CGroupLayoutCell(0, 0, 0, 0, 4, Layout::kLayoutHorizontal);
    pChannels->SetInternalAlign(Layout::kHAlignCenter, Layout::kVAlignCenter);
    m_pRoot->AddCell(pChannels, Centred(), 1);
    // The members are references, so the loop below fills the dialog's own row vectors and header
    // pointers, which UpdateChannelRows uses later.
    struct SColumn
    {
        const char* pHeader;
        std::vector<std::unique_ptr<GUI::CDropDownList>>& lists;
        std::vector<CGroupLayoutCell*>& rows;
        GUI::CWidgetLayoutCell*& pHeaderCell;
    };
    SColumn columns[] = {{"Input Channels", m_InputLists, m_InputRows, m_pInputHeader},
                         {"Output Channels", m_OutputLists, m_OutputRows, m_pOutputHeader}};
    for (SColumn& column : columns)
    {
        auto* pColumn = new CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutVertical);
        pChannels->AddCell(pColumn, Aligned(Layout::kHAlignCenter, Layout::kVAlignTop), 1);
        column.pHeaderCell = CellOf(MakeText(content, column.pHeader, -1));
        pColumn->AddCell(column.pHeaderCell, Centred(), 1);
        auto* pRows = new CGroupLayoutCell(0, 0, 4, 4, 0, Layout::kLayoutVertical);
        // Reflow works together with the height limit of kRowsMaxHeight, 420, so that a plug-in
        // with many channels does not stretch the window without end.
        pRows->SetReflow(true);
        pRows->SetMaxSize(Core::C2DSize(-1, kRowsMaxHeight));
        pColumn->AddCell(pRows, Centred(), 1);
        for (size_t i = 0; i < column.lists.size(); ++i)
        {
            auto* pRow = new CGroupLayoutCell(140, 0, 0, 0, 1, Layout::kLayoutHorizontal);
            pRow->SetFitSize(false, true);
            pRows->AddCell(pRow, Centred(), 1);
            pRow->AddCell(CellOf(MakeText(content, RowLabel(static_cast<int>(i) + 1).c_str(), -1)),
                          Centred(), 1);
            // The channel lists belong to the vectors filled in the constructor. They stay out of
            // m_OwnedWidgets, since OnClose would otherwise delete them a first time and their
            // unique_ptr a second time.
            GUI::CDropDownList& list = *column.lists[i];
            list.CreateIn(pContent);
            pRow->AddCell(CellOf(&list), Centred(1.0f), 1);
            column.rows[i] = pRow;
        }
    }

    // Rows are hidden and lists filled before UpdateSize below, so the first measurement already
    // matches what will be shown.
    UpdateChannelRows();
    FillChannelLists();

    auto* pMuteRow = new CGroupLayoutCell(0, 0, 0, 0, 5, Layout::kLayoutHorizontal);
    m_pRoot->AddCell(pMuteRow, Centred(), 1);
    auto* pMute = new DataModel::GUIWidgets::CGUISysParamCheckBox(&m_Mute);
    pMute->CreateIn(pContent);
    m_OwnedWidgets.push_back(pMute);
    pMuteRow->AddCell(CellOf(pMute), Centred(), 1);
    pMuteRow->AddCell(CellOf(MakeText(content, "Mute unused channels", -1)), Centred(), 1);

    m_pRoot->AddCell(new CGroupLayoutCell(0, 4, 0, 0, 0, Layout::kLayoutVertical), Centred(), 1);

    auto* pButtons = new CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutHorizontal);
    m_pRoot->AddCell(pButtons, Aligned(Layout::kHAlignRight, Layout::kVAlignCenter), 1);
    // Both buttons are members of the dialog, so they too must stay out of m_OwnedWidgets.
    m_OkButton.CreateIn(pContent);
    m_OkButton.SetText("Ok");
    GetDefaultButtonManager().SetDefaultButton(&m_OkButton);
    m_CancelButton.CreateIn(pContent);
    m_CancelButton.SetText("Cancel");
    pButtons->AddCell(CellOf(&m_OkButton), Centred(), 1);
    pButtons->AddCell(CellOf(&m_CancelButton), Centred(), 1);

    // The finished tree is measured first and then arranged at the origin; following later resizes
    // starts after that.
    m_pRoot->EnableNotifications(true);
    m_pRoot->UpdateSize();
    m_pRoot->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
    m_pRoot->SetFollowResize(true);
}

// Takes the counts from the map and compares them with zero-based row indexes. A count of 2 shows
// rows 0 and 1; a count of 0 or -1 (automatic) hides the header and all rows of that side. Rows
// are hidden rather than removed, so they can come back when the count rises. Null cells, as
// before opening and after closing, are skipped.
void CAudioPluginIOWindow::UpdateChannelRows()
{
    const int inputs = m_Map.GetInputsCount();
    const int outputs = m_Map.GetOutputsCount();
    if (m_pInputHeader)
        m_pInputHeader->SetDisplay(inputs > 0);
    if (m_pOutputHeader)
        m_pOutputHeader->SetDisplay(outputs > 0);
    for (size_t i = 0; i < m_InputRows.size(); ++i)
        if (m_InputRows[i])
            m_InputRows[i]->SetDisplay(static_cast<int>(i) < inputs);
    for (size_t i = 0; i < m_OutputRows.size(); ++i)
        if (m_OutputRows[i])
            m_OutputRows[i]->SetDisplay(static_cast<int>(i) < outputs);
}

void CAudioPluginIOWindow::FillChannelLists()
{
    // Clearing and selecting can raise selection events. The flag makes the handlers ignore them,
    // so refilling a list does not write back into the map.
    m_bFilling = true;
    auto fill = [](GUI::CDropDownList& list, int hostChannels, int channel) {
        list.RemoveAllItems();
        list.AddItem("None");
        for (int n = 1; n <= hostChannels; ++n)
            list.AddItem(("Channel " + std::to_string(n)).c_str());
        // Entry 0 is "None", so a zero-based channel sits one entry further on: channel 1 selects
        // entry 2, "Channel 2", and -1 selects "None". With two host channels, a stored channel 5
        // would need entry 6 of a three-entry list, so "None" is shown and the map is left alone.
        const int entry = channel + 1;
        list.SelectItem(entry >= 0 && entry < list.GetItemCount() ? entry : 0);
    };
    for (size_t i = 0; i < m_InputLists.size(); ++i)
        fill(*m_InputLists[i], m_HostInputs, m_Map.GetInputChannel(static_cast<int>(i)));
    for (size_t i = 0; i < m_OutputLists.size(); ++i)
        fill(*m_OutputLists[i], m_HostOutputs, m_Map.GetOutputChannel(static_cast<int>(i)));
    m_bFilling = false;
}

// Both steps read the map, not the parameter, so the new count must already be stored there when
// the event is raised. The lists are read again in case the map's channels changed with the count.
void CAudioPluginIOWindow::OnInputsCountChanged()
{
    UpdateChannelRows();
    FillChannelLists();
}

void CAudioPluginIOWindow::OnOutputsCountChanged()
{
    UpdateChannelRows();
    FillChannelLists();
}

void CAudioPluginIOWindow::OnInputChannelSelected(int index)
{
    if (m_bFilling || index < 0 || static_cast<size_t>(index) >= m_InputLists.size())
        return;
    // Undoes the offset used by FillChannelLists: "None" is entry 0 and stores -1, and "Channel 2"
    // is entry 2 and stores 1.
    m_Map.SetInputChannel(index, m_InputLists[static_cast<size_t>(index)]->GetSelectedItem() - 1);
}

void CAudioPluginIOWindow::OnOutputChannelSelected(int index)
{
    if (m_bFilling || index < 0 || static_cast<size_t>(index) >= m_OutputLists.size())
        return;
    m_Map.SetOutputChannel(index, m_OutputLists[static_cast<size_t>(index)]->GetSelectedItem() - 1);
}

void CAudioPluginIOWindow::OnOk()
{
    // Set before Close, because ShowModal reads the flag as soon as the modal run ends.
    m_bAccepted = true;
    Close();
}

// Edits are already in the map and are not rolled back here; the false answer tells the caller to
// drop its copy.
void CAudioPluginIOWindow::OnCancel()
{
    m_bAccepted = false;
    Close();
}

void CAudioPluginIOWindow::OnClose(const GUI::IEvent& event)
{
    GUI::CWidgetEventsTarget::OnClose(event);
    // The cells go first because they refer to the widgets deleted below. The header and row
    // pointers led into this tree, so they are cleared with it, while the row vectors keep their
    // size for UpdateChannelRows.
    delete m_pRoot;
    m_pRoot = nullptr;
    m_pInputHeader = nullptr;
    m_pOutputHeader = nullptr;
    for (auto& pRow : m_InputRows)
        pRow = nullptr;
    for (auto& pRow : m_OutputRows)
        pRow = nullptr;
    for (GUI::IWidget* pWidget : m_OwnedWidgets)
    {
        // Each widget is closed before it is deleted, and the vector is emptied afterwards so that
        // a further close finds nothing to delete twice.
        pWidget->Close();
        delete pWidget;
    }
    m_OwnedWidgets.clear();
}

bool CAudioPluginIOWindow::CReturnPressesOk::WantsKey(const GUI::IKeyEvent& event)
{
    // Enter is claimed here whatever the next target would say; the base class decides about other
    // keys.
    return event.GetKey() == GUI::Keys::kEnter || GUI::CKeyboardTarget::WantsKey(event);
}

void CAudioPluginIOWindow::CReturnPressesOk::OnKeyDown(const GUI::IKeyEvent& event)
{
    // Runs the same command as a click on the Ok button, so both ways of accepting end in OnOk.
    if (event.GetKey() == GUI::Keys::kEnter)
        m_Window.m_OkCommand.Execute();
    else
        GUI::CKeyboardTarget::OnKeyDown(event);
}

void CAudioPluginIOWindow::CReturnPressesOk::OnKeyUp(const GUI::IKeyEvent& event)
{
    // The release of Enter is swallowed, since the next target did not see the key go down.
    if (event.GetKey() != GUI::Keys::kEnter)
        GUI::CKeyboardTarget::OnKeyUp(event);
}

} // namespace Vantry::Audio::PluginHost
