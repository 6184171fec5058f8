#pragma once

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/CPluginEditor.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/IWidget.h"

#include <cstdint>

namespace Vantry::Audio::PluginHost {

// The top-level window showing the editor of one hosted plug-in. It opens the editor in its
// content view when the native window is made and closes it when the native window closes,
// keeps its content the editor's size, idles the editor every 50 ms while the native window
// exists, titles itself from a prefix and the plug-in's name, and re-sends the keys no view
// inside it took to a forward widget. GUI thread only.
class CPluginEditorWindow : public GUI::CGenericWindow
{
public:
    // Titled, closable and minimizable: no zoom, no resizing.
    static constexpr std::uint32_t kStyleFlags = kTitleBar | kMinimizable | kClosable;
    static constexpr int kIdlePeriodMs = 50;

    // The forward widget (not owned) may be null.
    explicit CPluginEditorWindow(GUI::IWidget* pForwardWidget);
    ~CPluginEditorWindow() override;

    CPluginEditorWindow(const CPluginEditorWindow&) = delete;
    CPluginEditorWindow& operator=(const CPluginEditorWindow&) = delete;

    // Shows the editor (not owned) in a new native window owned by the parent widget's window
    // (without parent: unowned). False when the editor is null, when the parent widget has no
    // native window (the old editor detached, the new one not attached) or when the editor
    // did not open.
    bool SetEditor(Plugin::IPluginEditor* pEditor, const DSP::IConstFilterProductInfo* pInfo, GUI::IWidget* pParent);
    // Detaches the current editor, closing its native window, then attaches the editor and
    // makes the native window around it; whether the native window was made.
    bool OpenEditor(Plugin::IPluginEditor* pEditor, const DSP::IConstFilterProductInfo* pInfo, NSWindow* parent);
    // Retitles when the prefix changes.
    void SetTitlePrefix(const char* prefix);

    // Closes the editor, then the native window.
    void Close() override;
    GUI::IWidgetEventsTarget* GetEventsTarget() override { return &m_WindowEvents; }
    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_KeyEvents; }

private:
    class CWindowEvents : public GUI::CWidgetEventsTarget
    {
    public:
        CWindowEvents(CPluginEditorWindow& window, GUI::IWidgetEventsTarget* pNext);
        ~CWindowEvents() override;
        CWindowEvents(const CWindowEvents&) = delete;
        CWindowEvents& operator=(const CWindowEvents&) = delete;

        // Opens the editor in the content view and starts the idle timer; false unless the
        // editor opened.
        bool OnOpen(const GUI::IWindowCreateEvent& event) override;
        // Closes the editor and stops the idle timer.
        void OnClose(const GUI::IEvent& event) override;
        void RemoveIdleTimer();

    private:
        CPluginEditorWindow& m_Window;
        Core::ICommand* m_pIdleTimer = nullptr;
    };

    class CWindowKeyEvents : public GUI::CKeyboardTarget
    {
    public:
        CWindowKeyEvents(CPluginEditorWindow& window, GUI::IKeyboardTarget* pNext, GUI::IWidget* pForwardWidget);

        // Re-sent to the forward widget, at most twice in one nested chain.
        void OnKeyDown(const GUI::IKeyEvent& event) override;
        void OnKeyUp(const GUI::IKeyEvent& event) override;
        bool WantsKey(const GUI::IKeyEvent& event) override;

    private:
        // Drops the event when it already came back twice in this nested chain.
        void Forward(const GUI::IKeyEvent& event, std::int32_t& nesting);

        CPluginEditorWindow& m_Window;
        GUI::IWidget* m_pForwardWidget;
        std::int32_t m_KeyUpNesting = 0;
        std::int32_t m_KeyDownNesting = 0;
    };

    void OnIdleTimer();
    void OnEditorSizeChanged();
    // Takes the size listener off the editor's size event, closes the editor and the native
    // window, and forgets the editor.
    void DetachEditor();
    // The widget over the native window's content view (an adapter made on first use), whose
    // size the window's content area takes; null without a native window.
    GUI::IWidget* GetContentWidgetOnDemand();
    void ApplyEditorSize();
    void UpdateTitle();

    Plugin::IPluginEditor* m_pEditor = nullptr;
    Core::TCommand<CPluginEditorWindow> m_SizeListener;
    CWindowEvents m_WindowEvents;
    CWindowKeyEvents m_KeyEvents;
    Core::CCharString m_TitlePrefix;
    Core::CCharString m_PluginName;
};

} // namespace Vantry::Audio::PluginHost
