#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/Audio/Plugin/CMIDILearner.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/System/CLivenessToken.h"

namespace Vantry::DataModel::Objects {
class IConstParamInfo;
}
namespace Vantry::Graphics {
class CFont;
class CSharedFont;
}
namespace Vantry::GUI {
class CLightWidgetAdapter;
class CWidgetLayoutCell;
}

namespace Vantry::Audio::Plugin {

class IConstMIDICCMessage;
class IMIDICCSetting;

// The floating window that edits the live MIDI controller setting of one param: automation
// (outputs only), MIDI enable, channel, controller number, learn, response, minimum and
// maximum. Every change goes straight into the setting. GUI thread.
class CGUIControlSetupDialog : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    // None is owned.
    CGUIControlSetupDialog(IMIDICCSetting* pSetting, const IConstMIDICCMessage* pMessage,
                           const DataModel::Objects::IConstParamInfo* pParamInfo, Core::ICapture* pParamCapture,
                           bool isOutput);
    ~CGUIControlSetupDialog() override;

    CGUIControlSetupDialog(const CGUIControlSetupDialog&) = delete;
    CGUIControlSetupDialog& operator=(const CGUIControlSetupDialog&) = delete;

    // Raised whenever one of the controls begins an edit gesture.
    Core::IEventProvider& GetChangedEvent() { return m_ChangedEvent; }
    AppEngine::CSkinModel& GetModel() { return m_Model; }
    // The gesture interfaces of the controls made while the window is open.
    const std::vector<Core::IConstCapture*>& GetHookedControls() const { return m_Hooked; }

    bool CreateNativeWindow(NSWindow* parent) override { return CreateClosablePanel(parent); }
    GUI::IWidgetEventsTarget* GetEventsTarget() override { return static_cast<GUI::CWidgetEventsTarget*>(this); }

protected:
    bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    void OnClose(const GUI::IEvent& event) override;

private:
    // The setting's change event as the wrappers see it: raised on the GUI thread only; a
    // change on another thread posts one notification at a time to the window's invoker.
    class CSettingRelay
    {
    public:
        CSettingRelay(CGUIControlSetupDialog& dialog, Core::IEventProvider& source);
        ~CSettingRelay();
        CSettingRelay(const CSettingRelay&) = delete;
        CSettingRelay& operator=(const CSettingRelay&) = delete;
        Core::IEventProvider& GetEvent() { return m_Event; }

    private:
        void OnSourceChanged();
        void FirePosted();

        CGUIControlSetupDialog& m_Dialog;
        Core::IEventProvider& m_Source;
        Core::CEventProvider m_Event;
        Core::TCommand<CSettingRelay> m_Listener;
        Core::TCommand<CSettingRelay> m_FirePosted;
        std::atomic<bool> m_bPending{false};
        System::CLivenessToken m_Liveness;
    };

    void RegisterParams();
    void CloseControls();

    IMIDICCSetting* m_pSetting;
    const IConstMIDICCMessage* m_pMessage;
    const DataModel::Objects::IConstParamInfo* m_pParamInfo;
    Core::ICapture* m_pParamCapture;
    bool m_bOutput;
    CSettingRelay m_Relay;
    AppEngine::CSkinModel m_Model;
    CMIDILearner m_Learner;
    std::unique_ptr<GUI::CLightWidgetAdapter> m_pHost;
    std::unique_ptr<Graphics::CFont> m_pRegularFont;
    // The response list's font (a list takes a shared font).
    std::unique_ptr<Graphics::CSharedFont> m_pListFont;
    std::unique_ptr<Graphics::CFont> m_pBoldFont;
    std::vector<GUI::IWidget*> m_Controls;
    GUI::CWidgetLayoutCell* m_pOuterCell = nullptr;
    Core::TCommand<Core::ICapture> m_BeginGesture;
    Core::TCommand<Core::ICapture> m_EndGesture;
    std::vector<Core::IConstCapture*> m_Hooked;
    Core::CEventProvider m_ChangedEvent;
    Core::TCommand<Core::CEventProvider> m_NotifyChanged;
};

} // namespace Vantry::Audio::Plugin
