#pragma once

// An editor object that records what the plug-in internals ask of it.

#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/IPluginGUI.h"
#include "Vantry/Core/CEventProvider.h"

#include <atomic>
#include <string>
#include <vector>

namespace TestSupport {

class CTestPluginGUI : public virtual Vantry::Audio::Plugin::IPluginGUI
{
public:
    // Destruction is counted here, so that a test sees whether its owner deleted it.
    explicit CTestPluginGUI(std::atomic<int>* pDestroyed = nullptr) : m_pDestroyed(pDestroyed) {}
    ~CTestPluginGUI() override
    {
        if (m_pDestroyed != nullptr)
            ++*m_pDestroyed;
    }

    bool Open(NSView* pParentView) override
    {
        calls.push_back("Open");
        pParent = pParentView;
        return true;
    }
    void Close() override { calls.push_back("Close"); }
    void SetVisible(bool visible) override { calls.push_back(visible ? "SetVisible(true)" : "SetVisible(false)"); }
    NSView* GetNativeView() const override { return nullptr; }
    void SetScaleFactor(double scale) override
    {
        calls.push_back("SetScaleFactor");
        scaleFactor = scale;
    }
    void GetSize(int& width, int& height) const override
    {
        width = 400;
        height = 300;
    }
    Vantry::Core::IEventProvider& GetSizeChangedEvent() override { return m_SizeChanged; }

    // Keeps its own copy, as the editor does; null disconnects.
    void Connect(const Vantry::Audio::Plugin::IPluginGUIConnections* pConnections) override
    {
        calls.push_back(pConnections != nullptr ? "Connect" : "Disconnect");
        connected = pConnections != nullptr;
        record.CopyFrom(pConnections);
    }
    void BeginStateLoad() override { calls.push_back("BeginStateLoad"); }
    void EndStateLoad() override { calls.push_back("EndStateLoad"); }
    bool PushHistoryState() override { return false; }

    // Runs the idle command of the record, as the editor's idle timer does.
    void RunIdle()
    {
        if (record.GetGUIIdleCommand() != nullptr)
            record.GetGUIIdleCommand()->Execute();
    }

    std::vector<std::string> calls;
    Vantry::Audio::Plugin::CGUIConnections record;
    bool connected = false;
    NSView* pParent = nullptr;
    double scaleFactor = 1.0;

private:
    std::atomic<int>* m_pDestroyed;
    Vantry::Core::CEventProvider m_SizeChanged;
};

} // namespace TestSupport
