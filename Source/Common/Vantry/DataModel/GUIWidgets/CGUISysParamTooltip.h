#pragma once

// The tooltip showing a param's value text (empty while no param is followed).

#include "Vantry/Core/THolder.h"
#include "Vantry/DataModel/Controls/CParamTextViewer.h"
#include "Vantry/GUI/CTooltip.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysParamTooltip : public Core::THolder<Controls::CParamTextViewer>, public GUI::CTooltipBase
{
public:
    // The param (or null) is borrowed; a later one goes through the viewer's connection.
    explicit CGUISysParamTooltip(const Objects::IConstCaptureParam* pParam = nullptr, bool balloon = false);
    ~CGUISysParamTooltip() override;

    Controls::CParamTextViewer& GetViewer() { return GetHeld(); }
};

} // namespace Vantry::DataModel::GUIWidgets
