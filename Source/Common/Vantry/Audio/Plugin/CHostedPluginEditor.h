#pragma once

#include "Vantry/Audio/Plugin/CAudioPluginSkinGUI.h"
#include "Vantry/Audio/Plugin/CPluginEditor.h"

namespace Vantry::Audio::PluginHost {
class IHostedGenericEditor;
}

namespace Vantry::Audio::Plugin {

class IAudioPlugin;

// The generic editor of a hosted plug-in: an editor object with its timer proxies active, the
// host-side editor over it and the plug-in (not owned) whose product, processing description
// and params it shows.
class CHostedPluginEditor
{
public:
    explicit CHostedPluginEditor(IAudioPlugin* pPlugin);
    // Detaches first.
    ~CHostedPluginEditor();

    CHostedPluginEditor(const CHostedPluginEditor&) = delete;
    CHostedPluginEditor& operator=(const CHostedPluginEditor&) = delete;

    // The same plug-in again changes nothing; null detaches.
    void SetPlugin(IAudioPlugin* pPlugin);
    IAudioPlugin* GetPlugin() const { return m_pPlugin; }
    void SetPresetSkinFile(const char* pPath) { m_GUI.SetPresetSkinFile(pPath); }
    CPluginEditor& GetPluginEditor() { return m_Editor; }
    CAudioPluginSkinGUI& GetGUI() { return m_GUI; }

private:
    CAudioPluginSkinGUI m_GUI;
    CPluginEditor m_Editor;
    IAudioPlugin* m_pPlugin = nullptr;
};

// The generic editor of a hosted plug-in slot: a hosted editor bound to the plug-in with the
// skin file as its preset skin. Installed as the slots' maker when an editor registers the
// hosted plug-in actions.
PluginHost::IHostedGenericEditor* MakeHostedGenericEditor(IAudioPlugin& plugin, const char* pSkinPath);

} // namespace Vantry::Audio::Plugin
