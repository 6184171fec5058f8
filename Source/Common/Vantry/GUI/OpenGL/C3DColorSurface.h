#pragma once

#include "Vantry/DataModel/Controls/CSurfaceViewer.h"
#include "Vantry/GUI/OpenGL/C3DObjectBase.h"
#include "Vantry/Graphics/HsvColor.h"

#include <cstdint>
#include <vector>

namespace Vantry::GUI::OpenGL {

enum E3DDrawStyle
{
    e3DDrawStylePoints = 0,
    e3DDrawStyleWireframe = 1,
    e3DDrawStyleSolid = 2
};

// A surface as a mesh of quads over the x and y axes, its height the surface's position on the
// z axis, each vertex coloured between the low and the high colour by that height.
class C3DColorSurface : public C3DObjectBase
{
public:
    // Grid points along an axis at most; a finer axis is sampled at this many points.
    static constexpr int kMaxGridPoints = 1024;

    explicit C3DColorSurface(const DataModel::Objects::IConstCaptureSurface* pSurface = nullptr);
    ~C3DColorSurface() override;

    DataModel::Controls::CSurfaceViewer& GetViewer() { return m_Viewer; }
    void SetLowColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetHighColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    Graphics::RGBColor GetLowColor() const { return m_LowColor; }
    Graphics::RGBColor GetHighColor() const { return m_HighColor; }
    // 0 points, 1 wireframe, anything else solid (E3DDrawStyle).
    void SetDrawStyle(int style);
    int GetDrawStyle() const { return m_DrawStyle; }

    void DrawSelf() override;

private:
    DataModel::Controls::CSurfaceViewer m_Viewer;
    Graphics::RGBColor m_LowColor{0, 0, 0};
    Graphics::RGBColor m_HighColor{255, 255, 255};
    int m_DrawStyle = e3DDrawStyleSolid;
    Graphics::HsvRange m_Colors;
    // The previous column's heights and colours (three components each), and the column being
    // evaluated, kept between frames.
    std::vector<double> m_RowZ;
    std::vector<double> m_RowColors;
    std::vector<double> m_NextZ;
    std::vector<double> m_NextColors;
};

} // namespace Vantry::GUI::OpenGL
