#pragma once

#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/GUI/OpenGL/C3DObjectBase.h"
#include "Vantry/Graphics/RGBColor.h"

#include <cstdint>

namespace Vantry::GUI::OpenGL {

// Two curves as one parametric line: x from the first curve, y from the second, z the
// parameter; a translucent curtain hangs between the line and the line through the curves'
// default values.
class C3DXYZCurves : public C3DObjectBase
{
public:
    // Positions drawn at most; a larger count is drawn with this many.
    static constexpr int kMaxPositions = 1 << 20;

    C3DXYZCurves(const DataModel::Objects::IConstCaptureCurve* pXCurve = nullptr,
                 const DataModel::Objects::IConstCaptureCurve* pYCurve = nullptr);
    ~C3DXYZCurves() override;

    DataModel::Controls::CCurveViewer& GetXViewer() { return m_XViewer; }
    DataModel::Controls::CCurveViewer& GetYViewer() { return m_YViewer; }
    void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    Graphics::RGBColor GetColor() const { return m_Color; }
    void SetPositionsCount(int count);
    int GetPositionsCount() const { return m_PositionsCount; }

    void DrawSelf() override;

private:
    DataModel::Controls::CCurveViewer m_XViewer;
    DataModel::Controls::CCurveViewer m_YViewer;
    Graphics::RGBColor m_Color{0, 0, 0};
    int m_PositionsCount = 1024;
};

} // namespace Vantry::GUI::OpenGL
