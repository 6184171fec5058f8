/*
 * Builds a tooltip on a held CParamTextViewer; THolder comes first among the bases, so
 * CTooltipBase receives a constructed viewer.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTooltip.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISysParamTooltip::CGUISysParamTooltip(const Objects::IConstCaptureParam* pParam, bool balloon)
    : Core::THolder<Controls::CParamTextViewer>(pParam), GUI::CTooltipBase(GetHeld())
{
    SetBalloon(balloon);
}

CGUISysParamTooltip::~CGUISysParamTooltip() = default;

} // namespace Vantry::DataModel::GUIWidgets
