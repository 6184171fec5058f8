#pragma once

// The windowless widgets of a tree, found by their type.

#include "Vantry/Containers/I2WaysIterator.h"
#include "Vantry/GUI/ILightWidget.h"

#include <memory>
#include <vector>

namespace TestSupport {

// Every widget of the kind at or below the widget, depth first, in the order they were added.
template <class W>
void CollectLightWidgets(Vantry::GUI::ILightWidget& widget, std::vector<W*>& found)
{
    if (auto* pWidget = dynamic_cast<W*>(&widget))
        found.push_back(pWidget);
    std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(widget.GetChildren());
    if (!pChildren)
        return;
    for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
        CollectLightWidgets(*pChildren->GetValue(), found);
}

} // namespace TestSupport
