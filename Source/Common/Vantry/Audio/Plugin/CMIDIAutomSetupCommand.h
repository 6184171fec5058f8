#pragma once

#include <memory>

#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CGUIControlSetupDialog.h"
#include "Vantry/Audio/Plugin/CMIDILearner.h"
#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TIValue.h"

namespace Vantry::Audio::Plugin {

class IMIDICCSetting;

// The MIDI learn and automation menu of one param's control: learn, unlearn, automation, the
// control's setup dialog and the settings of all controls. GUI thread.
class CAudioPluginSkinGUI::CMIDIAutomSetupCommand : public virtual Core::ICommand
{
public:
    // None is owned; the follow-the-defaults value may be null.
    CMIDIAutomSetupCommand(AppEngine::CGUISkinWidget& root, IMIDICCSetting& setting,
                           CConstMIDICCMessageTimerProxy& message, const DataModel::Objects::IConstParamInfo& info,
                           Core::ICapture& capture, Core::TIValue<bool>* pFollowsDefaults, bool isOutput,
                           Core::ICommand& markChanged, Core::ICommand& showAllSettings);
    ~CMIDIAutomSetupCommand() override;
    CMIDIAutomSetupCommand(const CMIDIAutomSetupCommand&) = delete;
    CMIDIAutomSetupCommand& operator=(const CMIDIAutomSetupCommand&) = delete;

    void Execute() override;

    bool IsLearning() const { return m_pLearner != nullptr; }
    // Null until the control settings item was first chosen.
    CGUIControlSetupDialog* GetSetupDialog() const { return m_pSetupDialog.get(); }

private:
    void OnDialogChanged();
    void ShowSetupDialog();

    AppEngine::CGUISkinWidget& m_Root;
    IMIDICCSetting& m_Setting;
    CConstMIDICCMessageTimerProxy& m_Message;
    const DataModel::Objects::IConstParamInfo& m_Info;
    Core::ICapture& m_Capture;
    Core::TIValue<bool>* m_pFollowsDefaults;
    bool m_bOutput;
    std::unique_ptr<CMIDILearner> m_pLearner;
    std::unique_ptr<CGUIControlSetupDialog> m_pSetupDialog;
    Core::ICommand& m_MarkChanged;
    Core::ICommand& m_ShowAllSettings;
    Core::TCommand<CMIDIAutomSetupCommand> m_DialogChanged;
};

} // namespace Vantry::Audio::Plugin
