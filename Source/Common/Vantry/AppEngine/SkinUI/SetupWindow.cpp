#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/ISkinUI.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/AppEngine/SkinUI/CWindowController.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/AppEngine/SkinUI/WidgetStatePublisher.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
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

// The window's title through the const getter the value wrapper names; never null.
class CWindowTitleAccess
{
public:
    explicit CWindowTitleAccess(GUI::IWindow* pWindow) : m_pWindow(pWindow) {}
    const char* GetTitle() const
    {
        const char* pTitle = m_pWindow->GetTitle();
        return pTitle ? pTitle : "";
    }
    void SetTitle(const char* pTitle) { m_pWindow->SetTitle(pTitle); }

private:
    GUI::IWindow* m_pWindow;
};

using CWindowTitleString = THeldAccessWrapper<
    CWindowTitleAccess, DataModel::TCaptureValueWrapper<CWindowTitleAccess, DataModel::Objects::IConstStringInfo,
                                                        DataModel::Objects::CStringInfo, const char*, const char*>>;

using CWindowFocusParam = DataModel::TCaptureValueWrapper<GUI::IObject, DataModel::Objects::IConstParamInfo,
                                                         DataModel::Objects::CParamInfo, bool, bool>;
using CWindowOpacityParam = DataModel::TCaptureValueWrapper<GUI::IObject, DataModel::Objects::IConstParamInfo,
                                                           DataModel::Objects::CParamInfo, float, float>;
using CControllerFlagParam = DataModel::TCaptureValueWrapper<CWindowController, DataModel::Objects::IConstParamInfo,
                                                            DataModel::Objects::CParamInfo, bool, bool>;
using CControllerPositionParam =
    DataModel::TCaptureValueWrapper<CWindowController, DataModel::Objects::IConstParamInfo,
                                    DataModel::Objects::CParamInfo, double, double>;

void PublishWindowState(CWidgetStatePublisher& publisher, GUI::IWindow& window, CWindowController& controller)
{
    using DataModel::Objects::eParamTypeBoolean;
    using DataModel::Objects::eParamTypeInteger;
    using DataModel::Objects::eParamTypeReal;
    const SPublishedParam flag{nullptr, eParamTypeBoolean, 0.0, 1.0};
    publisher.Publish("focus", flag, 0.0, false,
                      [&] {
                          return new CWindowFocusParam(&window, &GUI::IObject::HasFocus, &GUI::IObject::SetFocus,
                                                       &window.GetFocusChangedEvent());
                      });
    publisher.Publish("opacity", {nullptr, eParamTypeReal, 0.0, 1.0}, window.GetOpacity(), false,
                      [&] {
                          return new CWindowOpacityParam(&window, &GUI::IObject::GetOpacity,
                                                         &GUI::IObject::SetOpacity, &window.GetOpacityChangedEvent());
                      });
    publisher.Publish("visible", flag, controller.IsVisible() ? 1.0 : 0.0, false,
                      [&] {
                          return new CControllerFlagParam(&controller, &CWindowController::IsVisible,
                                                          &CWindowController::SetVisible,
                                                          &controller.GetVisibleChangedEvent());
                      });
    publisher.Publish("modal", flag, controller.IsModal() ? 1.0 : 0.0, false,
                      [&] {
                          return new CControllerFlagParam(&controller, &CWindowController::IsModal,
                                                          &CWindowController::SetModal);
                      });
    const CWindowTitleAccess title(&window);
    publisher.PublishString("title", title.GetTitle(),
                            [&]
                            {
                                return new CWindowTitleString(title, &CWindowTitleAccess::GetTitle,
                                                              &CWindowTitleAccess::SetTitle);
                            });
    publisher.Publish("h_position", {"H Position", eParamTypeInteger, 0.0, 2147483647.0, nullptr, true, true},
                      controller.GetHPosition(), false,
                      [&] {
                          return new CControllerPositionParam(&controller, &CWindowController::GetHPosition,
                                                              &CWindowController::SetHPosition,
                                                              &controller.GetHPositionChangedEvent());
                      });
    publisher.Publish("v_position", {"V Position", eParamTypeInteger, 0.0, 2147483647.0, nullptr, true, true},
                      controller.GetVPosition(), false,
                      [&] {
                          return new CControllerPositionParam(&controller, &CWindowController::GetVPosition,
                                                              &CWindowController::SetVPosition,
                                                              &controller.GetVPositionChangedEvent());
                      });
}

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
    CWidgetStatePublisher publisher(handler, attributes);
    if (!result || !publisher.HasId())
        return result;
    PublishWindowState(publisher, window, *pController);
    return publisher.GetResult();
}

} // namespace Vantry::AppEngine
