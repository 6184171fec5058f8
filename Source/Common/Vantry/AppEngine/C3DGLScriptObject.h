#pragma once

// A 3D object of the viewer whose own drawing is a render command of the skin's model, which
// issues OpenGL calls with the viewer's context current. Once disconnected it draws only its
// children.

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/GUI/OpenGL/C3DObjectBase.h"

namespace Vantry::AppEngine {

class C3DGLScriptObject : public GUI::OpenGL::C3DObjectBase, public virtual Core::IDisconnect
{
public:
    // The command is not owned.
    explicit C3DGLScriptObject(Core::ICommand* pRenderCommand) : m_pRenderCommand(pRenderCommand) {}

    void DrawSelf() override
    {
        if (m_pRenderCommand)
            m_pRenderCommand->Execute();
    }
    void Disconnect() override { m_pRenderCommand = nullptr; }

    // Fires the change event while visible, so that the viewer draws the object again.
    void Invalidate() { OnChildChanged(); }

private:
    Core::ICommand* m_pRenderCommand;
};

} // namespace Vantry::AppEngine
