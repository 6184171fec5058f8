#include "Vantry/DataModel/GUIWidgets/CGUISysParamTooltip.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISysParamTooltip::CGUISysParamTooltip(const Objects::IConstCaptureParam* pParam)
    : Core::THolder<Controls::CParamTextViewer>(pParam), GUI::CTooltipBase(GetHeld())
{
}

CGUISysParamTooltip::~CGUISysParamTooltip() = default;

} // namespace Vantry::DataModel::GUIWidgets
