/*
 * Paints by running a command that takes its target from the shared draw surface, which is why
 * Draw sets that surface around Execute.
 */
#include "Vantry/AppEngine/CScriptCanvasGraphics.h"

#include "Vantry/Graphics/CurrentDrawSurface.h"
#include "Vantry/Graphics/IDrawSurface.h"

namespace Vantry::AppEngine {

CScriptCanvasGraphics::CScriptCanvasGraphics(Core::ICommand* pRenderCommand, bool mouseSensitive,
                                             bool scriptHandlesOpacity)
    : m_bScriptHandlesOpacity(scriptHandlesOpacity), m_pRenderCommand(pRenderCommand), m_bMouseSensitive(mouseSensitive)
{
}

void CScriptCanvasGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    if (!m_pRenderCommand)
        return;
    surface.SaveState();
    // Applied inside the saved state, so the scale ends with this paint; at scale 2, 10 units
    // become 20 pixels.
    surface.GetTransform().Scale(m_DrawingScale, m_DrawingScale);
    Graphics::IDrawSurface* pPrevious = Graphics::SetSharedDrawSurface(&surface);
    m_pRenderCommand->Execute();
    // The earlier surface comes back rather than null, so a paint nested in another leaves the
    // outer one its surface.
    Graphics::SetSharedDrawSurface(pPrevious);
    surface.RestoreState();
}

bool CScriptCanvasGraphics::HitTest(const Core::C2DPoint& /*point*/) const
{
    return m_bMouseSensitive;
}

bool CScriptCanvasGraphics::SetOpacity(double /*alpha*/)
{
    return m_bScriptHandlesOpacity;
}

} // namespace Vantry::AppEngine
