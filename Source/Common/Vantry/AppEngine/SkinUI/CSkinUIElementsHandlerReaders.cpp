// The handler's attribute readers: text and font attributes, text layout, window flags and
// content, and the connect commands.

#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/Containers/CopyNamedAttributesWithPrefix.h"
#include "Vantry/Containers/INamedAttributes.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/CoreUtilities/FormatDoubleText.h"
#include "Vantry/DataModel/Controls/CActionControl.h"
#include "Vantry/DataModel/Controls/CCurveViewer.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Controls/CParamTextControl.h"
#include "Vantry/DataModel/Controls/CParamTextViewer.h"
#include "Vantry/DataModel/Controls/CParamViewer.h"
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/Controls/CStringControl.h"
#include "Vantry/DataModel/Controls/CStringViewer.h"
#include "Vantry/DataModel/Controls/CSurfaceViewer.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/Layout/IGroupLayoutCell.h"
#include "Vantry/Layout/LayoutArithmetic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// Red goes in bits 0 to 7, green in 8 to 15 and blue in 16 to 23, so red 0x12, green 0x34, blue
// 0x56 becomes 0x563412. The top byte stays zero.
std::uint32_t PackColor(const Graphics::RGBColor& color)
{
    return static_cast<std::uint32_t>(color.red) | static_cast<std::uint32_t>(color.green) << 8 |
           static_cast<std::uint32_t>(color.blue) << 16;
}

// Must use the same byte order as PackColor, because the text color stack stores packed values
// that are read back through here. Bits 24 to 31 are ignored.
Graphics::RGBColor UnpackColor(std::uint32_t color)
{
    return Graphics::RGBColor{static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
                              static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

// The base-10 integer at the start of the text (blanks skipped, any rest ignored), saturated to
// the int range; false for a missing text or one that does not start with a number.
bool ParseLeadingInteger(const char* pText, long long& value)
{
    if (!pText)
        return false;
    // strtoll leaves the end pointer at the start of the text when it finds no digits. That is
    // what tells "abc", which fails, from "0", which is a valid zero. On failure the caller's
    // value is left untouched.
    char* pEnd = nullptr;
    const long long parsed = std::strtoll(pText, &pEnd, 10);
    if (pEnd == pText)
        return false;
    // Text too long even for long long is already saturated by strtoll, so "99999999999" and
    // longer numbers all end as the int maximum. The bound also leaves room for the percentage
    // product in ReadFontAttributes.
    value = std::clamp<long long>(parsed, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return true;
}

// The word's value from the table, or the current value for another word or none.
template <std::size_t N>
int ReadWord(const IConstNamedAttributes& attributes, const char* pName, const std::pair<const char*, int> (&words)[N],
             int current)
{
    // The match is exact and case-sensitive: "Bold" is not "bold" and leaves the current value in
    // place without any message.
    const char* pText = attributes.GetValue(pName);
    if (!pText)
        return current;
    for (const auto& [pWord, value] : words)
        if (std::strcmp(pText, pWord) == 0)
            return value;
    return current;
}

} // namespace

// Text and font attributes

void ReadFontAttributes(const CSkinUIElementsHandler& handler, CSkinUIElementsHandler::CFontEntry& entry,
                        const IConstNamedAttributes& attributes)
{
    // This is a reference into the caller's entry, so each setter below changes that entry
    // directly. Attributes that are absent leave the inherited font settings as they were.
    Graphics::IFontDescription& description = entry.font.GetDescription();
    if (const char* pFace = attributes.GetValue("font_face"))
        description.SetFace(pFace);

    // The old mode is kept for the mixing check further down. Only the word "character" changes
    // the mode; any other word, or none, keeps the inherited one.
    const std::int32_t inheritedMode = entry.sizeMode;
    const std::int32_t mode = AttributeEquals(attributes, "font_size_mode", "character") ? 1 : inheritedMode;

    long long number = 0;
    const char* pSizeText = attributes.GetValue("font_size");
    // font_height is consulted only when font_size is missing or does not start with a number.
    // From here on pSizeText is the text that supplied the number, or null when neither did, in
    // which case the size is not touched.
    if (!ParseLeadingInteger(pSizeText, number))
    {
        pSizeText = attributes.GetValue("font_height");
        if (!ParseLeadingInteger(pSizeText, number))
            pSizeText = nullptr;
    }
    if (pSizeText)
    {
        // Used for absolute and relative sizes but not for percentages: with a scaling of 1.5 and
        // a scale factor of 2, "10" becomes 30.
        const double scaled = handler.GetScaling() * static_cast<double>(number) * handler.GetCurrentScaleFactor();
        const long long current = description.GetSize();
        // A sign anywhere in the text makes the size a change to the current one, and it takes
        // precedence over a percent sign, so "+10%" adds 10 scaled units rather than a tenth.
        const bool relative = std::strchr(pSizeText, '+') || std::strchr(pSizeText, '-');
        const bool percentage = !relative && std::strchr(pSizeText, '%');
        // With a current size of 20 and no scaling, "-5" gives 15, "-30" stops at 0, "150%" gives
        // 30 and "12" gives 12. The percentage is an integer division, so 50% of 15 is 7.
        int size = 0;
        if (relative)
            size = std::max(0, Layout::SaturateToInt(current + RoundSkinValue(scaled)));
        else if (percentage)
            size = Layout::SaturateToInt(current * number / 100);
        else
            size = RoundSkinValue(scaled);
        // Relative and percentage sizes are computed from a number measured in the inherited mode,
        // which means something else once the mode changes. The message is only a warning; the
        // computed size is still applied.
        if ((relative || percentage) && mode != inheritedMode)
        {
            std::string text(handler.GetParser().GetCurrentElementName());
            text += " font_size=";
            text += pSizeText;
            text += ": mixing font size modes may result in unexpected font size";
            handler.LogMessage(Core::IMessageLog::kWarning, text.c_str());
        }
        description.SetSize(size, mode);
    }
    // Stored even when no size was given, so a font entry later copied from this one starts from
    // the same mode.
    entry.sizeMode = mode;

    static constexpr std::pair<const char*, int> kWeights[] = {{"bold", Graphics::kFontWeightBoldValue},
                                                               {"normal", Graphics::kFontWeightRegular}};
    static constexpr std::pair<const char*, int> kDecorations[] = {{"underline", 1}, {"none", 0}};
    static constexpr std::pair<const char*, int> kStyles[] = {{"italic", 1}, {"normal", 0}};
    static constexpr std::pair<const char*, int> kQualities[] = {{"cleartype", Graphics::kFontQualityClearType},
                                                                 {"anti_alias", Graphics::kFontQualityAntiAlias},
                                                                 {"no_anti_alias", Graphics::kFontQualityNoAntiAlias},
                                                                 {"default", Graphics::kFontQualityDefault}};
    // Each call passes the present setting as the fallback, so missing or unknown words inherit.
    // Switching an inherited setting off therefore takes an explicit word, such as "none" for an
    // underline or "normal" for italics.
    description.SetWeight(ReadWord(attributes, "font_weight", kWeights, description.GetWeight()));
    description.SetUnderline(ReadWord(attributes, "text_decoration", kDecorations, description.IsUnderline()) != 0);
    description.SetItalic(ReadWord(attributes, "font_style", kStyles, description.IsItalic()) != 0);
    description.SetQuality(ReadWord(attributes, "font_quality", kQualities, description.GetQuality()));
}

// Pushes exactly one entry on each of the font, text color and escapement stacks, whether or not
// the element has such attributes, so the three grow in step. The scaling is settled first because
// the font size depends on it.
void CSkinUIElementsHandler::ApplyTextAttributes(const IConstNamedAttributes& attributes, bool resetFont)
{
    // Without this reset, an element lacking the attribute would keep the factor left by an
    // earlier call.
    m_Scaling = 1.0;
    if (m_pParser && attributes.GetValue("scaling"))
        m_pParser->ReadFormulaAttribute(attributes, "scaling", m_Scaling);

    const double zoom = GetCurrentScaleFactor();
    if (m_pParser)
    {
        // Publishes the combined factor to the parser, for example 3 for a scale factor of 1.5 and
        // a scaling of 2. It has to follow the scaling read above, since it uses the result.
        Core::CCharString text;
        CoreUtilities::FormatDoubleText(zoom * m_Scaling, text);
        m_pParser->SetDefine("PIXEL_SCALE_FACTOR", text.GetString());
    }

    // A copy, so the entry being inherited from stays unchanged. The description reference points
    // into this copy and is used after SetDescription as well, where it must show the new default
    // font.
    CFontEntry working = GetCurrentFont();
    Graphics::IFontDescription& description = working.font.GetDescription();
    if (resetFont)
    {
        working.font.SetDescription(Graphics::GetDefaultFontDescription());
        description.SetSize(RoundSkinValue(description.GetSize() * m_Scaling * zoom), description.GetSizeMode());
    }
    if (m_Scaling != 1.0)
        description.SetSize(RoundSkinValue(description.GetSize() * m_Scaling), description.GetSizeMode());
    // Runs after the size adjustments so that relative and percentage sizes build on the adjusted
    // size: an inherited 12 with a scaling of 1.5 is 18 by now, and "50%" then gives 9.
    ReadFontAttributes(*this, working, attributes);
    m_Fonts.push_back(working);
    // Every push in this method is paired with a NotePush naming the same stack; keep the pairs
    // together when adding another stack.
    NotePush(kFontsStack);

    // With no text_color the current color is unpacked and pushed again, which keeps this stack
    // level with the others.
    const Graphics::RGBColor color = GetColorAttribute(attributes, "text_color", UnpackColor(GetCurrentTextColor()));
    m_TextColors.push_back(PackColor(color) & 0xFFFFFFu);
    NotePush(kTextColorsStack);

    m_Escapements.push_back(GetDoubleAttribute(attributes, "font_escapement", GetCurrentEscapement()));
    NotePush(kEscapementsStack);
}

// Font, color and escapement come from the current stack entries, not from the attributes passed
// in, so an element's own text attributes count only if ApplyTextAttributes has run for it first.
bool CSkinUIElementsHandler::ReadTextLayoutAttributes(Graphics::CTextDrawer& drawer,
                                                      const IConstNamedAttributes& attributes)
{
    drawer.SetAutoSize(false);
    drawer.SetFont(GetCurrentFont().font);
    drawer.SetTextColor(UnpackColor(GetCurrentTextColor()));
    drawer.SetTransparent(true);

    static constexpr std::pair<const char*, int> kFitModes[] = {
        {"truncate", Graphics::kFitTruncate}, {"ellipsis", Graphics::kFitEllipsis}, {"abbreviate", Graphics::kFitAbbreviate}};
    // An absent or unknown word keeps the drawer's own fit mode, unlike the alignments below,
    // which fall back to a fixed value.
    drawer.SetFitMode(static_cast<Graphics::EFitTextMode>(ReadWord(attributes, "fit_text", kFitModes, drawer.GetFitMode())));

    Graphics::TextOptions options;
    // Flags are built from nothing: text is single-line unless multiline is true, and word_break
    // is added independently of that.
    options.flags = 0;
    if (!IsAttributeTrue(attributes, "multiline"))
        options.flags |= Graphics::TextOptions::kSingleLine;
    if (IsAttributeTrue(attributes, "word_break"))
        options.flags |= Graphics::TextOptions::kWordBreak;
    // The tables have no entry for centering. Any word other than the two listed, or no word, ends
    // up centered through the fallback passed to ReadWord.
    static constexpr std::pair<const char*, int> kVertical[] = {{"top", Graphics::TextOptions::kAlignStart},
                                                                {"bottom", Graphics::TextOptions::kAlignEnd}};
    static constexpr std::pair<const char*, int> kHorizontal[] = {{"left", Graphics::TextOptions::kAlignStart},
                                                                  {"right", Graphics::TextOptions::kAlignEnd}};
    options.verticalAlignment = ReadWord(attributes, "text_v_align", kVertical, Graphics::TextOptions::kAlignCenter);
    options.horizontalAlignment =
        ReadWord(attributes, "text_h_align", kHorizontal, Graphics::TextOptions::kAlignCenter);
    options.escapement = GetCurrentEscapement();
    drawer.SetTextOptions(options);
    return true;
}

// Windows

bool CSkinUIElementsHandler::ReadWindowFlags(GUI::CGenericWindow& window, const IConstNamedAttributes& attributes)
{
    // The full set is computed from zero on each call, so what the window had before plays no part
    // in it.
    std::uint32_t flags = 0;
    // Two kinds of default meet in the calls below. Those testing !IsAttributeFalse keep the flag
    // unless the attribute reads as false; those testing IsAttributeTrue, namely borderless,
    // floating and enable_resize, need it switched on explicitly.
    auto set = [&flags](bool on, std::uint32_t bit) {
        if (on)
            flags |= bit;
    };
    set(!IsAttributeFalse(attributes, "enable_close"), GUI::CGenericWindow::kClosable);
    set(!IsAttributeFalse(attributes, "enable_minimize"), GUI::CGenericWindow::kMinimizable);
    set(!IsAttributeFalse(attributes, "enable_maximize"), GUI::CGenericWindow::kMaximizable);
    set(IsAttributeTrue(attributes, "borderless"), GUI::CGenericWindow::kBorderless);
    set(!IsAttributeFalse(attributes, "enable_sys_menu"), GUI::CGenericWindow::kSystemMenu);
    set(!IsAttributeFalse(attributes, "enable_titlebar"), GUI::CGenericWindow::kTitleBar);
    set(IsAttributeTrue(attributes, "floating"), GUI::CGenericWindow::kFloating);
    set(IsAttributeTrue(attributes, "enable_resize"), GUI::CGenericWindow::kResizable);
    window.SetStyleFlags(flags);
    return true;
}

void CSkinUIElementsHandler::MakeWindowContentAttributes(Containers::INamedAttributes& target,
                                                         const IConstNamedAttributes& attributes,
                                                         bool defaultsForContent)
{
    // Everything is copied first and then adjusted, so the id change, the removals and the
    // overrides below must stay after this line.
    Containers::CopyNamedAttributesWithPrefix(attributes, target, nullptr);
    // A window with id "main" gets content named "main.content", keeping the two apart. A missing
    // or empty id gets no suffix.
    const char* pId = attributes.GetValue("id");
    if (pId && *pId)
        target.SetValue("id", (std::string(pId) + ".content").c_str());
    // These stay with the window alone; left in the copy, they would be applied a second time to
    // the content inside it.
    for (const char* pName : {"display", "visible", "opacity", "h_position", "v_position"})
        target.Remove(pName);
    // Overrides whatever the window specified, whereas the two defaults below are filled in only
    // where the window's attributes give no value.
    target.SetValue("mouse_sensitive", "true");
    if (defaultsForContent)
        for (const char* pName : {"anti_flicker", "buffered"})
            if (!attributes.GetValue(pName))
                target.SetValue(pName, "false");
}

// Connect commands

const char* CSkinUIElementsHandler::ReadIdentifier(const IConstNamedAttributes& attributes, const char* pName,
                                                   const char* pPrefix)
{
    // With prefix "left_" and name "action_id", "left_action" is tried first and "left_action_id"
    // second; other names get a single lookup. The result points to the attribute's value and is
    // null when there is none.
    const std::string prefix(pPrefix ? pPrefix : "");
    if (pName && std::strcmp(pName, "action_id") == 0)
        if (const char* pAction = attributes.GetValue((prefix + "action").c_str()))
            return pAction;
    return attributes.GetValue((prefix + (pName ? pName : "")).c_str());
}

// The command keeps the address of the object, so a connected target must still exist when the
// skin data's close commands run.
void CSkinUIElementsHandler::AddDisconnectOnClose(Core::IDisconnect& disconnect)
{
    m_pSkinData->AddCloseCommand(new Core::TCommand<Core::IDisconnect>(&disconnect, &Core::IDisconnect::Disconnect));
}

// The control arrives twice, as the interface to connect and as the one to disconnect. Nothing is
// connected here: the model factory gets a command holding the target's address and the
// identifier, and the matching disconnect is queued for closing.
template <class Endpoint, class Target>
void CSkinUIElementsHandler::QueueConnectByRef(Target& target, void (Target::*operation)(Endpoint&),
                                               Core::IDisconnect& disconnect, const char* pId)
{
    m_ModelFactory.AddConnectByRefCommand<Target, Endpoint>(&target, operation, pId);
    AddDisconnectOnClose(disconnect);
}

// Generates one overload per control type. Both template arguments are spelled out because the
// control must convert to its TIConnect base; deduction would see the control type in one argument
// and the interface in the other.
#define VANTRY_QUEUE_CONNECT(Kind, Endpoint)                                                                           \
    void CSkinUIElementsHandler::QueueConnectCommand(const char* pName, DataModel::Controls::Kind& target,             \
                                                     const IConstNamedAttributes& attributes, const char* pPrefix)     \
    {                                                                                                                  \
        using Connect = Core::TIConnect<Endpoint>;                                                                     \
        QueueConnectByRef<Endpoint, Connect>(target, &Connect::Connect, target,                                        \
                                             ReadIdentifier(attributes, pName, pPrefix));                             \
    }

// The endpoint must be the one whose TIConnect the control derives from, otherwise the overload
// does not compile. Viewers are paired with const endpoints, while the string and param controls
// get modifiable ones.
VANTRY_QUEUE_CONNECT(CStringViewer, const DataModel::Objects::IConstCaptureString)
VANTRY_QUEUE_CONNECT(CStringControl, DataModel::Objects::ICaptureString)
VANTRY_QUEUE_CONNECT(CParamTextViewer, const DataModel::Objects::IConstCaptureParam)
VANTRY_QUEUE_CONNECT(CParamControl, DataModel::Objects::ICaptureParam)
VANTRY_QUEUE_CONNECT(CParamViewer, const DataModel::Objects::IConstCaptureParam)
VANTRY_QUEUE_CONNECT(CCurveViewer, const DataModel::Objects::IConstCaptureCurve)
VANTRY_QUEUE_CONNECT(CSurfaceViewer, const DataModel::Objects::IConstCaptureSurface)
VANTRY_QUEUE_CONNECT(CParamTextControl, DataModel::Objects::ICaptureParam)
VANTRY_QUEUE_CONNECT(CActionControl, DataModel::Objects::IConstAction)

#undef VANTRY_QUEUE_CONNECT

void CSkinUIElementsHandler::QueueConnectCommand(const char*, DataModel::Controls::CParamViewerConfig& target,
                                                 const IConstNamedAttributes& attributes, const char* pPrefix)
{
    // Written by hand because this target connects through its own ConnectInfo method. The name
    // argument is ignored: the identifier is read from "param_info_id" with the prefix in front.
    m_ModelFactory.AddConnectCommand<DataModel::Controls::CParamViewerConfig, const DataModel::Objects::IConstParamInfo>(
        &target, &DataModel::Controls::CParamViewerConfig::ConnectInfo,
        ReadIdentifier(attributes, "param_info_id", pPrefix));
    AddDisconnectOnClose(target);
}

} // namespace Vantry::AppEngine
