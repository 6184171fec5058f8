/*
 * Gives widgets their layout cells and queues the opening of native ones. One template builds the
 * cell for light and native widgets alike: it reads the margins, applies the fit flags and size,
 * inserts the cell into the current layout and publishes its visibility if the skin refers to it.
 * Native placement then queues the opening under the current parent and only afterwards pushes the
 * widget's own context. That order matters, because the queueing step takes the parent from the
 * context on top.
 */
#include "Vantry/AppEngine/SkinUI/WidgetLayoutPlacement.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/ISkinWidgetOpenList.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/LayoutCellReaders.h"
#include "Vantry/AppEngine/SkinUI/TOpenWindowCommand.h"
#include "Vantry/AppEngine/SwitchParams.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/AppEngine/SkinUI/PublishedPropertyWrappers.h"
#include "Vantry/GUI/CWidgetLayoutCell.h"

#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

// An absent or unknown "layout_type" gives a column.
Layout::ELayoutType ReadLayoutType(const IConstNamedAttributes& attributes)
{
    if (AttributeEquals(attributes, "layout_type", "row"))
        return Layout::kLayoutHorizontal;
    if (AttributeEquals(attributes, "layout_type", "layer_stack"))
        return Layout::kLayoutStack;
    return Layout::kLayoutVertical;
}

// Steps 2 onwards of a widget cell, once it is made with the element's layout settings.
// VisibleParam: the kind of the cell's "visible".
template <class VisibleParam, class Cell>
bool SetUpWidgetCell(CSkinUIElementsHandler& handler, Cell& cell,
                     const IConstNamedAttributes& attributes, const Core::C2DSize& size, bool fitWidth, bool fitHeight,
                     bool applySize)
{
    cell.SetFitWidth(fitWidth);
    cell.SetFitHeight(fitHeight);
    // The size is dropped only when both directions fit. With a single fit flag the whole size is
    // still requested.
    if (!(fitWidth && fitHeight) && applySize)
        cell.SetRequestedSize(size);
    if (IsAttributeTrue(attributes, "enable_resize"))
        cell.SetFollowResize(true);
    // These attributes are read before the cell is pushed, but a failure here does not stop the
    // push.
    bool result = ReadGroupCellAttributes(handler, cell, attributes);
    // The call stands on the left of the && on purpose: the cell must be pushed even after a
    // failed read, or the nested elements would land in the outer cell.
    result = handler.PushLayoutCell(&cell, attributes) && result;

    const char* pId = attributes.GetValue("id");
    // A cell without an id has no name to publish under, which is no failure.
    if (!result || pId == nullptr || *pId == '\0')
        return result;
    CSkinModelFactory& factory = handler.GetModelFactory();
    // The id "panel" gives "panel.visible". The param is made only if that name is referenced, so
    // an unused one costs no object.
    const std::string id = std::string(pId) + ".visible";
    if (!factory.GetReferencedIds().Contains(id.c_str()))
        return result;
    // The param works on the cell's visibility through its getter and setter, so it depends on the
    // cell staying alive.
    auto* pParam = new VisibleParam(&cell, &GUI::CBaseWidgetLayoutCell::IsWidgetVisible,
                                         &GUI::CBaseWidgetLayoutCell::SetWidgetVisible);
    // The cell's present visibility is passed along as the state of the switch.
    return PublishSwitch(factory, pParam, pParam->GetDescription(), attributes, id, "visible", "Hide;Show",
                         cell.IsWidgetVisible());
}

// The cell and param types are named by the caller, the widget type is deduced. A null answer
// reports a failed step; it does not mean that no cell was made.
template <class Cell, class VisibleParam, class Widget>
Cell* CreateCell(CSkinUIElementsHandler& handler, Widget& widget, const IConstNamedAttributes& attributes,
                 const Core::C2DSize& size, bool fitWidth, bool fitHeight, bool applySize)
{
    // "margin" is the default for both directions: "margin" 4 with "h_margin" 10 gives 10 across
    // and 4 down.
    const int margin = GetIntAttribute(attributes, "margin", 0);
    auto* pCell = new Cell(&widget, GetIntAttribute(attributes, "h_margin", margin),
                           GetIntAttribute(attributes, "v_margin", margin), GetIntAttribute(attributes, "spacing", 0),
                           ReadLayoutType(attributes));
    return SetUpWidgetCell<VisibleParam>(handler, *pCell, attributes, size, fitWidth, fitHeight, applySize) ? pCell
                                                                                                            : nullptr;
}

// The contexts of the elements nested in a native host: the same window, the host, the light
// widget it shows (or none), and the current layout context without its last widgets.
void PushNativeHostContext(CSkinUIElementsHandler& handler, GUI::IWidget& host, GUI::ILightWidget* pLight,
                           std::uint8_t openGL)
{
    // Copied and then changed, so the window and the other layout settings carry over to the
    // nested elements.
    CSkinUIElementsHandler::SWindowContext window = handler.GetCurrentWindowContext();
    window.pNativeParent = &host;
    window.pLightContainer = pLight;
    window.openGL = openGL;
    CSkinUIElementsHandler::SLayoutContext layout = handler.GetCurrentLayoutContext();
    // The last widgets belong to the outer parent and cannot be siblings of what is nested in this
    // host.
    layout.pLastNative = nullptr;
    layout.pLastLight = nullptr;
    handler.PushWidgetContext(window, layout);
}

} // namespace

GUI::CLightWidgetLayoutCell* CreateLightWidgetLayoutCell(CSkinUIElementsHandler& handler, GUI::ILightWidget& widget,
                                                         const IConstNamedAttributes& attributes,
                                                         const Core::C2DSize& size, bool fitWidth, bool fitHeight,
                                                         bool applySize)
{
    return CreateCell<GUI::CLightWidgetLayoutCell, CLightWidgetCellBoolParam>(handler, widget, attributes, size,
                                                                              fitWidth, fitHeight, applySize);
}

GUI::CWidgetLayoutCell* CreateWidgetLayoutCell(CSkinUIElementsHandler& handler, GUI::IWidget& widget,
                                               const IConstNamedAttributes& attributes, const Core::C2DSize& size,
                                               bool fitWidth, bool fitHeight, bool applySize)
{
    return CreateCell<GUI::CWidgetLayoutCell, CWidgetCellBoolParam>(handler, widget, attributes, size, fitWidth,
                                                                    fitHeight, applySize);
}

bool PlaceNativeWidget(CSkinUIElementsHandler& handler, GUI::ICreatableWidget& widget,
                       const IConstNamedAttributes& attributes, const Core::C2DSize& size, bool fitWidth,
                       bool fitHeight, bool applySize, bool open)
{
    const bool made = CreateWidgetLayoutCell(handler, widget, attributes, size, fitWidth, fitHeight, applySize);
    // An already created widget is neither queued nor handed to the skin data here, so its owner
    // stays as it was.
    if (open && !widget.IsCreated())
    {
        QueueOpenWidget(handler, widget);
        handler.GetSkinData().AddNativeWidget(&widget);
    }
    // Pushed after the queueing: the other way round, the widget would be found as its own parent.
    // A null light container makes light widgets nested here get adapters of their own.
    PushNativeHostContext(handler, widget, nullptr, 0);
    return made;
}

bool PlaceWidgetAdapter(CSkinUIElementsHandler& handler, GUI::ICreatableWidget& adapter, GUI::ILightWidget& widget,
                        const IConstNamedAttributes& attributes, const Core::C2DSize& size, bool fitWidth,
                        bool fitHeight, bool applySize)
{
    const bool made = CreateWidgetLayoutCell(handler, adapter, attributes, size, fitWidth, fitHeight, applySize);
    // Queued without a look at whether the adapter is created, and before its context is pushed,
    // so that it opens in the outer parent. Ownership is not settled here; InsertWidget has
    // already given the adapter to the skin data.
    QueueOpenWidget(handler, adapter);
    const std::uint8_t openGL =
        IsAttributeTrue(attributes, "opengl") ? 1 : handler.GetCurrentWindowContext().openGL;
    // With the shown widget as light container, light elements nested in it can join it without
    // further native windows.
    PushNativeHostContext(handler, adapter, &widget, openGL);
    return made;
}

void QueueOpenWidget(CSkinUIElementsHandler& handler, GUI::IChildCreate& widget)
{
    if (handler.IsNoWidget())
        return;
    ISkinWidgetOpenList* pList = handler.GetCurrentOpenList();
    if (!pList)
        pList = &handler.GetSkinData().GetWidgetOpenList();
    const CSkinUIElementsHandler::SWindowContext parent = handler.GetCurrentWindowContext();
    const std::uint8_t openContext = handler.GetCurrentLayoutContext().flag;
    // The innermost kind of parent wins. A light container is tested first, because its context
    // also keeps the native parent and window around it.
    if (parent.pLightContainer)
        pList->Add(new TOpenWindowCommand<GUI::ILightWidget>(&widget, parent.pLightContainer, openContext));
    else if (parent.pNativeParent)
        pList->Add(new TOpenWindowCommand<GUI::IWidget>(&widget, parent.pNativeParent, openContext));
    else if (parent.pWindow)
        pList->Add(new TOpenWindowCommand<GUI::IWindow>(&widget, parent.pWindow, openContext));
}

} // namespace Vantry::AppEngine
