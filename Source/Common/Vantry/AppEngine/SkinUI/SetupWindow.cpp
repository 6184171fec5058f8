/*
 * Builds the controller of a skin window, applies the element's attributes to the controller and
 * the window, and publishes the window's state to the skin's model. SetupWindow runs the steps in
 * a fixed order: initial visibility and modality, the window's own attributes, queuing of the
 * opening, positions, then publication. The opening is deferred through a command in an open list,
 * which later calls the controller. Published values read and write the live window or controller,
 * so both must exist as long as the skin can reach those values.
 */
#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/CWindowController.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/AppEngine/SkinUI/WidgetStatePublisher.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/GUI/IWindow.h"

namespace Vantry::AppEngine {

namespace {

// Runs the controller's opening from the skin's open list.
class CWindowOpenedCommand : public Core::TIReturnCommand<bool>
{
public:
    // Holds a reference, not ownership: the controller must still exist when the open list runs
    // the command.
    explicit CWindowOpenedCommand(CWindowController& controller) : m_Controller(controller) {}
    bool Execute() override { return m_Controller.OnSkinOpened(); }

private:
    CWindowController& m_Controller;
};

// Offers the window's properties to the publisher, each with a factory that makes the wrapper on
// demand. The factories capture by reference, including locals of this function, so they must not
// be kept past its return.
void PublishWindowState(CWidgetStatePublisher& publisher, GUI::IWindow& window, CWindowController& controller)
{
    using DataModel::Objects::eParamTypeBoolean;
    using DataModel::Objects::eParamTypeInteger;
    using DataModel::Objects::eParamTypeReal;
    // Shared by the three on/off values "focus", "visible" and "modal", whose range is 0 to 1.
    const SPublishedParam flag{nullptr, eParamTypeBoolean, 0.0, 1.0};
    publisher.Publish("focus", flag, 0.0, false,
                      [&] {
                          return new CObjectBoolParam(&window, &GUI::IObject::HasFocus, &GUI::IObject::SetFocus,
                                                       &window.GetFocusChangedEvent());
                      });
    publisher.Publish("opacity", {nullptr, eParamTypeReal, 0.0, 1.0}, window.GetOpacity(), false,
                      [&] {
                          return new CObjectFloatParam(&window, &GUI::IObject::GetOpacity,
                                                         &GUI::IObject::SetOpacity, &window.GetOpacityChangedEvent());
                      });
    // Visibility, modality and positions go through the controller, while focus, opacity and title
    // act on the window itself.
    publisher.Publish("visible", flag, controller.IsVisible() ? 1.0 : 0.0, false,
                      [&] {
                          return new CWindowControllerBoolParam(&controller, &CWindowController::IsVisible,
                                                          &CWindowController::SetVisible,
                                                          &controller.GetVisibleChangedEvent());
                      });
    publisher.Publish("modal", flag, controller.IsModal() ? 1.0 : 0.0, false,
                      [&] {
                          return new CWindowControllerBoolParam(&controller, &CWindowController::IsModal,
                                                          &CWindowController::SetModal);
                      });
    // The factory captures this local by reference, but the wrapper it makes stores its own copy,
    // so the wrapper does not depend on this function's stack.
    const CWindowTitleAccess title(&window);
    publisher.PublishString("title", title.GetTitle(),
                            [&]
                            {
                                return new CWindowTitleString(title, &CWindowTitleAccess::GetTitle,
                                                              &CWindowTitleAccess::SetTitle);
                            });
    // The declared range ends at 2147483647, the largest signed 32-bit integer; the value itself
    // travels as a double.
    publisher.Publish("h_position", {"H Position", eParamTypeInteger, 0.0, 2147483647.0, nullptr, true, true},
                      controller.GetHPosition(), false,
                      [&] {
                          return new CWindowControllerDoubleParam(&controller, &CWindowController::GetHPosition,
                                                              &CWindowController::SetHPosition,
                                                              &controller.GetHPositionChangedEvent());
                      });
    publisher.Publish("v_position", {"V Position", eParamTypeInteger, 0.0, 2147483647.0, nullptr, true, true},
                      controller.GetVPosition(), false,
                      [&] {
                          return new CWindowControllerDoubleParam(&controller, &CWindowController::GetVPosition,
                                                              &CWindowController::SetVPosition,
                                                              &controller.GetVPositionChangedEvent());
                      });
}

} // namespace

// Returns false when reading the enabled attribute or publishing fails. The controller is created
// and passed to ppController, if given, in either case.
bool SetupWindow(CSkinUIElementsHandler& handler, GUI::IWindow& window,
                 const Containers::IConstNamedAttributes& attributes, CWindowController** ppController)
{
    CSkinModelFactory& factory = handler.GetModelFactory();
    auto* pController = new CWindowController(&window);
    // Registered before anything else can fail, so no return path leaves the controller unknown to
    // the skin model.
    factory.GetSkinModel().AddDisconnectable(pController, 1);
    if (ppController)
        *ppController = pController;
    // An attribute that is present shows the window unless its text counts as false; an absent one
    // keeps the controller's initial state.
    if (attributes.GetValue("visible"))
        pController->SetVisible(!IsAttributeFalse(attributes, "visible"));
    // Has to follow the "visible" step, since modality overrides it: visible="true" with
    // modal="true" ends hidden and modal.
    if (attributes.GetValue("modal"))
    {
        const bool modal = IsAttributeTrue(attributes, "modal");
        // A modal window never starts shown.
        if (modal)
            pController->SetVisible(false);
        pController->SetModal(modal);
    }
    // A failure is remembered rather than returned at once: the rest of the setup still runs, and
    // just the publication is skipped.
    bool result = factory.ReadEnabledAttribute(window, attributes, nullptr);
    const char* pOpacity = attributes.GetValue("opacity");
    if (pOpacity && *pOpacity)
        window.SetOpacity(static_cast<float>(ParseOpacityText(pOpacity)));
    window.SetTitle(attributes.GetValue("title"));
    // The list is fetched before this window's own list is pushed below, so the opening is queued
    // with the surrounding skin content and not inside the window it opens. With no current list,
    // the one of the skin data is used.
    ISkinWidgetOpenList* pList = handler.GetCurrentOpenList();
    if (!pList)
        pList = &handler.GetSkinData().GetWidgetOpenList();
    pList->Add(new CWindowOpenedCommand(*pController));
    // An absent position is stored as kUnsetPosition, which keeps it distinct from an explicit
    // coordinate.
    pController->SetHPosition(
        GetDoubleAttribute(attributes, "h_position", CWindowController::kUnsetPosition));
    pController->SetVPosition(
        GetDoubleAttribute(attributes, "v_position", CWindowController::kUnsetPosition));
    pController->SetResetPositionOnClose(IsAttributeTrue(attributes, "reset_position_on_close"));
    // From here on, content parsed for the window queues into the controller's list. This function
    // does not pop it again.
    if (!handler.IsNoWidget())
        handler.PushOpenList(&pController->GetOpenList());
    CWidgetStatePublisher publisher(handler, attributes);
    // A window without an id has no names to publish under, which is not a failure: the earlier
    // result is returned.
    if (!result || !publisher.HasId())
        return result;
    PublishWindowState(publisher, window, *pController);
    return publisher.GetResult();
}

} // namespace Vantry::AppEngine
