/*
 * Builds the window that edits the MIDI and automation setting of one parameter. The constructor
 * wraps the setting's accessors as parameters and registers them in a model under string ids;
 * OnOpen finds them by these ids and lays out one row of labels above one row of controls. Changes
 * of the setting pass through a relay, which raises them on the window's thread. Gestures on the
 * controls are forwarded to the capture of the edited parameter. CloseControls undoes what OnOpen
 * built, so the registered parameters outlast a closed window.
 */
#include "Vantry/Audio/Plugin/CGUIControlSetupDialog.h"

#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/Audio/Plugin/IConstMIDICCMessage.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Audio/Plugin/SettingsPaneLayout.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/CWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"
#include "Vantry/Graphics/C2DRectangleGraphics.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/CFontDescription.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/Graphics/TextOptions.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/CLayoutOptions.h"
#include "Vantry/Layout/CTableLayoutCell.h"

#include <string>

namespace Vantry::Audio::Plugin {

namespace {

// The system cursor for dragging up and down.
constexpr int kSizeVCursorKind = 7;

using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;
using CFlagParam = DataModel::TCaptureValueWrapper<IMIDICCSetting, IConstParamInfo, CParamInfo, bool, bool>;
using CIntParam = DataModel::TCaptureValueWrapper<IMIDICCSetting, IConstParamInfo, CParamInfo, int, int>;
using CRealParam = DataModel::TCaptureValueWrapper<IMIDICCSetting, IConstParamInfo, CParamInfo, double, double>;
using CLearnParam = DataModel::TCaptureValueWrapper<CMIDILearner, IConstParamInfo, CParamInfo, bool, bool>;

// The position is the curve value for an input: 0 is "Fast 5", 6 is "Linear", 12 is "Slow 5". The
// count below and the range 0 to 12 registered for "curve" must agree with this table.
constexpr const char* kInputResponses[] = {"Fast 5", "Fast 4", "Fast 3", "Fast 2", "Fast 1", "Fast", "Linear",
                                           "Slow", "Slow 1", "Slow 2", "Slow 3", "Slow 4", "Slow 5"};
constexpr int kResponseCount = 13;

// Sets only the type, range and default. All bounds are passed as double, also for flags, which
// use 0 and 1.
void Describe(CParamInfo& info, DataModel::Objects::EParamType type, double min, double max, double defaultValue)
{
    info.SetType(type);
    info.SetMin(min);
    info.SetMax(max);
    info.SetDefault(defaultValue);
}

Layout::CLayoutOptions CentredTop(bool top)
{
    Layout::CLayoutOptions options;
    options.SetHAlign(Layout::kHAlignCenter);
    options.SetVAlign(top ? Layout::kVAlignTop : Layout::kVAlignCenter);
    return options;
}

using SettingsLayout::CellOf;

// Posted by the relay; runs the relay's notification while the relay lives.
class CRelayPost : public Core::ICommand
{
public:
    CRelayPost(System::CLivenessToken::CShare share, Core::ICommand& fire) : m_Share(std::move(share)), m_Fire(fire) {}
    void Execute() override
    {
        // The command is a member of the relay, so it may be touched only inside this call; the
        // relay may be gone by the time the post runs.
        m_Share.RunIfAlive([this] { m_Fire.Execute(); });
    }

private:
    System::CLivenessToken::CShare m_Share;
    Core::ICommand& m_Fire;
};

} // namespace

CGUIControlSetupDialog::CSettingRelay::CSettingRelay(CGUIControlSetupDialog& dialog, Core::IEventProvider& source)
    : m_Dialog(dialog)
    , m_Source(source)
    , m_Listener(this, &CSettingRelay::OnSourceChanged)
    , m_FirePosted(this, &CSettingRelay::FirePosted)
{
    // Registered in the body, once the listener and the posted command are built, because the
    // source may raise its event from another thread at once.
    m_Source.AddListener(&m_Listener);
}

CGUIControlSetupDialog::CSettingRelay::~CSettingRelay()
{
    // The listener goes first so that no new post is made; the token then turns posts that are
    // still queued into no-ops.
    m_Source.RemoveAllListeners(&m_Listener);
    m_Liveness.Kill();
}

// Passes the change on directly when already on the window's thread, and otherwise posts it there.
void CGUIControlSetupDialog::CSettingRelay::OnSourceChanged()
{
    System::IThreadInvoker& invoker = m_Dialog.GetThreadInvoker();
    if (invoker.IsInvokerThread())
    {
        m_Event.Notify();
        return;
    }
    // One post at a time: three changes on another thread before the post runs give one
    // notification. This loses nothing, as listeners read the current values from the setting.
    if (m_bPending.exchange(true))
        return;
    // If the post is refused, FirePosted will not run to clear the flag, and without this every
    // later change from another thread would be held back.
    if (!invoker.InvokeAsync(new CRelayPost(m_Liveness.GetShare(), m_FirePosted), true))
        m_bPending = false;
}

void CGUIControlSetupDialog::CSettingRelay::FirePosted()
{
    // Cleared before notifying, so that a change arriving during the notification posts again. In
    // the other order it would be lost.
    m_bPending = false;
    m_Event.Notify();
}

// The setting must not be null, since its event is fetched here; the parameter info may be null.
CGUIControlSetupDialog::CGUIControlSetupDialog(IMIDICCSetting* pSetting, const IConstMIDICCMessage* pMessage,
                                               const IConstParamInfo* pParamInfo, Core::ICapture* pParamCapture,
                                               bool isOutput)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsTarget())
    , m_pSetting(pSetting)
    , m_pMessage(pMessage)
    , m_pParamInfo(pParamInfo)
    , m_pParamCapture(pParamCapture)
    , m_bOutput(isOutput)
    , m_Relay(*this, pSetting->GetChangedEvent())
    , m_Model(&GetTimerProvider(), &GetThreadInvoker(), nullptr, nullptr)
    , m_Learner(pMessage, pSetting, false)
    , m_BeginGesture(pParamCapture, &Core::ICapture::BeginCapture)
    , m_EndGesture(pParamCapture, &Core::ICapture::EndCapture)
    , m_NotifyChanged(&m_ChangedEvent, &Core::CEventProvider::Notify)
{
    // Runs in the body because it uses the relay's event, the model and the learner.
    RegisterParams();
}

CGUIControlSetupDialog::~CGUIControlSetupDialog()
{
    // The model is disconnected before the window and its controls go. The final CloseControls
    // covers a window whose OnClose did not run; after a normal close it finds nothing left to
    // free.
    m_Model.DisconnectAll();
    Close();
    CloseControls();
}

// Wraps each part of the setting as a parameter. The ids are the contract with OnOpen, which looks
// them up by the same strings.
void CGUIControlSetupDialog::RegisterParams()
{
    using namespace DataModel::Objects;
    // Shared by all wrappers of the setting, so one change makes each of them announce itself.
    Core::IEventProvider* pChanged = &m_Relay.GetEvent();
    if (m_bOutput)
    {
        auto* pAutomation = new CFlagParam(m_pSetting, &IMIDICCSetting::IsAutomationEnabled,
                                           &IMIDICCSetting::SetAutomationEnabled, pChanged);
        Describe(pAutomation->GetDescription(), eParamTypeBoolean, 0, 1, 0);
        m_Model.AddParam("automationEnabled", pAutomation, nullptr, 1);
    }
    auto* pMIDI = new CFlagParam(m_pSetting, &IMIDICCSetting::IsMIDIEnabled, &IMIDICCSetting::SetMIDIEnabled, pChanged);
    Describe(pMIDI->GetDescription(), eParamTypeBoolean, 0, 1, 0);
    m_Model.AddParam("midiEnabled", pMIDI, nullptr, 1);
    // An input accepts channels 0 to 16 and starts at 0, an output 1 to 16 and starts at 1; the
    // label in OnOpen shows the same ranges.
    const double firstChannel = m_bOutput ? 1 : 0;
    auto* pChannel = new CIntParam(m_pSetting, &IMIDICCSetting::GetChannel, &IMIDICCSetting::SetChannel, pChanged);
    Describe(pChannel->GetDescription(), eParamTypeInteger, firstChannel, 16, firstChannel);
    m_Model.AddParam("channel", pChannel, nullptr, 1);
    auto* pNumber = new CIntParam(m_pSetting, &IMIDICCSetting::GetNumber, &IMIDICCSetting::SetNumber, pChanged);
    Describe(pNumber->GetDescription(), eParamTypeInteger, 0, 127, 65);
    m_Model.AddParam("number", pNumber, nullptr, 1);
    auto* pCurve = new CIntParam(m_pSetting, &IMIDICCSetting::GetCurve, &IMIDICCSetting::SetCurve, pChanged);
    // Values are positions in the response list. The default 6 is "Linear" for both directions,
    // being the middle of 0 to 12.
    Describe(pCurve->GetDescription(), eParamTypeInteger, 0, 12, 6);
    m_Model.AddParam("curve", pCurve, nullptr, 1);
    // Pairs each id with its getter and setter, so both bounds go through the same code.
    const std::pair<const char*, std::pair<double (IMIDICCSetting::*)() const, void (IMIDICCSetting::*)(double)>>
        bounds[] = {{"min", {&IMIDICCSetting::GetMin, &IMIDICCSetting::SetMin}},
                    {"max", {&IMIDICCSetting::GetMax, &IMIDICCSetting::SetMax}}};
    for (const auto& [pId, accessors] : bounds)
    {
        auto* pBound = new CRealParam(m_pSetting, accessors.first, accessors.second, pChanged);
        if (m_pParamInfo != nullptr)
        {
            // Each bound takes over the parameter's whole description, then gets its own end of
            // the range as default: for a parameter from 20 to 20000, "min" defaults to 20 and
            // "max" to 20000.
            pBound->GetDescription().CopyFrom(*m_pParamInfo);
            pBound->GetDescription().SetDefault(std::string(pId) == "min" ? m_pParamInfo->GetMin()
                                                                          : m_pParamInfo->GetMax());
        }
        m_Model.AddParam(pId, pBound, nullptr, 1);
    }
    // Learning is a state of the learner and not of the setting, so it has its own event instead
    // of the relay's.
    auto* pLearn = new CLearnParam(&m_Learner, &CMIDILearner::IsEnabled, &CMIDILearner::SetEnabled,
                                   &m_Learner.GetEnableChangedEvent());
    Describe(pLearn->GetDescription(), eParamTypeBoolean, 0, 1, 0);
    m_Model.AddParam("learn", pLearn, nullptr, 1);
}

bool CGUIControlSetupDialog::OnOpen(const GUI::IWindowCreateEvent& event)
{
    SetCloseOnEscape(true);
    GUI::CWidgetEventsTarget::OnOpen(event);
    // A missing info or name gives an empty name in the title; a string must not be built from
    // null.
    const std::string name = m_pParamInfo != nullptr && m_pParamInfo->GetName() != nullptr ? m_pParamInfo->GetName() : "";
    SetTitle(("\"" + name + "\" - MIDI & Automation " + (m_bOutput ? "Output" : "Input") + " Settings").c_str());
    GUI::IWidget* pContent = GetContentWidget();
    if (pContent == nullptr && m_NativeWindow != nullptr)
    {
        // The content view's own widget, also after an earlier window was closed.
        auto* view = static_cast<NSView*>(GUI::ObjCSend<id>(m_NativeWindow, sel_registerName("contentView")));
        pContent = GUI::GetWidgetForView(view);
        if (pContent != nullptr)
            SetContentWidget(pContent, 0);
    }
    if (pContent == nullptr)
        return false;

    // A plain pointer owned by the dialog and deleted in CloseControls.
    m_pOuterCell = new GUI::CWidgetLayoutCell(pContent, 0, 0, 0, Layout::kLayoutVertical);
    m_pOuterCell->SetFitSize(true, true);
    auto* pFill = new Graphics::C2DRectangleGraphics();
    const int background = GUI::GetSystemColor(3);
    // The colour is packed into one integer, eight bits a component: 0xF0E0D0 gives 240, 224 and
    // 208.
    pFill->SetColor(static_cast<std::uint8_t>((background >> 16) & 0xFF),
                    static_cast<std::uint8_t>((background >> 8) & 0xFF), static_cast<std::uint8_t>(background & 0xFF));
    // Parent of all labels and controls, which is why it is closed after them.
    m_pHost = std::make_unique<GUI::CLightWidgetAdapter>(new GUI::LightWidgets::CGraphicsLightWidget(pFill, true), true);
    m_pHost->CreateIn(pContent);
    auto* pInner = new GUI::CWidgetLayoutCell(m_pHost.get(), 10, 10, 0, Layout::kLayoutVertical);
    pInner->SetFitSize(true, true);
    m_pOuterCell->AddCell(pInner, CentredTop(false), 1);
    auto* pTable = new Layout::CTableLayoutCell(-1, -1, 0, 0, 10, 5);
    pInner->AddCell(pTable, CentredTop(false), 1);

    // Labels.
    struct SLabel
    {
        const char* pLine1;
        const char* pLine2;
        bool secondBold = true;
    };
    // One entry per column, in the order of the controls below: ten for an output, nine for an
    // input. The three blank ones stand above the learn button and two empty cells. A column added
    // here needs its control there too.
    std::vector<SLabel> labels;
    if (m_bOutput)
        labels.push_back({"Enable", "Autom."});
    labels.push_back({"Enable", "MIDI"});
    labels.push_back({"Channel", m_bOutput ? "(1-16)" : "(0-16)", false});
    labels.push_back({"CC", "(0-127)", false});
    labels.push_back({"", ""});
    labels.push_back({"", ""});
    labels.push_back({"", ""});
    labels.push_back({"Control", "Response"});
    labels.push_back({"Control", "Min"});
    labels.push_back({"Control", "Max"});
    m_pRegularFont = std::make_unique<Graphics::CFont>(Graphics::GetDefaultFontDescription());
    // The list gets a plain pointer to this font, so the dialog has to keep it while the list
    // exists.
    m_pListFont = std::make_unique<Graphics::CSharedFont>(&Graphics::GetFontManager(),
                                                          Graphics::GetDefaultFontDescription());
    m_pBoldFont = std::make_unique<Graphics::CFont>(Graphics::GetDefaultFontDescription());
    m_pBoldFont->GetDescription().SetWeight(700);
    pTable->AddRow(Layout::CTableLayoutCell::CRowOptions());
    for (const SLabel& label : labels)
    {
        auto* pGroup = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutVertical);
        for (const char* pLine : {label.pLine1, label.pLine2})
        {
            // A blank line makes no widget, but the group is still added below and keeps the
            // column.
            if (*pLine == '\0')
                continue;
            auto* pText = new GUI::LightWidgets::CTextLightWidget(true);
            pText->GetText().SetValue(pLine);
            // Compares pointers, not text, to tell the first line from the second: the first is
            // always bold, the second only if the label asks for it.
            pText->GetGraphics().SetFont(pLine == label.pLine1 || label.secondBold ? *m_pBoldFont : *m_pRegularFont);
            pText->GetGraphics().SetAutoSizeXY(true, true);
            auto* pLabelHost = new GUI::CLightWidgetAdapter(pText, true);
            pLabelHost->CreateIn(m_pHost.get());
            m_Controls.push_back(pLabelHost);
            pGroup->AddCell(CellOf(pLabelHost), CentredTop(false), 1);
        }
        // Aligned to the top, so that the first lines stay level when a label has only one line.
        pTable->AddCell(pGroup, CentredTop(true), 1);
    }

    // Controls.
    pTable->AddRow(Layout::CTableLayoutCell::CRowOptions());
    AppEngine::IAppObjectsDictionary& objects = m_Model.GetObjects();
    // Ties a control to the parameter: beginning a gesture begins the parameter's capture and
    // raises the dialog's changed event, ending it ends the capture. The capture is remembered so
    // that CloseControls can remove the listeners.
    auto hook = [this](Core::IConstCapture& capture) {
        capture.GetBeginCaptureEvent().AddListener(&m_BeginGesture);
        capture.GetBeginCaptureEvent().AddListener(&m_NotifyChanged);
        capture.GetEndCaptureEvent().AddListener(&m_EndGesture);
        m_Hooked.push_back(&capture);
    };
    // Creates the widget in the host, sizes it and adds it to the next column. Width 0 leaves the
    // size alone and height 0 keeps the widget's own height: 70 and 0 give 70 wide at the present
    // height. The dialog deletes it later through m_Controls.
    auto place = [&](auto* pWidget, int width, int height) {
        pWidget->CreateIn(m_pHost.get());
        if (width > 0)
            pWidget->SetSize(Core::C2DSize(width, height > 0 ? height : pWidget->GetSize().GetHeight()));
        m_Controls.push_back(pWidget);
        pTable->AddCell(CellOf(pWidget), CentredTop(false), 1);
    };
    // Fills a column without a control; leaving it out would shift the following controls under
    // the wrong labels.
    auto empty = [&] { pTable->AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kLayoutVertical), CentredTop(false), 1); };
    for (const char* pId : {"automationEnabled", "midiEnabled"})
    {
        // Skipped without an empty cell, because an input has no label column for it either.
        if (std::string(pId) == "automationEnabled" && !m_bOutput)
            continue;
        if (auto* pParam = AppEngine::FindParamById(objects, pId, true))
        {
            auto* pBox = new DataModel::GUIWidgets::CGUISysParamCheckBox(pParam);
            hook(pBox->GetControl());
            place(pBox, 0, 0);
        }
        else
            empty();
    }
    for (const char* pId : {"channel", "number"})
    {
        if (auto* pParam = AppEngine::FindParamById(objects, pId, true))
        {
            auto* pEdit = new DataModel::GUIWidgets::CGUISysParamTextEditBox(pParam);
            pEdit->GetControl().GetTextObject().SetContent("{value}");
            hook(pEdit->GetControl());
            place(pEdit, 30, 20);
        }
        else
            empty();
    }
    if (auto* pParam = AppEngine::FindParamById(objects, "learn", true))
    {
        auto* pLearn = new DataModel::GUIWidgets::CGUISysParamCheckBox(pParam);
        pLearn->SetPushButtonLook(true);
        pLearn->SetText("Learn");
        hook(pLearn->GetControl());
        place(pLearn, 60, 25);
    }
    else
        empty();
    empty();
    empty();
    if (auto* pParam = AppEngine::FindParamById(objects, "curve", true))
    {
        auto* pList = new DataModel::GUIWidgets::CGUISysParamDropDownList(pParam, false);
        for (int i = 0; i < kResponseCount; ++i)
            pList->AddItem(kInputResponses[m_bOutput ? kResponseCount - 1 - i : i]);
        pList->SetFont(m_pListFont.get());
        pList->InvalidateAll();
        hook(pList->GetControl());
        place(pList, 72, 22);
    }
    else
        empty();
    for (const char* pId : {"min", "max"})
    {
        auto* pParam = AppEngine::FindParamById(objects, pId, true);
        if (pParam == nullptr)
        {
            empty();
            continue;
        }
        auto* pText = new DataModel::GUIWidgets::CGUIParamTextControl(pParam, false);
        const char* pUnit = pParam->GetInfo().GetUnit();
        DataModel::Controls::CParamTextViewer& viewer = pText->GetViewer();
        // The unit is added only if there is one, which avoids a trailing space.
        viewer.GetTextObject().SetContent(pUnit != nullptr && *pUnit != '\0' ? "{text_value} {unit}" : "{text_value}");
        viewer.GetTextObject().SetValueSuffix(true);
        Graphics::CTextDrawer& drawer = pText->GetTextGraphics().GetTextDrawer();
        drawer.SetFont(*m_pRegularFont);
        Graphics::TextOptions options;
        options.flags = Graphics::TextOptions::kSingleLine;
        options.horizontalAlignment = Graphics::TextOptions::kAlignEnd;
        options.verticalAlignment = Graphics::TextOptions::kAlignCenter;
        drawer.SetTextOptions(options);
        // The width stays fixed and the height follows the text, matching the width of 70 and
        // height of 0 passed to place.
        drawer.SetAutoSizeXY(false, true);
        pText->SetPixelRange(100);
        // Dragged up and down.
        std::unique_ptr<GUI::CCursor> pCursor(GUI::CCursor::CreateSystemCursor(kSizeVCursorKind));
        pText->SetCursor(pCursor.get());
        hook(pText->GetControl());
        // The text is a light widget and needs an adapter to sit in the host. The adapter goes
        // into m_Controls, while the gesture hooks are on the text's own control.
        auto* pTextHost = new GUI::CLightWidgetAdapter(pText, true);
        place(pTextHost, 70, 0);
    }
    // Only now are all cells in place, so the size can be computed and then the cells arranged.
    m_pOuterCell->UpdateSize();
    m_pOuterCell->Arrange(Core::C2DDoublePoint(0.0, 0.0), Core::C2DPoint(0, 0));
    return true;
}

void CGUIControlSetupDialog::OnClose(const GUI::IEvent& event)
{
    GUI::CWidgetEventsTarget::OnClose(event);
    // Frees the controls but leaves the model and its parameters, so that OnOpen can build the
    // window again.
    CloseControls();
}

void CGUIControlSetupDialog::CloseControls()
{
    // Learning is switched off first, so it does not go on without a window.
    m_Learner.SetEnabled(false);
    // The captures belong to controls deleted below, so the listeners must be removed while those
    // still exist.
    for (Core::IConstCapture* pCapture : m_Hooked)
    {
        pCapture->GetBeginCaptureEvent().RemoveAllListeners(&m_BeginGesture);
        pCapture->GetBeginCaptureEvent().RemoveAllListeners(&m_NotifyChanged);
        pCapture->GetEndCaptureEvent().RemoveAllListeners(&m_EndGesture);
    }
    m_Hooked.clear();
    // The layout cells refer to the widgets and therefore go before them.
    delete m_pOuterCell;
    m_pOuterCell = nullptr;
    // In reverse order of creation, each widget closed before it is deleted.
    for (auto it = m_Controls.rbegin(); it != m_Controls.rend(); ++it)
    {
        (*it)->Close();
        delete *it;
    }
    m_Controls.clear();
    // The host goes last, after its children. The check and the cleared lists make a second call
    // harmless.
    if (m_pHost)
    {
        m_pHost->Close();
        m_pHost.reset();
    }
}

} // namespace Vantry::Audio::Plugin
