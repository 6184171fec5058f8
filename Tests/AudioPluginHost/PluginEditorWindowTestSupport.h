#pragma once

// The plug-in editor window tests: a fake editor that shows a plain view in the parent it is
// opened in, reports settable sizes (also from its idle routine), can refuse to open and
// records every call; the driven clock's millisecond.

#include "Platform/AppKitTestFixture.h"

#include "Darwin/DarwinTestHooks.h"
#include "Vantry/Audio/Plugin/CPluginEditor.h"
#include "Vantry/Audio/PluginHost/CPluginEditorWindow.h"
#include "Vantry/Core/CEventProvider.h"

#include <CoreFoundation/CFRunLoopTestHooks.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PluginEditorWindowTestSupport {

// Ticks of the driven clock (nanoseconds).
constexpr uint64_t kEditorWindowMs = 1000000;

class CFakePluginEditor : public virtual Vantry::Audio::Plugin::IPluginEditor
{
public:
    CFakePluginEditor() = default;
    ~CFakePluginEditor() override { RemoveView(); }
    CFakePluginEditor(const CFakePluginEditor&) = delete;
    CFakePluginEditor& operator=(const CFakePluginEditor&) = delete;

    Vantry::Core::C2DSize GetSize() const override { return m_Size; }
    Vantry::Core::IEventProvider& GetSizeEvent() const override { return m_SizeEvent; }

    bool Open(NSView* pParentView) override
    {
        calls.emplace_back("Open");
        RemoveView();
        parent = pParentView;
        if (refuseOpen || !pParentView)
            return false;
        m_View = AppKitTest::Msg<id>(AppKitTest::Msg<id>(AppKitTest::ClassObject("NSView"), "alloc"),
                                     "initWithFrame:", CGRectMake(0, 0, openSize.GetWidth(), openSize.GetHeight()));
        AppKitTest::Msg(pParentView, "addSubview:", m_View);
        ++openViews;
        SetSize(openSize);
        return true;
    }
    void Close() override
    {
        calls.emplace_back("Close");
        if (m_View)
            ++viewsClosed;
        RemoveView();
        SetSize({0, 0});
    }
    void SetScaleFactor(double) override { calls.emplace_back("SetScaleFactor"); }
    void Idle() override
    {
        ++idles;
        if (resizeAtIdle)
        {
            resizeAtIdle = false;
            SetSize(sizeAtIdle);
        }
    }

    // Fires the size event when the size changes.
    void SetSize(const Vantry::Core::C2DSize& size)
    {
        if (size.GetWidth() == m_Size.GetWidth() && size.GetHeight() == m_Size.GetHeight())
            return;
        m_Size = size;
        m_SizeEvent.Notify();
    }
    int SizeListeners() const { return m_SizeEvent.GetListenersCount(); }

    bool refuseOpen = false;
    Vantry::Core::C2DSize openSize{400, 300};
    bool resizeAtIdle = false;
    Vantry::Core::C2DSize sizeAtIdle;
    std::vector<std::string> calls;
    NSView* parent = nullptr;
    int openViews = 0; // views shown now
    int viewsClosed = 0;
    int idles = 0;

private:
    void RemoveView()
    {
        if (!m_View)
            return;
        AppKitTest::Msg(m_View, "removeFromSuperview");
        AppKitTest::Msg(m_View, "release");
        m_View = nil;
        --openViews;
    }

    Vantry::Core::C2DSize m_Size;
    mutable Vantry::Core::CEventProvider m_SizeEvent;
    id m_View = nil;
};

} // namespace PluginEditorWindowTestSupport
