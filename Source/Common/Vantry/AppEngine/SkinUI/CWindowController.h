#pragma once

// The controller of a skin's extra window: owns the list of the widgets built inside it, keeps
// the requested visibility, modality and position while the native window does not exist, opens
// the window's widgets the first time it is shown after the skin is open, and follows the
// window's moves while it is shown.

#include "Vantry/AppEngine/CWidgetOpenList.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TCommand.h"

namespace Vantry::GUI {
class IWindow;
}

namespace Vantry::AppEngine {

class CWindowController : public virtual Core::IDisconnect
{
public:
    // Positions at or above this value (and NaN) are unset.
    static constexpr double kUnsetPosition = 9007199254740992.0;

    // The window is not owned and must stay alive until Disconnect.
    explicit CWindowController(GUI::IWindow* pWindow);
    ~CWindowController() override;

    CWindowController(const CWindowController&) = delete;
    CWindowController& operator=(const CWindowController&) = delete;

    void Disconnect() override;

    void SetVisible(bool visible);
    bool IsVisible() const;
    void SetModal(bool modal);
    bool IsModal() const { return m_bModal; }
    void SetHPosition(double position);
    void SetVPosition(double position);
    double GetHPosition() const { return m_HPosition; }
    double GetVPosition() const { return m_VPosition; }
    // Centres the shown window when a position is unset, then places the set coordinates;
    // false when the window is not shown after the skin opened.
    bool ApplyPosition();
    // Run from the skin's open list: shows the window when it is meant to be visible; whether
    // the native window exists.
    bool OnSkinOpened();

    void SetResetPositionOnClose(bool reset) { m_bResetPositionOnClose = reset; }
    CWidgetOpenList& GetOpenList() { return m_OpenList; }
    Core::IEventProvider& GetHPositionChangedEvent() { return m_HPositionChangedEvent; }
    Core::IEventProvider& GetVPositionChangedEvent() { return m_VPositionChangedEvent; }
    Core::IEventProvider& GetVisibleChangedEvent() { return m_VisibleChangedEvent; }

    static bool IsSetPosition(double position) { return position < kUnsetPosition; }

private:
    bool HasNativeWindow() const;
    void PlaceWindow();
    void UnsetPositions();
    void OnClosed();
    void OnVisibilityChanged();
    void OnMoved();

    CWidgetOpenList m_OpenList;
    bool m_bResetPositionOnClose = false;
    Core::CEventProvider m_HPositionChangedEvent;
    Core::CEventProvider m_VPositionChangedEvent;
    Core::CEventProvider m_VisibleChangedEvent;
    bool m_bModal = false;
    GUI::IWindow* m_pWindow;
    Core::TCommand<CWindowController> m_ClosedListener;
    Core::TCommand<CWindowController> m_VisibilityListener;
    Core::TCommand<CWindowController> m_MovedListener;
    bool m_bOpened = false;
    double m_HPosition = kUnsetPosition;
    double m_VPosition = kUnsetPosition;
    bool m_bTracking = false;
    bool m_bNotifyVisible = true;
};

} // namespace Vantry::AppEngine

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::AppEngine {

class CSkinUIElementsHandler;

// Attaches a controller (owned by the skin's model) to a skin window and applies "visible",
// "modal", "enabled", "opacity", "title", "h_position", "v_position" and
// "reset_position_on_close"; queues the controller's opening on the current open list and,
// unless no widget is built, pushes the controller's open list for the widgets built inside
// the window, then publishes the window state the skin refers to under the element's "id". The
// pointer receives the controller when not null. False when a read or a registration failed
// (the publications after it are skipped; the window works).
bool SetupWindow(CSkinUIElementsHandler& handler, GUI::IWindow& window,
                 const Containers::IConstNamedAttributes& attributes, CWindowController** ppController = nullptr);

} // namespace Vantry::AppEngine
