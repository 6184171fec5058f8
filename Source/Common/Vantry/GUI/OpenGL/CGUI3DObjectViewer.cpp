/*
 * Draws the scene under an owned root, which may be null, and turns the root's change event into
 * InvalidateAll, a subscription that is removed before the root is deleted.
 */
#include "Vantry/GUI/OpenGL/CGUI3DObjectViewer.h"

namespace Vantry::GUI::OpenGL {

CGUI3DObjectViewer::CGUI3DObjectViewer(DataModel::GUIWidgets::I3DObject* pRoot)
    : m_pRoot(pRoot), m_RedrawCommand(this, &CWidgetBase::InvalidateAll)
{
    if (m_pRoot)
        m_pRoot->GetChangedEvent().AddListener(&m_RedrawCommand);
}

CGUI3DObjectViewer::~CGUI3DObjectViewer()
{
    if (m_pRoot)
    {
        m_pRoot->GetChangedEvent().RemoveAllListeners(&m_RedrawCommand);
        delete m_pRoot;
    }
}

void CGUI3DObjectViewer::DrawObjects()
{
    if (m_pRoot && m_pRoot->IsVisible())
        m_pRoot->Render();
}

} // namespace Vantry::GUI::OpenGL
