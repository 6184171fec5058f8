// The action buttons, the context menus declared in a skin with their entries and folder menus,
// and the native check box, pop-up list and push button bound to params and actions.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/ParamViewerConfigReaders.h"
#include "Vantry/AppEngine/SkinUI/SkinPopupMenus.h"
#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/AppEngine/SkinUI/WidgetLayoutPlacement.h"
#include "Vantry/AppEngine/SkinUI/WidgetStateReaders.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageActionButton.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamCheckBox.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamDropDownList.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/GUI/IWindow.h"
#include "Vantry/GUI/Widgets/CDefaultButtonManager.h"
#include "Vantry/GUI/Widgets/CGUISysActionButton.h"

#include <algorithm>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
namespace GW = DataModel::GUIWidgets;

namespace {

constexpr const char* kMenuItemOutsideMenu = "Cannot instantiate a menu item outside of a menu";

double ElementScale(const CSkinUIElementsHandler& handler)
{
    // Pixels per skin unit: native sizes are multiplied by this product, and pixel sizes divided
    // by it.
    return handler.GetScaling() * handler.GetCurrentScaleFactor();
}

// The pixel size in skin units, 0 x 0 without a positive scale.
Core::C2DSize PixelsToUnits(const Core::C2DSize& pixels, double scale)
{
    // Written as a negated comparison so that a NaN scale is caught together with zero and
    // negative ones, before the division.
    if (!(scale > 0.0))
        return Core::C2DSize(0, 0);
    // At a scale of 1.5, 30 x 60 pixels give 20 x 40 units.
    return Core::C2DSize(RoundSkinValue(pixels.GetWidth() / scale), RoundSkinValue(pixels.GetHeight() / scale));
}

// The full published name when the element has an id and the skin refers to it; else empty.
std::string ReferencedName(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                           const char* pSuffix)
{
    // An id "files" with the suffix ".Popup" gives "files.Popup". The skin must refer to exactly
    // that text, since the id alone does not count as a reference to the published object.
    const char* pId = attributes.GetValue("id");
    if (!pId || !*pId)
        return {};
    std::string name = std::string(pId) + pSuffix;
    if (!handler.GetModelFactory().GetReferencedIds().Contains(name.c_str()))
        return {};
    return name;
}

// An action running the object's operation, named, registered under the name and owned by the
// model.
template <class T>
bool PublishCommandAction(CSkinUIElementsHandler& handler, const std::string& name, const char* pInfoName,
                          T* pObject, void (T::*operation)())
{
    // An empty name comes from ReferencedName and means that nobody asked for the action. That
    // counts as success, and nothing is allocated for it.
    if (name.empty())
        return true;
    // The command keeps a plain pointer to the object, so the object must live as long as the
    // action can be run. The callers pass objects that they have already registered with the same
    // model.
    auto* pAction = new DataModel::Objects::CAction(new Core::TCommand<T>(pObject, operation), true);
    pAction->GetDescription().SetName(pInfoName ? pInfoName : "");
    CSkinModelFactory& factory = handler.GetModelFactory();
    return factory.GetSkinModel().AddDisconnectableAction(name.c_str(), pAction, &factory.GetReferencedIds(), 1);
}

bool PublishItemSelected(CSkinUIElementsHandler& handler, const IConstNamedAttributes& attributes,
                         GUI::IMenu& menu)
{
    const std::string name = ReferencedName(handler, attributes, ".item_selected");
    // As with the actions, an event that the skin does not refer to is skipped without counting as
    // a failure.
    if (name.empty())
        return true;
    CSkinModelFactory& factory = handler.GetModelFactory();
    return factory.GetSkinModel().AddEventProvider(name.c_str(), &menu.GetItemSelectedEvent(),
                                                   &factory.GetReferencedIds(), 0);
}

// A pop-up menu owned by the model, anchored where the element stands once the skin opens;
// its gestures are those of the skin (the widget registers its capture).
CPopupMenuWidget* MakePopupMenuWidget(CSkinUIElementsHandler& handler)
{
    auto* pPopup = new CPopupMenuWidget(&handler.GetSkinData());
    // The model is given the widget before the callers publish actions that point to it. The
    // returned pointer is for further setup and must not be deleted by the caller.
    handler.GetModelFactory().GetSkinModel().AddDisconnectable(pPopup, 1);
    handler.QueueOpenWindowCommand(pPopup);
    return pPopup;
}

// "width" and "height" in skin units (the natural size when absent), set on the native widget
// in pixels.
void SizeNativeWidget(GUI::CWidget& widget, const IConstNamedAttributes& attributes, const Core::C2DSize& natural,
                      double scale)
{
    // The fallback is read as skin units, like the attributes themselves, and is scaled with them.
    // A width of 80 at a scale of 1.5 becomes 120 pixels, whether it came from the element or from
    // the natural size.
    const int width = GetIntAttribute(attributes, "width", natural.GetWidth());
    const int height = GetIntAttribute(attributes, "height", natural.GetHeight());
    widget.SetSize(Core::C2DSize(RoundSkinValue(width * scale), RoundSkinValue(height * scale)));
}

bool PlaceSystemWidget(CSkinUIElementsHandler& handler, GUI::CWidget& widget, const IConstNamedAttributes& attributes)
{
    return PlaceNativeWidget(handler, widget, attributes, Core::C2DSize(0, 0), false, false, false, true);
}

// The main action connection when the element names one, and the right-click one.
template <class Button>
void QueueActionButtonConnects(CSkinUIElementsHandler& handler, Button& button, const IConstNamedAttributes& attributes)
{
    // Either attribute is enough to queue the connection, and an element with neither queues
    // nothing for its main action.
    if (attributes.GetValue("action") || attributes.GetValue("action_id"))
        handler.QueueConnectCommand("action_id", button.GetActionControl(), attributes);
    if (attributes.GetValue("right_click_action_id"))
        handler.QueueConnectCommand("right_click_action_id", button.GetRightActionControl(), attributes);
}

// Enabled as the connected action is; the action control's gestures are the skin's.
template <class Button>
void FollowButtonAction(CSkinUIElementsHandler& handler, Button& button)
{
    // Copies the action control's state at the moment of the call. The callers do this after
    // InsertWidget, so it replaces any enabled state that the insertion left on the button.
    button.SetEnabled(button.GetActionControl().IsEnabled());
    handler.GetSkinData().AddCaptureSource(&button.GetActionControl());
}

} // namespace

// Action buttons

bool CSkinUIElementsHandler::OnImageActionButtonStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pWidget = new GW::CGUIImageActionButton();
    QueueActionButtonConnects(*this, *pWidget, attributes);
    // The images must be read before the size is taken below, because the button has no size
    // attributes of its own here: its natural size is that of its graphics.
    ReadImageStates(*this, pWidget->GetImageGraphics(), attributes);
    const bool pushed = ExposePushedState(*this, pWidget->GetPushableState(), attributes);
    pWidget->GetUserControl().SetExecuteOnMouseDown(IsAttributeTrue(attributes, "execute_on_mouse_down"));
    const bool keys = m_ModelFactory.ReadEnabledAttribute(pWidget->GetUserControl(), attributes, "default_keys_");
    // The graphics are measured in pixels while InsertWidget is given skin units, hence the
    // conversion.
    const Core::C2DSize size = PixelsToUnits(pWidget->GetGraphics().GetSize(), ElementScale(*this));
    const bool inserted = InsertWidget(pWidget, attributes, true, size, false, false, true, true);
    FollowButtonAction(*this, *pWidget);
    // Each result was kept in a local, so a failed step does not stop the later ones; the button
    // is inserted and follows its action even when the element reports failure.
    return inserted && pushed && keys;
}

bool CSkinUIElementsHandler::OnInvisibleActionButtonStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    auto* pWidget = new GW::CGUIInvisibleActionButton();
    QueueActionButtonConnects(*this, *pWidget, attributes);
    // -1 marks an absent attribute. It is passed on below as a flag for each direction, while the
    // size itself is kept from going negative: no width and a height of 20 give a size of 0 x 20
    // with only the width flag set.
    const int width = GetIntAttribute(attributes, "width", -1);
    const int height = GetIntAttribute(attributes, "height", -1);
    const bool pushed = ExposePushedState(*this, pWidget->GetPushableState(), attributes);
    pWidget->GetUserControl().SetExecuteOnMouseDown(IsAttributeTrue(attributes, "execute_on_mouse_down"));
    const bool keys = m_ModelFactory.ReadEnabledAttribute(pWidget->GetUserControl(), attributes, "default_keys_");
    const Core::C2DSize size(std::max(width, 0), std::max(height, 0));
    const bool inserted = InsertWidget(pWidget, attributes, true, size, width == -1, height == -1, true, true);
    FollowButtonAction(*this, *pWidget);
    return inserted && pushed && keys;
}

// Menus

bool CSkinUIElementsHandler::OnPopupMenuStart(const IConstNamedAttributes& attributes)
{
    // Only one declared menu can be current at a time, because entries find their menu through
    // this single pointer.
    if (m_pCurrentPopupMenu)
    {
        LogMessage(0, "Cannot instantiate a popup menu within another");
        return false;
    }
    CPopupMenuWidget* pPopup = MakePopupMenuWidget(*this);
    // The pointer is borrowed from the widget that the model holds. Entries and separators that
    // follow attach to this menu until the end of the element clears it.
    m_pCurrentPopupMenu = &pPopup->GetMenu();
    // The mark tells OnPopupMenuEnd that this element set the current menu. Without it the pointer
    // would stay set and later menus would be refused as nested.
    MarkElement(kMarkPopupMenu);
    // The results of the two publications are not passed on, so a refused name does not make the
    // menu itself fail.
    PublishCommandAction(*this, ReferencedName(*this, attributes, ".Popup"), attributes.GetValue("name"), pPopup,
                         &CPopupMenuWidget::Popup);
    PublishItemSelected(*this, attributes, pPopup->GetMenu());
    return true;
}

bool CSkinUIElementsHandler::OnPopupMenuEnd()
{
    // A start that failed (a menu inside another) leaves the enclosing menu current.
    if (IsElementMarked(kMarkPopupMenu))
        m_pCurrentPopupMenu = nullptr;
    return true;
}

bool CSkinUIElementsHandler::OnMenuItemStart(const IConstNamedAttributes& attributes)
{
    // An enclosing item takes precedence over the menu: the entry then belongs to that item's
    // sub-menu. The menu alone is used for entries at the top level.
    CMenuItemConnect* pParent = GetCurrentMenuItem();
    if (!m_pCurrentPopupMenu && !pParent)
    {
        LogMessage(0, kMenuItemOutsideMenu);
        return false;
    }
    // The parent was handed to the factory as a link command at its own start, so this flag has to
    // reach it before that command runs.
    if (pParent)
        pParent->SetHasSubMenu();
    // Exactly one of menu and parent is given: a nested item gets a null menu and reaches its
    // place through the parent.
    auto* pItem = new CMenuItemConnect(attributes.GetValue("name"), attributes.GetValue("action_id"),
                                       attributes.GetValue("checked_param_id"), false,
                                       pParent ? nullptr : m_pCurrentPopupMenu, pParent, &m_ModelFactory);
    m_ModelFactory.AddLinkCommand(pItem);
    // From here until the matching end, items, separators and file menus that start are treated as
    // children of this one.
    PushMenuItem(pItem);
    return true;
}

bool CSkinUIElementsHandler::OnMenuItemEnd()
{
    PopMenuItem();
    return true;
}

bool CSkinUIElementsHandler::OnMenuSeparatorStart(const IConstNamedAttributes&)
{
    CMenuItemConnect* pParent = GetCurrentMenuItem();
    if (!m_pCurrentPopupMenu && !pParent)
    {
        LogMessage(0, kMenuItemOutsideMenu);
        return false;
    }
    if (pParent)
        pParent->SetHasSubMenu();
    // A separator is not pushed as the current item, so the entries after it go to the same parent
    // or menu. Its name, action and checked param are null, and the flag that is false for
    // ordinary items is true.
    m_ModelFactory.AddLinkCommand(new CMenuItemConnect(nullptr, nullptr, nullptr, true,
                                                       pParent ? nullptr : m_pCurrentPopupMenu, pParent,
                                                       &m_ModelFactory));
    return true;
}

// Makes a menu whose entries come from a CDirectoryMenuBuilder. Outside any menu it gets a pop-up
// widget of its own, inside one it becomes the sub-menu of a new entry; both branches only have to
// yield pMenu, and the rest is shared. The builder is configured and given its index param before
// the first scan, which therefore comes last.
bool CSkinUIElementsHandler::OnFileSelectMenuStart(const IConstNamedAttributes& attributes)
{
    CMenuItemConnect* pParent = GetCurrentMenuItem();
    GUI::IMenu* pMenu = nullptr;
    if (!pParent && !m_pCurrentPopupMenu)
    {
        // A menu of its own.
        CPopupMenuWidget* pPopup = MakePopupMenuWidget(*this);
        PublishCommandAction(*this, ReferencedName(*this, attributes, ".Popup"), attributes.GetValue("name"), pPopup,
                             &CPopupMenuWidget::Popup);
        pMenu = &pPopup->GetMenu();
    }
    else
    {
        // A sub-menu entry of the enclosing menu.
        if (pParent)
            pParent->SetHasSubMenu();
        const char* pName = attributes.GetValue("name");
        auto* pItem = new CMenuItemConnect(pName, nullptr, attributes.GetValue("checked_param_id"), false,
                                           m_pCurrentPopupMenu, pParent, &m_ModelFactory);
        auto* pSubMenu = new GUI::CMenu(pName ? pName : "");
        // The entry is marked and given its menu before it is queued, since its children come from
        // the builder and not from nested elements that would mark it.
        pItem->SetHasSubMenu();
        pItem->SetSubMenu(pSubMenu);
        m_ModelFactory.AddLinkCommand(pItem);
        pMenu = pSubMenu;
    }

    auto* pBuilder = new CDirectoryMenuBuilder(pMenu);
    pBuilder->Configure(attributes);
    ISkinModel& model = m_ModelFactory.GetSkinModel();
    // The model holds the builder from here on, as the connect commands and the refresh action
    // below keep pointers to it.
    model.AddDisconnectable(pBuilder, 1);

    using DataModel::Objects::ICaptureParam;
    using DataModel::Objects::ICaptureString;
    // The three connections are optional and independent of each other. Each takes the id of an
    // object in the model and hands that object to the builder through a connect command.
    if (const char* pId = attributes.GetValue("file_path_string_id"))
        m_ModelFactory.AddConnectCommand<CDirectoryMenuBuilder, ICaptureString>(
            pBuilder, &CDirectoryMenuBuilder::ConnectPathString, pId);
    if (const char* pId = attributes.GetValue("file_name_string_id"))
        m_ModelFactory.AddConnectCommand<CDirectoryMenuBuilder, ICaptureString>(
            pBuilder, &CDirectoryMenuBuilder::SetNameString, pId);
    if (const char* pId = attributes.GetValue("root_path_index_param_id"))
        m_ModelFactory.AddConnectCommand<CDirectoryMenuBuilder, ICaptureParam>(
            pBuilder, &CDirectoryMenuBuilder::SetRootIndexParam, pId);

    // The action calls the same Rebuild as the scan on load, so a skin that turns that scan off
    // can still fill the menu through this action.
    PublishCommandAction(*this, ReferencedName(*this, attributes, ".Refresh"), "Refresh", pBuilder,
                         &CDirectoryMenuBuilder::Rebuild);
    // The param is created only when the skin refers to it; otherwise the builder works without
    // one.
    const std::string indexName = ReferencedName(*this, attributes, ".selected_file_index");
    if (!indexName.empty())
    {
        auto* pIndex = new DataModel::Objects::CCaptureParam();
        DataModel::Objects::CParamInfo& info = pIndex->GetDescription();
        info.SetName("Selection");
        info.SetType(DataModel::Objects::eParamTypeInteger);
        // Minimum, maximum, default and value all start at -1, so the range holds that single
        // value before the first scan. The range is set before the value, which thus lies inside
        // it.
        info.SetMin(-1.0);
        info.SetMax(-1.0);
        info.SetDefault(-1.0);
        pIndex->SetValue(-1.0);
        // Connected directly rather than through a command, so the builder already has the param
        // when the scan below runs.
        pBuilder->ConnectIndexParam(pIndex);
        model.AddConcreteParam(indexName.c_str(), pIndex, &m_ModelFactory.GetReferencedIds(), 1);
    }
    PublishItemSelected(*this, attributes, *pMenu);

    // Only an explicit false skips the scan; an element without the attribute scans at once.
    if (!IsAttributeFalse(attributes, "scan_on_load"))
        pBuilder->Rebuild();
    return true;
}

// System widgets

bool CSkinUIElementsHandler::OnSystemParamCheckBoxStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = ElementScale(*this);
    auto* pWidget = new GW::CGUISysParamCheckBox();
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    const bool configured = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    // The look is chosen before the natural size is measured, so the size belongs to the look that
    // is shown.
    if (IsAttributeTrue(attributes, "button_style"))
        pWidget->SetPushButtonLook(true);
    // The measured pixels are turned into units first, because SizeNativeWidget scales its
    // fallback. At a scale of 1.5 a natural width of 24 pixels becomes 16 units and then 24 pixels
    // again, so without attributes the box keeps its native size.
    SizeNativeWidget(*pWidget, attributes, PixelsToUnits(pWidget->GetSize(), scale), scale);
    // Placement is called first in the expression, so the widget is placed even when reading the
    // control's attributes failed.
    return PlaceSystemWidget(*this, *pWidget, attributes) && configured;
}

bool CSkinUIElementsHandler::OnSystemParamDropDownListStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = ElementScale(*this);
    auto* pWidget = new GW::CGUISysParamDropDownList();
    // The control and the text viewer are separate clients of the same param, so each needs its
    // own connection: one changes the value, the other supplies its formatted text.
    QueueConnectCommand("param_id", pWidget->GetControl(), attributes);
    QueueConnectCommand("param_id", pWidget->GetTextViewer(), attributes);
    const bool configured = ReadParamControlAttributes(*this, pWidget->GetControl(), attributes, nullptr);
    const bool formatted = m_ModelFactory.ReadValueFormat(pWidget->GetTextViewer().GetTextObject(), attributes);
    // Taken before the font is set and passed on without conversion, unlike the check box. The
    // natural size thus counts as skin units: a height of 20 at a scale of 2 gives 40 pixels.
    const Core::C2DSize natural = pWidget->GetSize();
    pWidget->SetFont(&GetCurrentFont().font);
    SizeNativeWidget(*pWidget, attributes, natural, scale);
    return PlaceSystemWidget(*this, *pWidget, attributes) && configured && formatted;
}

bool CSkinUIElementsHandler::OnSystemActionButtonStart(const IConstNamedAttributes& attributes)
{
    ApplyTextAttributes(attributes, false);
    const double scale = ElementScale(*this);
    auto* pWidget = new GUI::CGUISysActionButton();
    QueueConnectCommand("action_id", pWidget->GetActionControl(), attributes);
    GUI::IWindow* pWindow = GetCurrentWindowContext().pWindow;
    // The current context may have no window. With one, every button is added to its manager, and
    // this happens before one of them can be named the default.
    if (pWindow)
        pWindow->GetDefaultButtonManager().AddButton(pWidget);
    if (IsAttributeTrue(attributes, "default_button"))
    {
        if (pWindow)
            pWindow->GetDefaultButtonManager().SetDefaultButton(pWidget);
        else
            pWidget->SetDefault(true);
    }
    const Core::C2DSize natural = pWidget->GetSize();
    pWidget->SetFont(&GetCurrentFont().font);
    SizeNativeWidget(*pWidget, attributes, natural, scale);
    const bool inserted = PlaceSystemWidget(*this, *pWidget, attributes);
    // The same two steps as in FollowButtonAction, again after placement: the button takes over
    // the action's enabled state, and the action control is registered as a capture source of the
    // skin.
    pWidget->SetEnabled(pWidget->GetActionControl().IsEnabled());
    GetSkinData().AddCaptureSource(&pWidget->GetActionControl());
    return inserted;
}

} // namespace Vantry::AppEngine
