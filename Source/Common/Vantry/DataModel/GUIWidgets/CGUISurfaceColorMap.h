#pragma once

// The surface colour map: a windowless widget owning the surface viewer (with the x, y and z
// configurations) and the drawer over it. It does not take the mouse.

#include "Vantry/DataModel/Controls/CSurfaceViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUISurfaceColorMapDrawer.h"
#include "Vantry/GUI/CLightWidget.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISurfaceColorMap : public GUI::CLightWidget
{
public:
    // The surface (or null) is borrowed; a later one goes through the viewer's Connect.
    explicit CGUISurfaceColorMap(const Objects::IConstCaptureSurface* pSurface = nullptr);
    ~CGUISurfaceColorMap() override;

    using CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Drawer; }

    Controls::CSurfaceViewer& GetViewer() { return m_Viewer; }
    CGUISurfaceColorMapDrawer& GetDrawer() { return m_Drawer; }

private:
    Controls::CSurfaceViewer m_Viewer;
    CGUISurfaceColorMapDrawer m_Drawer;
};

} // namespace Vantry::DataModel::GUIWidgets
