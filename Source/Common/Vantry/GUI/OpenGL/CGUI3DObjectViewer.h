#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/GUIWidgets/I3DObject.h"
#include "Vantry/GUI/OpenGL/COpenGLWidget.h"

namespace Vantry::GUI::OpenGL {

// The 3D viewer of a skin: draws one root object, which it owns, and redraws when the scene
// reports a change.
class CGUI3DObjectViewer : public COpenGLWidget
{
public:
    explicit CGUI3DObjectViewer(DataModel::GUIWidgets::I3DObject* pRoot);
    // Deletes the root and with it the scene.
    ~CGUI3DObjectViewer() override;

    DataModel::GUIWidgets::I3DObject* GetRoot() const { return m_pRoot; }

    // The root, when it is visible.
    void DrawObjects() override;

private:
    DataModel::GUIWidgets::I3DObject* m_pRoot;
    Core::TCommand<CWidgetBase> m_RedrawCommand;
};

} // namespace Vantry::GUI::OpenGL
