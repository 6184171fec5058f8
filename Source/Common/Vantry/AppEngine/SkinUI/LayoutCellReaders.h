#pragma once

// The attribute readers that every layout cell of a skin goes through: the cell's own settings,
// a group's settings and the placement of a cell in its parent. With an "id", each also
// publishes what it set as params of the skin's model (those the skin references).

#include "Vantry/Containers/IConstNamedAttributes.h"

namespace Vantry::Layout {
class CGroupLayoutCell;
class IGroupLayoutCell;
class ILayoutOptions;
} // namespace Vantry::Layout

namespace Vantry::AppEngine {

class CSkinUIElementsHandler;

// "internal_h_align" and "internal_v_align" (both centre unless "left"/"right", "top"/"bottom"),
// "display", "h_offset", "v_offset", "scaling" (a number or formula, 1.0 when it fails),
// "min_width", "min_height", "max_width", "max_height"; then, while all went well, the published
// state. False for a bad "scaling" (nothing is published then) or a failed publication.
bool ReadLayoutCellAttributes(CSkinUIElementsHandler& handler, Layout::IGroupLayoutCell& cell,
                              const Containers::IConstNamedAttributes& attributes);

// The cell attributes, then "reflow", "flip", "spacing_flex" and the published layout type,
// spacing (range "min_spacing" to "max_spacing") and reflow.
bool ReadGroupCellAttributes(CSkinUIElementsHandler& handler, Layout::CGroupLayoutCell& cell,
                             const Containers::IConstNamedAttributes& attributes);

// "h_align", "v_align" (other words keep the option's value), "h_position", "v_position" (0
// when not a number), "width" and "height" as percentages (other texts are left to the cell's
// own size), "flex"; then the published alignments and flex. Null options: nothing, true.
bool ReadPlacementAttributes(CSkinUIElementsHandler& handler, Layout::ILayoutOptions* pOptions,
                             const Containers::IConstNamedAttributes& attributes);

} // namespace Vantry::AppEngine
