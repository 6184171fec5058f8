/*
 * Turns element attributes into widget and 3D object state, and offers that state to the skin's
 * model as params. Both publishing functions build a local publisher, which makes a param only for
 * an id the model references and keeps the first failure as the result. For 3D objects the
 * attributes are applied first, so the published defaults are read back from the object itself.
 */
#include "Vantry/AppEngine/SkinUI/WidgetStateReaders.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/SkinUI/WidgetStatePublisher.h"
#include "Vantry/DataModel/GUIWidgets/CPushableWidgetState.h"
#include "Vantry/DataModel/GUIWidgets/I3DObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::GUIWidgets::CPushableWidgetState;
using DataModel::GUIWidgets::I3DObject;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;

namespace {

// Within the float range; what is not a number counts as opaque.
float ToOpacity(double opacity)
{
    // NaN is tested first because std::clamp would hand it through. The bounds are wider than 0 to
    // 1, so 1.5 passes unchanged while infinity becomes 2.
    return std::isnan(opacity) ? 1.0f : static_cast<float>(std::clamp(opacity, -1.0, 2.0));
}

// A coordinate within the float range (non-finite values give 0).
float ToCoordinate(double value)
{
    // Infinity gives 0, not the bound, while a finite 1e300 becomes 1e30, since a double beyond
    // the float range has no defined conversion.
    return std::isfinite(value) ? static_cast<float>(std::clamp(value, -1.0e30, 1.0e30)) : 0.0f;
}

} // namespace

bool ExposePushedState(CSkinUIElementsHandler& handler, CPushableWidgetState& state,
                       const IConstNamedAttributes& attributes)
{
    CWidgetStatePublisher publisher(handler, attributes);
    SPublishedParam description{"Pushed", DataModel::Objects::eParamTypeBoolean, 0.0, 1.0, "up;down"};
    description.readsInfo = false;
    // The lambda runs only when "<id>.pushed" is referenced. Passing true for readOnly registers
    // the param as const, even though the wrapper is given a setter.
    publisher.Publish("pushed", description, state.IsPushed() ? 1.0 : 0.0, true, [&state] {
                          return new CPushedParam(&state, &CPushableWidgetState::IsPushed,
                                                  &CPushableWidgetState::SetPushed, &state.GetPushedChangedEvent());
                      });
    return publisher.GetResult();
}

bool Read3DObjectAttributes(CSkinUIElementsHandler& handler, I3DObject& object, const IConstNamedAttributes& attributes)
{
    // These setters run even without an id, which only the publishing below needs.
    object.SetOpacity(ToOpacity(GetDoubleAttribute(attributes, "opacity", 1.0)));
    object.SetVisible(!IsAttributeFalse(attributes, "visible"));
    object.SetPosition(ToCoordinate(GetDoubleAttribute(attributes, "x_position", 0.0)),
                       ToCoordinate(GetDoubleAttribute(attributes, "y_position", 0.0)),
                       ToCoordinate(GetDoubleAttribute(attributes, "z_position", 0.0)));

    CWidgetStatePublisher publisher(handler, attributes);
    publisher.Publish("opacity", {nullptr, DataModel::Objects::eParamTypeReal, 0.0, 1.0}, object.GetOpacity(), false,
                      [&object] {
                          return new C3DObjectFloatParam(&object, &I3DObject::GetOpacity, &I3DObject::SetOpacity);
                      });
    // Skipped when publishing the opacity failed, as the publisher then returns an empty id.
    publisher.Publish("visible", {nullptr, DataModel::Objects::eParamTypeBoolean, 0.0, 1.0, "false;true"},
                      object.IsVisible() ? 1.0 : 0.0, false,
                      [&object] {
                          return new C3DObjectBoolParam(&object, &I3DObject::IsVisible, &I3DObject::SetVisible);
                      });
    return publisher.GetResult();
}

int ReadDrawStyle(const IConstNamedAttributes& attributes, const char* pPrefix)
{
    // The prefix is joined without a separator, so "front_" reads "front_draw_style"; null reads
    // plain "draw_style".
    const std::string name = std::string(pPrefix ? pPrefix : "") + "draw_style";
    const char* pStyle = attributes.GetValue(name.c_str());
    // The match is exact and case-sensitive: "Points" falls through to 2.
    if (pStyle && std::strcmp(pStyle, "points") == 0)
        return 0;
    if (pStyle && std::strcmp(pStyle, "wireframe") == 0)
        return 1;
    return 2;
}

} // namespace Vantry::AppEngine
