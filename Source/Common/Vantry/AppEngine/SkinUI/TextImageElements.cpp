// The elements that put text and pictures into a skin: loaded font files, fixed and string-bound
// texts, native text boxes, bitmaps and inline SVG drawings, and the reader of tooltip settings.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinParserToXmlString.h"
#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Containers/CopyNamedAttributesWithPrefix.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysStringEditBox.h"
#include "Vantry/GUI/CTooltip.h"
#include "Vantry/GUI/LightWidgets/CBitmapLightWidget.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/Graphics/IBitmap.h"
#include "Vantry/Graphics/SVGGraphics.h"

#include <memory>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
namespace GW = DataModel::GUIWidgets;

namespace {

// Gives the pixels per skin unit in force at the moment of the call: a scaling of 2 with a current
// factor of 1.5 makes 3. The factor depends on where the handler stands in the layout, so a value
// read before a widget is inserted may not hold afterwards.
double TextScale(const CSkinUIElementsHandler& handler)
{
    return handler.GetScaling() * handler.GetCurrentScaleFactor();
}

// A pixel size in skin units, 0 x 0 without a positive scale; a given width or height (not -1)
// replaces its side.
Core::C2DSize NaturalSize(const Core::C2DSize& pixels, double scale, int width, int height)
{
    // Stays 0 x 0 when the scale is zero, negative or NaN, which keeps the division below from
    // producing infinities.
    Core::C2DSize size(0, 0);
    // At scale 2, 301 x 40 pixels become 150.5 x 20, rounded to 151 x 20 units.
    if (scale > 0.0)
        size = Core::C2DSize(RoundSkinValue(pixels.GetWidth() / scale), RoundSkinValue(pixels.GetHeight() / scale));
    // The declared side is already in skin units, so it replaces the result after the division and
    // holds even without a usable scale. The test is against -1, so a declared 0 counts as a
    // length.
    if (width != -1)
        size.SetWidth(width);
    if (height != -1)
        size.SetHeight(height);
    return size;
}

// Lays the text out (at most maxWidth pixels wide, 0 for no limit) with word breaking off when
// no width is given, and answers the size in skin units.
Core::C2DSize MeasureText(Graphics::CTextDrawer& drawer, int width, int height, int maxWidth, double scale)
{
    // Callers read the layout attributes before measuring. This step must come after that reading,
    // or the attributes could switch word breaking on again for a text that has no edge to break
    // at.
    if (width == -1)
    {
        // The options are taken, stripped of one flag and set back, so the other settings read
        // from the attributes survive.
        Graphics::TextOptions options = drawer.GetTextOptions();
        options.flags = static_cast<std::uint8_t>(options.flags & ~Graphics::TextOptions::kWordBreak);
        drawer.SetTextOptions(options);
    }
    // A side sizes itself to the text just where no length was declared for it. This must be set
    // before UpdateLayout, whose pixel result goes through NaturalSize.
    drawer.SetAutoSizeXY(width == -1, height == -1);
    return NaturalSize(drawer.UpdateLayout(maxWidth, nullptr), scale, width, height);
}

} // namespace

// Reads a tooltip's settings with two kinds of default: a missing colour leaves the tooltip's
// present colour, while a missing delay or show time overwrites the present value with -1.
void ReadTooltipAttributes(CSkinUIElementsHandler& handler, GUI::CTooltipBase& tooltip,
                           const IConstNamedAttributes& attributes)
{
    tooltip.SetBackgroundColor(GetColorAttribute(attributes, "background_color", tooltip.GetBackgroundColor()));
    tooltip.SetTextColor(GetColorAttribute(attributes, "text_color", tooltip.GetTextColor()));
    tooltip.SetDelay(GetIntAttribute(attributes, "delay_ms", -1));
    tooltip.SetShowTime(GetIntAttribute(attributes, "show_time_ms", -1));
    tooltip.SetShowOnClick(IsAttributeTrue(attributes, "show_on_click"));
    // This is a reference to the handler's own pointer, so the font made below stays there and
    // serves the tooltips read later.
    std::unique_ptr<Graphics::CFont>& pDefault = handler.GetDefaultTooltipFont();
    if (!pDefault)
        pDefault = std::make_unique<Graphics::CFont>(Graphics::GetDefaultFontDescription());
    // A separate entry is built from the default font's description, with the size mode of the
    // handler's current font. The attributes then modify this entry and the tooltip receives its
    // font.
    CSkinUIElementsHandler::CFontEntry entry(pDefault->GetDescription(), handler.GetCurrentFont().sizeMode);
    ReadFontAttributes(handler, entry, attributes);
    tooltip.SetFont(entry.font);
}

bool CSkinUIElementsHandler::OnLoadFontStart(const IConstNamedAttributes& attributes)
{
    // The path comes back as an allocated array, released by this pointer on each way out; null
    // means that no path could be read.
    const std::unique_ptr<char[]> pPath(m_pParser->ReadFileAttribute(attributes, "file", nullptr, nullptr));
    if (!pPath)
    {
        LogMessage(0, "Cannot load font. \"file\" attribute missing.");
        return false;
    }
    // The path is unregistered first, with the outcome ignored, so a font file loaded earlier
    // starts from a fresh registration.
    Graphics::UnregisterFontFile(pPath.get());
    const bool registered = Graphics::RegisterFontFile(pPath.get());
    // The path is recorded with the skin data before the outcome is examined, so a file that
    // failed to register is recorded too.
    m_pSkinData->AddFontFile(pPath.get());
    // With ignore_missing a failed registration passes without a message. It does not cover a
    // missing file attribute, which has already returned false above.
    if (!registered && !AttributeEquals(attributes, "ignore_missing", "true"))
    {
        LogMessage(0, (std::string("Could not load font ") + pPath.get()).c_str());
        return false;
    }
    return true;
}

bool CSkinUIElementsHandler::OnTextStart(const IConstNamedAttributes& attributes)
{
    // The element's own text attributes are applied before the scale is read and before the drawer
    // exists, so both see the state of this element.
    ApplyTextAttributes(attributes, false);
    const double scale = TextScale(*this);
    const char* pStringId = attributes.GetValue("string_id");
    // The two branches below make different widgets, but both leave a widget and its drawer here,
    // so layout, measuring and insertion are shared.
    GUI::ILightWidget* pWidget = nullptr;
    Graphics::CTextDrawer* pDrawer = nullptr;
    // An empty string_id is treated like a missing one and gives a fixed text from the value
    // attribute, which may itself be missing and then gives an empty text.
    if (!pStringId || !*pStringId)
    {
        auto* pText = new GUI::LightWidgets::CTextLightWidget(true);
        const char* pValue = attributes.GetValue("value");
        pText->GetText().SetValue(pValue ? pValue : "");
        pDrawer = &pText->GetGraphics();
        pWidget = pText;
    }
    else
    {
        // The viewer starts without a string; the queued command connects it through string_id.
        auto* pViewer = new GW::CGUIStringViewer(nullptr, true);
        QueueConnectCommand("string_id", pViewer->GetViewer(), attributes);
        pDrawer = &pViewer->GetTextDrawer();
        pWidget = pViewer;
    }
    ReadTextLayoutAttributes(*pDrawer, attributes);
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    // The wrapping limit is in pixels: a width of 100 units at scale 1.5 wraps at 150. Without a
    // width, 0 lifts the limit.
    const int maxWidth = width != -1 ? RoundSkinValue(width * scale) : 0;
    const Core::C2DSize size = MeasureText(*pDrawer, width, height, maxWidth, scale);
    return InsertWidget(pWidget, attributes, false, size, false, false, width != -1 || height != -1, true);
}

// Works like a string-bound text, but the string can be edited, so the control is also registered
// as a capture source.
bool CSkinUIElementsHandler::OnTextFieldStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = TextScale(*this);
    auto* pWidget = new GW::CGUIStringEditableViewer(nullptr, true);
    QueueConnectCommand("string_id", pWidget->GetControl(), attributes);
    Graphics::CTextDrawer& drawer = pWidget->GetTextDrawer();
    ReadTextLayoutAttributes(drawer, attributes);
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    // The given width itself, not scaled.
    const Core::C2DSize size = MeasureText(drawer, width, height, width != -1 ? width : 0, scale);
    // The result is held back because the control is registered as a capture source whether or not
    // the insertion succeeded.
    const bool inserted = InsertWidget(pWidget, attributes, true, size, false, false, true, true);
    m_pSkinData->AddCaptureSource(&pWidget->GetControl());
    return inserted;
}

// Nothing is measured here: size, layout and placement are left to ReadTextBoxAttributes, and its
// result becomes the element's after the capture source is registered.
bool CSkinUIElementsHandler::OnTextEditBoxStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pBox = new GW::CGUISysStringEditBox();
    QueueConnectCommand("string_id", pBox->GetControl(), attributes);
    const bool result = ReadTextBoxAttributes(*pBox, attributes);
    m_pSkinData->AddCaptureSource(&pBox->GetControl());
    return result;
}

bool CSkinUIElementsHandler::OnImageStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = TextScale(*this);
    auto* pWidget = new GUI::LightWidgets::CBitmapLightWidget();
    Graphics::CImageGraphics& graphics = pWidget->GetGraphics();
    Graphics::ISharedBitmap* pImage = nullptr;
    Graphics::ISharedBitmap* pMask = nullptr;
    // The loader fills both pointers and tells whether the picture must be drawn with alpha;
    // either pointer may stay null.
    const bool alpha = LoadImageWithMasks(*this, attributes, {"image"}, pImage, pMask);
    // These locals own the bitmaps and delete them when the function returns, after the graphics
    // has been handed them by reference.
    const std::unique_ptr<Graphics::ISharedBitmap> image(pImage);
    const std::unique_ptr<Graphics::ISharedBitmap> mask(pMask);
    // Without an image neither setter runs, yet the element is still sized and inserted.
    if (image && alpha)
        graphics.SetAlphaImage(*image, mask.get(), 255);
    else if (image)
        graphics.SetImage(*image, mask.get());
    const bool repeat = IsAttributeTrue(attributes, "repeat");
    if (repeat)
        graphics.SetDrawMode(1);
    // Tested after repeat, so with both attributes set the stretching mode 2 replaces mode 1.
    if (IsAttributeTrue(attributes, "stretch"))
        graphics.SetDrawMode(2);
    graphics.SizeToImage();
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    const Core::C2DSize size = NaturalSize(graphics.GetImageSize(), scale, width, height);
    // The two repeat flags are set per axis, for a repeated image with no declared length on that
    // axis. They follow the attribute rather than the draw mode, so stretch does not clear them.
    return InsertWidget(pWidget, attributes, false, size, repeat && width == -1, repeat && height == -1, true, true);
}

bool CSkinUIElementsHandler::OnSvgStart(const IConstNamedAttributes& attributes)
{
    // Only this element's attributes: nothing is left over from an earlier one.
    m_RecordedAttributes.Clear();
    // The end handler receives no attributes, so they are copied into a member that lasts until
    // then.
    Containers::CopyNamedAttributesWithPrefix(attributes, m_RecordedAttributes, nullptr);
    // From here the parser records the body, which OnSvgEnd turns back into XML text. Text
    // attributes and placement wait until that point as well.
    m_pParser->BeginRecording(&m_RecordedAttributes);
    return true;
}

// Replays the recorded body into an XML writer, hands the text to an SVG graphics and then does
// the sizing and insertion that other elements do at their start. The failing returns come before
// ApplyTextAttributes and skip the two pops at the end.
bool CSkinUIElementsHandler::OnSvgEnd()
{
    const IConstNamedAttributes* pSaved = nullptr;
    const std::unique_ptr<IParsedTemplate> pRecorded(m_pParser->EndRecording(pSaved));
    // Every road out leaves the attribute set empty for the next element.
    struct SClear
    {
        // Holds a reference to the member, so the clearing happens at function exit, after the
        // last use of the attributes below.
        Containers::CNamedAttributes& attributes;
        ~SClear() { attributes.Clear(); }
    } clear{m_RecordedAttributes};
    if (!pRecorded)
        return false;
    CSkinParserToXmlString writer(m_pLog);
    {
        // The body is replayed with no template arguments. The block ends the instance, which was
        // given the writer, before the writer's text is used.
        const Containers::CNamedAttributes none;
        const std::unique_ptr<IParsedTemplateInstance> pInstance(pRecorded->InstantiateTemplate(none, &writer));
        if (!pInstance || !pInstance->ResumeReplay())
            return false;
    }
    // An element without a body has nothing to draw.
    if (writer.xmlText.GetLength() == 0)
        return false;
    const IConstNamedAttributes& attributes = m_RecordedAttributes;
    // A copy loses width and height, which are lengths in skin units for the layout, while the
    // recorded set keeps them for the sizing below.
    Containers::CNamedAttributes document(attributes);
    document.Remove("width");
    document.Remove("height");
    auto* pGraphics = new Graphics::CSVGSourceGraphics();
    pGraphics->SetSource(writer.xmlText.GetString(), document);
    ApplyTextAttributes(attributes, false);
    const double scale = TextScale(*this);
    pGraphics->SetScale(scale);
    auto* pWidget = new GUI::LightWidgets::CGraphicsLightWidget(pGraphics, true);
    // The common margin is the fallback for both directions. With margin 4, h_margin 10 and scale
    // 2, the margins are 20 pixels horizontally and 8 vertically.
    const double margin = GetDoubleAttribute(attributes, "margin", 0.0);
    pGraphics->SetHorizontalMargin(GetDoubleAttribute(attributes, "h_margin", margin) * scale);
    pGraphics->SetVerticalMargin(GetDoubleAttribute(attributes, "v_margin", margin) * scale);
    // Runs after the source, scale and margins are set, so the size read below takes them into
    // account.
    pGraphics->SizeToContent();
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    const Core::C2DSize size = NaturalSize(pGraphics->GetSize(), scale, width, height);
    const bool inserted = InsertWidget(pWidget, attributes, false, size, false, false, true, true);
    // Just a drawing with both sides declared is resized to its cell; with one side missing it
    // keeps the size found from its content.
    if (width != -1 && height != -1)
    {
        // The scale at the widget's own cell.
        const double cellScale = TextScale(*this);
        pGraphics->SetSize(Core::C2DSize(RoundSkinValue(width * cellScale), RoundSkinValue(height * cellScale)));
    }
    // Undoes the context and state that this handler entered itself, and must come after the cell
    // scale has been read.
    PopWidgetContext();
    PopElementState();
    return inserted;
}

} // namespace Vantry::AppEngine
