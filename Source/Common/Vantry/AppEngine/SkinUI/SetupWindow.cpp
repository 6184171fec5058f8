#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/CWindowController.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/GUI/IWindow.h"

namespace Vantry::AppEngine {

namespace {

// Runs the controller's opening from the skin's open list.
class CWindowOpenedCommand : public Core::TIReturnCommand<bool>
{
public:
    explicit CWindowOpenedCommand(CWindowController& controller) : m_Controller(controller) {}
    bool Execute() override { return m_Controller.OnSkinOpened(); }

private:
    CWindowController& m_Controller;
};

} // namespace

bool SetupWindow(CSkinUIElementsHandler& handler, GUI::IWindow& window,
                 const Containers::IConstNamedAttributes& attributes, CWindowController** ppController)
{
    CSkinModelFactory& factory = handler.GetModelFactory();
    auto* pController = new CWindowController(&window);
    factory.GetSkinModel().AddDisconnectable(pController, 1);
    if (ppController)
        *ppController = pController;
    if (attributes.GetValue("visible"))
        pController->SetVisible(!IsAttributeFalse(attributes, "visible"));
    if (attributes.GetValue("modal"))
    {
        const bool modal = IsAttributeTrue(attributes, "modal");
        // A modal window never starts shown.
        if (modal)
            pController->SetVisible(false);
        pController->SetModal(modal);
    }
    bool result = factory.ReadEnabledAttribute(window, attributes, nullptr);
    const char* pOpacity = attributes.GetValue("opacity");
    if (pOpacity && *pOpacity)
        window.SetOpacity(static_cast<float>(ParseOpacityText(pOpacity)));
    window.SetTitle(attributes.GetValue("title"));
    ISkinWidgetOpenList* pList = handler.GetCurrentOpenList();
    if (!pList)
        pList = &handler.GetSkinData().GetWidgetOpenList();
    pList->Add(new CWindowOpenedCommand(*pController));
    pController->SetHPosition(
        GetDoubleAttribute(attributes, "h_position", CWindowController::kUnsetPosition));
    pController->SetVPosition(
        GetDoubleAttribute(attributes, "v_position", CWindowController::kUnsetPosition));
    pController->SetResetPositionOnClose(IsAttributeTrue(attributes, "reset_position_on_close"));
    if (!handler.IsNoWidget())
        handler.PushOpenList(&pController->GetOpenList());
    return result;
}

} // namespace Vantry::AppEngine
