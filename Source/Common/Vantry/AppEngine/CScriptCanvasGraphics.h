#pragma once

// The drawing of a script canvas: each paint runs the skin's render command on the surface
// being painted, scaled from skin units to pixels, with the surface shared for the script's
// "GetCurrentContext". The command belongs to the skin's model; once disconnected the canvas
// draws nothing.

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Graphics/C2DGraphics.h"

namespace Vantry::AppEngine {

class CScriptCanvasGraphics : public Graphics::C2DGraphicsBase, public virtual Core::IDisconnect
{
public:
    CScriptCanvasGraphics(Core::ICommand* pRenderCommand, bool mouseSensitive, bool scriptHandlesOpacity);

    // Saves the surface's state, scales it by the drawing scale, runs the command with the surface
    // shared, then puts the shared surface and the state back.
    void Draw(Graphics::IDrawSurface& surface) const override;
    // The mouse-sensitive flag, wherever the point.
    bool HitTest(const Core::C2DPoint& point) const override;
    // Whether the script takes care of the opacity; the value is not kept.
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return true; }
    void Disconnect() override { m_pRenderCommand = nullptr; }

    void SetDrawingScale(double scale) { m_DrawingScale = scale; }
    double GetDrawingScale() const { return m_DrawingScale; }
    // Asks for a repaint of the whole canvas.
    void Redraw() { RaiseRedraw(); }

private:
    bool m_bScriptHandlesOpacity;
    double m_DrawingScale = 1.0;
    Core::ICommand* m_pRenderCommand;
    bool m_bMouseSensitive;
};

} // namespace Vantry::AppEngine
