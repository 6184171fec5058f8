// The pads that bind two or three params (six for the zoom selector) to a rectangle of the skin,
// the texts that show or edit one param's value, and the tooltips of params, strings and fixed
// texts.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/ElementValuePublication.h"
#include "Vantry/AppEngine/SkinUI/ParamViewerConfigReaders.h"
#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"
#include "Vantry/AppEngine/SkinUI/WidgetStateReaders.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamJoystick.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTextEditBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamTooltip.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysStringTooltip.h"
#include "Vantry/DataModel/GUIWidgets/CGUIXYZoomSelector.h"
#include "Vantry/DataModel/GUIWidgets/CParamPads.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/GUI/CTooltip.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/IBitmap.h"

#include <climits>
#include <memory>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
namespace GW = DataModel::GUIWidgets;

namespace {

// The order matches the control arrays built in the pad methods: kAxes[i] is the prefix of
// controls[i], and index 2 is the z axis that ConnectEnabledAxes treats apart.
constexpr const char* kAxes[] = {"x_", "y_", "z_"};

// The factor from skin units to pixels: attribute sizes are multiplied by it, and MeasureParamText
// divides by it to come back. With a scaling of 2 and a current factor of 1.5, 10 units are 30
// pixels.
double PadScale(const CSkinUIElementsHandler& handler)
{
    return handler.GetScaling() * handler.GetCurrentScaleFactor();
}

// 3 stands for Ctrl and 0 for Alt. A missing attribute or another text falls back to Alt, so a
// misspelt value gives no error here.
int ReadPadResetModifierKey(const IConstNamedAttributes& attributes)
{
    return AttributeEquals(attributes, "reset_modifier_key", "ctrl") ? 3 : 0;
}

bool ReadPadReverseMouseWheel(const IConstNamedAttributes& attributes)
{
    return AttributeEquals(attributes, "reverse_mouse_wheel", "true");
}

// Presence decides, not content: an "x_param_id" that is there but empty still counts as an axis
// with a param, so its connection is queued and the missing-param warning is not given.
bool HasAxisParam(const IConstNamedAttributes& attributes, const char* pPrefix)
{
    return attributes.GetValue((std::string(pPrefix) + "param_id").c_str()) != nullptr;
}

// The warning of a pad bound to no param; the result is unchanged.
void WarnNotConnected(CSkinUIElementsHandler& handler, const char* pAxes)
{
    // A std::string cannot be built from a null pointer, so a missing element name becomes an
    // empty text.
    const char* pElement = handler.GetParser().GetCurrentElementName();
    const std::string warning =
        std::string(pElement ? pElement : "") + ", not connected to any parameter (" + pAxes + ")";
    handler.LogMessage(1, warning.c_str());
}

// The control configurations of the axes, each with its prefix, connected or not.
template <std::size_t N>
bool ReadAxesConfiguration(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                           DataModel::Controls::CParamControl* const (&controls)[N], const char* const (&prefixes)[N])
{
    bool result = true;
    // The read stands before "&& result" so that the remaining axes are still read after one has
    // failed. Turned round, the first failure would leave the later axes without their
    // configuration.
    for (std::size_t i = 0; i < N; ++i)
        result = ReadParamControlAttributes(handler, *controls[i], attributes, prefixes[i]) && result;
    return result;
}

// The axes of the joystick and the click pad: a missing axis is disabled (z switched off too);
// a present one is connected and reads its "<axis>enabled".
template <class Pad>
bool ConnectEnabledAxes(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, Pad& pad)
{
    // The same order as kAxes, since one index picks both the control and its prefix.
    DataModel::Controls::CParamControl* const controls[] = {&pad.GetXControl(), &pad.GetYControl(),
                                                            &pad.GetZControl()};
    bool result = true;
    for (std::size_t i = 0; i < 3; ++i)
    {
        if (!HasAxisParam(attributes, kAxes[i]))
        {
            if (i == 2)
                pad.SetZEnabled(false);
            // The loop moves on without reading the enabled attribute, so "y_enabled" has no
            // effect here when "y_param_id" is missing.
            controls[i]->SetEnabled(false);
            continue;
        }
        handler.QueueConnectCommand("param_id", *controls[i], attributes, kAxes[i]);
        result = handler.GetModelFactory().ReadEnabledAttribute(*controls[i], attributes, kAxes[i]) && result;
    }
    return result;
}

// "width" and "height" of a pad: -1 (absent) reads as 0 and is flagged as not given, any other
// value stays as it is; the graphics are sized at once.
bool InsertPad(CSkinUIElementsHandler& handler, GUI::ILightWidget* pPad, const IConstNamedAttributes& attributes)
{
    const double scale = PadScale(handler);
    // -1 is the default as well as the mark for "not given", so a written "-1" is treated like a
    // missing attribute.
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    const Core::C2DSize size(width == -1 ? 0 : width, height == -1 ? 0 : height);
    // The graphics take pixels while InsertWidget takes skin units. With width 100, no height and
    // a scale of 1.5, the graphics become 150 x 0, and InsertWidget gets 100 x 0 with the height
    // flagged as not given.
    pPad->GetGraphics().SetSize(Core::C2DSize(RoundSkinValue(size.GetWidth() * scale),
                                              RoundSkinValue(size.GetHeight() * scale)));
    // The two comparisons tell InsertWidget which sides of the size are placeholders; without them
    // a missing side could not be told from a written 0.
    return handler.InsertWidget(pPad, attributes, true, size, width == -1, height == -1, true, true);
}

// "<id>.<axis>pixel_range", over the pad's getter and setter of the axis, when referenced.
bool PublishPixelRange(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                       GW::CParamScratchPad& pad, const char* pAxis, int (GW::CParamScratchPad::*get)() const,
                       void (GW::CParamScratchPad::*set)(int))
{
    // The axis text brings its own underscore: "x_" gives "x_pixel_range", the same name under
    // which OnScratchPadStart reads the attribute.
    const std::string name = std::string(pAxis) + "pixel_range";
    // The current value is fetched through the getter during this call, so a range given in the
    // skin must be set on the pad before. The param made by the lambda works on the pad's address
    // and the two member pointers, so the pad must outlive it.
    return PublishElementValue(
        handler, attributes, name,
        SElementValueShape{DataModel::Objects::eParamTypeInteger, 0.0, double(INT_MAX), nullptr,
                           SElementValueShape::kParamInfo},
        name, (pad.*get)(), [&pad, get, set] { return new CScratchPadIntParam(&pad, get, set); });
}

// The text's size in skin units; it is laid out at the given width, or without limit and
// without word breaking.
Core::C2DSize MeasureParamText(Graphics::CTextDrawer& drawer, int width, int height, double scale)
{
    // Clears the word break bit and leaves the other option flags alone. It has to happen before
    // UpdateLayout, or a text without a given width would be laid out with the old options.
    if (width == -1)
    {
        Graphics::TextOptions options = drawer.GetTextOptions();
        options.flags = static_cast<std::uint8_t>(options.flags & ~Graphics::TextOptions::kWordBreak);
        drawer.SetTextOptions(options);
    }
    // The width limit is in pixels, so a given width is scaled first; 0 stands for no limit.
    const Core::C2DSize laidOut = drawer.UpdateLayout(width == -1 ? 0 : RoundSkinValue(width * scale), nullptr);
    Core::C2DSize size(0, 0);
    // Without a positive scale the division is left out, and a side that is not given stays 0.
    if (scale > 0.0)
        size = Core::C2DSize(RoundSkinValue(laidOut.GetWidth() / scale), RoundSkinValue(laidOut.GetHeight() / scale));
    // A given side replaces the measured one. At a scale of 2 with width 60 and no height, the
    // limit is 120 pixels; a text laid out as 90 x 30 pixels measures 45 x 15 units, and the
    // result is 60 x 15.
    if (width != -1)
        size.SetWidth(width);
    if (height != -1)
        size.SetHeight(height);
    return size;
}

// Looks at the text of the attribute and not at its number, so a written "-1" counts as given
// here, unlike in the tests on GetIntAttribute.
bool IsAbsentOrEmpty(const IConstNamedAttributes& attributes, const char* pName)
{
    const char* pText = attributes.GetValue(pName);
    return !pText || !*pText;
}

// Red is in the lowest byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. The highest byte
// is dropped.
Graphics::RGBColor PackedToColor(std::uint32_t packed)
{
    return Graphics::RGBColor{static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF),
                              static_cast<std::uint8_t>((packed >> 16) & 0xFF)};
}

// Owns a tooltip: closing the skin destroys its native object, resetting it the tooltip.
class CTooltipCloseCommand : public virtual Core::ICommand
{
public:
    explicit CTooltipCloseCommand(GUI::CTooltipBase* pTooltip) : m_pTooltip(pTooltip) {}
    // Closes the tooltip but keeps the object, which is deleted together with the command.
    void Execute() override { m_pTooltip->Close(); }

private:
    // Deletes through the base class, so CTooltipBase needs a virtual destructor. Raw pointers to
    // the tooltip, such as the one the callers queue for opening, must not be used once this
    // command is gone.
    std::unique_ptr<GUI::CTooltipBase> m_pTooltip;
};

// Hands the tooltip to the skin data, reads its settings and queues its opening.
void PlaceTooltip(CSkinUIElementsHandler& handler, GUI::CTooltipBase* pTooltip, const IConstNamedAttributes& attributes)
{
    // Ownership passes to the close command before anything else is done. The callers keep using
    // their raw pointer after this but must not delete it, and they queue the opening themselves
    // once this function has returned.
    handler.GetSkinData().AddOnCloseCommand(new CTooltipCloseCommand(pTooltip));
    ReadTooltipAttributes(handler, *pTooltip, attributes);
}

} // namespace

// Pads

bool CSkinUIElementsHandler::OnScratchPadStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PadScale(*this);
    // Held by a raw pointer until InsertPad at the end hands it to the handler. Failed reads are
    // gathered in result and do not leave the method early; an early return added in between would
    // leak the pad.
    auto* pPad = new GW::CParamScratchPad();
    DataModel::Controls::CParamControl* const controls[] = {&pPad->GetXControl(), &pPad->GetYControl(),
                                                            &pPad->GetZControl()};
    bool any = false;
    // Unlike ConnectEnabledAxes, this loop does not disable a missing axis and does not read
    // "<axis>enabled"; a missing x or y is simply left unconnected.
    for (std::size_t i = 0; i < 3; ++i)
        if (HasAxisParam(attributes, kAxes[i]))
        {
            QueueConnectCommand("param_id", *controls[i], attributes, kAxes[i]);
            any = true;
        }
    // z is the one axis switched off when its param is missing.
    if (!HasAxisParam(attributes, "z_"))
        pPad->SetZEnabled(false);
    pPad->GetMouseControl().SetResetModifierKey(ReadPadResetModifierKey(attributes));
    pPad->GetMouseControl().SetReverseMouseWheel(ReadPadReverseMouseWheel(attributes));
    bool result = m_ModelFactory.ReadEnabledAttribute(pPad->GetKeyboardControl(), attributes, "default_keys_");
    // The warning goes to the log and leaves result as it is, so a pad without params is still
    // inserted.
    if (!any)
        WarnNotConnected(*this, "x, y or z");
    result = ReadAxesConfiguration(*this, attributes, controls, kAxes) && result;
    using Pad = GW::CParamScratchPad;
    // Sets the range first and publishes it afterwards, so that the published value is the one
    // given in the skin. At a scale of 2 an "x_pixel_range" of 100 becomes 200 pixels; with -1 or
    // no attribute the pad keeps its own range, which is still offered for publication.
    auto pixelRange = [&](const char* pAxis, int (Pad::*get)() const, void (Pad::*set)(int)) {
        const int range = GetIntAttribute(attributes, (std::string(pAxis) + "pixel_range").c_str(), -1);
        if (range != -1)
            (pPad->*set)(RoundSkinValue(range * scale));
        return PublishPixelRange(*this, attributes, *pPad, pAxis, get, set);
    };
    result = pixelRange("x_", &Pad::GetXPixelRange, &Pad::SetXPixelRange) && result;
    result = pixelRange("y_", &Pad::GetYPixelRange, &Pad::SetYPixelRange) && result;
    result = pixelRange("z_", &Pad::GetZPixelRange, &Pad::SetZPixelRange) && result;
    result = ExposePushedState(*this, pPad->GetPushableState(), attributes) && result;
    // InsertPad is called before result is looked at, so the pad is inserted even when an earlier
    // read failed; the failure still reaches the caller. The other pads end in the same way.
    return InsertPad(*this, pPad, attributes) && result;
}

bool CSkinUIElementsHandler::OnJoystickStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PadScale(*this);
    auto* pPad = new GW::CGUIImageParamJoystick();
    // Connects the axes that have a param and disables the others, so the scratch pad's own loop
    // is not needed here.
    bool result = ConnectEnabledAxes(*this, attributes, *pPad);
    pPad->GetMouseControl().SetResetModifierKey(ReadPadResetModifierKey(attributes));
    pPad->GetMouseControl().SetReverseMouseWheel(ReadPadReverseMouseWheel(attributes));
    result = m_ModelFactory.ReadEnabledAttribute(pPad->GetKeyboardControl(), attributes, "default_keys_") && result;
    // ConnectEnabledAxes does not tell how many axes it connected, so the three ids are looked up
    // again.
    if (!HasAxisParam(attributes, "x_") && !HasAxisParam(attributes, "y_") && !HasAxisParam(attributes, "z_"))
        WarnNotConnected(*this, "x, y or z");
    DataModel::Controls::CParamControl* const controls[] = {&pPad->GetXControl(), &pPad->GetYControl(),
                                                            &pPad->GetZControl()};
    result = ReadAxesConfiguration(*this, attributes, controls, kAxes) && result;

    GW::CImageJoystickGraphics& graphics = pPad->GetJoystickGraphics();
    // Pairs the end of the attribute name with the state index it fills: 1 normal, 0 disabled, 3
    // mouse over, 2 focused, 4 pushed. The index is what the graphics go by; the order of the rows
    // is just the order of loading.
    static const struct
    {
        const char* pSuffix;
        int state;
    } kThumbStates[] = {{"", 1}, {"_disabled", 0}, {"_hover", 3}, {"_focus", 2}, {"_pushed", 4}};
    for (const auto& entry : kThumbStates)
    {
        Graphics::ISharedBitmap* pImage = nullptr;
        Graphics::ISharedBitmap* pMask = nullptr;
        const bool alpha = LoadImageWithMasks(*this, attributes, {"thumb_image", entry.pSuffix}, pImage, pMask);
        // Both bitmaps are freed at the end of this pass, so the graphics must take what they need
        // from them within the call below and may not hold on to the references.
        const std::unique_ptr<Graphics::ISharedBitmap> image(pImage);
        const std::unique_ptr<Graphics::ISharedBitmap> mask(pMask);
        // A state without an image is skipped, even when a mask was loaded for it, and keeps what
        // the graphics had.
        if (image && alpha)
            graphics.SetThumbImageWithAlpha(entry.state, *image, mask.get(), 255);
        else if (image)
            graphics.SetThumbImage(entry.state, *image, mask.get());
    }
    // "margin" is the fallback for both directions. With "margin" 4, "h_margin" 10 and a scale of
    // 1.5, the horizontal margin is 15 pixels and the vertical one 6.
    const int margin = GetIntAttribute(attributes, "margin", 0);
    graphics.SetHorizontalMargin(RoundSkinValue(GetIntAttribute(attributes, "h_margin", margin) * scale));
    graphics.SetVerticalMargin(RoundSkinValue(GetIntAttribute(attributes, "v_margin", margin) * scale));
    // Handed over as given, without the pixel scale.
    graphics.SetThumbSize(
        Core::C2DSize(GetIntAttribute(attributes, "thumb_width", -1), GetIntAttribute(attributes, "thumb_height", -1)));
    result = ExposePushedState(*this, pPad->GetPushableState(), attributes) && result;
    return InsertPad(*this, pPad, attributes) && result;
}

// Follows the joystick for the axes, the modifier key, the wheel and the keyboard, but reads no
// thumb images, margins or thumb size. Its extent comes from "width" and "height" alone, through
// InsertPad.
bool CSkinUIElementsHandler::OnClickPadStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pPad = new GW::CGUIInvisibleParamPad();
    bool result = ConnectEnabledAxes(*this, attributes, *pPad);
    pPad->GetMouseControl().SetResetModifierKey(ReadPadResetModifierKey(attributes));
    pPad->GetMouseControl().SetReverseMouseWheel(ReadPadReverseMouseWheel(attributes));
    result = m_ModelFactory.ReadEnabledAttribute(pPad->GetKeyboardControl(), attributes, "default_keys_") && result;
    if (!HasAxisParam(attributes, "x_") && !HasAxisParam(attributes, "y_") && !HasAxisParam(attributes, "z_"))
        WarnNotConnected(*this, "x, y or z");
    DataModel::Controls::CParamControl* const controls[] = {&pPad->GetXControl(), &pPad->GetYControl(),
                                                            &pPad->GetZControl()};
    result = ReadAxesConfiguration(*this, attributes, controls, kAxes) && result;
    result = ExposePushedState(*this, pPad->GetPushableState(), attributes) && result;
    return InsertPad(*this, pPad, attributes) && result;
}

// Reads neither mouse nor keyboard settings and exposes no pushed state; a missing axis is left
// unconnected without being disabled.
bool CSkinUIElementsHandler::OnXYParamPadStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pPad = new GW::CGUIParamMouseCoordinates();
    DataModel::Controls::CParamControl* const controls[] = {&pPad->GetXControl(), &pPad->GetYControl()};
    // ReadAxesConfiguration takes its N from both arrays, so the prefixes and the controls must be
    // equal in number. kAxes with its three entries would not compile with these two controls.
    constexpr const char* kXY[] = {"x_", "y_"};
    for (std::size_t i = 0; i < 2; ++i)
        if (HasAxisParam(attributes, kXY[i]))
            QueueConnectCommand("param_id", *controls[i], attributes, kXY[i]);
    if (!HasAxisParam(attributes, "x_") && !HasAxisParam(attributes, "y_"))
        WarnNotConnected(*this, "x or y");
    const bool result = ReadAxesConfiguration(*this, attributes, controls, kXY);
    return InsertPad(*this, pPad, attributes) && result;
}

bool CSkinUIElementsHandler::OnXYZoomSelectPadStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pPad = new GW::CGUIXYZoomSelector();
    // Must stay in step with kPrefixes below, entry by entry: the third control is the x zoom and
    // the third prefix is "x_zoom_". Swapping two entries in one array would compile and bind
    // params to the wrong controls.
    DataModel::Controls::CParamControl* const controls[] = {&pPad->GetXControl(),       &pPad->GetYControl(),
                                                            &pPad->GetXZoomControl(),   &pPad->GetYZoomControl(),
                                                            &pPad->GetXOffsetControl(), &pPad->GetYOffsetControl()};
    constexpr const char* kPrefixes[] = {"x_", "y_", "x_zoom_", "y_zoom_", "x_offset_", "y_offset_"};
    // The prefix goes in front of "param_id", so the x zoom is bound by "x_zoom_param_id" and the
    // x axis by plain "x_param_id". No warning is given when none of the six is there.
    for (std::size_t i = 0; i < 6; ++i)
        if (HasAxisParam(attributes, kPrefixes[i]))
            QueueConnectCommand("param_id", *controls[i], attributes, kPrefixes[i]);
    // The selection rectangle is white unless "color" says otherwise.
    const Graphics::RGBColor color = GetColorAttribute(attributes, "color", Graphics::RGBColor{255, 255, 255});
    pPad->GetSelectorGraphics().GetRectangle().SetColor(color.red, color.green, color.blue);
    pPad->GetMouseControl().SetResetModifierKey(ReadPadResetModifierKey(attributes));
    const bool result = ReadAxesConfiguration(*this, attributes, controls, kPrefixes);
    return InsertPad(*this, pPad, attributes) && result;
}

// Param texts

bool CSkinUIElementsHandler::OnParamTextStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PadScale(*this);
    auto* pWidget = new GW::CGUIParamTextWidget();
    QueueConnectCommand("param_id", pWidget->GetViewer(), attributes);
    Graphics::CTextDrawer& drawer = pWidget->GetTextDrawer();
    // The layout attributes must be in the drawer before MeasureParamText, which lays the text out
    // with them.
    ReadTextLayoutAttributes(drawer, attributes);
    m_ModelFactory.ReadValueFormat(pWidget->GetViewer().GetTextObject(), attributes);
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    const Core::C2DSize size = MeasureParamText(drawer, width, height, scale);
    // A side without text in its attribute follows the size of the text from now on. This tests
    // the attribute's text, so a written "-1" is measured above like a missing one but is not
    // sized automatically.
    drawer.SetAutoSizeXY(IsAbsentOrEmpty(attributes, "width"), IsAbsentOrEmpty(attributes, "height"));
    // The first false leaves the text insensitive to the mouse, unlike the text control. Neither
    // side is flagged as not given, because the measured size has filled in what the skin left
    // out.
    return InsertWidget(pWidget, attributes, false, size, false, false, width != -1, true);
}

bool CSkinUIElementsHandler::OnParamTextEditBoxStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pBox = new GW::CGUISysParamTextEditBox();
    QueueConnectCommand("param_id", pBox->GetControl(), attributes);
    m_ModelFactory.ReadValueFormat(pBox->GetControl().GetTextObject(), attributes);
    // There is no InsertWidget call in this method: the box is handed to ReadTextBoxAttributes,
    // and its result is the result of the element.
    const bool result = ReadTextBoxAttributes(*pBox, attributes);
    // Done whatever the read returned. The skin data receives the address of a control inside the
    // box, so the box must live as long as that address is used.
    m_pSkinData->AddCaptureSource(&pBox->GetControl());
    return result;
}

bool CSkinUIElementsHandler::OnParamTextControlStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = PadScale(*this);
    auto* pWidget = new GW::CGUIParamTextControl();
    // The one "param_id" is connected twice, to the control that edits the value and to the viewer
    // that shows it. With the first connection alone, the text would have no param to show.
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    QueueConnectCommand("param_id", pWidget->GetViewer(), attributes);
    GW::CTextControlGraphics& graphics = pWidget->GetTextGraphics();
    Graphics::CTextDrawer& drawer = graphics.GetTextDrawer();
    ReadTextLayoutAttributes(drawer, attributes);
    m_ModelFactory.ReadValueFormat(pWidget->GetViewer().GetTextObject(), attributes);
    pWidget->GetMouseControl().SetResetModifierKey(ReadPadResetModifierKey(attributes));
    pWidget->GetMouseControl().SetReverseMouseWheel(ReadPadReverseMouseWheel(attributes));
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    const Core::C2DSize size = MeasureParamText(drawer, width, height, scale);
    // Compares the numbers, so a written "-1" counts as missing here and that side is sized
    // automatically, in contrast to OnParamTextStart.
    drawer.SetAutoSizeXY(width == -1, height == -1);

    const Graphics::RGBColor normal = PackedToColor(GetCurrentTextColor());
    // A missing colour falls back to an earlier one: hover to normal, focus to hover, pushed to
    // focus, and disabled to normal. With just "text_color_hover" given, states 3, 2 and 4 take
    // that colour while 1 and 0 keep the normal one. The order of these lines follows that chain.
    const Graphics::RGBColor hover = GetColorAttribute(attributes, "text_color_hover", normal);
    const Graphics::RGBColor focus = GetColorAttribute(attributes, "text_color_focus", hover);
    graphics.SetStateTextColor(1, normal);
    graphics.SetStateTextColor(0, GetColorAttribute(attributes, "text_color_disabled", normal));
    graphics.SetStateTextColor(3, hover);
    graphics.SetStateTextColor(2, focus);
    graphics.SetStateTextColor(4, GetColorAttribute(attributes, "text_color_pushed", focus));

    // A range that is not given leaves the widget's own; a given one is in skin units and is
    // scaled to pixels.
    const int range = GetIntAttribute(attributes, "pixel_range", -1);
    if (range != -1)
        pWidget->SetPixelRange(RoundSkinValue(range * scale));
    pWidget->SetHorizontal(AttributeEquals(attributes, "orientation", "horizontal"));
    // Null stands where the pads pass an axis prefix, since this widget has a single param.
    const bool configured = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    // Inserted first and combined with the configuration's result afterwards, so a faulty
    // attribute does not keep the widget out of the skin.
    return InsertWidget(pWidget, attributes, true, size, false, false, width != -1, true) && configured;
}

// Tooltips: "tip_style" exactly "balloon" asks for the balloon style.

namespace {

bool IsBalloonStyle(const IConstNamedAttributes& attributes)
{
    return AttributeEquals(attributes, "tip_style", "balloon");
}

} // namespace

bool CSkinUIElementsHandler::OnParamTooltipStart(const IConstNamedAttributes& attributes)
{
    auto* pTooltip = new GW::CGUISysParamTooltip(nullptr, IsBalloonStyle(attributes));
    QueueConnectCommand("param_id", pTooltip->GetViewer(), attributes);
    // From here on the tooltip belongs to the skin data's close command; the lines below work on a
    // borrowed pointer.
    PlaceTooltip(*this, pTooltip, attributes);
    m_ModelFactory.ReadValueFormat(pTooltip->GetViewer().GetTextObject(), attributes);
    // Queued last, when the connection is already queued and the settings and the value format
    // have been read.
    QueueOpenWindowCommand(pTooltip);
    return true;
}

bool CSkinUIElementsHandler::OnTooltipStart(const IConstNamedAttributes& attributes)
{
    GUI::CTooltipBase* pTooltip = nullptr;
    // "string_id" wins by being present, even when empty, and "text" is then not read here.
    // Without it the tooltip shows the fixed text and needs no connection.
    if (!attributes.GetValue("string_id"))
    {
        auto* pPlain = new GUI::CTooltip(IsBalloonStyle(attributes));
        const char* pText = attributes.GetValue("text");
        // SetText gets an empty text in place of null when "text" is missing, so such a tooltip is
        // still created and queued.
        pPlain->SetText(pText ? pText : "");
        pTooltip = pPlain;
    }
    else
    {
        auto* pBound = new GW::CGUISysStringTooltip();
        QueueConnectCommand("string_id", pBound->GetViewer(), attributes);
        pTooltip = pBound;
    }
    // Both kinds meet here as CTooltipBase, so ownership, settings and opening are handled once
    // for the two.
    PlaceTooltip(*this, pTooltip, attributes);
    QueueOpenWindowCommand(pTooltip);
    return true;
}

bool CSkinUIElementsHandler::OnTooltipEnd()
{
    // Nothing is left to finish: the start method has already queued the opening and handed the
    // tooltip over.
    return true;
}

} // namespace Vantry::AppEngine
