/*
 * Drives a window on behalf of a skin, carrying visibility, modality and position over the time in
 * which no native window exists. SetVisible is the centre: once OnSkinOpened has run, showing the
 * window opens the queued widgets, turns on move tracking and places the window. The window's own
 * close, visibility and move events come back through three listeners, which update the stored
 * positions and pass changes on. Disconnect clears the window pointer, and the methods that can
 * run afterwards test it first.
 */
#include "Vantry/AppEngine/SkinUI/CWindowController.h"

#include "Vantry/AppEngine/SkinUI/SkinUIRounding.h"
#include "Vantry/Core/C2DRectangle.h"
#include "Vantry/GUI/CWindow.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/IWindow.h"

namespace Vantry::AppEngine {

CWindowController::CWindowController(GUI::IWindow* pWindow)
    : m_pWindow(pWindow), m_ClosedListener(this, &CWindowController::OnClosed),
      m_VisibilityListener(this, &CWindowController::OnVisibilityChanged),
      m_MovedListener(this, &CWindowController::OnMoved)
{
    m_OpenList.SetOpen(false);
    if (m_pWindow)
    {
        m_pWindow->GetCloseEvent().AddListener(&m_ClosedListener);
        m_pWindow->GetVisibleChangedEvent().AddListener(&m_VisibilityListener);
        m_pWindow->GetFrameChangedEvent().AddListener(&m_MovedListener);
    }
}

CWindowController::~CWindowController()
{
    Disconnect();
}

void CWindowController::Disconnect()
{
    if (!m_pWindow)
        return;
    m_pWindow->GetCloseEvent().RemoveAllListeners(&m_ClosedListener);
    m_pWindow->GetVisibleChangedEvent().RemoveAllListeners(&m_VisibilityListener);
    m_pWindow->GetFrameChangedEvent().RemoveAllListeners(&m_MovedListener);
    m_pWindow = nullptr;
}

bool CWindowController::HasNativeWindow() const
{
    return m_pWindow && m_pWindow->IsCreated();
}

bool CWindowController::IsVisible() const
{
    return m_pWindow && m_pWindow->IsVisible();
}

void CWindowController::PlaceWindow()
{
    // Moves made here reach OnMoved, which stores the window's position: place what was asked.
    const double h = m_HPosition;
    const double v = m_VPosition;
    // One unset coordinate is enough to centre the window; the set one is then applied on top.
    // With h = 100 and v unset, the window is centred, x becomes 100 and y keeps its centred
    // value.
    if (!IsSetPosition(h) || !IsSetPosition(v))
    {
        if (auto* pWindow = dynamic_cast<GUI::CWindow*>(m_pWindow))
            pWindow->Center();
    }
    Core::C2DPoint position = m_pWindow->GetPosition();
    // Rounded half away from zero and saturated to the 32-bit range.
    if (IsSetPosition(h))
        position.SetX(RoundSkinValue(h));
    if (IsSetPosition(v))
        position.SetY(RoundSkinValue(v));
    m_pWindow->SetPosition(position);
    // Then where the screen placement puts the window's own rectangle.
    m_pWindow->SetPosition(GUI::GetRectOrigin(Core::C2DRectangle(m_pWindow->GetPosition(), m_pWindow->GetSize())));
}

void CWindowController::SetVisible(bool visible)
{
    if (!m_pWindow)
        return;
    // Before the skin is open the request only reaches the window's own visible flag further down,
    // which OnSkinOpened reads back later.
    if (visible && m_bOpened)
    {
        if (!HasNativeWindow())
        {
            // The window is hidden before it is created; with the flag down, OnVisibilityChanged
            // neither clears the requested positions nor reports a change.
            m_bNotifyVisible = false;
            m_pWindow->SetVisible(false);
            m_bNotifyVisible = true;
        }
        m_OpenList.SetOpen(true);
        m_OpenList.OpenNext();
        // Tested anew because running the open list can create the native window.
        if (HasNativeWindow())
        {
            m_OpenList.Execute();
            // Tracking starts before the placement so that OnMoved stores where the window really
            // ends up.
            m_bTracking = true;
            PlaceWindow();
        }
    }
    // Opening the widgets may have led to Disconnect, so the pointer is tested again.
    if (!m_pWindow)
        return;
    if (HasNativeWindow())
        m_pWindow->SetModal(visible && m_bModal);
    m_pWindow->SetVisible(visible);
    if (!visible && m_bResetPositionOnClose)
        UnsetPositions();
}

void CWindowController::SetModal(bool modal)
{
    if (modal == m_bModal)
        return;
    m_bModal = modal;
    // A hidden window is never made modal here; SetVisible applies the stored flag when the window
    // is shown.
    if (HasNativeWindow())
        m_pWindow->SetModal(m_pWindow->IsVisible() && modal);
}

bool CWindowController::OnSkinOpened()
{
    m_bOpened = true;
    // Runs the window's present visibility through SetVisible again, now that m_bOpened lets the
    // widgets open.
    if (m_pWindow)
        SetVisible(m_pWindow->IsVisible());
    return HasNativeWindow();
}

void CWindowController::SetHPosition(double position)
{
    // NaN counts as unset.
    if (position != position)
        position = kUnsetPosition;
    if (position == m_HPosition)
        return;
    m_HPosition = position;
    if (!ApplyPosition())
        m_HPositionChangedEvent.Notify();
}

void CWindowController::SetVPosition(double position)
{
    if (position != position)
        position = kUnsetPosition;
    if (position == m_VPosition)
        return;
    m_VPosition = position;
    if (!ApplyPosition())
        m_VPositionChangedEvent.Notify();
}

bool CWindowController::ApplyPosition()
{
    if (!m_pWindow || !m_bOpened || !HasNativeWindow() || !m_pWindow->IsVisible())
        return false;
    PlaceWindow();
    return true;
}

void CWindowController::UnsetPositions()
{
    // Only a position that was set sends an event, so hiding and then closing, which can both end
    // up here, report the change once.
    if (IsSetPosition(m_HPosition))
    {
        m_HPosition = kUnsetPosition;
        m_HPositionChangedEvent.Notify();
    }
    if (IsSetPosition(m_VPosition))
    {
        m_VPosition = kUnsetPosition;
        m_VPositionChangedEvent.Notify();
    }
}

void CWindowController::OnClosed()
{
    // After a close, SetVisible opens no widgets until OnSkinOpened runs again, and moves are no
    // longer recorded.
    m_OpenList.ResetOpened();
    m_OpenList.SetOpen(false);
    m_bOpened = false;
    m_bTracking = false;
    // A window the user closes is destroyed without being hidden first.
    if (m_bResetPositionOnClose)
        UnsetPositions();
}

void CWindowController::OnVisibilityChanged()
{
    // Hiding a window that is not created yet (on its way to being shown) closes nothing.
    if (!m_bNotifyVisible)
        return;
    if (m_pWindow && !m_pWindow->IsVisible() && m_bResetPositionOnClose)
        UnsetPositions();
    m_VisibleChangedEvent.Notify();
}

void CWindowController::OnMoved()
{
    // Moves made before the window was first shown through SetVisible would overwrite the
    // requested position, so they are ignored.
    if (!m_bTracking || !m_pWindow)
        return;
    const Core::C2DPoint position = m_pWindow->GetPosition();
    const double x = RoundSkinValue(position.GetX());
    const double y = RoundSkinValue(position.GetY());
    if (x != m_HPosition)
    {
        m_HPosition = x;
        m_HPositionChangedEvent.Notify();
    }
    if (y != m_VPosition)
    {
        m_VPosition = y;
        m_VPositionChangedEvent.Notify();
    }
}

} // namespace Vantry::AppEngine
