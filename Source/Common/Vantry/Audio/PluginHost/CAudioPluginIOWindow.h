#pragma once

#include "Vantry/Audio/DSP/CProcessorIOMap.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TArgCommandWrapper.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/IKeyEvent.h"
#include "Vantry/GUI/Widgets/CButton.h"
#include "Vantry/GUI/Widgets/CDropDownList.h"
#include "Vantry/System/TAsyncCommand.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vantry::GUI {
class CWidgetLayoutCell;
} // namespace Vantry::GUI

namespace Vantry::Layout {
class CGroupLayoutCell;
} // namespace Vantry::Layout

namespace Vantry::Audio::Plugin {
class IAudioProcessor;
} // namespace Vantry::Audio::Plugin

namespace Vantry::Audio::PluginHost {

// The modal dialog that routes a hosted plug-in's audio channels: how many inputs and outputs
// it uses (or automatic), which host channel feeds each input and takes each output, and
// whether unused channels are muted. Every edit goes into the map at once; the caller passes a
// copy and applies it when ShowModal answers true. Made for one run. GUI thread only.
class CAudioPluginIOWindow : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    using CCountParam = DataModel::TCaptureValueWrapper<DSP::CProcessorIOMap, DataModel::Objects::IConstParamInfo,
                                                        DataModel::Objects::CParamInfo, int, int>;
    using CFlagParam = DataModel::TCaptureValueWrapper<DSP::CProcessorIOMap, DataModel::Objects::IConstParamInfo,
                                                       DataModel::Objects::CParamInfo, bool, bool>;

    static constexpr int kRowsMaxHeight = 420;

    // The map (edited in place) and the processor must outlive the dialog. hostInputs and
    // hostOutputs are the host channels each channel list offers.
    CAudioPluginIOWindow(DSP::CProcessorIOMap& map, Plugin::IAudioProcessor& processor, int32_t hostInputs,
                         int32_t hostOutputs);
    ~CAudioPluginIOWindow() override;
    CAudioPluginIOWindow(const CAudioPluginIOWindow&) = delete;
    CAudioPluginIOWindow& operator=(const CAudioPluginIOWindow&) = delete;

    // Makes the window in the parent widget's window (none without a parent), runs it modally
    // and answers whether Ok closed it; false at once when no window could be made.
    bool ShowModal(GUI::IWidget* pParent);

    // CWindow: titled and closable, neither minimisable nor resizable.
    bool CreateNativeWindow(NSWindow* parent) override;
    GUI::IWidgetEventsTarget* GetEventsTarget() override { return static_cast<GUI::CWidgetEventsTarget*>(this); }
    // Return presses Ok here: the keys the window does not take go on to its owner.
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_Keys; }

    // Events target: builds the controls (the opening always proceeds) and releases them.
    bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    void OnClose(const GUI::IEvent& event) override;

    // For inspection.
    CCountParam& GetInputsCountParam() { return m_InputsCount; }
    CCountParam& GetOutputsCountParam() { return m_OutputsCount; }
    CFlagParam& GetMuteParam() { return m_Mute; }
    GUI::CDropDownList& GetInputList(size_t index) { return *m_InputLists[index]; }
    GUI::CDropDownList& GetOutputList(size_t index) { return *m_OutputLists[index]; }
    Layout::CGroupLayoutCell* GetInputRow(size_t index) const { return m_InputRows[index]; }
    Layout::CGroupLayoutCell* GetOutputRow(size_t index) const { return m_OutputRows[index]; }
    GUI::CWidgetLayoutCell* GetInputHeader() const { return m_pInputHeader; }
    GUI::CWidgetLayoutCell* GetOutputHeader() const { return m_pOutputHeader; }
    GUI::CButton& GetOkButton() { return m_OkButton; }
    GUI::CButton& GetCancelButton() { return m_CancelButton; }
    // The widgets made at opening, in order: the two count labels and lists, the headers, the
    // row labels, the check box and its text.
    const std::vector<GUI::IWidget*>& GetOwnedWidgets() const { return m_OwnedWidgets; }

private:
    class CReturnPressesOk : public GUI::CKeyboardTarget
    {
    public:
        CReturnPressesOk(CAudioPluginIOWindow& window, GUI::IKeyboardTarget* pNext)
            : GUI::CKeyboardTarget(pNext), m_Window(window)
        {
        }
        bool WantsKey(const GUI::IKeyEvent& event) override;
        void OnKeyDown(const GUI::IKeyEvent& event) override;
        void OnKeyUp(const GUI::IKeyEvent& event) override;

    private:
        CAudioPluginIOWindow& m_Window;
    };

    using CChannelCommand = Core::TArgCommand<CAudioPluginIOWindow, int>;
    using CChannelListener = Core::TArgCommandWrapper<CChannelCommand>;

    void BuildPluginIOWindowLayout();
    void UpdateChannelRows();
    void FillChannelLists();
    void OnInputsCountChanged();
    void OnOutputsCountChanged();
    void OnInputChannelSelected(int index);
    void OnOutputChannelSelected(int index);
    void OnOk();
    void OnCancel();
    // A text in its own host made in the content widget (owned by the dialog); width -1
    // follows the text.
    GUI::IWidget* MakeText(GUI::IWidget& content, const char* pText, int width);

    DSP::CProcessorIOMap& m_Map;
    Plugin::IAudioProcessor& m_Processor;
    int32_t m_HostInputs;
    int32_t m_HostOutputs;
    GUI::CWidgetLayoutCell* m_pRoot = nullptr;
    std::vector<GUI::IWidget*> m_OwnedWidgets;
    CCountParam m_InputsCount;
    CCountParam m_OutputsCount;
    CFlagParam m_Mute;
    Core::TCommand<CAudioPluginIOWindow> m_InputsCountListener;
    Core::TCommand<CAudioPluginIOWindow> m_OutputsCountListener;
    std::vector<std::unique_ptr<CChannelListener>> m_InputListeners;
    std::vector<std::unique_ptr<CChannelListener>> m_OutputListeners;
    System::TAsyncCommand<CAudioPluginIOWindow> m_OkCommand;
    System::TAsyncCommand<CAudioPluginIOWindow> m_CancelCommand;
    GUI::CButton m_OkButton;
    GUI::CButton m_CancelButton;
    bool m_bAccepted = false;
    bool m_bFilling = false;
    GUI::CWidgetLayoutCell* m_pInputHeader = nullptr;
    GUI::CWidgetLayoutCell* m_pOutputHeader = nullptr;
    std::vector<Layout::CGroupLayoutCell*> m_InputRows;
    std::vector<Layout::CGroupLayoutCell*> m_OutputRows;
    std::vector<std::unique_ptr<GUI::CDropDownList>> m_InputLists;
    std::vector<std::unique_ptr<GUI::CDropDownList>> m_OutputLists;
    CReturnPressesOk m_Keys;
};

} // namespace Vantry::Audio::PluginHost
