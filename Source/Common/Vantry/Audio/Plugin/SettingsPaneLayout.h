/*
 * Wraps the longer layout constructors for code that builds its cell tree by hand. Options are
 * returned by value, but cells come from a plain new, so each one has to be handed to an owner or
 * deleted.
 */
#pragma once

// Small layout helpers shared by the settings dialog and its panes.

#include "Vantry/GUI/CWidgetLayoutCell.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/CLayoutOptions.h"

namespace Vantry::Audio::Plugin::SettingsLayout {

inline Layout::CLayoutOptions Aligned(Layout::EHAlign hAlign, Layout::EVAlign vAlign)
{
    Layout::CLayoutOptions options;
    options.SetHAlign(hAlign);
    options.SetVAlign(vAlign);
    return options;
}

inline Layout::CLayoutOptions Centred()
{
    return Aligned(Layout::kHAlignCenter, Layout::kVAlignCenter);
}

// Left applies to the horizontal side alone; vertically the cell stays centred.
inline Layout::CLayoutOptions Left()
{
    return Aligned(Layout::kHAlignLeft, Layout::kVAlignCenter);
}

inline GUI::CWidgetLayoutCell* CellOf(GUI::IWidget* pWidget)
{
    return new GUI::CWidgetLayoutCell(pWidget, 0, 0, 0, Layout::kLayoutVertical);
}

inline GUI::CLightWidgetLayoutCell* CellOf(GUI::ILightWidget* pWidget)
{
    return new GUI::CLightWidgetLayoutCell(pWidget, 0, 0, 0, Layout::kLayoutVertical);
}

// The row starts empty, and spacing is the gap between the cells added to it later.
inline Layout::CGroupLayoutCell* Row(int spacing)
{
    return new Layout::CGroupLayoutCell(0, 0, 0, 0, spacing, Layout::kLayoutHorizontal);
}

} // namespace Vantry::Audio::Plugin::SettingsLayout
