#pragma once

// An OpenGL view with a virtual-trackball camera: dragging turns the scene, dragging with
// Control (or with both buttons) moves it, the wheel moves it nearer or farther and the right
// button puts the initial view back. The camera (three translations, three angles) is
// published with one change event each and a capture that brackets every camera gesture.

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/COpenGLWidgetBase.h"

namespace Vantry::GUI::OpenGL {

class COpenGLWidget : public COpenGLWidgetBase
{
public:
    COpenGLWidget();
    ~COpenGLWidget() override;

    // Scale of the unit cube along each axis; a change redraws. The camera's setters, the
    // initial view's included, ignore what is not a finite number.
    void SetXRatio(float ratio);
    void SetYRatio(float ratio);
    void SetZRatio(float ratio);
    float GetXRatio() const { return m_XRatio; }
    float GetYRatio() const { return m_YRatio; }
    float GetZRatio() const { return m_ZRatio; }

    // The view ResetView returns to; angles in degrees. Stored only.
    void SetInitialTx(float tx) { SetInitial(m_InitialTx, tx); }
    void SetInitialTy(float ty) { SetInitial(m_InitialTy, ty); }
    void SetInitialTz(float tz) { SetInitial(m_InitialTz, tz); }
    void SetInitialRx(float degrees);
    void SetInitialRy(float degrees);
    void SetInitialRz(float degrees);
    // The initial view becomes the current one; redraws and fires the six events in order.
    void ResetView();

    // A change redraws and fires the coordinate's event.
    void SetTx(float tx);
    void SetTy(float ty);
    void SetTz(float tz);
    float GetTx() const { return m_Tx; }
    float GetTy() const { return m_Ty; }
    float GetTz() const { return m_Tz; }
    // In degrees; stored in radians.
    void SetRx(float degrees);
    void SetRy(float degrees);
    void SetRz(float degrees);
    float GetRx() const;
    float GetRy() const;
    float GetRz() const;

    Core::IEventProvider& GetTxChangedEvent() { return m_TxChangedEvent; }
    Core::IEventProvider& GetTyChangedEvent() { return m_TyChangedEvent; }
    Core::IEventProvider& GetTzChangedEvent() { return m_TzChangedEvent; }
    Core::IEventProvider& GetRxChangedEvent() { return m_RxChangedEvent; }
    Core::IEventProvider& GetRyChangedEvent() { return m_RyChangedEvent; }
    Core::IEventProvider& GetRzChangedEvent() { return m_RzChangedEvent; }
    // Begins and ends with every camera gesture.
    Core::CCapture& GetViewCapture() { return m_ViewCapture; }

    // The angles (radians) whose rotation, as the scene applies it, is the rotation part of the
    // column-major matrix; with the middle angle at ±90 degrees the last angle is 0.
    static void AnglesOfMatrix(const float* pMatrix, float& rx, float& ry, float& rz);
    // The column-major rotation the scene applies for the angles (radians).
    static void RotationMatrix(float rx, float ry, float rz, float* pMatrix);

    // CWidget
    IMouseTarget* GetMouseTarget() override { return &m_MouseTarget; }
    // Viewport, projection and the fixed state; the projection's aspect takes a height of at
    // least 1.
    void OnReshape() override;
    // Clears, places the camera and the scaled unit cube and draws the objects.
    void OnDraw() override;
    // The scene in the unit cube; nothing here.
    virtual void DrawObjects() {}

    class CMouseTarget : public GUI::CMouseTarget
    {
    public:
        CMouseTarget(COpenGLWidget& widget, IMouseTarget* pNext);

        void OnLeftButtonDown(const IMouseEvent& event) override;
        void OnLeftButtonUp(const IMouseEvent& event) override;
        void OnRightButtonDown(const IMouseEvent& event) override;
        bool OnMouseDrag(const IMouseEvent& event) override;
        void OnMouseWheel(const IMouseWheelEvent& event) override;

        bool IsDragging() const { return m_bDragging; }

    private:
        bool m_bDragging = false;
        Core::C2DPoint m_LastPoint;
        COpenGLWidget& m_Widget;
    };

private:
    // Pixels of the drawable per point of the view.
    double BackingScale() const;
    bool HasContext() const;
    void Turn(const Core::C2DPoint& last, const Core::C2DPoint& current);
    void Pan(const Core::C2DPoint& last, const Core::C2DPoint& current);
    void Zoom(int delta, bool fine);
    static void SetInitial(float& value, float newValue);
    void SetTranslation(float& value, float newValue, Core::CEventProvider& event);
    void SetAngle(float& value, float degrees, Core::CEventProvider& event);

    float m_Tx = 0.0f;
    float m_Ty = 0.0f;
    float m_Tz = 0.0f;
    float m_InitialTx = 0.0f;
    float m_InitialTy = 0.0f;
    float m_InitialTz = 0.0f;
    float m_XRatio = 1.0f;
    float m_YRatio = 1.0f;
    float m_ZRatio = 1.0f;
    float m_Rx = 0.0f;
    float m_Ry = 0.0f;
    float m_Rz = 0.0f;
    float m_InitialRx = 0.0f;
    float m_InitialRy = 0.0f;
    float m_InitialRz = 0.0f;
    CMouseTarget m_MouseTarget;
    Core::CEventProvider m_TxChangedEvent;
    Core::CEventProvider m_TyChangedEvent;
    Core::CEventProvider m_TzChangedEvent;
    Core::CEventProvider m_RxChangedEvent;
    Core::CEventProvider m_RyChangedEvent;
    Core::CEventProvider m_RzChangedEvent;
    Core::CCapture m_ViewCapture;
};

} // namespace Vantry::GUI::OpenGL
