#include "Vantry/Audio/Plugin/CHostedPluginEditor.h"

#include "Vantry/Audio/Plugin/CGUIConnections.h"
#include "Vantry/Audio/Plugin/IAudioPlugin.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"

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
    if (pPlugin == m_pPlugin)
        return;
    m_pPlugin = pPlugin;
    if (pPlugin == nullptr)
    {
        m_GUI.Connect(nullptr);
        return;
    }
    CGUIConnections record;
    record.pProductInfo = &pPlugin->GetProductInfo();
    IAudioProcessor& processor = pPlugin->GetProcessor();
    record.pProcessInfo = &processor.GetProcessInfo();
    record.pInputParams = &processor.GetParams();
    m_GUI.Connect(&record);
}

} // namespace Vantry::Audio::Plugin
