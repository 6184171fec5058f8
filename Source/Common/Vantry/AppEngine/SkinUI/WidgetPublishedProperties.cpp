/*
 * Applies the common attributes of a widget and publishes its state as named params, strings and
 * events of the skin's model. A native widget first gets its draw mode and drag picture and then
 * joins the path that light widgets take directly: cursor, visibility, focus and opacity, then
 * drag and drop, then the properties under the element's id. A small publisher carries the id and
 * one result through that last part; it registers what the skin refers to and goes quiet after the
 * first failure. Helper objects are handed to the model before the params that read from them.
 */
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/ModelDragDrop.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"
#include "Vantry/AppEngine/WidgetEventsWrappers.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/ICursor.h"
#include "Vantry/GUI/IWidgetBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <type_traits>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CStringInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IConstStringInfo;

namespace {

// The filter of a key param: its own name, and what the referenced names hold for the
// objects derived from it.
class CKeyParamExposure : public ISkinModelExposure
{
public:
    // Keeps a reference to the identifier set but its own copy of the name, so the set must
    // outlive this filter.
    CKeyParamExposure(ISkinModelExposure& ids, std::string name) : m_Ids(ids), m_Name(std::move(name)) {}
    void AddId(const char* pId) override { m_Ids.AddId(pId); }
    // A key param goes with its event even when nobody refers to it by name, so its own name has
    // to count as referenced. Null is never contained.
    bool Contains(const char* pId) const override { return pId && (m_Name == pId || m_Ids.Contains(pId)); }
    void CopyTo(ISkinModelExposure& target, const char* pPrefix, const char* pReplacement) const override
    {
        // Only the shared names are copied; the filter's own name is not passed on.
        m_Ids.CopyTo(target, pPrefix, pReplacement);
    }

private:
    ISkinModelExposure& m_Ids;
    std::string m_Name;
};

// The list has 39 texts for the codes 0 to 38: "character" is 0, "F1" is 18, "F20" is 37 and
// "unknown" is 38. Order and length must stay in step with the range in KeyCodeShape.
constexpr const char* kKeyCodeTexts =
    "character;Enter;Space;Tab;Esc;Shift;Alt;Cmd;Ctrl;ArrowUp;ArrowDown;ArrowLeft;ArrowRight;PgUp;PgDn;Insert;"
    "Delete;Backspace;F1;F2;F3;F4;F5;F6;F7;F8;F9;F10;F11;F12;F13;F14;F15;F16;F17;F18;F19;F20;unknown";

// The range, type and default of a published param, and the prefix of its object-info
// attributes (null: none).
struct SParamShape
{
    double min;
    double max;
    unsigned type;
    double defaultValue;
    const char* pInfoPrefix;
    // Null publishes the number without texts. The default lets the shapes that have none leave it
    // out.
    const char* pValueTexts = nullptr;
};

// Used for states that offer no object-info attributes. A boolean param that does, such as
// ".focus", spells out its shape with a prefix.
constexpr SParamShape kBooleanShape{0.0, 1.0, DataModel::Objects::eParamTypeBoolean, 0.0, nullptr};
// Drag-and-drop operation codes: 0 none, 1 copy, 2 move, 4 link.
constexpr SParamShape kDragOperationShape{0.0, 4.0, DataModel::Objects::eParamTypeInteger, 0.0, nullptr};

// The lower limit is -DBL_MAX, not DBL_MIN, which is the smallest positive normal value and would
// shut out zero and negative positions.
SParamShape Unbounded(const char* pInfoPrefix)
{
    return {-DBL_MAX, DBL_MAX, DataModel::Objects::eParamTypeReal, 0.0, pInfoPrefix};
}

SParamShape KeyCodeShape(const char* pInfoPrefix)
{
    return {0.0, 38.0, DataModel::Objects::eParamTypeInteger, 0.0, pInfoPrefix, kKeyCodeTexts};
}

// Publishes the properties of one element id into the handler's model: each only when the
// referenced-identifier set holds its identifier, and none once one failed.
class CPropertyPublisher
{
public:
    // Holds references to the handler's factory and to the attributes, so a publisher must not
    // outlive the call that made it. The id is copied and must not be null.
    CPropertyPublisher(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes, const char* pId)
        : m_Factory(handler.GetModelFactory())
        , m_Model(m_Factory.GetSkinModel())
        , m_Ids(m_Factory.GetReferencedIds())
        , m_Attributes(attributes)
        , m_Id(pId)
    {
    }

    bool GetResult() const { return m_bResult; }
    // Records a failure that happened outside the publisher, after which Wants answers false for
    // any property.
    void Fail() { m_bResult = false; }

    // Whether the property is still to be considered: nothing failed so far and the skin refers
    // to it.
    bool Wants(const char* pSuffix) const { return m_bResult && m_Ids.Contains(Identifier(pSuffix).c_str()); }
    ISkinModelExposure& GetIds() const { return m_Ids; }
    // The suffix brings its own dot: "box" and ".focus" give "box.focus".
    std::string Identifier(const char* pSuffix) const { return m_Id + pSuffix; }

    // Describes the wrapper's info and registers it (owned) as a writable or read-only param.
    template <class Wrapper>
    bool AddParam(const char* pSuffix, Wrapper* pWrapper, const SParamShape& shape,
                  ISkinModelExposure* pFilter = nullptr)
    {
        // The filter replaces the referenced names for this param alone.
        ISkinModelExposure* pIds = pFilter ? pFilter : &m_Ids;
        const std::string id = Identifier(pSuffix);
        CParamInfo& info = pWrapper->GetDescription();
        // The name is set before the prefixed attributes are read into the same info.
        info.SetName(id.c_str());
        bool result =
            shape.pInfoPrefix == nullptr || m_Factory.ReadPrefixedObjectInfo(info, m_Attributes, shape.pInfoPrefix);
        // Type, range and default are written after the object info has been read, so the values
        // of the shape are the ones that stand.
        info.SetType(shape.type);
        info.SetMin(shape.min);
        info.SetMax(shape.max);
        info.SetDefault(shape.defaultValue);
        if (shape.pValueTexts)
            info.SetValueToText(new DataModel::Objects::CEnumToText(shape.pValueTexts, 0), true);
        bool registered = false;
        // The wrapper's type decides at compile time: one that converts to ICaptureParam is
        // registered as writable, another as constant. The branch not taken is not instantiated,
        // so it need not compile for that wrapper.
        if constexpr (std::is_convertible_v<Wrapper*, DataModel::Objects::ICaptureParam*>)
            registered = m_Model.AddParam(id.c_str(), pWrapper, pIds, 1);
        else
            registered = m_Model.AddConstParam(id.c_str(), pWrapper, pIds, 1);
        // The param is registered even if its object info could not be read, but the step then
        // counts as failed.
        return Note(registered && result);
    }

    template <class Wrapper>
    bool AddConstString(const char* pSuffix, Wrapper* pWrapper)
    {
        const std::string id = Identifier(pSuffix);
        pWrapper->GetDescription().SetName(id.c_str());
        return Note(m_Model.AddConstString(id.c_str(), pWrapper, &m_Ids, 1));
    }

    // The provider belongs to an object the model already owns.
    bool AddEvent(const char* pSuffix, Core::IEventProvider& provider)
    {
        return Note(m_Model.AddEventProvider(Identifier(pSuffix).c_str(), &provider, &m_Ids, 0));
    }

    // Hands an auxiliary object to the model before the objects that refer to it, so that it
    // is destroyed after them.
    template <class T>
    T* Own(T* pObject)
    {
        m_Model.TakeOwnership(pObject);
        return pObject;
    }

private:

    // The stored result only ever goes from true to false, while the answer tells about this one
    // step. PublishKeyProperties relies on that answer to see whether its event was registered.
    bool Note(bool result)
    {
        m_bResult = m_bResult && result;
        return result;
    }

    // Members are initialised in the order of declaration. The factory has to stay before the
    // model and the identifier set, which are both fetched through it.
    CSkinModelFactory& m_Factory;
    ISkinModel& m_Model;
    ISkinModelExposure& m_Ids;
    const IConstNamedAttributes& m_Attributes;
    std::string m_Id;
    bool m_bResult = true;
};

// Publishes the mouse state of the widget. The helper objects are made only when a property needs
// them, so a skin that refers to none of these names adds no trackers to the widget.
void PublishMouseProperties(CPropertyPublisher& publisher, GUI::IWidgetBase& widget, double pixelScale)
{
    if (publisher.Wants(".mouse_over"))
        publisher.AddParam(
            ".mouse_over",
            new CWidgetBaseBoolParam(&widget, &GUI::IWidgetBase::IsMouseOver, &widget.GetMouseOverChangedEvent()),
            kBooleanShape);

    // The four position params share one tracker, made by the first of them that is wanted.
    CWidgetMousePositionWrapper* pTracker = nullptr;
    auto tracker = [&]() -> CWidgetMousePositionWrapper&
    {
        if (!pTracker)
            pTracker = publisher.Own(new CWidgetMousePositionWrapper(&widget, pixelScale));
        return *pTracker;
    };
    // The lambda is called twice in one expression. The order of the two calls does not matter,
    // since both return the same tracker.
    if (publisher.Wants(".mouse_position.x"))
        publisher.AddParam(".mouse_position.x",
                           new CMousePositionParam(&tracker(), &CWidgetMousePositionWrapper::GetX,
                                                   &tracker().GetXChangedEvent()),
                           Unbounded("mouse_position.x"));
    if (publisher.Wants(".mouse_position.y"))
        publisher.AddParam(".mouse_position.y",
                           new CMousePositionParam(&tracker(), &CWidgetMousePositionWrapper::GetY,
                                                   &tracker().GetYChangedEvent()),
                           Unbounded("mouse_position.y"));
    // The screen position has no event of its own: it is announced by the same change event as the
    // position in the widget.
    if (publisher.Wants(".mouse_screen_position.x"))
        publisher.AddParam(".mouse_screen_position.x",
                           new CMouseScreenPositionParam(&tracker(), &CWidgetMousePositionWrapper::GetScreenX,
                                                         &tracker().GetXChangedEvent()),
                           Unbounded("mouse_screen_position.x"));
    if (publisher.Wants(".mouse_screen_position.y"))
        publisher.AddParam(".mouse_screen_position.y",
                           new CMouseScreenPositionParam(&tracker(), &CWidgetMousePositionWrapper::GetScreenY,
                                                         &tracker().GetYChangedEvent()),
                           Unbounded("mouse_screen_position.y"));

    if (publisher.Wants(".mouse_down"))
    {
        // Only one param reads the button state, so it needs no lazy sharing as the tracker does.
        auto* pButtons = publisher.Own(new CWidgetMouseButtonsState(&widget));
        // The mask of three held buttons is 7: the range covers every mask.
        publisher.AddParam(".mouse_down",
                           new CMouseButtonsParam(pButtons, &CWidgetMouseButtonsState::GetState,
                                                  &pButtons->GetStateChangedEvent()),
                           {0.0, 7.0, DataModel::Objects::eParamTypeReal, 0.0, "mouse_down"});
    }

    // Shared by the two wheel events and made on first use, like the position tracker.
    CWidgetMouseWheelEventsWrapper* pWheel = nullptr;
    auto wheel = [&]() -> CWidgetMouseWheelEventsWrapper&
    {
        if (!pWheel)
            pWheel = publisher.Own(new CWidgetMouseWheelEventsWrapper(&widget));
        return *pWheel;
    };
    if (publisher.Wants(".mouse_wheel_up"))
        publisher.AddEvent(".mouse_wheel_up", wheel().GetWheelUpEvent());
    if (publisher.Wants(".mouse_wheel_down"))
        publisher.AddEvent(".mouse_wheel_down", wheel().GetWheelDownEvent());
}

// The key event, then, when it was registered, its characters (when referenced) and its key
// code, which goes with the event.
template <class Tracker, class CharactersString, class KeyParam>
void PublishKeyProperties(CPropertyPublisher& publisher, Tracker* pKeys, const std::string& event,
                          const char* pKeyInfoPrefix)
{
    // The event provider lies inside the tracker, so the model must own the tracker before the
    // event is added without ownership.
    publisher.Own(pKeys);
    // Without the event its characters and key have nothing to belong to. The failure is already
    // noted in the publisher.
    if (!publisher.AddEvent(event.c_str(), pKeys->GetKeyEvent()))
        return;
    // The event ".key_pressed" on the element "box" gives "box.key_pressed.characters" and
    // "box.key_pressed.key".
    const std::string characters = event + ".characters";
    if (publisher.Wants(characters.c_str()))
        publisher.AddConstString(characters.c_str(), new CharactersString(pKeys, &Tracker::GetCharacters,
                                                                          &pKeys->GetCharactersChangedEvent()));
    const std::string key = event + ".key";
    // Tests the result alone and not Wants, because the key is published whether or not the skin
    // refers to it. Only a failure while adding the characters stops it here.
    if (!publisher.GetResult())
        return;
    // The filter is a local object and is gone when this function returns, so it must not be kept
    // beyond the AddParam call.
    CKeyParamExposure filter(publisher.GetIds(), publisher.Identifier(key.c_str()));
    publisher.AddParam(key.c_str(), new KeyParam(pKeys, &Tracker::GetKey, &pKeys->GetKeyChangedEvent()),
                       KeyCodeShape(pKeyInfoPrefix), &filter);
}

// A drag source when "drag_source_ids" is not empty: owned by the model, a capture of the skin,
// bound to its objects once the model is built.
CModelDragSourceCapture* SetUpDragSource(CSkinUIElementsHandler& handler, GUI::IWidgetBase& widget,
                                         const IConstNamedAttributes& attributes, Graphics::I2DGraphics* pDragImage)
{
    const char* pIds = attributes.GetValue("drag_source_ids");
    // An empty list makes no source, unlike the drop target, for which the mere presence of its
    // attribute is enough.
    if (pIds == nullptr || *pIds == '\0')
        return nullptr;
    CSkinModelFactory& factory = handler.GetModelFactory();
    ISkinModel& model = factory.GetSkinModel();
    auto* pSource = new CModelDragSourceCapture();
    model.TakeOwnership(new Core::TDestroyAdapter<CModelDragSourceCapture>(pSource));
    model.AddDisconnectable(pSource, 0);
    // When the attribute is absent the source keeps the operations it was constructed with.
    if (const char* pOperations = attributes.GetValue("drag_operations"))
        pSource->SetAllowedOperations(ParseDragOperations(pOperations));
    // Null for a light widget, since InsertWidget passes no picture; a native widget brings the
    // one made in ApplyNativeWidgetAttributes.
    pSource->SetDragImage(pDragImage);
    pSource->SetSkinData(handler.GetSkinData());
    // The ids may name objects that the skin declares further on, so they are resolved by a link
    // command and not here. An absent type list or context is passed as null.
    factory.AddLinkCommand(new CDragSourcesConnect(*pSource, model, factory.GetObjects(), widget, pIds,
                                                   attributes.GetValue("drag_applicative_types"),
                                                   attributes.GetValue("drag_context")));
    return pSource;
}

// A drop target as soon as "drop_target_ids" is present.
CModelDropTargetCapture* SetUpDropTarget(CSkinUIElementsHandler& handler, GUI::IWidgetBase& widget,
                                         const IConstNamedAttributes& attributes)
{
    const char* pIds = attributes.GetValue("drop_target_ids");
    if (pIds == nullptr)
        return nullptr;
    CSkinModelFactory& factory = handler.GetModelFactory();
    ISkinModel& model = factory.GetSkinModel();
    auto* pTarget = new CModelDropTargetCapture();
    model.TakeOwnership(new Core::TDestroyAdapter<CModelDropTargetCapture>(pTarget));
    model.AddDisconnectable(pTarget, 0);
    pTarget->SetSkinData(handler.GetSkinData());
    // An absent attribute becomes an empty text, so no null reaches the string class.
    auto text = [&](const char* pName) { return Core::CCharString(attributes.GetValue(pName) ? attributes.GetValue(pName) : ""); };
    SDropTargetTexts texts{text("drop_target_ids"),
                           text("drop_context"),
                           text("drop_applicative_types"),
                           text("drop_file_types"),
                           text("dropped_file_path_string_ids"),
                           text("dropped_file_name_string_ids"),
                           text("dropped_file_root_paths")};
    // The collected texts are moved into the command, and the local copy must not be read
    // afterwards.
    factory.AddLinkCommand(new CDropTargetsConnect(*pTarget, model, factory.GetObjects(), widget, std::move(texts)));
    return pTarget;
}

} // namespace

// Reads a factor or a percentage and returns a value from 0 to 1: "0.25" gives 0.25, "50%" gives
// 0.5, "150%" is cut to 1. Null and unreadable text mean fully opaque.
double ParseOpacityText(const char* pText)
{
    if (pText == nullptr)
        return 1.0;
    // A percent sign anywhere in the text switches the scale. The fallback is chosen to match, so
    // that 100 divided by 100 below is again 1.
    const bool percent = std::strchr(pText, '%') != nullptr;
    const double fallback = percent ? 100.0 : 1.0;
    const char* pStart = pText;
    while (*pStart == ' ' || *pStart == '\t' || *pStart == '\n' || *pStart == '\r')
        ++pStart;
    char* pEnd = nullptr;
    double value = std::strtod(pStart, &pEnd);
    // The end pointer equals the start when no number was read. NaN is caught as well, because
    // std::clamp would let it through.
    if (pEnd == pStart || std::isnan(value))
    {
        // The words are compared with the whole text, so "true%" matches neither of them and takes
        // the fallback of 100, which ends as 1.
        if (std::strcmp(pText, "true") == 0)
            value = 1.0;
        else if (std::strcmp(pText, "false") == 0)
            value = 0.0;
        else
            value = fallback;
    }
    if (percent)
        value /= 100.0;
    // Clamped after the division, so that the limits apply to the factor and not to the
    // percentage.
    return std::clamp(value, 0.0, 1.0);
}

// Applies the plain attributes first, then sets up drag and drop, and last publishes the
// properties if the element has an id. The answer is false when the enabled state could not be
// read or one of the publishing steps failed; the attributes applied before that stay in effect.
bool ExposeWidgetProperties(CSkinUIElementsHandler& handler, GUI::IWidgetBase& widget,
                            const IConstNamedAttributes& attributes, Graphics::I2DGraphics* pDragImage)
{
    // The cursor is owned here and destroyed at the end of this statement, after SetCursor has
    // returned. Without a cursor the widget keeps its own.
    if (std::unique_ptr<GUI::ICursor> pCursor{ReadCursorAttribute(handler, attributes)})
        widget.SetCursor(pCursor.get());
    widget.SetVisible(!IsAttributeFalse(attributes, "visible"));
    // Set only when the attribute is present, so the widget's own focus behaviour is the default.
    // Visibility above is set in either case.
    if (attributes.GetValue("auto_focus"))
        widget.SetFocusOnHover(!IsAttributeFalse(attributes, "auto_focus"));
    if (attributes.GetValue("accept_focus"))
        widget.SetFocusable(!IsAttributeFalse(attributes, "accept_focus"));
    // A failure here does not end the function, because drag and drop still have to be set up.
    const bool enabledResult = handler.GetModelFactory().ReadEnabledAttribute(widget, attributes, nullptr);
    const char* pOpacity = attributes.GetValue("opacity");
    // An absent or empty text leaves the widget's opacity alone. This must come before the
    // ".opacity" param below, which takes the widget's current opacity as its default.
    if (pOpacity && *pOpacity)
        widget.SetOpacity(static_cast<float>(ParseOpacityText(pOpacity)));

    const char* pId = attributes.GetValue("id");
    const bool hasId = pId != nullptr && *pId != '\0';
    // Set up before the id is tested, because dragging and dropping work on the widget itself and
    // need no published name.
    CModelDragSourceCapture* pDragSource = SetUpDragSource(handler, widget, attributes, pDragImage);
    CModelDropTargetCapture* pDropTarget = SetUpDropTarget(handler, widget, attributes);
    if (!hasId)
        return enabledResult;

    CPropertyPublisher publisher(handler, attributes, pId);
    // Passes the earlier failure on, so that nothing is published and the final answer is false.
    if (!enabledResult)
        publisher.Fail();
    CSkinModelFactory& factory = handler.GetModelFactory();
    if (pDragSource)
    {
        // Reads the enabled state of the source itself, told apart from the widget's own by the
        // "drag_" prefix.
        if (!factory.ReadEnabledAttribute(*pDragSource, attributes, "drag_"))
            publisher.Fail();
        // Both the source and the target are cast to their common drag-and-drop state, so that the
        // same param classes serve ".dragging" and ".dropping".
        if (publisher.Wants(".dragging"))
            publisher.AddParam(".dragging",
                               new CDragDropActiveParam(static_cast<GUI::CDragDropState*>(pDragSource),
                                                    &GUI::CDragDropState::IsActive, &pDragSource->GetActiveEvent()),
                               kBooleanShape);
        if (publisher.Wants(".drag_operation"))
            publisher.AddParam(".drag_operation",
                               new CDragDropOperationParam(static_cast<GUI::CDragDropState*>(pDragSource),
                                                    &GUI::CDragDropState::GetOperation,
                                                    &pDragSource->GetOperationEvent()),
                               kDragOperationShape);
    }
    if (pDropTarget)
    {
        // If the drag part failed, this state is still read, but none of the names below is
        // published any more.
        if (!factory.ReadEnabledAttribute(*pDropTarget, attributes, "drop_"))
            publisher.Fail();
        if (publisher.Wants(".dropping"))
            publisher.AddParam(".dropping",
                               new CDragDropActiveParam(static_cast<GUI::CDragDropState*>(pDropTarget),
                                                    &GUI::CDragDropState::IsActive, &pDropTarget->GetActiveEvent()),
                               kBooleanShape);
        if (publisher.Wants(".drop_operation"))
            publisher.AddParam(".drop_operation",
                               new CDragDropOperationParam(static_cast<GUI::CDragDropState*>(pDropTarget),
                                                    &GUI::CDragDropState::GetOperation,
                                                    &pDropTarget->GetOperationEvent()),
                               kDragOperationShape);
    }
    // The scale is the product used for images without "image_scaling": a scaling of 1.5 and a
    // zoom of 2 give 3.
    PublishMouseProperties(publisher, widget, handler.GetScaling() * GetBuiltSkinZoom(handler));
    // Null when absent. Both key trackers get the same text, so presses and releases are set up
    // for the same keys.
    const char* pHandledKeys = attributes.GetValue("handled_keys");
    if (publisher.Wants(".key_pressed"))
        PublishKeyProperties<CWidgetKeyDownEventsWrapper, CKeyDownCharactersString, CKeyDownKeyParam>(
            publisher, new CWidgetKeyDownEventsWrapper(&widget, pHandledKeys), ".key_pressed", "key_pressed.key");
    if (publisher.Wants(".key_released"))
        PublishKeyProperties<CWidgetKeyUpEventsWrapper, CKeyUpCharactersString, CKeyUpKeyParam>(
            publisher, new CWidgetKeyUpEventsWrapper(&widget, pHandledKeys), ".key_released", "key_released.key");
    if (publisher.Wants(".focus"))
        publisher.AddParam(".focus",
                           new CObjectBoolParam(&widget, &GUI::IObject::HasFocus, &GUI::IObject::SetFocus,
                                           &widget.GetFocusChangedEvent()),
                           {0.0, 1.0, DataModel::Objects::eParamTypeBoolean, 0.0, "focus"});
    // The default is the opacity the widget has now: "opacity" given as "50%" publishes a default
    // of 0.5.
    if (publisher.Wants(".opacity"))
        publisher.AddParam(".opacity",
                           new CObjectFloatParam(&widget, &GUI::IObject::GetOpacity, &GUI::IObject::SetOpacity,
                                             &widget.GetOpacityChangedEvent()),
                           {0.0, 1.0, DataModel::Objects::eParamTypeReal, widget.GetOpacity(), "opacity"});
    return publisher.GetResult();
}

// Sets what only a native widget has, its draw mode, redraw mode and drag picture, and leaves the
// rest to ExposeWidgetProperties, whose answer it returns.
bool ApplyNativeWidgetAttributes(CSkinUIElementsHandler& handler, GUI::CWidget& widget,
                                 const IConstNamedAttributes& attributes)
{
    // The mode for an absent or unknown "offscreen_type".
    int mode = 2;
    if (AttributeEquals(attributes, "offscreen_type", "card"))
        mode = 1;
    else if (AttributeEquals(attributes, "offscreen_type", "none"))
        mode = 0;
    // Either attribute, when present and not true, forces mode 0 and overrides "offscreen_type":
    // "card" together with "buffered" false ends as 0. A true value changes nothing.
    for (const char* pName : {"anti_flicker", "buffered"})
    {
        if (attributes.GetValue(pName) && !IsAttributeTrue(attributes, pName))
            mode = 0;
    }
    widget.SetDrawMode(mode);
    if (handler.GetSkinData().GetRefreshPriority() >= 2)
        widget.SetImmediateRedraw(true);
    // Stays null for a widget that is no drag source, so no picture is made for it.
    CRecursiveWidgetGraphics* pDragImage = nullptr;
    if (attributes.GetValue("drag_source_ids"))
    {
        pDragImage = new CRecursiveWidgetGraphics(widget);
        // The model takes the picture before ExposeWidgetProperties hands it the drag source that
        // refers to it, so that the picture is destroyed later than the source.
        handler.GetModelFactory().GetSkinModel().TakeOwnership(
            new Core::TDestroyAdapter<CRecursiveWidgetGraphics>(pDragImage));
    }
    return ExposeWidgetProperties(handler, widget, attributes, pDragImage);
}

// Publishes the control's position as a writable param. The answer is false only if registering it
// failed; an element without an id or a name nobody refers to is a success with nothing to do.
bool ExposeControlValue(CSkinUIElementsHandler& handler, DataModel::Controls::CParamControl& control,
                        const IConstNamedAttributes& attributes, const char* pPrefix)
{
    const char* pId = attributes.GetValue("id");
    if (pId == nullptr || *pId == '\0')
        return true;
    // The prefix tells several values of one element apart: "min_" gives ".min_value", null gives
    // ".value".
    const std::string suffix = std::string(".") + (pPrefix ? pPrefix : "") + "value";
    CPropertyPublisher publisher(handler, attributes, pId);
    // The publisher is new and has no failure yet, so a false answer here can only mean that the
    // name is not referenced.
    if (!publisher.Wants(suffix.c_str()))
        return true;
    // The position is a normalised real in [0, 1]: published as real, so that nothing that
    // honours the type snaps it to 0 or 1.
    return publisher.AddParam(suffix.c_str(),
                              new CControlDoubleParam(&control, &DataModel::Controls::CParamControl::GetPosition,
                                                        &DataModel::Controls::CParamControl::SetPosition,
                                                        &control.GetValueChangedEvent(),
                                                        static_cast<Core::ICapture*>(&control)),
                              {0.0, 1.0, DataModel::Objects::eParamTypeReal, control.GetPosition(), "value"});
}

} // namespace Vantry::AppEngine
