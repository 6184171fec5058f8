#pragma once

#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/GUI/OpenGL/C3DObjectBase.h"
#include "Vantry/Graphics/RGBColor.h"

#include <cstdint>

namespace Vantry::GUI::OpenGL {

// Three orthogonal planes of lines through the axes' default point, one line per step of
// each axis.
class C3DGrid : public C3DObjectBase
{
public:
    // Line positions along one axis at most; a finer axis is drawn at this many steps.
    static constexpr int kMaxLines = 1024;

    C3DGrid(const DataModel::Objects::IConstParamInfo* pXInfo = nullptr,
            const DataModel::Objects::IConstParamInfo* pYInfo = nullptr,
            const DataModel::Objects::IConstParamInfo* pZInfo = nullptr);
    ~C3DGrid() override;

    DataModel::Controls::CParamViewerConfig& GetXConfig() { return m_XConfig; }
    DataModel::Controls::CParamViewerConfig& GetYConfig() { return m_YConfig; }
    DataModel::Controls::CParamViewerConfig& GetZConfig() { return m_ZConfig; }
    void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    Graphics::RGBColor GetColor() const { return m_Color; }

    void DrawSelf() override;

private:
    DataModel::Controls::CParamViewerConfig m_XConfig;
    DataModel::Controls::CParamViewerConfig m_YConfig;
    DataModel::Controls::CParamViewerConfig m_ZConfig;
    Graphics::RGBColor m_Color{225, 225, 225};
};

} // namespace Vantry::GUI::OpenGL
