/*
 * Builds a scrolling table for editing the MIDI settings of many params: an optional switch for
 * the global setting, a row that applies to all params, and one row for each param. Each editing
 * control works on a capture param, and links carry values between params: from the all row into
 * the rows, from the received message into a learning row, and from the global switch to the
 * controls. OnOpen makes all this in a fixed order, since later steps use the links and the host
 * made earlier. CloseContent takes it apart again, links first and params last.
 */
#include "Vantry/Audio/Plugin/CMIDICCSettingsPane.h"

#include "Vantry/Audio/Plugin/SettingsPaneLayout.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/Layout/CTableLayoutCell.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Vantry::Audio::Plugin {

using namespace SettingsLayout;
using DataModel::Objects::ICaptureParam;

namespace {

// Indexed by curve, 0 to 12, with "Linear" in the middle at 6, which is what lets
// GetResponseCurveName mirror the list.
constexpr const char* kInputCurveNames[13] = {"Fast 5", "Fast 4", "Fast 3", "Fast 2", "Fast 1", "Fast", "Linear",
                                              "Slow", "Slow 1", "Slow 2", "Slow 3", "Slow 4", "Slow 5"};
constexpr int kSizeVCursor = 7;

// Ignores the sources, so each target of a link that uses it receives 0, which for a learn button
// is off.
double MuxZero(DataModel::Objects::MuxValueIterator&)
{
    return 0.0;
}

void DescribeParam(DataModel::Objects::CParamInfo& info, unsigned int type, double min, double max, double value)
{
    info.SetType(type);
    info.SetMin(min);
    info.SetMax(max);
    info.SetDefault(value);
}

// The param holds its value itself and is bound to no setting. The caller owns it; here the
// callers hand it to KeepParam.
DataModel::Objects::CCaptureParam* NewPlainParam(unsigned int type, double min, double max, double value)
{
    auto* pParam = new DataModel::Objects::CCaptureParam();
    DescribeParam(pParam->GetDescription(), type, min, max, value);
    pParam->SetValue(value);
    return pParam;
}

} // namespace

// An output reads the names backwards: curve 0 is "Fast 5" for an input and, at index 12 - 0,
// "Slow 5" for an output, while 6 is "Linear" for both. A curve outside 0 to 12 gives an empty
// text.
const char* GetResponseCurveName(int curve, bool output)
{
    if (curve < 0 || curve > 12)
        return "";
    return kInputCurveNames[output ? 12 - curve : curve];
}

// Keeps references only, so the message, params and settings must outlive the open pane. The
// controls are not made before OnOpen. A null pUseGlobal means that there is no switch row and
// that the controls are linked to nothing global.
CMIDICCSettingsPane::CMIDICCSettingsPane(const IConstMIDICCMessage& received, IPluginParams& params,
                                         CSettings& settings, DataModel::CBoolValue* pUseGlobal)
    : GUI::CWidgetEventsTarget(GUI::CScrollablePane::GetWidgetEventsTarget()),
      m_Settings(settings),
      m_Params(params),
      m_Received(received),
      m_pUseGlobal(pUseGlobal),
      m_pHost(std::make_unique<GUI::CLightWidgetAdapter>(
          new GUI::LightWidgets::CGraphicsLightWidget(new Graphics::C2DEmptyGraphics(), true), true))
{
    SetHorizontalLineScroll(5);
    SetVerticalLineScroll(20);
}

CMIDICCSettingsPane::~CMIDICCSettingsPane()
{
    // The content is detached before the host is destroyed, so that the scroll pane does not keep
    // a pointer to it. CloseContent may already have run from OnClose; a second run finds empty
    // lists and null pointers.
    SetContent(nullptr, false);
    CloseContent();
    m_pHost.reset();
}

// The smaller count, so that each row has both a setting and a param: 10 settings and 8 params
// give 8 rows.
int CMIDICCSettingsPane::GetRowCount() const
{
    const int settings = m_Settings.GetCount();
    const int params = m_Params.GetCount();
    return settings < params ? settings : params;
}

GUI::IWidgetBase* CMIDICCSettingsPane::GetAllControl(EColumn column) const
{
    return m_AllRow.controls[static_cast<int>(column)];
}

ICaptureParam* CMIDICCSettingsPane::GetAllParam(EColumn column) const
{
    return m_AllRow.params[static_cast<int>(column)];
}

// Null for a row out of range, which is every row while the pane is closed, as m_Rows is filled by
// OnOpen and emptied by CloseContent.
GUI::IWidgetBase* CMIDICCSettingsPane::GetRowControl(int row, EColumn column) const
{
    return row >= 0 && row < static_cast<int>(m_Rows.size()) ? m_Rows[static_cast<size_t>(row)].controls[static_cast<int>(column)]
                                                              : nullptr;
}

ICaptureParam* CMIDICCSettingsPane::GetRowParam(int row, EColumn column) const
{
    return row >= 0 && row < static_cast<int>(m_Rows.size()) ? m_Rows[static_cast<size_t>(row)].params[static_cast<int>(column)]
                                                              : nullptr;
}

GUI::IWidgetBase* CMIDICCSettingsPane::GetRowName(int row) const
{
    return row >= 0 && row < static_cast<int>(m_Rows.size()) ? m_Rows[static_cast<size_t>(row)].pName : nullptr;
}

// Takes ownership until CloseContent, so links and widgets can use the plain pointer up to then.
// The argument is returned so that a creating call can be wrapped in this one.
ICaptureParam* CMIDICCSettingsPane::KeepParam(ICaptureParam* pParam)
{
    m_OwnedParams.emplace_back(pParam);
    return pParam;
}

// The link sits behind a unique_ptr, so the returned pointer stays valid when the list grows. The
// all row passes false, because its params start from fixed values that must not overwrite the
// rows' settings on connecting. Links that have to put their targets into the right state at once
// pass true.
DataModel::Objects::CMultipleCaptureParamLink* CMIDICCSettingsPane::NewMultipleLink(bool applyOnConnect)
{
    m_MultipleLinks.push_back(std::make_unique<DataModel::Objects::CMultipleCaptureParamLink>());
    DataModel::Objects::CMultipleCaptureParamLink* pLink = m_MultipleLinks.back().get();
    pLink->SetTriggerOnModify(!applyOnConnect);
    pLink->SetEnabled(true);
    return pLink;
}

// The label holds one line and sizes itself to its text, so neither this method nor its callers
// set a size.
GUI::ILightWidget* CMIDICCSettingsPane::AddText(const char* pText, const Graphics::CSharedFont& font)
{
    auto* pLabel = new GUI::LightWidgets::CTextLightWidget(true);
    pLabel->GetText().SetValue(pText);
    Graphics::TextOptions options;
    options.flags = Graphics::TextOptions::kSingleLine;
    pLabel->GetGraphics().SetTextOptions(options);
    pLabel->GetGraphics().SetFont(font);
    pLabel->GetGraphics().SetAutoSizeXY(true, true);
    m_pHost->GetRootWidget()->AddChild(pLabel, true, nullptr);
    return pLabel;
}

// The box is owned through m_Widgets, from which CloseContent closes and frees it. It is created
// inside the host, which must therefore exist already.
DataModel::GUIWidgets::CGUISysParamCheckBox* CMIDICCSettingsPane::AddCheckBox(ICaptureParam* pParam)
{
    auto* pBox = new DataModel::GUIWidgets::CGUISysParamCheckBox(pParam);
    m_Widgets.emplace_back(pBox);
    pBox->CreateIn(static_cast<GUI::IWidget*>(m_pHost.get()));
    return pBox;
}

GUI::IWidget* CMIDICCSettingsPane::AddBox(ICaptureParam* pParam)
{
    auto* pBox = new DataModel::GUIWidgets::CGUISysParamTextEditBox(pParam);
    m_Widgets.emplace_back(pBox);
    pBox->GetControl().GetTextObject().SetContent("{value}");
    pBox->CreateIn(static_cast<GUI::IWidget*>(m_pHost.get()));
    pBox->SetSize(Core::C2DSize(30, 20));
    return pBox;
}

GUI::IWidget* CMIDICCSettingsPane::AddResponseList(ICaptureParam* pParam)
{
    auto* pList = new DataModel::GUIWidgets::CGUISysParamDropDownList(pParam, false);
    m_Widgets.emplace_back(pList);
    pList->SetFont(m_pRegularFont.get());
    pList->CreateIn(static_cast<GUI::IWidget*>(m_pHost.get()));
    // Items are added in curve order, so that the list position equals the curve number the param
    // holds. For an output only the names are mirrored, not the numbers.
    for (int k = 0; k <= 12; ++k)
        pList->AddItem(GetResponseCurveName(k, m_bOutput));
    pList->InvalidateAll();
    pList->SetSize(Core::C2DSize(72, 22));
    return pList;
}

// Notes the control and, when there is a global switch, gives it a switch param as a target of
// m_pUseGlobalLink. That link is reversed, so the controls go off when the global setting is
// turned on. It must be made before the first control is placed.
void CMIDICCSettingsPane::LinkToUseGlobal(GUI::IWidgetBase* pWidget)
{
    m_TableControls.push_back(pWidget);
    if (!m_pUseGlobal || !pWidget)
        return;
    m_pUseGlobalLink->AddTarget(KeepParam(DataModel::CreateSwitchParam(pWidget)));
}

bool CMIDICCSettingsPane::OnOpen(const GUI::IWindowCreateEvent& event)
{
    GUI::CWidgetEventsTarget::OnOpen(event);
    m_pRegularFont = std::make_unique<Graphics::CSharedFont>(&Graphics::GetFontManager(),
                                                             Graphics::GetDefaultFontDescription());
    // Each font starts as a copy of the one before, so the last one is bold as well as italic.
    m_pBoldFont = std::make_unique<Graphics::CSharedFont>(*m_pRegularFont);
    m_pBoldFont->GetDescription().SetWeight(700);
    m_pBoldItalicFont = std::make_unique<Graphics::CSharedFont>(*m_pBoldFont);
    m_pBoldItalicFont->GetDescription().SetItalic(true);

    // An input also accepts channel 0, while an output starts at 1, in line with the ranges
    // "(0-16)" and "(1-16)" in the header.
    const double firstChannel = m_bOutput ? 1.0 : 0.0;
    auto* pMessage = const_cast<IConstMIDICCMessage*>(&m_Received);
    m_ReceivedParams.emplace_back(DataModel::CreateLastMessageParam(DataModel::ELastMessageValue::Channel, pMessage,
                                                                    static_cast<int>(firstChannel)));
    m_pReceivedChannel = m_ReceivedParams.back().get();
    m_ReceivedParams.emplace_back(DataModel::CreateLastMessageParam(DataModel::ELastMessageValue::Number, pMessage));
    m_pReceivedNumber = m_ReceivedParams.back().get();

    // Each row's learn param becomes both a source and a target of this link. With MuxZero as its
    // function, pressing one learn button releases the others, so that one row learns at a time.
    m_pExclusiveLearn = NewMultipleLink(false);
    m_pExclusiveLearn->SetMuxFunction(&MuxZero);

    // The host needs a window of its own first, because the check boxes, edit boxes and lists
    // below are created in it.
    m_pHost->CreateIn(static_cast<GUI::IWidget*>(this));
    SetContent(m_pHost.get(), false);

    auto* pRoot = new Layout::CGroupLayoutCell(0, 0, 15, 5, 15, Layout::kLayoutVertical);
    m_pRoot.reset(pRoot);

    // Made even without a global value, but it then gets no source and no targets. It applies on
    // connect, so that the controls open in the state that matches the switch.
    m_pUseGlobalLink = NewMultipleLink(true);
    m_pUseGlobalLink->SetReverse(true);
    if (m_pUseGlobal)
    {
        ICaptureParam* pUseGlobal = KeepParam(DataModel::CreateBoolValueParam(m_pUseGlobal));
        m_pUseGlobalLink->AddSource(pUseGlobal);
        auto* pRow = Row(5);
        pRoot->AddCell(pRow, Left(), 1);
        GUI::IWidget* pBox = AddCheckBox(pUseGlobal);
        m_pUseGlobalBox = pBox;
        pRow->AddCell(CellOf(pBox), Centred(), 1);
        pRow->AddCell(CellOf(AddText("Use global setting", *m_pRegularFont)), Centred(), 1);
    }

    auto* pTable = new Layout::CTableLayoutCell(0, 0, 0, 0, 10, 5);
    pRoot->AddCell(pTable, Centred(), 1);
    AddHeader(*pTable);
    pTable->AddRow({});
    AddAllRow(*pTable);
    // This fixed-height row without cells sets the all row apart from the params' rows.
    Layout::CTableLayoutCell::CRowOptions gap;
    gap.height = 5;
    pTable->AddRow(gap);
    const int rows = GetRowCount();
    // All elements must exist before the loop, as AddParamRow fills its row by index.
    m_Rows.assign(static_cast<size_t>(rows), SRow());
    for (int i = 0; i < rows; ++i)
        AddParamRow(*pTable, i);

    // The order matters: the fit needs a measured size and may narrow the table, the cells are
    // placed after that, and the host takes the final size, which is what the pane scrolls over.
    pRoot->UpdateSize();
    FitTableWidth(*pRoot, *pTable);
    pRoot->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
    m_pHost->SetSize(pRoot->GetSize());
    SetHasVerticalScroller(true);
    SetHasHorizontalScroller(true);
    return true;
}

// A table wider than the pane (beside its vertical scroller when it is taller) closes its
// columns up as far as needed, so that every column shows without scrolling sideways.
void CMIDICCSettingsPane::FitTableWidth(Layout::ILayoutCell& root, Layout::CTableLayoutCell& table)
{
    constexpr int kScrollerWidth = 16;
    // The scroller takes width only when the content is taller than the pane.
    const bool scrolls = root.GetSize().GetHeight() > GetSize().GetHeight();
    const int room = GetSize().GetWidth() - (scrolls ? kScrollerWidth : 0);
    const int excess = root.GetSize().GetWidth() - room;
    const int gaps = table.GetColumnCount() - 1;
    // Nothing is changed when the pane has no width or the table already fits. A single column has
    // no gap to close, and 0 gaps would be a division by zero below.
    if (room <= 0 || excess <= 0 || gaps <= 0)
        return;
    // Rounded up, so that the gaps together give back at least the excess. An input table has 11
    // columns and 10 gaps: an excess of 25 takes (25 + 9) / 10 = 3 from each gap, 30 in all.
    table.SetColumnSpacing(table.GetColumnSpacing() - (excess + gaps - 1) / gaps);
    // The sizes still reflect the old spacing, and the caller uses them next to place the cells
    // and size the host.
    root.Update();
    root.UpdateSize();
}

// Sets the column order that the other rows must follow cell by cell: name, a blank, automation
// for an output only, MIDI, channel, number, learn, two blanks, response, min and max. Adding a
// column means changing this method, AddAllRow and AddParamRow together.
void CMIDICCSettingsPane::AddHeader(Layout::CTableLayoutCell& table)
{
    table.AddRow({});
    const Layout::CLayoutOptions top = Aligned(Layout::kHAlignCenter, Layout::kVAlignTop);
    // Stacks up to two centred lines in one cell. With both texts null it still adds an empty
    // cell, which holds the column's place.
    auto header = [&](const char* pFirst, const char* pSecond, bool secondBold) {
        auto* pGroup = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutVertical);
        if (pFirst)
            pGroup->AddCell(CellOf(AddText(pFirst, *m_pBoldFont)), Centred(), 1);
        if (pSecond)
            pGroup->AddCell(CellOf(AddText(pSecond, secondBold ? *m_pBoldFont : *m_pRegularFont)), Centred(), 1);
        table.AddCell(pGroup, top, 1);
    };
    table.AddCell(CellOf(AddText("Parameter Name", *m_pBoldFont)), top, 1);
    header(nullptr, nullptr, false);
    if (m_bOutput)
        header("Enable", "Autom.", true);
    header("Enable", "MIDI", true);
    header("Channel", m_bOutput ? "(1-16)" : "(0-16)", false);
    header("CC", "(0-127)", false);
    header(nullptr, nullptr, false);
    header(nullptr, nullptr, false);
    header(nullptr, nullptr, false);
    header("Control", "Response", true);
    header("Control", "Min", true);
    header("Control", "Max", true);
}

// Makes the row whose controls act on a whole column. Its params start from fixed values, not from
// the settings: flags off, the lowest channel, and curve 6, "Linear". A change made here then goes
// through the column's link to that param in each row.
void CMIDICCSettingsPane::AddAllRow(Layout::CTableLayoutCell& table)
{
    table.AddRow({});
    auto empty = [&] { table.AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutVertical), Centred(), 1); };
    auto allParam = [&](EColumn column, unsigned int type, double min, double max, double value) {
        ICaptureParam* pParam = KeepParam(NewPlainParam(type, min, max, value));
        m_AllRow.params[static_cast<int>(column)] = pParam;
        DataModel::Objects::CMultipleCaptureParamLink* pLink = NewMultipleLink(false);
        pLink->AddSource(pParam);
        // AddParamRow adds its targets through this pointer without a null check, so this row has
        // to be built before the params' rows.
        m_AllLinks[static_cast<int>(column)] = pLink;
        return pParam;
    };
    auto place = [&](EColumn column, GUI::IWidget* pWidget) {
        m_AllRow.controls[static_cast<int>(column)] = pWidget;
        table.AddCell(CellOf(pWidget), Centred(), 1);
        LinkToUseGlobal(pWidget);
    };
    const double firstChannel = m_bOutput ? 1.0 : 0.0;
    using DataModel::Objects::eParamTypeBoolean;
    using DataModel::Objects::eParamTypeInteger;
    table.AddCell(CellOf(AddText("All Parameters ", *m_pBoldItalicFont)), Left(), 1);
    empty();
    if (m_bOutput)
        place(EColumn::Automation, AddCheckBox(allParam(EColumn::Automation, eParamTypeBoolean, 0.0, 1.0, 0.0)));
    place(EColumn::MIDI, AddCheckBox(allParam(EColumn::MIDI, eParamTypeBoolean, 0.0, 1.0, 0.0)));
    place(EColumn::Channel, AddBox(allParam(EColumn::Channel, eParamTypeInteger, firstChannel, 16.0, firstChannel)));
    // Four empty cells stand for number, learn and the two blank columns, so that the response
    // list falls under its heading. Min and max come last and need no cells here.
    empty();
    empty();
    empty();
    empty();
    place(EColumn::Response, AddResponseList(allParam(EColumn::Response, eParamTypeInteger, 0.0, 12.0, 6.0)));
}

namespace {

// The minimum's and maximum's width.
constexpr int kValueWidth = 70;

// Gives the drawer a smaller size of the font when the text of either end of the range would
// not fit the width in it, so that every value shows whole.
void FitRangeEnds(Graphics::CTextDrawer& drawer, const Graphics::CSharedFont& font,
                  const DataModel::Objects::CParamDataToText& text, const DataModel::Objects::IConstParamInfo& info,
                  int width)
{
    // Only the two ends of the range are measured, and the wider one decides the size.
    double widest = 0.0;
    for (double value : {info.GetMin(), info.GetMax()})
        widest = std::max(widest, Graphics::MeasureText(text.ValueToText(value).GetString(), &font, nullptr).size.x);
    // The drawer keeps the font it has, so the caller must have set the full-size one before.
    if (widest <= width)
        return;
    Graphics::CSharedFont smaller(font);
    const int size = font.GetDescription().GetSize();
    // Scales the size by the ratio of widths and rounds down: size 12 with a text of 84 in a width
    // of 70 gives 12 * 70 / 84 = 10. The size never falls below 1.
    smaller.GetDescription().SetSize(std::max(1, static_cast<int>(std::floor(size * width / widest))),
                                     font.GetDescription().GetSizeMode());
    drawer.SetFont(smaller);
}

} // namespace

// Builds the row of param i. Each setup param works on that param's own setting, and most also
// become a target of the all row's link for their column. The received channel and number reach
// the row through two links that its learn param switches.
void CMIDICCSettingsPane::AddParamRow(Layout::CTableLayoutCell& table, int i)
{
    using DataModel::EControlSetupParam;
    SRow& row = m_Rows[static_cast<size_t>(i)];
    IMIDICCSetting& setting = m_Settings.GetAt(i);
    const DataModel::Objects::IConstParamInfo& info = m_Params.GetAt(i).GetInfo();
    table.AddRow({});

    // The two links start without a target, which is set below once the row's channel and number
    // params exist.
    m_OneWayLinks.push_back(std::make_unique<DataModel::Objects::CCaptureParamLink>(m_pReceivedChannel, nullptr));
    DataModel::Objects::CCaptureParamLink* pChannelLearn = m_OneWayLinks.back().get();
    m_OneWayLinks.push_back(std::make_unique<DataModel::Objects::CCaptureParamLink>(m_pReceivedNumber, nullptr));
    DataModel::Objects::CCaptureParamLink* pNumberLearn = m_OneWayLinks.back().get();
    // These params switch the two links themselves, so that received values enter the row only
    // while it learns.
    ICaptureParam* pChannelLearnOn = KeepParam(DataModel::CreateSwitchParam(pChannelLearn));
    ICaptureParam* pNumberLearnOn = KeepParam(DataModel::CreateSwitchParam(pNumberLearn));

    auto empty = [&] { table.AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutVertical), Centred(), 1); };
    auto setupParam = [&](EColumn column, EControlSetupParam which) {
        ICaptureParam* pParam = KeepParam(DataModel::CreateControlSetupParam(which, &setting, m_bOutput, info, true));
        row.params[static_cast<int>(column)] = pParam;
        return pParam;
    };
    // The cell is passed apart from the widget because min and max are light widgets, which need
    // another kind of cell than the native controls.
    auto place = [&](EColumn column, GUI::IWidgetBase* pWidget, Layout::ILayoutCell* pCell) {
        row.controls[static_cast<int>(column)] = pWidget;
        table.AddCell(pCell, Centred(), 1);
        LinkToUseGlobal(pWidget);
    };
    auto placeNative = [&](EColumn column, GUI::IWidget* pWidget) { place(column, pWidget, CellOf(pWidget)); };

    GUI::ILightWidget* pName = AddText(info.GetName(), *m_pRegularFont);
    row.pName = pName;
    table.AddCell(CellOf(pName), Left(), 1);
    empty();
    if (m_bOutput)
    {
        ICaptureParam* pParam = setupParam(EColumn::Automation, EControlSetupParam::AutomationEnabled);
        // AddAllRow makes the automation link for an output only, so this must stay under the same
        // condition.
        m_AllLinks[static_cast<int>(EColumn::Automation)]->AddTarget(pParam);
        placeNative(EColumn::Automation, AddCheckBox(pParam));
    }
    ICaptureParam* pMIDI = setupParam(EColumn::MIDI, EControlSetupParam::MIDIEnabled);
    m_AllLinks[static_cast<int>(EColumn::MIDI)]->AddTarget(pMIDI);
    placeNative(EColumn::MIDI, AddCheckBox(pMIDI));

    ICaptureParam* pChannel = setupParam(EColumn::Channel, EControlSetupParam::Channel);
    pChannelLearn->SetTarget(pChannel);
    m_AllLinks[static_cast<int>(EColumn::Channel)]->AddTarget(pChannel);
    placeNative(EColumn::Channel, AddBox(pChannel));

    ICaptureParam* pNumber = setupParam(EColumn::Number, EControlSetupParam::Number);
    // The number takes learned values but has no all-row link, so each row keeps a number of its
    // own.
    pNumberLearn->SetTarget(pNumber);
    placeNative(EColumn::Number, AddBox(pNumber));

    // Learning is a state of the open pane and not part of the setting: the param starts off and
    // goes when the pane closes.
    ICaptureParam* pLearn = KeepParam(NewPlainParam(DataModel::Objects::eParamTypeBoolean, 0.0, 1.0, 0.0));
    row.params[static_cast<int>(EColumn::Learn)] = pLearn;
    m_pExclusiveLearn->AddSource(pLearn);
    m_pExclusiveLearn->AddTarget(pLearn);
    // Applied on connect, so that both learn links take the off state of the new param at once and
    // do not stay as they were made.
    DataModel::Objects::CMultipleCaptureParamLink* pRowLearn = NewMultipleLink(true);
    pRowLearn->AddSource(pLearn);
    pRowLearn->AddTarget(pChannelLearnOn);
    pRowLearn->AddTarget(pNumberLearnOn);
    auto* pLearnButton = AddCheckBox(pLearn);
    pLearnButton->SetPushButtonLook(true);
    pLearnButton->SetText("Learn");
    pLearnButton->SetSize(Core::C2DSize(60, 25));
    placeNative(EColumn::Learn, pLearnButton);

    empty();
    empty();
    ICaptureParam* pResponse = setupParam(EColumn::Response, EControlSetupParam::Curve);
    m_AllLinks[static_cast<int>(EColumn::Response)]->AddTarget(pResponse);
    placeNative(EColumn::Response, AddResponseList(pResponse));

    // A null or empty unit selects the content without the unit, which also avoids a trailing
    // space.
    const bool hasUnit = info.GetUnit() && *info.GetUnit();
    for (EColumn column : {EColumn::Min, EColumn::Max})
    {
        const bool min = column == EColumn::Min;
        ICaptureParam* pParam = setupParam(column, min ? EControlSetupParam::Min : EControlSetupParam::Max);
        // Only this wrapper type is given its own name here; for any other param the cast yields
        // null and the name is left alone. For a param "Gain" the names are "Min Gain" and "Max
        // Gain", and a null name leaves just the prefix.
        if (auto* pWrapper = dynamic_cast<DataModel::CMIDICCSettingDoubleWrapper*>(pParam))
        {
            const std::string name = std::string(min ? "Min " : "Max ") + (info.GetName() ? info.GetName() : "");
            pWrapper->GetDescription().SetName(name.c_str());
        }
        auto* pText = new DataModel::GUIWidgets::CGUIParamTextControl(pParam, true);
        DataModel::Objects::CParamDataToText& text = pText->GetViewer().GetTextObject();
        text.SetContent(hasUnit ? "{text_value} {unit}" : "{text_value}");
        text.SetValueSuffix(true);
        Graphics::CTextDrawer& drawer = pText->GetTextGraphics().GetTextDrawer();
        Graphics::TextOptions options;
        options.flags = Graphics::TextOptions::kSingleLine;
        options.horizontalAlignment = Graphics::TextOptions::kAlignEnd;
        options.verticalAlignment = Graphics::TextOptions::kAlignCenter;
        drawer.SetTextOptions(options);
        // The full-size font has to be set first, since FitRangeEnds replaces it only when an end
        // of the range is too wide.
        drawer.SetFont(*m_pRegularFont);
        FitRangeEnds(drawer, *m_pRegularFont, text, pParam->GetInfo(), kValueWidth);
        // The height follows the text but the width stays fixed, so a changing value cannot alter
        // the width of its column.
        drawer.SetAutoSizeXY(false, true);
        pText->SetSize(Core::C2DSize(kValueWidth, pText->GetSize().GetHeight()));
        pText->SetPixelRange(100);
        std::unique_ptr<GUI::CCursor> pCursor(GUI::CCursor::CreateSystemCursor(kSizeVCursor));
        pText->SetCursor(pCursor.get());
        m_pHost->GetRootWidget()->AddChild(pText, true, nullptr);
        // The cast selects the form of CellOf for light widgets. This control is a child of the
        // host's root and is not in m_Widgets, unlike the native ones.
        place(column, pText, CellOf(static_cast<GUI::ILightWidget*>(pText)));
    }
}

void CMIDICCSettingsPane::OnClose(const GUI::IEvent& event)
{
    // The content is taken apart before the base class handles the closing.
    CloseContent();
    GUI::CWidgetEventsTarget::OnClose(event);
}

void CMIDICCSettingsPane::CloseContent()
{
    // Every link is disconnected before the first one is freed, because they share params: a row's
    // channel, for example, is a target of both the all row's link and the learn link.
    for (auto& pLink : m_OneWayLinks)
        pLink->Disconnect();
    for (auto& pLink : m_MultipleLinks)
        pLink->Disconnect();
    m_OneWayLinks.clear();
    m_MultipleLinks.clear();
    // These plain pointers, like those in m_AllLinks, pointed into the list just cleared.
    m_pUseGlobalLink = nullptr;
    m_pExclusiveLearn = nullptr;
    for (auto*& pLink : m_AllLinks)
        pLink = nullptr;
    // The layout and the row records refer to widgets they do not own, so they go before the
    // widgets.
    m_pRoot.reset();
    m_TableControls.clear();
    m_Rows.clear();
    m_AllRow = SRow();
    m_pUseGlobalBox = nullptr;
    for (auto& pWidget : m_Widgets)
        pWidget->Close();
    m_Widgets.clear();
    if (m_pHost)
        m_pHost->ResetInput();
    // The params go after the links and the native widgets, which held plain pointers to them.
    m_OwnedParams.clear();
    m_ReceivedParams.clear();
    m_pReceivedChannel = nullptr;
    m_pReceivedNumber = nullptr;
}

} // namespace Vantry::Audio::Plugin
