#pragma once

// The last steps of every widget element: the attributes all widgets understand, and the
// widget's live state published as model objects named by the element's "id", a dot and the
// property name, each made only when the skin refers to it.

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::DataModel::Controls {
class CParamControl;
}

namespace Vantry::GUI {
class CWidget;
class IWidgetBase;
} // namespace Vantry::GUI

namespace Vantry::Graphics {
class I2DGraphics;
}

namespace Vantry::AppEngine {

class CSkinUIElementsHandler;

// The opacity of an "opacity" text: a leading number (1 without one), divided by 100 when the
// text holds "%" (100 % without one), "true" 1 and "false" 0, clamped to [0, 1].
double ParseOpacityText(const char* pText);

// Applies "cursor", "visible", "auto_focus", "accept_focus", "enabled" and "opacity" to the
// widget; then, with an "id", publishes the referenced ones of ".mouse_over",
// ".mouse_position.x" and ".y", ".mouse_screen_position.x" and ".y", ".mouse_down",
// ".mouse_wheel_up", ".mouse_wheel_down", ".key_pressed" and ".key_released" (each with its
// ".characters" and ".key"), ".focus" and ".opacity", in that order, in the handler's model.
// False once a registration or an object-info reading failed; nothing further is published
// then. The drag image is the picture a drag from the widget shows (may be null).
bool ExposeWidgetProperties(CSkinUIElementsHandler& handler, GUI::IWidgetBase& widget,
                            const Containers::IConstNamedAttributes& attributes, Graphics::I2DGraphics* pDragImage);

// The native widget's drawing mode ("offscreen_type": "card" 1, "none" 0, else 2; "anti_flicker"
// or "buffered" other than "true" or "1" give 0), immediate redraw when the skin's refresh
// priority is high, its drag image when it is a drag source, then ExposeWidgetProperties.
bool ApplyNativeWidgetAttributes(CSkinUIElementsHandler& handler, GUI::CWidget& widget,
                                 const Containers::IConstNamedAttributes& attributes);

// Publishes the control's normalised position as "<id>." + prefix + "value" when the skin refers
// to it: a writable real param from 0 to 1 whose writes go through the control's gesture. True
// without an id or when not referenced; else the registration's result.
bool ExposeControlValue(CSkinUIElementsHandler& handler, DataModel::Controls::CParamControl& control,
                        const Containers::IConstNamedAttributes& attributes, const char* pPrefix);

} // namespace Vantry::AppEngine
