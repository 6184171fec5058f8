#pragma once

// The layout cell of a skin widget, the cell's published visibility, and the placement of
// native widgets: their opening in their parent once the skin (or window) opens, and the
// contexts that make them the parent of the elements nested in them.

#include "Vantry/Core/C2DSize.h"

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::GUI {
class CLightWidgetLayoutCell;
class CWidgetLayoutCell;
class IChildCreate;
class ICreatableWidget;
class ILightWidget;
class IWidget;
} // namespace Vantry::GUI

namespace Vantry::AppEngine {

class CSkinUIElementsHandler;

// The widget's cell: "layout_type" ("row" a row, "layer_stack" a stack, else a column),
// "margin", "h_margin", "v_margin", "spacing"; the fit flags, and the explicit size unless both
// fit flags are set; "enable_resize" ("true" or "1") lets the widget's own size changes resize
// the cell. Then the group attributes, the insertion into the current layout cell with the
// element's placement (the cell becomes the current layout cell), and "<id>.visible" ("Hide;Show")
// when referenced. Null when one of these failed (the cell stays inserted).
GUI::CLightWidgetLayoutCell* CreateLightWidgetLayoutCell(CSkinUIElementsHandler& handler, GUI::ILightWidget& widget,
                                                         const Containers::IConstNamedAttributes& attributes,
                                                         const Core::C2DSize& size, bool fitWidth, bool fitHeight,
                                                         bool applySize);
GUI::CWidgetLayoutCell* CreateWidgetLayoutCell(CSkinUIElementsHandler& handler, GUI::IWidget& widget,
                                               const Containers::IConstNamedAttributes& attributes,
                                               const Core::C2DSize& size, bool fitWidth, bool fitHeight,
                                               bool applySize);

// The native widget's cell; with the open flag, a widget not yet created is queued for opening
// and handed to the skin data (which owns it from then on). Then the widget becomes the native
// parent of the elements nested in it. False when the cell step failed.
bool PlaceNativeWidget(CSkinUIElementsHandler& handler, GUI::ICreatableWidget& widget,
                       const Containers::IConstNamedAttributes& attributes, const Core::C2DSize& size, bool fitWidth,
                       bool fitHeight, bool applySize, bool open);

// A windowless widget shown through its own native adapter: the adapter's cell, its opening,
// and the adapter and the widget as the parents of the nested elements ("opengl" "true" or "1"
// sets the OpenGL flag, else the current one is kept).
bool PlaceWidgetAdapter(CSkinUIElementsHandler& handler, GUI::ICreatableWidget& adapter, GUI::ILightWidget& widget,
                        const Containers::IConstNamedAttributes& attributes, const Core::C2DSize& size, bool fitWidth,
                        bool fitHeight, bool applySize);

// Queues the widget's opening in the current parent (light widget, else native widget, else
// window) with the current layout context's open context, on the innermost open list, else the
// handler's default list, else the skin data's. Nothing with the no-widget flag or without a
// parent.
void QueueOpenWidget(CSkinUIElementsHandler& handler, GUI::IChildCreate& widget);

} // namespace Vantry::AppEngine
