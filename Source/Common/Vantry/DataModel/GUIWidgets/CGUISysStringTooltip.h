#pragma once

// The tooltip showing a string (empty while no string is followed).

#include "Vantry/Core/THolder.h"
#include "Vantry/DataModel/Controls/CStringViewer.h"
#include "Vantry/GUI/CTooltip.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUISysStringTooltip : public Core::THolder<Controls::CStringViewer>, public GUI::CTooltipBase
{
public:
    // The string (or null) is borrowed; a later one goes through the viewer's connection.
    explicit CGUISysStringTooltip(const Objects::IConstCaptureString* pString = nullptr);
    ~CGUISysStringTooltip() override;

    Controls::CStringViewer& GetViewer() { return GetHeld(); }
};

} // namespace Vantry::DataModel::GUIWidgets
