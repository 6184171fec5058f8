/*
 * Configures parameter controls and viewers from the attributes of a skin element, and publishes
 * part of that configuration as element values. ReadParamViewerConfig does the shared work, and
 * the control, single-value, curve and surface readers build on it, with a name prefix keeping
 * several configurations apart in one attribute set. Settings are applied to the target object
 * first and then read back for publication, so the published starting value is what the object
 * really holds. Failures are accumulated rather than acted on at once, so one failed step does not
 * stop the later ones. ReadImageStates stands apart and loads the pictures of a pushable image
 * widget.
 */
#include "Vantry/AppEngine/SkinUI/ParamViewerConfigReaders.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/ElementValuePublication.h"
#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/ICurveViewer.h"
#include "Vantry/DataModel/Controls/IParamViewer.h"
#include "Vantry/DataModel/Controls/IParamViewerConfig.h"
#include "Vantry/DataModel/Controls/ISurfaceViewer.h"
#include "Vantry/DataModel/GUIWidgets/CPushableImageWidgetGraphics.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/Graphics/IBitmap.h"
#include "Vantry/Math/EParamValueCurve.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Controls::IParamViewerConfig;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;

namespace {


// A null prefix counts as empty, because building a std::string from a null pointer is undefined.
// pName has no such guard and must be non-null. "x_" and "zoom" give "x_zoom".
std::string Prefixed(const char* pPrefix, const char* pName)
{
    return std::string(pPrefix ? pPrefix : "") + pName;
}

} // namespace

// Every state is optional: one without an image is skipped and keeps what the widget already had.
// The result is true even if no image was found.
bool ReadImageStates(CSkinUIElementsHandler& handler, DataModel::GUIWidgets::CPushableImageWidgetGraphics& widget,
                     const IConstNamedAttributes& attributes)
{
    // Normal, disabled, mouse over, focused, pushed.
    static const struct
    {
        int state;
        const char* pSuffix;
    } kStates[] = {{1, ""}, {0, "_disabled"}, {3, "_hover"}, {2, "_focus"}, {4, "_pushed"}};
    for (const auto& entry : kStates)
    {
        Graphics::ISharedBitmap* pImage = nullptr;
        Graphics::ISharedBitmap* pMask = nullptr;
        const bool alpha = LoadImageWithMasks(handler, attributes, {"image", entry.pSuffix}, pImage, pMask);
        // Taking ownership straight after the load frees both bitmaps on every way out of the
        // pass, including the continue below when only a mask came back. The widget receives them
        // by reference and pointer, while these owners still delete them at the end of the pass.
        const std::unique_ptr<Graphics::ISharedBitmap> image(pImage);
        const std::unique_ptr<Graphics::ISharedBitmap> mask(pMask);
        if (!image)
            continue;
        if (alpha)
            widget.SetStateAlphaImage(entry.state, *image, mask.get(), 255);
        else
            widget.SetStateImage(entry.state, *image, mask.get());
    }
    // Runs after the loop so that the size is worked out with all the loaded states in place.
    widget.SizeToImages();
    return true;
}

// Returns false if the reverse attribute or any publication fails, yet still carries out every
// step. pPrefix may be null for unprefixed names.
bool ReadParamViewerConfig(CSkinUIElementsHandler& handler, IParamViewerConfig& config,
                           const IConstNamedAttributes& attributes, const char* pPrefix)
{
    auto name = [pPrefix](const char* pName) { return Prefixed(pPrefix, pName); };
    // -1 marks an absent attribute, in which case the config keeps its own step count. The zoom
    // and offset settings below differ: they are overwritten with a default when absent.
    const int positions = GetIntAttribute(attributes, name("positions_count").c_str(), -1);
    if (positions != -1)
        config.SetStepsCount(positions);
    config.SetResponseCurve(
        static_cast<Math::EParamValueCurve>(GetResponseCurveAttribute(attributes, name("response_curve").c_str())));
    // Gets the bare prefix, not a finished name, so the factory receives null here when the caller
    // passed null.
    bool result = handler.GetModelFactory().ReadReverseAttribute(config, attributes, pPrefix);
    config.SetZoom(GetDoubleAttribute(attributes, name("zoom").c_str(), 1.0));
    config.SetZoomOffset(GetDoubleAttribute(attributes, name("offset").c_str(), 0.0));
    config.SetPositionsZoomEnabled(IsAttributeTrue(attributes, name("enable_positions_zoom").c_str()));
    config.SetPositionsZoomBaseFactor(GetIntAttribute(attributes, name("positions_zoom_base_factor").c_str(), 1));
    config.SetMaxPositionsZoom(GetIntAttribute(attributes, name("max_positions_zoom").c_str(), -1));
    config.SetExponential(AttributeEquals(attributes, name("scale").c_str(), "log"));
    // The test is reversed compared with the scale above: the curve stays in use unless the
    // attribute says "false", while the logarithmic scale needs an explicit "log".
    config.SetUseParameterCurve(!AttributeEquals(attributes, name("use_parameter_curve").c_str(), "false"));

    using Shape = SElementValueShape;
    // The call stands left of && so that short-circuiting cannot skip it when result is already
    // false. The initial value comes from the config, not from positions, which may be the -1
    // marker.
    result = PublishElementValue(
                 handler, attributes, name("positions_count"),
                 Shape{DataModel::Objects::eParamTypeInteger, 0.0, double(INT_MAX), nullptr, Shape::kParamInfo},
                 name("positions_count"), config.GetStepsCount(),
                 [&config] {
                     return new CViewerConfigIntParam(&config, &IParamViewerConfig::GetStepsCount,
                                                      &IParamViewerConfig::SetStepsCount);
                 }) &&
             result;
    // Bounds only the published range, 1 to 10 by default; the limit is not stored in the config
    // here.
    const double maxZoom = GetDoubleAttribute(attributes, name("max_zoom").c_str(), 10.0);
    result = PublishElementValue(handler, attributes, name("zoom"),
                                 Shape{DataModel::Objects::eParamTypeReal, 1.0, maxZoom, nullptr, Shape::kParamInfo},
                                 name("zoom"), config.GetZoom(),
                                 [&config] {
                                     // Zoom and offset also hand over their changed events, which
                                     // the step count parameter above does without.
                                     return new CViewerConfigDoubleParam(&config, &IParamViewerConfig::GetZoom,
                                                                 &IParamViewerConfig::SetZoom,
                                                                 &config.GetZoomChangedEvent());
                                 }) &&
             result;
    result = PublishElementValue(handler, attributes, name("offset"),
                                 Shape{DataModel::Objects::eParamTypeReal, 0.0, 1.0, nullptr, Shape::kObjectInfo},
                                 name("offset"), config.GetZoomOffset(),
                                 [&config] {
                                     return new CViewerConfigDoubleParam(&config, &IParamViewerConfig::GetZoomOffset,
                                                                 &IParamViewerConfig::SetZoomOffset,
                                                                 &config.GetZoomOffsetChangedEvent());
                                 }) &&
             result;
    return result;
}

bool ReadParamControlAttributes(CSkinUIElementsHandler& handler, DataModel::Controls::CParamControl& control,
                                const IConstNamedAttributes& attributes, const char* pPrefix)
{
    const bool configured = ReadParamViewerConfig(handler, control, attributes, pPrefix);
    // Absent gives 10, and the lower limit turns 0 or -5 into 1, so the factor is never zero or
    // negative.
    control.SetFineFactor(std::max(1, GetIntAttribute(attributes, Prefixed(pPrefix, "fine_ratio").c_str(), 10)));
    // Kept in its own variable so that exposure and the capture registration below happen even if
    // configuration failed.
    const bool exposed = ExposeControlValue(handler, control, attributes, pPrefix);
    handler.GetSkinData().AddCaptureSource(&control);
    return configured && exposed;
}

bool ExposeParamViewerValue(CSkinUIElementsHandler& handler, DataModel::Controls::IParamViewer& viewer,
                            const IConstNamedAttributes& attributes)
{
    bool result = ReadParamViewerConfig(handler, viewer, attributes, nullptr);
    using Shape = SElementValueShape;
    result = PublishElementValue(
                 handler, attributes, "value",
                 Shape{DataModel::Objects::eParamTypeReal, 0.0, 1.0, nullptr, Shape::kNoInfo}, "", viewer.GetPosition(),
                 [&viewer] {
                     // Only a getter is passed, unlike the config parameters, which also get a
                     // setter.
                     return new CParamViewerDoubleParam(&viewer, &DataModel::Controls::IParamViewer::GetPosition,
                                                     &viewer.GetValueChangedEvent(), &viewer);
                 }) &&
             result;
    return result;
}

// Prefixes stack: "a_" makes the horizontal axis read "a_x_zoom", and a null prefix makes it read
// "x_zoom". The temporary strings live until each call returns, which is long enough for the
// pointer passed down.
bool ReadXYParamViewerConfig(CSkinUIElementsHandler& handler, DataModel::Controls::ICurveViewer& viewer,
                             const IConstNamedAttributes& attributes, const char* pPrefix)
{
    bool result = ReadParamViewerConfig(handler, viewer.GetXConfig(), attributes, Prefixed(pPrefix, "x_").c_str());
    result = ReadParamViewerConfig(handler, viewer.GetYConfig(), attributes, Prefixed(pPrefix, "y_").c_str()) && result;
    viewer.SetVertical(AttributeEquals(attributes, Prefixed(pPrefix, "orientation").c_str(), "vertical"));
    using Shape = SElementValueShape;
    // The order of the names must match the numbers: 0 is horizontal and 1 is vertical, as in the
    // initial value below.
    result = PublishElementValue(
                 handler, attributes, Prefixed(pPrefix, "orientation"),
                 Shape{DataModel::Objects::eParamTypeBoolean, 0.0, 1.0, "horizontal;vertical", Shape::kObjectInfo},
                 Prefixed(pPrefix, "orientation"), viewer.IsVertical() ? 1.0 : 0.0,
                 [&viewer] {
                     return new CCurveViewerBoolParam(&viewer, &DataModel::Controls::ICurveViewer::IsVertical,
                                                      &DataModel::Controls::ICurveViewer::SetVertical);
                 }) &&
             result;
    return result;
}

// Each axis is read even if an earlier one failed, and the result is true only when all three
// succeed.
bool ReadXYZParamViewerConfig(CSkinUIElementsHandler& handler, DataModel::Controls::ISurfaceViewer& viewer,
                              const IConstNamedAttributes& attributes, const char* pPrefix)
{
    bool result = ReadParamViewerConfig(handler, viewer.GetXConfig(), attributes, Prefixed(pPrefix, "x_").c_str());
    result = ReadParamViewerConfig(handler, viewer.GetYConfig(), attributes, Prefixed(pPrefix, "y_").c_str()) && result;
    result = ReadParamViewerConfig(handler, viewer.GetZConfig(), attributes, Prefixed(pPrefix, "z_").c_str()) && result;
    return result;
}

} // namespace Vantry::AppEngine
