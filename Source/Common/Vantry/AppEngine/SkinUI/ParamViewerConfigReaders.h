#pragma once

// The readers that configure param viewers and controls from an element's attributes (axis
// positions, response, zoom and offset, orientation), with the model objects through which a
// skin reads and changes that configuration, and the per-state images of pushable image widgets.
// Every published value is named "<id>." + prefix + property and made only when the skin refers
// to it.

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::DataModel::Controls {
class CParamControl;
class ICurveViewer;
class IParamViewer;
class IParamViewerConfig;
class ISurfaceViewer;
} // namespace Vantry::DataModel::Controls

namespace Vantry::DataModel::GUIWidgets {
class CPushableImageWidgetGraphics;
}

namespace Vantry::AppEngine {

class CSkinUIElementsHandler;

// The images of the normal, disabled, mouse-over, focused and pushed states from "image" and
// its "_disabled", "_hover", "_focus" and "_pushed" forms (each falling back to "image"), then
// the widget sized to them. True.
bool ReadImageStates(CSkinUIElementsHandler& handler, DataModel::GUIWidgets::CPushableImageWidgetGraphics& widget,
                     const Containers::IConstNamedAttributes& attributes);

// "positions_count" (kept when -1 or absent), "response_curve", "reverse", "zoom", "offset",
// "enable_positions_zoom", "positions_zoom_base_factor", "max_positions_zoom", "scale" ("log"),
// "use_parameter_curve", each after the prefix; then the referenced ones of positions_count,
// zoom (up to prefix + "max_zoom", default 10) and offset. False when a reading or a
// publication failed.
bool ReadParamViewerConfig(CSkinUIElementsHandler& handler, DataModel::Controls::IParamViewerConfig& config,
                           const Containers::IConstNamedAttributes& attributes, const char* pPrefix);

// The control's configuration, its fine ratio ("fine_ratio", default 10), its published value,
// and its gestures reported to the skin data as user gestures.
bool ReadParamControlAttributes(CSkinUIElementsHandler& handler, DataModel::Controls::CParamControl& control,
                                const Containers::IConstNamedAttributes& attributes, const char* pPrefix);

// The viewer's configuration, and "<id>.value" (its position, read-only) when referenced.
bool ExposeParamViewerValue(CSkinUIElementsHandler& handler, DataModel::Controls::IParamViewer& viewer,
                            const Containers::IConstNamedAttributes& attributes);

// Both axes (prefix + "x_", prefix + "y_"), "orientation" ("vertical" or horizontal) and the
// referenced "<id>." + prefix + "orientation".
bool ReadXYParamViewerConfig(CSkinUIElementsHandler& handler, DataModel::Controls::ICurveViewer& viewer,
                             const Containers::IConstNamedAttributes& attributes, const char* pPrefix);

// The three axes, prefix + "x_", "y_" and "z_".
bool ReadXYZParamViewerConfig(CSkinUIElementsHandler& handler, DataModel::Controls::ISurfaceViewer& viewer,
                              const Containers::IConstNamedAttributes& attributes, const char* pPrefix);

} // namespace Vantry::AppEngine
