#pragma once

// A native widget whose view is an OpenGL view: the pixel format is chosen when the view is
// initialised, the implementation's vendor, renderer and version are read once the view
// exists, and drawing is the derived class's OnDraw followed by one buffer flush.

#include "Vantry/Core/CCharString.h"
#include "Vantry/GUI/CWidget.h"

namespace Vantry::GUI {

class COpenGLWidgetBase : public CWidget
{
public:
    COpenGLWidgetBase() = default;
    ~COpenGLWidgetBase() override;

    // The strings of the OpenGL implementation; empty until the view is created.
    const char* GetVendor() const { return m_Vendor.GetString(); }
    const char* GetRenderer() const { return m_Renderer.GetString(); }
    const char* GetVersion() const { return m_Version.GetString(); }

    // Bracket a derived class's own OpenGL calls outside drawing.
    void MakeCurrent();
    void ClearCurrent();

    // CWidget
    void Close() override;
    Class MakeNativeClass(Class superclass, const char* className) override;
    bool CreateNativeView(IWidget* pParent) override;
    bool OnOpen(const IWindowCreateEvent& event) override;
    void DrawRect(Private::COSXNativeDrawEvent& event) override;

    // The view's size changed: set up the viewport and the projection.
    virtual void OnReshape() = 0;
    // Renders one frame with the view's context.
    virtual void OnDraw() = 0;

private:
    friend struct COpenGLViewMethods;

    Core::CCharString m_Vendor;
    Core::CCharString m_Version;
    Core::CCharString m_Renderer;
};

} // namespace Vantry::GUI
