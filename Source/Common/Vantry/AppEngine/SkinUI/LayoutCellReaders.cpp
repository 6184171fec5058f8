#include "Vantry/AppEngine/SkinUI/LayoutCellReaders.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/WidgetStatePublisher.h"
#include "Vantry/Core/StringUtilities.h"
#include "Vantry/DataModel/TCaptureValueSubStructWrapper.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/DataModel/TConstCaptureValueSubStructWrapper.h"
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

constexpr double kIntMax = static_cast<double>(INT_MAX);

// A cell's settings through plain member functions that value wrappers can name.
class CCellAccess
{
public:
    explicit CCellAccess(Layout::IGroupLayoutCell* pCell) : m_pCell(pCell) {}

    int GetHMargin() const { return m_pCell->GetHMargin(); }
    void SetHMargin(int margin) { m_pCell->SetHMargin(margin); }
    int GetVMargin() const { return m_pCell->GetVMargin(); }
    void SetVMargin(int margin) { m_pCell->SetVMargin(margin); }
    int GetInternalHAlign() const { return m_pCell->GetInternalHAlign(); }
    void SetInternalHAlign(int align) { m_pCell->SetInternalHAlign(static_cast<Layout::EHAlign>(align)); }
    int GetInternalVAlign() const { return m_pCell->GetInternalVAlign(); }
    void SetInternalVAlign(int align) { m_pCell->SetInternalVAlign(static_cast<Layout::EVAlign>(align)); }
    bool IsDisplayed() const { return m_pCell->IsDisplayed(); }
    void SetDisplay(bool display) { m_pCell->SetDisplay(display); }
    double GetScaling() const { return m_pCell->GetScaling(); }
    void SetScaling(double scaling) { m_pCell->SetScaling(scaling); }
    Core::C2DSize GetSize() const { return m_pCell->GetSize(); }
    void SetSize(const Core::C2DSize& size) { m_pCell->SetSize(size); }
    Core::C2DSize GetMinSize() const { return m_pCell->GetMinSize(); }
    void SetMinSize(const Core::C2DSize& size) { m_pCell->SetMinSize(size); }
    Core::C2DSize GetMaxSize() const { return m_pCell->GetMaxSize(); }
    void SetMaxSize(const Core::C2DSize& size) { m_pCell->SetMaxSize(size); }
    Core::C2DPoint GetPosition() const { return m_pCell->GetPosition(); }
    Core::C2DVector GetOffset() const { return m_pCell->GetOffset(); }
    void SetOffset(const Core::C2DVector& offset) { m_pCell->SetOffset(offset); }

private:
    Layout::IGroupLayoutCell* m_pCell;
};

class CGroupAccess
{
public:
    explicit CGroupAccess(Layout::CGroupLayoutCell* pCell) : m_pCell(pCell) {}

    int GetLayoutType() const { return m_pCell->GetLayoutType(); }
    void SetLayoutType(int type) { m_pCell->SetLayoutType(static_cast<Layout::ELayoutType>(type)); }
    int GetSpacing() const { return m_pCell->GetSpacing(); }
    void SetSpacing(int spacing) { m_pCell->SetSpacing(spacing); }
    bool GetReflow() const { return m_pCell->GetReflow(); }
    void SetReflow(bool reflow) { m_pCell->SetReflow(reflow); }

private:
    Layout::CGroupLayoutCell* m_pCell;
};

class CPlacementAccess
{
public:
    explicit CPlacementAccess(Layout::ILayoutOptions* pOptions) : m_pOptions(pOptions) {}

    int GetHAlign() const { return m_pOptions->GetHAlign(); }
    void SetHAlign(int align) { m_pOptions->SetHAlign(static_cast<Layout::EHAlign>(align)); }
    int GetVAlign() const { return m_pOptions->GetVAlign(); }
    void SetVAlign(int align) { m_pOptions->SetVAlign(static_cast<Layout::EVAlign>(align)); }
    double GetFlex() const { return m_pOptions->GetFlex(); }
    // Within the float range; the options refuse what is not finite.
    void SetFlex(double flex)
    {
        if (std::isfinite(flex))
            m_pOptions->SetFlex(static_cast<float>(std::clamp(flex, -1.0e30, 1.0e30)));
    }

private:
    Layout::ILayoutOptions* m_pOptions;
};

template <class Access, class V, class Arg>
using TValueParam =
    THeldAccessWrapper<Access, DataModel::TCaptureValueWrapper<Access, IConstParamInfo, CParamInfo, V, Arg>>;
template <class Access, class Struct>
using TComponentParam = THeldAccessWrapper<
    Access, DataModel::TCaptureValueSubStructWrapper<Access, IConstParamInfo, CParamInfo, Struct, int, int>>;
template <class Access, class Struct>
using TConstComponentParam = THeldAccessWrapper<
    Access, DataModel::TConstCaptureValueSubStructWrapper<Access, IConstParamInfo, CParamInfo, Struct, int>>;

using CCellIntParam = TValueParam<CCellAccess, int, int>;
using CCellBoolParam = TValueParam<CCellAccess, bool, bool>;
using CCellDoubleParam = TValueParam<CCellAccess, double, double>;
using CCellSizeParam = TComponentParam<CCellAccess, Core::C2DSize>;
using CCellOffsetParam = TComponentParam<CCellAccess, Core::C2DVector>;
using CCellPositionParam = TConstComponentParam<CCellAccess, Core::C2DPoint>;
using CGroupIntParam = TValueParam<CGroupAccess, int, int>;
using CGroupBoolParam = TValueParam<CGroupAccess, bool, bool>;
using CPlacementIntParam = TValueParam<CPlacementAccess, int, int>;
using CPlacementDoubleParam = TValueParam<CPlacementAccess, double, double>;

constexpr const char* kHAlignTexts = "left;center;right";
constexpr const char* kVAlignTexts = "top;center;bottom";

// Publishes one size component: the range runs from the greater of 0 and the minimum to the
// maximum (the int maximum when unset).
void PublishSizeComponent(CWidgetStatePublisher& publisher, const CCellAccess& access, const char* pProperty,
                          const char* pName, int (Core::C2DSize::*get)() const, void (Core::C2DSize::*set)(int))
{
    const Core::C2DSize size = access.GetSize();
    const int minimum = (access.GetMinSize().*get)();
    const int maximum = (access.GetMaxSize().*get)();
    const SPublishedParam description{pName, eParamTypeInteger, static_cast<double>(std::max(0, minimum)),
                                      maximum < 0 ? kIntMax : static_cast<double>(maximum), nullptr, true, true};
    publisher.Publish(pProperty, description, (size.*get)(), false, [&] {
        return new CCellSizeParam(access, &CCellAccess::GetSize, &CCellAccess::SetSize, get, set);
    });
}

void PublishLimitComponent(CWidgetStatePublisher& publisher, const CCellAccess& access, const char* pProperty,
                           const char* pName, Core::C2DSize (CCellAccess::*getLimit)() const,
                           void (CCellAccess::*setLimit)(const Core::C2DSize&), int (Core::C2DSize::*get)() const,
                           void (Core::C2DSize::*set)(int))
{
    const SPublishedParam description{pName, eParamTypeInteger, -1.0, kIntMax, nullptr, true, true};
    publisher.Publish(pProperty, description, ((access.*getLimit)().*get)(), false,
                      [&] { return new CCellSizeParam(access, getLimit, setLimit, get, set); });
}

void PublishLayoutCellState(CWidgetStatePublisher& publisher, Layout::IGroupLayoutCell& cell,
                            const IConstNamedAttributes& attributes)
{
    const CCellAccess access(&cell);
    const auto intParam = [&](int (CCellAccess::*get)() const, void (CCellAccess::*set)(int)) {
        return [&access, get, set] { return new CCellIntParam(access, get, set); };
    };

    const SPublishedParam hMargin{"H Margin",
                                  eParamTypeInteger,
                                  static_cast<double>(GetIntAttribute(attributes, "min_h_margin", -100)),
                                  static_cast<double>(GetIntAttribute(attributes, "max_h_margin", 100)),
                                  nullptr,
                                  true,
                                  true};
    publisher.Publish("h_margin", hMargin, cell.GetHMargin(), false,
                      intParam(&CCellAccess::GetHMargin, &CCellAccess::SetHMargin));
    const SPublishedParam vMargin{"V Margin",
                                  eParamTypeInteger,
                                  static_cast<double>(GetIntAttribute(attributes, "min_v_margin", -100)),
                                  static_cast<double>(GetIntAttribute(attributes, "max_v_margin", 100)),
                                  nullptr,
                                  true,
                                  true};
    publisher.Publish("v_margin", vMargin, cell.GetVMargin(), false,
                      intParam(&CCellAccess::GetVMargin, &CCellAccess::SetVMargin));
    publisher.Publish("internal_h_align", {"Internal H-Align", eParamTypeInteger, 0.0, 2.0, kHAlignTexts},
                      cell.GetInternalHAlign(), false,
                      intParam(&CCellAccess::GetInternalHAlign, &CCellAccess::SetInternalHAlign));
    publisher.Publish("internal_v_align", {"Internal V-Align", eParamTypeInteger, 0.0, 2.0, kVAlignTexts},
                      cell.GetInternalVAlign(), false,
                      intParam(&CCellAccess::GetInternalVAlign, &CCellAccess::SetInternalVAlign));
    publisher.Publish("display", {"Display", eParamTypeBoolean, 0.0, 1.0, "false;true"}, cell.IsDisplayed() ? 1.0 : 0.0,
                      false,
                      [&] { return new CCellBoolParam(access, &CCellAccess::IsDisplayed, &CCellAccess::SetDisplay); });
    const double scaling = cell.GetScaling();
    publisher.Publish("scaling", {"Scaling", eParamTypeReal, 0.0, std::max(scaling, 100.0), nullptr, false, true},
                      scaling, false,
                      [&] { return new CCellDoubleParam(access, &CCellAccess::GetScaling, &CCellAccess::SetScaling); });
    PublishSizeComponent(publisher, access, "width", "Width", &Core::C2DSize::GetWidth, &Core::C2DSize::SetWidth);
    PublishSizeComponent(publisher, access, "height", "Height", &Core::C2DSize::GetHeight, &Core::C2DSize::SetHeight);
    PublishLimitComponent(publisher, access, "min_width", "Min Width", &CCellAccess::GetMinSize,
                          &CCellAccess::SetMinSize, &Core::C2DSize::GetWidth, &Core::C2DSize::SetWidth);
    PublishLimitComponent(publisher, access, "min_height", "Min Height", &CCellAccess::GetMinSize,
                          &CCellAccess::SetMinSize, &Core::C2DSize::GetHeight, &Core::C2DSize::SetHeight);
    PublishLimitComponent(publisher, access, "max_width", "Max Width", &CCellAccess::GetMaxSize,
                          &CCellAccess::SetMaxSize, &Core::C2DSize::GetWidth, &Core::C2DSize::SetWidth);
    PublishLimitComponent(publisher, access, "max_height", "Max Height", &CCellAccess::GetMaxSize,
                          &CCellAccess::SetMaxSize, &Core::C2DSize::GetHeight, &Core::C2DSize::SetHeight);

    const Core::C2DPoint position = cell.GetPosition();
    const SPublishedParam hPosition{"H Position", eParamTypeInteger, 0.0, kIntMax, nullptr, true, true};
    publisher.Publish("h_position", hPosition, position.GetX(), true, [&] {
        return new CCellPositionParam(access, &CCellAccess::GetPosition, &Core::C2DPoint::GetX,
                                      &cell.GetPositionEvent());
    });
    const SPublishedParam vPosition{"V Position", eParamTypeInteger, 0.0, kIntMax, nullptr, true, true};
    publisher.Publish("v_position", vPosition, position.GetY(), true, [&] {
        return new CCellPositionParam(access, &CCellAccess::GetPosition, &Core::C2DPoint::GetY,
                                      &cell.GetPositionEvent());
    });
    const SPublishedParam hOffset{"Horizontal Offset", eParamTypeInteger, 0.0, kIntMax, nullptr, true, true};
    publisher.Publish("h_offset", hOffset, 0.0, false, [&] {
        return new CCellOffsetParam(access, &CCellAccess::GetOffset, &CCellAccess::SetOffset, &Core::C2DVector::GetDX,
                                    &Core::C2DVector::SetDX);
    });
    const SPublishedParam vOffset{"Vertical Offset", eParamTypeInteger, 0.0, kIntMax, nullptr, true, true};
    publisher.Publish("v_offset", vOffset, 0.0, false, [&] {
        return new CCellOffsetParam(access, &CCellAccess::GetOffset, &CCellAccess::SetOffset, &Core::C2DVector::GetDY,
                                    &Core::C2DVector::SetDY);
    });
}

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
    if (length == 0 || pText[length - 1] != '%' || Core::ParseDouble(pText, number) <= 0 || !std::isfinite(number))
        return false;
    fraction = number * 0.01;
    return true;
}

float ToFloat(double value)
{
    return static_cast<float>(std::clamp(value, -1.0e30, 1.0e30));
}

} // namespace

bool ReadLayoutCellAttributes(CSkinUIElementsHandler& handler, Layout::IGroupLayoutCell& cell,
                              const IConstNamedAttributes& attributes)
{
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
    if (!result)
        scaling = 1.0;
    cell.SetScaling(scaling);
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
    bool result = ReadLayoutCellAttributes(handler, cell, attributes);
    cell.SetReflow(IsAttributeTrue(attributes, "reflow"));
    cell.SetFlip(IsAttributeTrue(attributes, "flip"));
    cell.SetSpacingFlex(GetDoubleAttribute(attributes, "spacing_flex", 0.0));
    const double minSpacing = GetIntAttribute(attributes, "min_spacing", -100);
    const double maxSpacing = GetIntAttribute(attributes, "max_spacing", 100);
    if (!result)
        return false;

    CWidgetStatePublisher publisher(handler, attributes);
    if (!publisher.HasId())
        return true;
    const CGroupAccess access(&cell);
    publisher.Publish("layout_type", {"Layout", eParamTypeInteger, 0.0, 2.0, "horizontal;vertical;stack"},
                      cell.GetLayoutType(), false, [&] {
                          return new CGroupIntParam(access, &CGroupAccess::GetLayoutType, &CGroupAccess::SetLayoutType);
                      });
    publisher.Publish("spacing", {"Spacing", eParamTypeInteger, minSpacing, maxSpacing, nullptr, true, true},
                      cell.GetSpacing(), false,
                      [&] { return new CGroupIntParam(access, &CGroupAccess::GetSpacing, &CGroupAccess::SetSpacing); });
    publisher.Publish("reflow", {"Reflow", eParamTypeBoolean, 0.0, 1.0, "Off;On"}, cell.GetReflow() ? 1.0 : 0.0, false,
                      [&] { return new CGroupBoolParam(access, &CGroupAccess::GetReflow, &CGroupAccess::SetReflow); });
    return publisher.GetResult();
}

bool ReadPlacementAttributes(CSkinUIElementsHandler& handler, Layout::ILayoutOptions* pOptions,
                             const IConstNamedAttributes& attributes)
{
    if (!pOptions)
        return true;
    static constexpr std::pair<const char*, Layout::EHAlign> kHWords[] = {{"left", Layout::kHAlignLeft},
                                                                         {"right", Layout::kHAlignRight}};
    static constexpr std::pair<const char*, Layout::EVAlign> kVWords[] = {{"top", Layout::kVAlignTop},
                                                                         {"bottom", Layout::kVAlignBottom}};
    Layout::EHAlign hAlign = pOptions->GetHAlign();
    if (ReadAlignWord(attributes, "h_align", kHWords, hAlign))
        pOptions->SetHAlign(hAlign);
    Layout::EVAlign vAlign = pOptions->GetVAlign();
    if (ReadAlignWord(attributes, "v_align", kVWords, vAlign))
        pOptions->SetVAlign(vAlign);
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
    double fraction = 0.0;
    if (ReadPercentage(attributes.GetValue("width"), fraction))
        pOptions->SetWidth(ToFloat(fraction));
    if (ReadPercentage(attributes.GetValue("height"), fraction))
        pOptions->SetHeight(ToFloat(fraction));
    const double flex = GetDoubleAttribute(attributes, "flex", 0.0);
    if (std::isfinite(flex))
        pOptions->SetFlex(ToFloat(flex));

    CWidgetStatePublisher publisher(handler, attributes);
    if (!publisher.HasId())
        return true;
    // The options go with the entry when the cell leaves its group, which may happen before the
    // model lets go of its params: the params announce their own writes.
    const CPlacementAccess access(pOptions);
    publisher.Publish("h_align", {"H Align", eParamTypeInteger, 0.0, 2.0, kHAlignTexts}, pOptions->GetHAlign(), false,
                      [&] {
                          return new CPlacementIntParam(access, &CPlacementAccess::GetHAlign,
                                                        &CPlacementAccess::SetHAlign);
                      });
    publisher.Publish("v_align", {"V Align", eParamTypeInteger, 0.0, 2.0, kVAlignTexts}, pOptions->GetVAlign(), false,
                      [&] {
                          return new CPlacementIntParam(access, &CPlacementAccess::GetVAlign,
                                                        &CPlacementAccess::SetVAlign);
                      });
    publisher.Publish("flex", {"Flex", eParamTypeReal, 0.0, 100.0, nullptr, true, true}, pOptions->GetFlex(), false,
                      [&] {
                          return new CPlacementDoubleParam(access, &CPlacementAccess::GetFlex,
                                                           &CPlacementAccess::SetFlex);
                      });
    return publisher.GetResult();
}

} // namespace Vantry::AppEngine
