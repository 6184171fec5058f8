/*
 * Joins a tooltip to a held CStringViewer, which the base order constructs before CTooltipBase is
 * given it.
 */
#include "Vantry/DataModel/GUIWidgets/CGUISysStringTooltip.h"

namespace Vantry::DataModel::GUIWidgets {

CGUISysStringTooltip::CGUISysStringTooltip(const Objects::IConstCaptureString* pString)
    : Core::THolder<Controls::CStringViewer>(pString), GUI::CTooltipBase(GetHeld())
{
}

CGUISysStringTooltip::~CGUISysStringTooltip() = default;

} // namespace Vantry::DataModel::GUIWidgets
