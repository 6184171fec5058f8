/*
 * Turns the attributes of a layout element into settings on its cell, then offers them as params
 * through a CWidgetStatePublisher. Each reader works in two stages: settings are written first,
 * and params are published afterwards if the element has an id, because values such as the scaling
 * and the size ranges are read back from the cell. The group reader runs the common cell reader
 * first and publishes its own params only if that succeeded. Placement is read separately, since
 * its options come from the parent's AddCell. Params are bound to the live cell or options through
 * member pointers.
 */
#include "Vantry/AppEngine/SkinUI/LayoutCellReaders.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/WidgetStatePublisher.h"
#include "Vantry/Core/StringUtilities.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/IGroupLayoutCell.h"
#include "Vantry/Layout/ILayoutOptions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::eParamTypeBoolean;
using DataModel::Objects::eParamTypeInteger;
using DataModel::Objects::eParamTypeReal;

namespace {

// The upper bound for params without a natural maximum. A double holds 2147483647 exactly, so the
// bound is not rounded.
constexpr double kIntMax = static_cast<double>(INT_MAX);

// The alignment value is published as a plain number that selects one of these texts, counting
// from 0, so their order has to follow the values of the alignment enums.
constexpr const char* kHAlignTexts = "left;center;right";
constexpr const char* kVAlignTexts = "top;center;bottom";

// Publishes one size component: the range runs from the greater of 0 and the minimum to the
// maximum (the int maximum when unset); the cell's size event tells of changes.
void PublishSizeComponent(CWidgetStatePublisher& publisher, Layout::ILayoutCell& cell, const char* pProperty,
                          const char* pName, int (Core::C2DSize::*get)() const, void (Core::C2DSize::*set)(int),
                          void (CLayoutCellSizeAccess::*setSize)(const Core::C2DSize&))
{
    // The limits are read once, at the time of the call, so SetMinSize and SetMaxSize must have
    // run before; the range computed here is not recalculated when a limit changes later.
    const int minimum = (cell.GetMinSize().*get)();
    const int maximum = (cell.GetMaxSize().*get)();
    // A negative limit means unset. With both at -1 the range is 0 to 2147483647; with a minimum
    // of 40 and a maximum of 300 it is 40 to 300. A maximum of 0 counts as set.
    const SPublishedParam description{pName, eParamTypeInteger, static_cast<double>(std::max(0, minimum)),
                                      maximum < 0 ? kIntMax : static_cast<double>(maximum), nullptr, true, true};
    publisher.Publish(pProperty, description, (cell.GetSize().*get)(), false, [&] {
        // The lambda captures this function's parameters by reference, so it may run only while
        // Publish is running. The get and set pointers select the component inside a C2DSize,
        // while setSize selects how the size is written to the cell.
        return new CCellSizeParam(CLayoutCellSizeAccess(&cell), &CLayoutCellSizeAccess::GetSize, setSize, get, set,
                                  &cell.GetSizeEvent());
    });
}

// One function serves all four limits: getLimit and setLimit choose between minimum and maximum
// size, get and set between width and height. A limit is stored as a whole C2DSize, so a param for
// one component needs both pairs.
void PublishLimitComponent(CWidgetStatePublisher& publisher, Layout::ILayoutCell& cell, const char* pProperty,
                           const char* pName, Core::C2DSize (Layout::ILayoutCell::*getLimit)() const,
                           void (Layout::ILayoutCell::*setLimit)(const Core::C2DSize&),
                           int (Core::C2DSize::*get)() const, void (Core::C2DSize::*set)(int))
{
    // The range starts at -1 rather than 0 so that "no limit", the value the attribute reader uses
    // for a missing limit, can also be expressed through the param.
    const SPublishedParam description{pName, eParamTypeInteger, -1.0, kIntMax, nullptr, true, true};
    publisher.Publish(pProperty, description, ((cell.*getLimit)().*get)(), false,
                      [&] { return new CCellLimitParam(&cell, getLimit, setLimit, get, set); });
}

// Called only for an element with an id and after the cell's attributes are set. The margins and
// their ranges are the exception: the margin values are already in the cell when the readers get
// it, and the range attributes are read here because only the params use them.
void PublishLayoutCellState(CWidgetStatePublisher& publisher, Layout::IGroupLayoutCell& cell,
                            const IConstNamedAttributes& attributes)
{
    using Layout::IGroupLayoutCell;
    using Layout::ILayoutCell;
    // The same cell seen through its base interface, which the params built from ILayoutCell
    // member pointers take.
    Layout::ILayoutCell& leaf = cell;
    // Builds the creating lambda for one margin param. The inner lambda copies get and set because
    // they are parameters of the outer one and are gone once it returns; a reference capture would
    // dangle by the time Publish uses it.
    const auto margin = [&](int (IGroupLayoutCell::*get)() const, void (IGroupLayoutCell::*set)(int)) {
        return [&cell, get, set] { return new CCellIntParam(&cell, get, set); };
    };

    // The range only describes the param and does not alter the margin itself. Without the two
    // attributes it is -100 to 100, so negative margins are within it.
    const SPublishedParam hMargin{"H Margin",
                                  eParamTypeInteger,
                                  static_cast<double>(GetIntAttribute(attributes, "min_h_margin", -100)),
                                  static_cast<double>(GetIntAttribute(attributes, "max_h_margin", 100)),
                                  nullptr,
                                  true,
                                  true};
    publisher.Publish("h_margin", hMargin, cell.GetHMargin(), false,
                      margin(&IGroupLayoutCell::GetHMargin, &IGroupLayoutCell::SetHMargin));
    const SPublishedParam vMargin{"V Margin",
                                  eParamTypeInteger,
                                  static_cast<double>(GetIntAttribute(attributes, "min_v_margin", -100)),
                                  static_cast<double>(GetIntAttribute(attributes, "max_v_margin", 100)),
                                  nullptr,
                                  true,
                                  true};
    publisher.Publish("v_margin", vMargin, cell.GetVMargin(), false,
                      margin(&IGroupLayoutCell::GetVMargin, &IGroupLayoutCell::SetVMargin));
    publisher.Publish("internal_h_align", {"Internal H-Align", eParamTypeInteger, 0.0, 2.0, kHAlignTexts},
                      cell.GetInternalHAlign(), false, [&] {
                          return new CCellHAlignParam(&cell, &IGroupLayoutCell::GetInternalHAlign,
                                                      &IGroupLayoutCell::SetInternalHAlign);
                      });
    publisher.Publish("internal_v_align", {"Internal V-Align", eParamTypeInteger, 0.0, 2.0, kVAlignTexts},
                      cell.GetInternalVAlign(), false, [&] {
                          return new CCellVAlignParam(&cell, &IGroupLayoutCell::GetInternalVAlign,
                                                      &IGroupLayoutCell::SetInternalVAlign);
                      });
    // The flag is passed as 1.0 or 0.0 to match the range and the two texts, so a displayed cell
    // starts at "true".
    publisher.Publish("display", {"Display", eParamTypeBoolean, 0.0, 1.0, "false;true"}, cell.IsDisplayed() ? 1.0 : 0.0,
                      false,
                      [&] { return new CCellBoolParam(&leaf, &ILayoutCell::IsDisplayed, &ILayoutCell::SetDisplay); });
    // The upper bound grows with the current scaling so that the starting value lies within the
    // range: 1.0 gives 0 to 100, 250.0 gives 0 to 250.
    const double scaling = cell.GetScaling();
    publisher.Publish("scaling", {"Scaling", eParamTypeReal, 0.0, std::max(scaling, 100.0), nullptr, false, true},
                      scaling, false,
                      [&] { return new CCellDoubleParam(&leaf, &ILayoutCell::GetScaling, &ILayoutCell::SetScaling); });
    // Width and height differ only in the component accessors and in the write method, which fixes
    // one direction of the size.
    PublishSizeComponent(publisher, leaf, "width", "Width", &Core::C2DSize::GetWidth, &Core::C2DSize::SetWidth,
                         &CLayoutCellSizeAccess::SetFixedWidth);
    PublishSizeComponent(publisher, leaf, "height", "Height", &Core::C2DSize::GetHeight, &Core::C2DSize::SetHeight,
                         &CLayoutCellSizeAccess::SetFixedHeight);
    PublishLimitComponent(publisher, leaf, "min_width", "Min Width", &ILayoutCell::GetMinSize,
                          &ILayoutCell::SetMinSize, &Core::C2DSize::GetWidth, &Core::C2DSize::SetWidth);
    PublishLimitComponent(publisher, leaf, "min_height", "Min Height", &ILayoutCell::GetMinSize,
                          &ILayoutCell::SetMinSize, &Core::C2DSize::GetHeight, &Core::C2DSize::SetHeight);
    PublishLimitComponent(publisher, leaf, "max_width", "Max Width", &ILayoutCell::GetMaxSize,
                          &ILayoutCell::SetMaxSize, &Core::C2DSize::GetWidth, &Core::C2DSize::SetWidth);
    PublishLimitComponent(publisher, leaf, "max_height", "Max Height", &ILayoutCell::GetMaxSize,
                          &ILayoutCell::SetMaxSize, &Core::C2DSize::GetHeight, &Core::C2DSize::SetHeight);

    // The position params are built with a getter and the cell's position event but no setter, so
    // they follow the cell without being a way to move it. The value read here is just the one at
    // publication.
    const Core::C2DPoint position = cell.GetPosition();
    const SPublishedParam hPosition{"H Position", eParamTypeInteger, 0.0, kIntMax, nullptr, true, true};
    publisher.Publish("h_position", hPosition, position.GetX(), true, [&] {
        return new CCellPositionParam(&leaf, &ILayoutCell::GetPosition, &Core::C2DPoint::GetX,
                                      &cell.GetPositionEvent());
    });
    const SPublishedParam vPosition{"V Position", eParamTypeInteger, 0.0, kIntMax, nullptr, true, true};
    publisher.Publish("v_position", vPosition, position.GetY(), true, [&] {
        return new CCellPositionParam(&leaf, &ILayoutCell::GetPosition, &Core::C2DPoint::GetY,
                                      &cell.GetPositionEvent());
    });
    // The offset params hand over a constant 0.0 as their value, whatever "h_offset" or "v_offset"
    // put on the cell; the param objects themselves work on one component of the cell's offset
    // vector.
    const SPublishedParam hOffset{"Horizontal Offset", eParamTypeInteger, 0.0, kIntMax, nullptr, true, true};
    publisher.Publish("h_offset", hOffset, 0.0, false, [&] {
        return new CCellOffsetParam(&leaf, &ILayoutCell::GetOffset, &ILayoutCell::SetOffset, &Core::C2DVector::GetDX,
                                    &Core::C2DVector::SetDX);
    });
    const SPublishedParam vOffset{"Vertical Offset", eParamTypeInteger, 0.0, kIntMax, nullptr, true, true};
    publisher.Publish("v_offset", vOffset, 0.0, false, [&] {
        return new CCellOffsetParam(&leaf, &ILayoutCell::GetOffset, &ILayoutCell::SetOffset, &Core::C2DVector::GetDY,
                                    &Core::C2DVector::SetDY);
    });
}

// Matches the whole word, case-sensitively. For a missing attribute or an unknown word it returns
// false and leaves align untouched, so callers can preload their fallback and ignore the result.
template <class Align, std::size_t N>
bool ReadAlignWord(const IConstNamedAttributes& attributes, const char* pName,
                   const std::pair<const char*, Align> (&words)[N], Align& align)
{
    const char* pText = attributes.GetValue(pName);
    if (!pText)
        return false;
    for (const auto& [pWord, value] : words)
        if (std::strcmp(pText, pWord) == 0)
        {
            align = value;
            return true;
        }
    return false;
}

// A text that ends with "%" and whose number parses: the number times 0.01.
bool ReadPercentage(const char* pText, double& fraction)
{
    if (!pText)
        return false;
    const std::size_t length = std::strlen(pText);
    double number = 0.0;
    // ParseDouble gets the text with its "%" still attached, so only its positive return tells
    // that a number was found. The finite check keeps infinities and NaN out of the layout.
    if (length == 0 || pText[length - 1] != '%' || Core::ParseDouble(pText, number) <= 0 || !std::isfinite(number))
        return false;
    // "50%" gives 0.5. On the failing paths above, fraction is not written.
    fraction = number * 0.01;
    return true;
}

// Converting a double beyond the float range is undefined behaviour, so the value is clamped
// first: 1e40 becomes 1e30. NaN would pass through the clamp, which is why callers hand in finite
// numbers only.
float ToFloat(double value)
{
    return static_cast<float>(std::clamp(value, -1.0e30, 1.0e30));
}

} // namespace

bool ReadLayoutCellAttributes(CSkinUIElementsHandler& handler, Layout::IGroupLayoutCell& cell,
                              const IConstNamedAttributes& attributes)
{
    // The tables leave out "center" because centre is the preloaded value below; that word, any
    // unknown word and a missing attribute all end there.
    static constexpr std::pair<const char*, Layout::EVAlign> kVWords[] = {{"top", Layout::kVAlignTop},
                                                                         {"bottom", Layout::kVAlignBottom}};
    static constexpr std::pair<const char*, Layout::EHAlign> kHWords[] = {{"left", Layout::kHAlignLeft},
                                                                         {"right", Layout::kHAlignRight}};
    Layout::EVAlign vAlign = Layout::kVAlignCenter;
    Layout::EHAlign hAlign = Layout::kHAlignCenter;
    ReadAlignWord(attributes, "internal_v_align", kVWords, vAlign);
    ReadAlignWord(attributes, "internal_h_align", kHWords, hAlign);
    cell.SetInternalAlign(hAlign, vAlign);
    cell.SetDisplay(!IsAttributeFalse(attributes, "display"));
    cell.SetOffset(
        Core::C2DVector(GetIntAttribute(attributes, "h_offset", 0), GetIntAttribute(attributes, "v_offset", 0)));

    double scaling = 1.0;
    bool result = handler.GetParser().ReadFormulaAttribute(attributes, "scaling", scaling);
    // A failed read may have left anything in scaling, so it is put back to 1.0. The cell still
    // gets its remaining settings, and the failure only stops publication and is returned.
    if (!result)
        scaling = 1.0;
    cell.SetScaling(scaling);
    // A missing limit becomes -1, which PublishSizeComponent treats as unset. Both limits must be
    // on the cell before the publishing below, which derives the width and height ranges from
    // them.
    cell.SetMinSize(
        Core::C2DSize(GetIntAttribute(attributes, "min_width", -1), GetIntAttribute(attributes, "min_height", -1)));
    cell.SetMaxSize(
        Core::C2DSize(GetIntAttribute(attributes, "max_width", -1), GetIntAttribute(attributes, "max_height", -1)));

    if (result)
    {
        CWidgetStatePublisher publisher(handler, attributes);
        if (publisher.HasId())
            PublishLayoutCellState(publisher, cell, attributes);
        result = publisher.GetResult();
    }
    return result;
}

bool ReadGroupCellAttributes(CSkinUIElementsHandler& handler, Layout::CGroupLayoutCell& cell,
                             const IConstNamedAttributes& attributes)
{
    // The common params are published inside this call, before the group's own. A failure is held
    // back until the settings below are applied, so the cell is fully configured either way.
    bool result = ReadLayoutCellAttributes(handler, cell, attributes);
    cell.SetReflow(IsAttributeTrue(attributes, "reflow"));
    cell.SetFlip(IsAttributeTrue(attributes, "flip"));
    cell.SetSpacingFlex(GetDoubleAttribute(attributes, "spacing_flex", 0.0));
    // The integer bounds are widened to double for the param's range; they do not clamp the
    // spacing the cell already has.
    const double minSpacing = GetIntAttribute(attributes, "min_spacing", -100);
    const double maxSpacing = GetIntAttribute(attributes, "max_spacing", 100);
    if (!result)
        return false;

    // A second publisher for the same element. The outcome of the first is already in result and
    // was checked above, so returning this one's result alone loses nothing.
    CWidgetStatePublisher publisher(handler, attributes);
    if (!publisher.HasId())
        return true;
    using Layout::CGroupLayoutCell;
    // The layout type is published as its enum value, so the three texts have to stay in the order
    // of ELayoutType. A cell with value 1 reads "vertical".
    publisher.Publish("layout_type", {"Layout", eParamTypeInteger, 0.0, 2.0, "horizontal;vertical;stack"},
                      cell.GetLayoutType(), false, [&] {
                          return new CGroupCellLayoutTypeParam(&cell, &CGroupLayoutCell::GetLayoutType,
                                                               &CGroupLayoutCell::SetLayoutType);
                      });
    publisher.Publish("spacing", {"Spacing", eParamTypeInteger, minSpacing, maxSpacing, nullptr, true, true},
                      cell.GetSpacing(), false, [&] {
                          return new CGroupCellIntParam(&cell, &CGroupLayoutCell::GetSpacing,
                                                        &CGroupLayoutCell::SetSpacing);
                      });
    publisher.Publish("reflow", {"Reflow", eParamTypeBoolean, 0.0, 1.0, "Off;On"}, cell.GetReflow() ? 1.0 : 0.0, false,
                      [&] {
                          return new CGroupCellBoolParam(&cell, &CGroupLayoutCell::GetReflow,
                                                         &CGroupLayoutCell::SetReflow);
                      });
    return publisher.GetResult();
}

bool ReadPlacementAttributes(CSkinUIElementsHandler& handler, Layout::ILayoutOptions* pOptions,
                             const IConstNamedAttributes& attributes)
{
    // PushLayoutCell passes on what AddCell returned, and that is null when the container refuses
    // the cell. Returning true keeps such a refusal from failing the element here.
    if (!pOptions)
        return true;
    static constexpr std::pair<const char*, Layout::EHAlign> kHWords[] = {{"left", Layout::kHAlignLeft},
                                                                         {"right", Layout::kHAlignRight}};
    static constexpr std::pair<const char*, Layout::EVAlign> kVWords[] = {{"top", Layout::kVAlignTop},
                                                                         {"bottom", Layout::kVAlignBottom}};
    // Starts from the option's own alignment and writes only on a match. "center" is not in the
    // tables, so it leaves the current alignment in place just as an unknown word does.
    Layout::EHAlign hAlign = pOptions->GetHAlign();
    if (ReadAlignWord(attributes, "h_align", kHWords, hAlign))
        pOptions->SetHAlign(hAlign);
    Layout::EVAlign vAlign = pOptions->GetVAlign();
    if (ReadAlignWord(attributes, "v_align", kVWords, vAlign))
        pOptions->SetVAlign(vAlign);
    // Both directions follow the same rule: a missing attribute leaves the option alone, "12" sets
    // 12, and a text that does not parse sets 0.
    for (const auto& [pName, set] : {std::pair{"h_position", &Layout::ILayoutOptions::SetHPosition},
                                     std::pair{"v_position", &Layout::ILayoutOptions::SetVPosition}})
    {
        if (const char* pText = attributes.GetValue(pName))
        {
            int position = 0;
            if (Core::ParseInt(pText, position, 10) <= 0)
                position = 0;
            (pOptions->*set)(position);
        }
    }
    // The variable can serve both directions because it is used only after a successful read. A
    // plain number such as "200" is no percentage and is skipped; ReadRequestedSize takes it as
    // the requested size instead.
    double fraction = 0.0;
    if (ReadPercentage(attributes.GetValue("width"), fraction))
        pOptions->SetWidth(ToFloat(fraction));
    if (ReadPercentage(attributes.GetValue("height"), fraction))
        pOptions->SetHeight(ToFloat(fraction));
    // A missing "flex" reads as 0.0, which is finite and therefore written, replacing the option's
    // value. A non-finite number leaves the option unchanged.
    const double flex = GetDoubleAttribute(attributes, "flex", 0.0);
    if (std::isfinite(flex))
        pOptions->SetFlex(ToFloat(flex));

    // Created after the options are written, so that the alignments and flex read back below are
    // the final ones. Position, width and height are not published here.
    CWidgetStatePublisher publisher(handler, attributes);
    if (!publisher.HasId())
        return true;
    // The options go with the entry when the cell leaves its group, which may happen before the
    // model lets go of its params: the params announce their own writes.
    using Layout::ILayoutOptions;
    publisher.Publish("h_align", {"H Align", eParamTypeInteger, 0.0, 2.0, kHAlignTexts}, pOptions->GetHAlign(), false,
                      [&] {
                          return new CPlacementHAlignParam(pOptions, &ILayoutOptions::GetHAlign,
                                                           &ILayoutOptions::SetHAlign);
                      });
    publisher.Publish("v_align", {"V Align", eParamTypeInteger, 0.0, 2.0, kVAlignTexts}, pOptions->GetVAlign(), false,
                      [&] {
                          return new CPlacementVAlignParam(pOptions, &ILayoutOptions::GetVAlign,
                                                           &ILayoutOptions::SetVAlign);
                      });
    publisher.Publish("flex", {"Flex", eParamTypeReal, 0.0, 100.0, nullptr, true, true}, pOptions->GetFlex(), false,
                      [&] {
                          return new CPlacementFloatParam(pOptions, &ILayoutOptions::GetFlex,
                                                          &ILayoutOptions::SetFlex);
                      });
    return publisher.GetResult();
}

} // namespace Vantry::AppEngine
