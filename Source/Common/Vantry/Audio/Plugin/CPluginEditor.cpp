/*
 * Adapts a GUI object to the editor interface by forwarding size, open, close and scale calls to
 * it; the editor keeps no state but the reference, so the GUI must outlive it.
 */
#include "Vantry/Audio/Plugin/CPluginEditor.h"

#include "Vantry/Audio/Plugin/IPluginGUI.h"

namespace Vantry::Audio::Plugin {

CPluginEditor::CPluginEditor(IPluginGUI& gui) : m_GUI(gui) {}

CPluginEditor::~CPluginEditor() = default;

Core::C2DSize CPluginEditor::GetSize() const
{
    // Starting from zero gives a defined 0 by 0 size should the GUI leave these unwritten.
    int width = 0;
    int height = 0;
    m_GUI.GetSize(width, height);
    return Core::C2DSize(width, height);
}

Core::IEventProvider& CPluginEditor::GetSizeEvent() const
{
    return m_GUI.GetSizeChangedEvent();
}

bool CPluginEditor::Open(NSView* pParentView)
{
    const bool opened = m_GUI.Open(pParentView);
    m_GUI.SetVisible(true);
    return opened;
}

void CPluginEditor::Close()
{
    m_GUI.Close();
}

void CPluginEditor::SetScaleFactor(double scale)
{
    m_GUI.SetScaleFactor(scale);
}

void CPluginEditor::Idle() {}

} // namespace Vantry::Audio::Plugin
