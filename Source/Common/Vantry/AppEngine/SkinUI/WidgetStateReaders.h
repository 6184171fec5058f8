#pragma once

// Readers of widget state that elements publish as params of the skin's model: the pushed
// state of pressable widgets and the common attributes of 3D objects.

#include "Vantry/Containers/IConstNamedAttributes.h"

namespace Vantry::DataModel::GUIWidgets {
class CPushableWidgetState;
class I3DObject;
} // namespace Vantry::DataModel::GUIWidgets

namespace Vantry::AppEngine {

class CSkinUIElementsHandler;

// Publishes "<id>.pushed" ("up;down"): it can be read and linked, not written through the
// model. True without an id or when the skin does not reference it.
bool ExposePushedState(CSkinUIElementsHandler& handler, DataModel::GUIWidgets::CPushableWidgetState& state,
                       const Containers::IConstNamedAttributes& attributes);

// "opacity" (default 1), "visible" (unless "false" or "0"), "x_position", "y_position" and
// "z_position" (default 0); with an id, publishes "<id>.opacity" and "<id>.visible", named by
// their full ids. False when a publication failed.
bool Read3DObjectAttributes(CSkinUIElementsHandler& handler, DataModel::GUIWidgets::I3DObject& object,
                            const Containers::IConstNamedAttributes& attributes);

// The attribute prefix + "draw_style": "points" 0, "wireframe" 1, anything else or none 2.
int ReadDrawStyle(const Containers::IConstNamedAttributes& attributes, const char* pPrefix);

} // namespace Vantry::AppEngine
