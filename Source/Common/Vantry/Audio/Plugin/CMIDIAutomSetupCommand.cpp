/*
 * Shows a popup menu for one control's MIDI and automation setup and carries out the item chosen.
 * Execute opens a capture, runs the menu, and turns the choice into writes to the setting and the
 * follow-the-defaults value, into a learner, or into a dialog. The learner and the dialog both
 * live on after the menu closes, so the next menu can show and end a learn in progress, and the
 * dialog is reused.
 */
#include "Vantry/Audio/Plugin/CMIDIAutomSetupCommand.h"

#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/GUI/GUIServices.h"

namespace Vantry::Audio::Plugin {

CAudioPluginSkinGUI::CMIDIAutomSetupCommand::CMIDIAutomSetupCommand(
    AppEngine::CGUISkinWidget& root, IMIDICCSetting& setting, CConstMIDICCMessageTimerProxy& message,
    const DataModel::Objects::IConstParamInfo& info, Core::ICapture& capture, Core::TIValue<bool>* pFollowsDefaults,
    bool isOutput, Core::ICommand& markChanged, Core::ICommand& showAllSettings)
    : m_Root(root)
    , m_Setting(setting)
    , m_Message(message)
    , m_Info(info)
    , m_Capture(capture)
    , m_pFollowsDefaults(pFollowsDefaults)
    , m_bOutput(isOutput)
    , m_MarkChanged(markChanged)
    , m_ShowAllSettings(showAllSettings)
    , m_DialogChanged(this, &CMIDIAutomSetupCommand::OnDialogChanged)
{
    // The setting, the value and the listener all belong to others, so the destructor has to take
    // off both listeners added here.
    m_Setting.GetChangedEvent().AddListener(&m_MarkChanged);
    if (m_pFollowsDefaults != nullptr)
        m_pFollowsDefaults->GetValueChangedEvent().AddListener(&m_MarkChanged);
}

CAudioPluginSkinGUI::CMIDIAutomSetupCommand::~CMIDIAutomSetupCommand()
{
    // The listener is a member of this command, so it comes off the dialog while both still exist.
    if (m_pSetupDialog)
        m_pSetupDialog->GetChangedEvent().RemoveAllListeners(&m_DialogChanged);
    m_pLearner.reset();
    m_pSetupDialog.reset();
    m_Setting.GetChangedEvent().RemoveAllListeners(&m_MarkChanged);
    if (m_pFollowsDefaults != nullptr)
        m_pFollowsDefaults->GetValueChangedEvent().RemoveAllListeners(&m_MarkChanged);
}

void CAudioPluginSkinGUI::CMIDIAutomSetupCommand::Execute()
{
    // The values are the item positions in the order of the AddTextItem calls below, and the
    // popup's result is compared with them. A new item must go in the same place in both lists.
    enum
    {
        kLearn,
        kUnlearn,
        kAutomation,
        kControlSettings,
        kAllSettings
    };
    // Each case ends in a break and not a return, so that EndCapture is reached whatever was
    // chosen.
    m_Capture.BeginCapture();
    GUI::CPopupMenu menu;
    menu.AddTextItem("MIDI Learn", nullptr);
    menu.AddTextItem("MIDI Unlearn", nullptr);
    menu.AddTextItem(m_bOutput ? "Enable Automation Output" : "Enable Automation", nullptr);
    menu.AddTextItem(m_bOutput ? "Control Output Settings..." : "Control Settings...", nullptr);
    menu.AddTextItem(m_bOutput ? "All Controls Output Settings..." : "All Controls Settings...", nullptr);
    menu.SetItemChecked(kLearn, m_pLearner != nullptr);
    menu.SetItemChecked(kAutomation, m_Setting.IsAutomationEnabled());
    // For an input the item shows whether automation is on but cannot be chosen; only an output
    // can switch it here.
    menu.SetItemEnabled(kAutomation, m_bOutput);
    switch (menu.Popup(m_Root, GUI::GetMouseScreenPosition()))
    {
    case kLearn:
        // The item is a toggle: chosen during a learn it drops the learner and writes nothing to
        // the setting here.
        if (m_pLearner)
            m_pLearner.reset();
        else
        {
            m_pLearner = std::make_unique<CMIDILearner>(&m_Message, &m_Setting, true);
            if (m_pFollowsDefaults != nullptr)
                m_pFollowsDefaults->SetValue(false);
            m_Setting.SetMIDIEnabled(true);
        }
        break;
    case kUnlearn:
        m_pLearner.reset();
        m_Setting.SetMIDIEnabled(false);
        break;
    case kAutomation:
        if (m_pFollowsDefaults != nullptr)
            m_pFollowsDefaults->SetValue(false);
        m_Setting.SetAutomationEnabled(!m_Setting.IsAutomationEnabled());
        break;
    case kControlSettings:
        ShowSetupDialog();
        break;
    case kAllSettings:
        m_ShowAllSettings.Execute();
        break;
    // A result that is no item position changes nothing.
    default:
        break;
    }
    m_Capture.EndCapture();
}

void CAudioPluginSkinGUI::CMIDIAutomSetupCommand::ShowSetupDialog()
{
    if (!m_pSetupDialog)
    {
        m_pSetupDialog = std::make_unique<CGUIControlSetupDialog>(&m_Setting, &m_Message, &m_Info, &m_Capture, m_bOutput);
        m_pSetupDialog->GetChangedEvent().AddListener(&m_DialogChanged);
    }
    // The dialog object is kept between uses, so only a missing window is created. It is hidden
    // first and shown once it has been moved to the mouse.
    if (!m_pSetupDialog->IsCreated())
    {
        m_pSetupDialog->SetVisible(false);
        if (!m_pSetupDialog->CreateIn(static_cast<GUI::IWidget*>(&m_Root)))
            m_pSetupDialog->Create(static_cast<NSWindow*>(nullptr));
    }
    m_pSetupDialog->SetPosition(GUI::GetMouseScreenPosition());
    m_pSetupDialog->SetVisible(true);
}

void CAudioPluginSkinGUI::CMIDIAutomSetupCommand::OnDialogChanged()
{
    // An edit made in the dialog ends following the defaults, just as learning and the automation
    // item do.
    m_Capture.BeginCapture();
    if (m_pFollowsDefaults != nullptr)
        m_pFollowsDefaults->SetValue(false);
    m_Capture.EndCapture();
}

} // namespace Vantry::Audio::Plugin
