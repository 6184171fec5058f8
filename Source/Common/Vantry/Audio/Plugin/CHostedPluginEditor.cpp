/*
 * Shows a hosted plug-in by giving the GUI a record that points at its product info, process info
 * and params. SetPlugin makes and breaks that connection, and the constructor and destructor both
 * go through it. The slot class wraps the same editor behind the interface that plug-in slots use.
 */
#include "Vantry/Audio/Plugin/CHostedPluginEditor.h"

#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/IAudioPlugin.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/PluginHost/CLoadAudioPluginAction.h"

namespace Vantry::Audio::Plugin {

CHostedPluginEditor::CHostedPluginEditor(IAudioPlugin* pPlugin) : m_Editor(m_GUI)
{
    m_GUI.SetProxiesActive(true);
    SetPlugin(pPlugin);
}

CHostedPluginEditor::~CHostedPluginEditor()
{
    SetPlugin(nullptr);
}

void CHostedPluginEditor::SetPlugin(IAudioPlugin* pPlugin)
{
    // m_pPlugin starts as null, so construction with null returns here without connecting.
    if (pPlugin == m_pPlugin)
        return;
    m_pPlugin = pPlugin;
    if (pPlugin == nullptr)
    {
        m_GUI.Connect(nullptr);
        return;
    }
    // The record is local, but its pointers lead into the plug-in, which must therefore outlive
    // the connection.
    CGUIConnections record;
    record.pProductInfo = &pPlugin->GetProductInfo();
    IAudioProcessor& processor = pPlugin->GetProcessor();
    record.pProcessInfo = &processor.GetProcessInfo();
    record.pInputParams = &processor.GetParams();
    m_GUI.Connect(&record);
}

namespace {

class CSlotHostedEditor : public PluginHost::IHostedGenericEditor
{
public:
    CSlotHostedEditor(IAudioPlugin& plugin, const char* pSkinPath) : m_Hosted(&plugin)
    {
        m_Hosted.SetPresetSkinFile(pSkinPath);
    }
    IPluginEditor* GetEditor() override { return &m_Hosted.GetPluginEditor(); }

private:
    CHostedPluginEditor m_Hosted;
};

} // namespace

PluginHost::IHostedGenericEditor* MakeHostedGenericEditor(IAudioPlugin& plugin, const char* pSkinPath)
{
    if (pSkinPath == nullptr || *pSkinPath == '\0')
        return nullptr;
    return new CSlotHostedEditor(plugin, pSkinPath);
}

} // namespace Vantry::Audio::Plugin
