// The param control elements: drawn and invisible knobs, sliders, meters, buttons, toggle switches
// and menu buttons, each bound to one param of the skin's model by identifier.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/ParamViewerConfigReaders.h"
#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"
#include "Vantry/AppEngine/SkinUI/WidgetStateReaders.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamDropDownList.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamKnob.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamMeter.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamToggleSwitch.h"
#include "Vantry/DataModel/GUIWidgets/CGUIInvisibleParamLinearSlider.h"
#include "Vantry/DataModel/GUIWidgets/CSkinLinearParamSlider.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/Graphics/CImageCatalog.h"
#include "Vantry/Graphics/IBitmap.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
namespace GW = DataModel::GUIWidgets;

namespace {

// One state image: the name parts after the base attribute, and the state index it fills.
struct SStateImage
{
    // Raw pointers that are not copied, so the texts must live as long as the tables below; string
    // literals do.
    std::vector<const char*> suffixes;
    // The number the graphics and catalogs know the state by. It is independent of the entry's
    // position in its table.
    int state;
};

// Normal, disabled, mouse over, focused, pushed.
const std::vector<SStateImage>& PushableStates()
{
    // Built at the first call and kept until the program ends, so the returned reference can be
    // held freely. The empty suffix stands for the plain attribute name.
    static const std::vector<SStateImage> states = {
        {{""}, 1}, {{"_disabled"}, 0}, {{"_hover"}, 3}, {{"_focus"}, 2}, {{"_pushed"}, 4}};
    return states;
}

// Active and inactive.
const std::vector<SStateImage>& MeterStates()
{
    // Meters take no input from the mouse or keyboard here, so a "_hover", "_focus" or "_pushed"
    // image given for one is not loaded.
    static const std::vector<SStateImage> states = {{{""}, 1}, {{"_disabled"}, 0}};
    return states;
}

// Loads each state's image; the installer receives the image, its mouse mask and whether it has
// alpha. A state without an image stays empty.
template <class Install>
void LoadStateImages(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, const char* pBase,
                     const char* pPart, const std::vector<SStateImage>& states, Install install)
{
    for (const SStateImage& entry : states)
    {
        // The name is put together from base, part and suffix, in that order. For the base
        // "image", the part "_selected" and the suffix "_hover", the parts are "image",
        // "_selected", "_hover"; with a null part they are "image", "_hover".
        std::vector<const char*> parts{pBase};
        if (pPart)
            parts.push_back(pPart);
        parts.insert(parts.end(), entry.suffixes.begin(), entry.suffixes.end());
        Graphics::ISharedBitmap* pImage = nullptr;
        Graphics::ISharedBitmap* pMask = nullptr;
        const bool alpha = LoadImageWithMasks(handler, attributes, parts, pImage, pMask);
        // Takes over the two bitmaps that LoadImageWithMasks returned through raw pointers, so
        // they are freed at the end of the pass whether or not they were installed.
        const std::unique_ptr<Graphics::ISharedBitmap> image(pImage);
        const std::unique_ptr<Graphics::ISharedBitmap> mask(pMask);
        // The installer gets a reference that is valid during the call alone, and a null mask when
        // there is none. A mask without an image is dropped.
        if (image)
            install(entry.state, *image, mask.get(), alpha);
    }
}

void LoadFilmStripStates(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                         GW::CParamFilmStripGraphics& graphics, const std::vector<SStateImage>& states)
{
    // The lambda runs inside LoadStateImages and is not kept, so capturing the graphics by
    // reference is enough. The alpha flag chooses the setter, as an image with alpha goes in by a
    // call of its own.
    LoadStateImages(handler, attributes, "image", nullptr, states,
                    [&graphics](int state, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask,
                                bool alpha) {
                        if (alpha)
                            graphics.SetStateAlphaImage(state, image, pMask, 255);
                        else
                            graphics.SetStateImage(state, image, pMask);
                    });
}

void LoadCatalogStates(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                       Graphics::CImageCatalog& catalog, const char* pBase, const char* pPart,
                       const std::vector<SStateImage>& states)
{
    // The same choice by alpha as in LoadFilmStripStates, but the images go to a catalog. The base
    // and the part come from the caller, because one linear control fills three catalogs.
    LoadStateImages(handler, attributes, pBase, pPart, states,
                    [&catalog](int state, const Graphics::ISharedBitmap& image, const Graphics::ISharedBitmap* pMask,
                               bool alpha) {
                        if (alpha)
                            catalog.SetAlphaImage(state, image, pMask, 255);
                        else
                            catalog.SetNormalImage(state, image, pMask);
                    });
}

// The gauge's unselected and selected tracks and the thumb, each in the states given.
template <class Graphics>
void LoadLinearStates(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, Graphics& graphics,
                      const std::vector<SStateImage>& states)
{
    // The unselected track reads "image", the selected one "image" with "_selected", and the thumb
    // "thumb_image", each followed by the state suffix. Inside this template the name Graphics is
    // the type parameter and hides the Graphics namespace, so a type of that namespace cannot be
    // named here without further qualification.
    LoadCatalogStates(handler, attributes, graphics.GetGauge().GetOffCatalog(), "image", nullptr, states);
    LoadCatalogStates(handler, attributes, graphics.GetGauge().GetOnCatalog(), "image", "_selected", states);
    LoadCatalogStates(handler, attributes, graphics.GetThumb().GetCatalog(), "thumb_image", nullptr, states);
}

// Normal, disabled, mouse over, focused: the slider has no pushed images.
const std::vector<SStateImage>& SliderStates()
{
    // A table of its own without state 4, so a "_pushed" image given for a slider is not loaded.
    static const std::vector<SStateImage> states = {{{""}, 1}, {{"_disabled"}, 0}, {{"_hover"}, 3}, {{"_focus"}, 2}};
    return states;
}

// "ctrl" exactly gives Ctrl (3); anything else, or nothing, Alt (0).
int ReadResetModifierKey(const IConstNamedAttributes& attributes)
{
    return AttributeEquals(attributes, "reset_modifier_key", "ctrl") ? 3 : 0;
}

bool ReadReverseMouseWheel(const IConstNamedAttributes& attributes)
{
    return AttributeEquals(attributes, "reverse_mouse_wheel", "true");
}

// A missing attribute or another text means vertical; there is no check for "vertical" itself.
bool ReadHorizontal(const IConstNamedAttributes& attributes, const char* pName)
{
    return AttributeEquals(attributes, pName, "horizontal");
}

// Pixels per skin unit. ToPixels multiplies by it and ToSkinUnits divides by it, so both must be
// given the same scale within one element.
double PixelScale(const CSkinUIElementsHandler& handler)
{
    return handler.GetScaling() * handler.GetCurrentScaleFactor();
}

int ToPixels(int units, double scale)
{
    // Rounding makes the way there and back inexact: at a scale of 0.5, 3 units are 1.5 pixels,
    // and neither 1 nor 2 pixels turns back into 3 units.
    return RoundSkinValue(units * scale);
}

// A pixel size in skin units; 0 x 0 without a positive scale.
Core::C2DSize ToSkinUnits(const Core::C2DSize& pixels, double scale)
{
    // Written as a negated "greater than" so that a scale that is not a number is caught too;
    // "scale <= 0.0" would let it through to the division.
    if (!(scale > 0.0))
        return Core::C2DSize(0, 0);
    return Core::C2DSize(RoundSkinValue(pixels.GetWidth() / scale), RoundSkinValue(pixels.GetHeight() / scale));
}

// "width" and "height" of an invisible control: -1 (or absent) is not given, any other negative
// value gives 0.
struct SControlSize
{
    // Kept as read, -1 included, because IsWidthGiven depends on that mark. Code that needs a real
    // size goes through Units.
    int width;
    int height;

    bool IsWidthGiven() const { return width != -1; }
    bool IsHeightGiven() const { return height != -1; }
    // Width -1 with height 40 gives 0 x 40, the width not given. Width -5 also gives 0 but counts
    // as given.
    Core::C2DSize Units() const { return Core::C2DSize(std::max(width, 0), std::max(height, 0)); }
};

SControlSize ReadControlSize(const IConstNamedAttributes& attributes)
{
    return SControlSize{GetIntAttribute(attributes, "width", -1), GetIntAttribute(attributes, "height", -1)};
}

// The pixel range when "pixel_range" is not -1.
template <class Widget>
void ReadPixelRange(const IConstNamedAttributes& attributes, Widget& widget, double scale)
{
    // 0 is a given range and is passed on; -1 or no attribute leaves the widget's own range in
    // place.
    const int range = GetIntAttribute(attributes, "pixel_range", -1);
    if (range != -1)
        widget.SetPixelRange(ToPixels(range, scale));
}

// The gauge and thumb sized to their images, the graphics to the extent they need, then
// "width" and "height" replacing the sides they give.
template <class Graphics>
void SizeLinearGraphics(const IConstNamedAttributes& attributes, Graphics& graphics, double scale)
{
    // The images have to be loaded before this call, and SetSize has to follow it, since the
    // extent is computed from the gauge and thumb that were just sized.
    graphics.SizeToImages();
    graphics.SetSize(graphics.ComputeCursorExtent());
    const SControlSize given = ReadControlSize(attributes);
    // With neither side given the extent stays in pixels as computed. The way through skin units
    // below would round it twice for nothing.
    if (!given.IsWidthGiven() && !given.IsHeightGiven())
        return;
    // The given sides are in skin units, so the extent is converted, adjusted and converted back.
    // At a scale of 2, an extent of 200 x 40 pixels is 100 x 20 units; a height of 30 makes that
    // 100 x 30, and the graphics become 200 x 60 pixels.
    Core::C2DSize units = ToSkinUnits(graphics.GetSize(), scale);
    if (given.IsWidthGiven())
        units.SetWidth(given.width);
    if (given.IsHeightGiven())
        units.SetHeight(given.height);
    graphics.SetSize(Core::C2DSize(ToPixels(units.GetWidth(), scale), ToPixels(units.GetHeight(), scale)));
}

// Publishes "<id>.loop" ("false;true") over the button's loop flag when the skin refers to it.
template <class LoopParam, class Button>
bool PublishLoop(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, Button& button)
{
    const char* pId = attributes.GetValue("id");
    // Having no id, or an id whose loop value the skin does not refer to, is not an error: the
    // result is true and no param is made.
    if (!pId || !*pId)
        return true;
    // An element with the id "play" publishes its flag as "play.loop".
    const std::string id = std::string(pId) + ".loop";
    CSkinModelFactory& factory = handler.GetModelFactory();
    if (!factory.GetReferencedIds().Contains(id.c_str()))
        return true;
    // The param reads and writes the flag through the button's own getter and setter and holds no
    // copy that could drift from it. It works on the button's address, so the button must outlive
    // it.
    auto* pParam = new LoopParam(&button, &Button::GetLoop, &Button::SetLoop);
    DataModel::Objects::CParamInfo& info = pParam->GetDescription();
    info.SetName("Loop");
    // The place of this call matters. The name is set before it, so the attributes can replace it;
    // the range, the value texts, the default and the type are set after it and so hold whatever
    // the attributes say.
    const bool read = factory.ReadPrefixedObjectInfo(info, attributes, "loop");
    info.SetMin(0.0);
    info.SetMax(1.0);
    info.SetValueToText(new DataModel::Objects::CEnumToText("false;true", 0), true);
    // The default is the flag as it stands now, so the caller must have applied the "loop"
    // attribute with SetLoop before it calls PublishLoop.
    info.SetDefault(button.GetLoop() ? 1.0 : 0.0);
    info.SetType(DataModel::Objects::eParamTypeBoolean);
    // Registered even when reading the description failed; the failure is still returned through
    // read.
    const bool registered = factory.GetSkinModel().AddParam(id.c_str(), pParam, &factory.GetReferencedIds(), 1);
    return read && registered;
}

// Inserts with the size of the widget's graphics in skin units, both sizes given.
bool InsertSizedFromGraphics(CSkinUIElementsHandler& handler, GUI::ILightWidget* pWidget,
                             const IConstNamedAttributes& attributes, bool mouseSensitive, double scale)
{
    // The size of the graphics must be final by now, as it is taken over here in pixels and turned
    // into skin units. Both not-given flags are false because the images have settled the size.
    const Core::C2DSize size = ToSkinUnits(pWidget->GetGraphics().GetSize(), scale);
    return handler.InsertWidget(pWidget, attributes, mouseSensitive, size, false, false, true, true);
}

// Inserts with "width" and "height", each flagged as not given when -1.
bool InsertSizedFromAttributes(CSkinUIElementsHandler& handler, GUI::ILightWidget* pWidget,
                               const IConstNamedAttributes& attributes, const SControlSize& size)
{
    // The size stays in skin units, so no scale is needed. A missing side goes in as 0 together
    // with its flag, which is the opposite of IsWidthGiven or IsHeightGiven.
    return handler.InsertWidget(pWidget, attributes, true, size.Units(), !size.IsWidthGiven(),
                                !size.IsHeightGiven(), true, true);
}

} // namespace

bool CSkinUIElementsHandler::OnImageParamButtonStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PixelScale(*this);
    // Held by a raw pointer until the insertion on the last line. Failed reads are gathered in
    // result instead of returning early, which would leak the widget. The other elements of this
    // kind follow the same pattern.
    auto* pWidget = new GW::CGUIImageParamButton();
    GW::CParamKnobGraphics& graphics = pWidget->GetKnobGraphics();
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    graphics.SetImagesCount(GetIntAttribute(attributes, "images_count", 2));
    // The orientation is touched for "horizontal" alone; otherwise the graphics keep the one they
    // start with.
    if (ReadHorizontal(attributes, "image_orientation"))
        graphics.SetImageOrientation(0);
    // The button loops unless "loop" is false. This has to come before PublishLoop, which takes
    // the flag as the default of the published param.
    pWidget->SetLoop(!IsAttributeFalse(attributes, "loop"));
    pWidget->GetUserControl().SetResetModifierKey(ReadResetModifierKey(attributes));
    bool result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    // The read comes first and "&& result" second, so an earlier failure does not stop this
    // attribute from being applied. The same order is used for the later results.
    result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetUserControl(), attributes, "default_keys_") && result;
    LoadFilmStripStates(*this, attributes, graphics, PushableStates());
    // Comes after the count, the orientation and the images are in place, and before
    // InsertSizedFromGraphics, which takes the widget's size from what this leaves.
    graphics.SizeToImages();
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    // The param class is named by the caller because it is built on this button type's member
    // functions; the invisible button uses another one.
    result = PublishLoop<CImageButtonLoopParam>(*this, attributes, *pWidget) && result;
    return InsertSizedFromGraphics(*this, pWidget, attributes, true, scale) && result;
}

bool CSkinUIElementsHandler::OnImageParamToggleSwitchStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PixelScale(*this);
    auto* pWidget = new GW::CGUIImageParamToggleSwitch();
    bool result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetUserControl(), attributes, "default_keys_") && result;
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    // There is no SizeToImages call in this method, so the size that InsertSizedFromGraphics takes
    // below is the one the graphics have after this call.
    ReadImageStates(*this, pWidget->GetImageGraphics(), attributes);
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    return InsertSizedFromGraphics(*this, pWidget, attributes, true, scale) && result;
}

bool CSkinUIElementsHandler::OnInvisibleParamToggleSwitchStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pWidget = new GW::CGUIInvisibleParamToggleSwitch();
    bool result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetUserControl(), attributes, "default_keys_") && result;
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    // There are no images to take a size from, so "width" and "height" are the sole source and go
    // to InsertWidget in skin units.
    const SControlSize size = ReadControlSize(attributes);
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    return InsertSizedFromAttributes(*this, pWidget, attributes, size) && result;
}

bool CSkinUIElementsHandler::OnImageParamSliderStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PixelScale(*this);
    auto* pWidget = new GW::CSkinLinearParamSlider();
    GW::CSkinParamLinearSliderGraphics& graphics = pWidget->GetSliderGraphics();
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    // -1 (unlimited) included; the control configuration sets it again only when given.
    pWidget->GetControl().SetStepsCount(GetIntAttribute(attributes, "positions_count", -1));
    pWidget->SetHorizontal(ReadHorizontal(attributes, "orientation"));
    // The slider has a mouse target where the other elements here have a mouse or user control, so
    // the modifier key and the wheel direction are set there.
    pWidget->GetSliderMouseTarget().SetResetModifierKey(ReadResetModifierKey(attributes));
    pWidget->GetSliderMouseTarget().SetReverseMouseWheel(ReadReverseMouseWheel(attributes));
    bool result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetKeyboardControl(), attributes, "default_keys_");
    result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr) && result;
    graphics.SetMarginBefore(ToPixels(GetIntAttribute(attributes, "margin_before", 0), scale));
    graphics.SetMarginAfter(ToPixels(GetIntAttribute(attributes, "margin_after", 0), scale));
    // Converts a centre to pixels but passes -1 through as the mark for "not given"; scaled by 2
    // it would become -2 and lose that meaning. With "h_center" 10, no "v_center" and a scale of
    // 1.5 the point is (15, -1).
    auto center = [&attributes, scale](const char* pX, const char* pY) {
        const int x = GetIntAttribute(attributes, pX, -1);
        const int y = GetIntAttribute(attributes, pY, -1);
        return Core::C2DPoint(x == -1 ? -1 : ToPixels(x, scale), y == -1 ? -1 : ToPixels(y, scale));
    };
    graphics.SetGaugeCenter(center("h_center", "v_center"));
    graphics.SetThumbCenter(center("thumb_h_center", "thumb_v_center"));
    // The images must be in the catalogs before SizeLinearGraphics sizes the gauge and thumb to
    // them. The orientation, margins and centres are set by then too, so the extent is computed
    // from the final layout.
    LoadLinearStates(*this, attributes, graphics, SliderStates());
    SizeLinearGraphics(attributes, graphics, scale);
    ReadPixelRange(attributes, *pWidget, scale);
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    // SizeLinearGraphics has already worked "width" and "height" into the graphics, so the size is
    // taken from them and not from the attributes again.
    return InsertSizedFromGraphics(*this, pWidget, attributes, true, scale) && result;
}

bool CSkinUIElementsHandler::OnInvisibleParamSliderStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PixelScale(*this);
    auto* pWidget = new GW::CGUIInvisibleParamLinearSlider();
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    pWidget->SetHorizontal(ReadHorizontal(attributes, "orientation"));
    pWidget->GetMouseControl().SetResetModifierKey(ReadResetModifierKey(attributes));
    pWidget->GetMouseControl().SetReverseMouseWheel(ReadReverseMouseWheel(attributes));
    bool result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetKeyboardControl(), attributes, "default_keys_") && result;
    const SControlSize size = ReadControlSize(attributes);
    // With neither side given the graphics keep their own size. With one given the other becomes
    // 0: a width of 120 alone at a scale of 2 sets 240 x 0 pixels.
    if (size.IsWidthGiven() || size.IsHeightGiven())
        pWidget->GetGraphics().SetSize(
            Core::C2DSize(ToPixels(size.Units().GetWidth(), scale), ToPixels(size.Units().GetHeight(), scale)));
    ReadPixelRange(attributes, *pWidget, scale);
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    // InsertWidget gets the same size again in skin units, with flags for the missing sides that
    // the pixel size above cannot carry.
    return InsertSizedFromAttributes(*this, pWidget, attributes, size) && result;
}

bool CSkinUIElementsHandler::OnImageParamMeterStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PixelScale(*this);
    auto* pWidget = new GW::CGUIImageParamMeter();
    GW::CGUIImageParamMeterGraphics& graphics = pWidget->GetMeterGraphics();
    // A meter has a viewer in place of a control: it shows the param and does not change it. That
    // is why no control configuration, modifier key or "default_keys_" is read here.
    QueueConnectCommand("param_id", pWidget->GetViewer(), attributes);
    graphics.SetImagesCount(GetIntAttribute(attributes, "images_count", 2));
    if (ReadHorizontal(attributes, "image_orientation"))
        graphics.SetImageOrientation(0);
    const bool result = ExposeParamViewerValue(*this, pWidget->GetViewer(), attributes);
    // Loads the active and inactive strips alone; the image count and orientation set above apply
    // to both.
    LoadFilmStripStates(*this, attributes, graphics, MeterStates());
    graphics.SizeToImages();
    // false makes the meter insensitive to the mouse, unlike the knob that shares the film strip
    // loading.
    return InsertSizedFromGraphics(*this, pWidget, attributes, false, scale) && result;
}

bool CSkinUIElementsHandler::OnImageParamLinearMeterStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PixelScale(*this);
    auto* pWidget = new GW::CGUIImageParamLinearMeter();
    GW::CGUIImageParamLinearMeterGraphics& graphics = pWidget->GetMeterGraphics();
    QueueConnectCommand("param_id", pWidget->GetViewer(), attributes);
    // The graphics lay the gauge and thumb out along the gauge's orientation.
    graphics.SetHorizontal(ReadHorizontal(attributes, "orientation"));
    // Takes the place that ReadParamControlAttributes has in the controls; its result is what the
    // meter reports apart from the insertion.
    const bool result = ExposeParamViewerValue(*this, pWidget->GetViewer(), attributes);
    graphics.SetMarginBefore(ToPixels(GetIntAttribute(attributes, "margin_before", 0), scale));
    graphics.SetMarginAfter(ToPixels(GetIntAttribute(attributes, "margin_after", 0), scale));
    // Shares the gauge and thumb loading with the slider but with two states, so up to six images
    // are read: two for each track and two for the thumb.
    LoadLinearStates(*this, attributes, graphics, MeterStates());
    // Needs the orientation, the margins and the images set above; moved up, it would size the
    // graphics from an unfinished layout.
    SizeLinearGraphics(attributes, graphics, scale);
    return InsertSizedFromGraphics(*this, pWidget, attributes, false, scale) && result;
}

bool CSkinUIElementsHandler::OnImageParamKnobStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PixelScale(*this);
    auto* pWidget = new GW::CGUIImageParamKnob();
    GW::CParamKnobGraphics& graphics = pWidget->GetKnobGraphics();
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    // Without "images_count" the strip is taken to hold 2 images, the same default as for the
    // button and the meter.
    graphics.SetImagesCount(GetIntAttribute(attributes, "images_count", 2));
    bool result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetKeyboardControl(), attributes, "default_keys_") && result;
    ReadPixelRange(attributes, *pWidget, scale);
    pWidget->GetMouseControl().SetResetModifierKey(ReadResetModifierKey(attributes));
    pWidget->GetMouseControl().SetReverseMouseWheel(ReadReverseMouseWheel(attributes));
    // The direction of the knob's control, separate from "image_orientation" below, which concerns
    // the image strip. One can be horizontal without the other.
    pWidget->SetHorizontal(ReadHorizontal(attributes, "orientation"));
    if (ReadHorizontal(attributes, "image_orientation"))
        graphics.SetImageOrientation(0);
    LoadFilmStripStates(*this, attributes, graphics, PushableStates());
    // "width" and "height" are not read by this method; the knob's size comes from its images.
    graphics.SizeToImages();
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    return InsertSizedFromGraphics(*this, pWidget, attributes, true, scale) && result;
}

bool CSkinUIElementsHandler::OnInvisibleParamKnobStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PixelScale(*this);
    auto* pWidget = new GW::CGUIInvisibleParamKnob();
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    bool result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetKeyboardControl(), attributes, "default_keys_") && result;
    // This range does not depend on the size below: a small knob can be given a long pixel range.
    ReadPixelRange(attributes, *pWidget, scale);
    pWidget->GetMouseControl().SetResetModifierKey(ReadResetModifierKey(attributes));
    pWidget->GetMouseControl().SetReverseMouseWheel(ReadReverseMouseWheel(attributes));
    pWidget->SetHorizontal(ReadHorizontal(attributes, "orientation"));
    const SControlSize size = ReadControlSize(attributes);
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    // Differs from the image knob in having no strip to measure, so a side missing in the skin is
    // passed on as not given and not filled in here.
    return InsertSizedFromAttributes(*this, pWidget, attributes, size) && result;
}

bool CSkinUIElementsHandler::OnImageParamMenuButtonStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PixelScale(*this);
    auto* pWidget = new GW::CGUIImageParamDropDownList();
    bool result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    // The drop-down control receives the "default_keys_" setting, where a knob or slider uses its
    // keyboard control.
    result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetDropDownControl(), attributes, "default_keys_") && result;
    // The format goes to the text viewer of the menu action, not to the control, because that
    // viewer is what turns values into text.
    m_ModelFactory.ReadValueFormat(pWidget->GetMenuAction().GetTextViewer().GetTextObject(), attributes);
    // Just the wheel direction is read for the menu button; "reset_modifier_key" is not looked at
    // here.
    pWidget->GetDropDownControl().SetReverseMouseWheel(ReadReverseMouseWheel(attributes));
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    // The images go in before InsertSizedFromGraphics, which takes the button's size from these
    // graphics.
    ReadImageStates(*this, pWidget->GetImageGraphics(), attributes);
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    return InsertSizedFromGraphics(*this, pWidget, attributes, true, scale) && result;
}

bool CSkinUIElementsHandler::OnInvisibleParamMenuButtonStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pWidget = new GW::CGUIInvisibleParamDropDownList();
    bool result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetDropDownControl(), attributes, "default_keys_") && result;
    // Needed although the button itself shows nothing: the menu action has a text viewer here too,
    // with the same value format attributes as the image version.
    m_ModelFactory.ReadValueFormat(pWidget->GetMenuAction().GetTextViewer().GetTextObject(), attributes);
    pWidget->GetDropDownControl().SetReverseMouseWheel(ReadReverseMouseWheel(attributes));
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    const SControlSize size = ReadControlSize(attributes);
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    // The result of the insertion is combined with the earlier ones last, so the button is
    // inserted even when one of its attributes could not be read.
    return InsertSizedFromAttributes(*this, pWidget, attributes, size) && result;
}

bool CSkinUIElementsHandler::OnInvisibleParamButtonStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pWidget = new GW::CGUIInvisibleParamButton();
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    // Set before PublishLoop for the same reason as in the image button: the flag at that moment
    // becomes the published default.
    pWidget->SetLoop(!IsAttributeFalse(attributes, "loop"));
    bool result = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    result = m_ModelFactory.ReadEnabledAttribute(pWidget->GetUserControl(), attributes, "default_keys_") && result;
    const SControlSize size = ReadControlSize(attributes);
    result = ExposePushedState(*this, pWidget->GetPushableState(), attributes) && result;
    // Publishes "<id>.loop" under the same rules as the image button, so a skin can refer to the
    // value without knowing which kind of button stands behind it.
    result = PublishLoop<CInvisibleButtonLoopParam>(*this, attributes, *pWidget) && result;
    return InsertSizedFromAttributes(*this, pWidget, attributes, size) && result;
}

} // namespace Vantry::AppEngine
