/*
 * Shows a 3D scene in a macOS view and lets the mouse turn, pan and zoom it. The view's state is a
 * translation, three angles kept in radians and a scale per axis; OnDraw builds the model-view
 * matrix from them and calls DrawObjects. OnReshape sets the projection and the drawing modes that
 * OnDraw relies on. Turn and Pan read the viewport and projection back from OpenGL, so they need
 * the context current and an earlier OnReshape. Changes of translation or angles request a redraw
 * and then fire the event of the value concerned.
 */
#include "Vantry/GUI/OpenGL/COpenGLWidget.h"

#include <OpenGL/gl.h>
#include <OpenGL/glu.h>

#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/GUI/IMouseWheelEvent.h"
#include "Vantry/GUI/ObjCMessage.h"

#include <algorithm>
#include <cmath>

namespace Vantry::GUI::OpenGL {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kOneOverPi = 0.3183098861837907;
// Vectors shorter than this have no direction.
constexpr double kShortest = 4.37114e-05;
constexpr int kCtrl = 3;
constexpr int kShift = 1;
// Stands in for the model-view matrix when projecting: m_Tx, m_Ty and m_Tz are already in the
// camera's coordinates.
constexpr GLdouble kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

float ToRadians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * kRadiansPerDegree);
}

float ToDegrees(float radians)
{
    return static_cast<float>(static_cast<double>(radians) * 180.0 * kOneOverPi);
}

// a x b of column-major 4 x 4 matrices.
void Multiply(const float* a, const float* b, float* pResult)
{
    // The product is built apart because pResult may be one of the inputs, as in the second call
    // in RotationMatrix.
    float product[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    std::copy(product, product + 16, pResult);
}

// The right-handed rotation by the angle (radians) about the axis (0 x, 1 y, 2 z).
void AxisRotation(int axis, float angle, float* pMatrix)
{
    std::fill(pMatrix, pMatrix + 16, 0.0f);
    pMatrix[0] = pMatrix[5] = pMatrix[10] = pMatrix[15] = 1.0f;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The two axes turned, p before q in the right-handed order.
    const int p = (axis + 1) % 3;
    // For the y axis p is 2 and q is 0, so a positive angle turns z towards x.
    const int q = (axis + 2) % 3;
    pMatrix[p * 4 + p] = c;
    pMatrix[q * 4 + q] = c;
    pMatrix[p * 4 + q] = s;  // row q, column p
    pMatrix[q * 4 + p] = -s; // row p, column q
}

// The point on the unit sphere under a point of the view, for the centre and the view's size.
void SpherePoint(double x, double y, double cx, double cy, double width, double height, double* pPoint)
{
    // The view's width spans about -1 to 1: with a width of 201, a point 50 to the right of the
    // centre has u = 0.5. The width and height must not be 1, which OnMouseDrag ensures. The minus
    // in v turns the downward y of the view upwards.
    const double u = 2 * (x - cx) / (width - 1);
    const double v = -2 * (y - cy) / (height - 1);
    const double w2 = 1 - u * u - v * v;
    // A point outside the sphere's outline gets depth 0 and is then pulled onto the outline by the
    // division: u = 3, v = 0 becomes (1, 0, 0).
    const double w = w2 > 0 ? std::sqrt(w2) : 0;
    const double length = std::sqrt(u * u + v * v + w * w);
    if (length > kShortest)
    {
        pPoint[0] = u / length;
        pPoint[1] = v / length;
        pPoint[2] = w / length;
    }
    else
        pPoint[0] = pPoint[1] = pPoint[2] = 0;
}

} // namespace

COpenGLWidget::COpenGLWidget() : m_MouseTarget(*this, CWidget::GetMouseTarget())
{
}

COpenGLWidget::~COpenGLWidget() = default;

void COpenGLWidget::SetXRatio(float ratio)
{
    if (!std::isfinite(ratio) || ratio == m_XRatio)
        return;
    m_XRatio = ratio;
    InvalidateAll();
}

void COpenGLWidget::SetYRatio(float ratio)
{
    if (!std::isfinite(ratio) || ratio == m_YRatio)
        return;
    m_YRatio = ratio;
    InvalidateAll();
}

void COpenGLWidget::SetZRatio(float ratio)
{
    if (!std::isfinite(ratio) || ratio == m_ZRatio)
        return;
    m_ZRatio = ratio;
    InvalidateAll();
}

void COpenGLWidget::SetInitialRx(float degrees)
{
    // Only stored, without a redraw or an event: the view takes it up at the next ResetView.
    if (std::isfinite(degrees))
        m_InitialRx = ToRadians(degrees);
}

void COpenGLWidget::SetInitialRy(float degrees)
{
    if (std::isfinite(degrees))
        m_InitialRy = ToRadians(degrees);
}

void COpenGLWidget::SetInitialRz(float degrees)
{
    if (std::isfinite(degrees))
        m_InitialRz = ToRadians(degrees);
}

void COpenGLWidget::ResetView()
{
    // All six values are set before the first event, so a listener that reads the others sees the
    // finished state. The events fire even for values that did not change.
    m_Rx = m_InitialRx;
    m_Ry = m_InitialRy;
    m_Rz = m_InitialRz;
    m_Tx = m_InitialTx;
    m_Ty = m_InitialTy;
    m_Tz = m_InitialTz;
    InvalidateAll();
    m_TxChangedEvent.Notify();
    m_TyChangedEvent.Notify();
    m_TzChangedEvent.Notify();
    m_RxChangedEvent.Notify();
    m_RyChangedEvent.Notify();
    m_RzChangedEvent.Notify();
}

void COpenGLWidget::SetInitial(float& value, float newValue)
{
    if (std::isfinite(newValue))
        value = newValue;
}

void COpenGLWidget::SetTranslation(float& value, float newValue, Core::CEventProvider& event)
{
    // Refusing what is not finite keeps such values out of the matrix, and refusing an equal value
    // stops a listener that sets the same value back from looping.
    if (!std::isfinite(newValue) || newValue == value)
        return;
    value = newValue;
    InvalidateAll();
    event.Notify();
}

void COpenGLWidget::SetAngle(float& value, float degrees, Core::CEventProvider& event)
{
    // The angle shares the translation's path once converted, so the comparison with the old value
    // is made in radians.
    SetTranslation(value, ToRadians(degrees), event);
}

void COpenGLWidget::SetTx(float tx)
{
    SetTranslation(m_Tx, tx, m_TxChangedEvent);
}

void COpenGLWidget::SetTy(float ty)
{
    SetTranslation(m_Ty, ty, m_TyChangedEvent);
}

void COpenGLWidget::SetTz(float tz)
{
    SetTranslation(m_Tz, tz, m_TzChangedEvent);
}

void COpenGLWidget::SetRx(float degrees)
{
    SetAngle(m_Rx, degrees, m_RxChangedEvent);
}

void COpenGLWidget::SetRy(float degrees)
{
    SetAngle(m_Ry, degrees, m_RyChangedEvent);
}

void COpenGLWidget::SetRz(float degrees)
{
    SetAngle(m_Rz, degrees, m_RzChangedEvent);
}

float COpenGLWidget::GetRx() const
{
    return ToDegrees(m_Rx);
}

float COpenGLWidget::GetRy() const
{
    return ToDegrees(m_Ry);
}

float COpenGLWidget::GetRz() const
{
    return ToDegrees(m_Rz);
}

// The product is X * Y * Z with negated angles, so a point is turned about z first and about x
// last. AnglesOfMatrix depends on this order and on the signs; change them together.
void COpenGLWidget::RotationMatrix(float rx, float ry, float rz, float* pMatrix)
{
    float x[16], y[16], z[16];
    AxisRotation(0, -rx, x);
    AxisRotation(1, -ry, y);
    AxisRotation(2, -rz, z);
    Multiply(x, y, pMatrix);
    Multiply(pMatrix, z, pMatrix);
}

void COpenGLWidget::AnglesOfMatrix(const float* m, float& rx, float& ry, float& rz)
{
    // Element 8 is row 0, column 2 and equals -sin(ry).
    const double m8 = m[8];
    // Rounding may carry the element just beyond ±1, where the general formulas give no angle.
    if (m8 >= 1.0 || m8 <= -1.0)
    {
        // The first and the last rotation turn about the same axis: the last is taken as 0.
        const double sign = m8 > 0 ? 1.0 : -1.0;
        const double m1 = m[1];
        ry = static_cast<float>(-sign * M_PI / 2);
        // With ry at a quarter turn only one combination of the other two angles is left in the
        // matrix. For m8 = 1 it is their sum: rx = 30 and rz = 10 degrees come back as 40 and 0,
        // the same rotation.
        rx = static_cast<float>(std::atan2(-sign * m1, static_cast<double>(m[5])));
        rz = 0.0f;
        return;
    }
    // The arcsine yields only -90 to 90 degrees, so a larger ry returns as another triple for the
    // same rotation: (0, 120, 0) becomes 60 about y with half turns about x and z. In the two
    // lines below cos(ry) is a common factor of both arguments, positive in this range, and drops
    // out.
    ry = static_cast<float>(-std::asin(m8));
    rx = static_cast<float>(std::atan2(static_cast<double>(m[9]), static_cast<double>(m[10])));
    rz = static_cast<float>(std::atan2(static_cast<double>(m[4]), static_cast<double>(m[0])));
}

double COpenGLWidget::BackingScale() const
{
    // Without a view or a window there is no factor to ask for and the scale is 1.
    id window = m_View ? ObjCSend<id>(m_View, sel_registerName("window")) : nullptr;
    const double scale = window ? ObjCSend<double>(window, sel_registerName("backingScaleFactor")) : 1.0;
    return scale > 0 ? scale : 1.0;
}

bool COpenGLWidget::HasContext() const
{
    return m_View && ObjCSend<id>(m_View, sel_registerName("openGLContext")) != nullptr;
}

void COpenGLWidget::OnReshape()
{
    const Core::C2DSize size = GetSize();
    const double scale = BackingScale();
    // The drawable is the view's size in pixels.
    glViewport(0, 0, static_cast<GLsizei>(std::ceil(size.GetWidth() * scale)),
               static_cast<GLsizei>(std::ceil(size.GetHeight() * scale)));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A view without height would make the aspect infinite and the projection degenerate.
    const float aspect = static_cast<float>(size.GetWidth()) / static_cast<float>(std::max(size.GetHeight(), 1));
    // The 45 degrees are the vertical field of view; the horizontal one follows from the aspect.
    // Zoom's range for m_Tz, down to -10, stays well before the far plane at 100.
    gluPerspective(45.0, static_cast<double>(aspect), static_cast<double>(0.1f), 100.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    // At equal depth the later primitive wins, so lines drawn over the same points as earlier ones
    // still show.
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 0);
    // Needed for the objects' opacity and also for the smoothing below, which works by scaling the
    // alpha of edge pixels.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_MULTISAMPLE);
}

void COpenGLWidget::OnDraw()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The calls act on a point in reverse: scaled first, then rotated, then moved. The scene
    // therefore turns about its own origin, and a translation runs along the camera's axes
    // whatever the rotation.
    glTranslatef(m_Tx, m_Ty, m_Tz);
    float rotation[16];
    RotationMatrix(m_Rx, m_Ry, m_Rz, rotation);
    glMultMatrixf(rotation);
    glScalef(m_XRatio, m_YRatio, m_ZRatio);
    DrawObjects();
    glPopMatrix();
}

// Turns the scene as if the mouse held a ball: both points are lifted onto a unit sphere, and the
// rotation carrying the first to the second is added to the current one.
void COpenGLWidget::Turn(const Core::C2DPoint& last, const Core::C2DPoint& current)
{
    const Core::C2DSize size = GetSize();
    const double width = size.GetWidth();
    const double height = size.GetHeight();
    MakeCurrent();
    GLint viewport[4] = {0, 0, 0, 0};
    GLdouble projection[16] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // Pixels per view unit, taken from the viewport in force: 1600 pixels for a width of 800 give
    // 2.
    const double scale = viewport[2] > 0 ? viewport[2] / width : 1.0;
    // The centre of the turn: the camera's target on the view. When it does not project (the
    // camera sits on it) the viewport's centre stands in.
    GLdouble px = viewport[0] + viewport[2] / 2.0, py = viewport[1] + viewport[3] / 2.0, pz = 0;
    gluProject(m_Tx, m_Ty, m_Tz, kIdentity, projection, viewport, &px, &py, &pz);
    const double cx = px / scale;
    // OpenGL counts y from the bottom, the mouse from the top: with a height of 400, a scale of 2
    // and py = 500 the centre lies at 150.
    const double cy = height - py / scale;
    double from[3], to[3];
    SpherePoint(last.GetX(), last.GetY(), cx, cy, width, height, from);
    SpherePoint(current.GetX(), current.GetY(), cx, cy, width, height, to);
    // Rounding can carry the product of two unit vectors just past 1, where acos gives no number.
    const double dot = std::clamp(from[0] * to[0] + from[1] * to[1] + from[2] * to[2], -1.0, 1.0);
    const double angle = std::acos(dot) * 180.0 / M_PI;
    double axis[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2],
                      from[0] * to[1] - from[1] * to[0]};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Equal or opposite points span no plane and so give no axis; the angles stay as they are and
    // no event fires.
    if (length <= kShortest)
    {
        ClearCurrent();
        return;
    }
    for (double& component : axis)
        component /= length;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The new turn is multiplied in before the current rotation, so it acts after it, about the
    // camera's axes. Swapping the two would turn about the scene's own axes and the drag would no
    // longer follow the mouse.
    glRotatef(static_cast<float>(angle), static_cast<float>(axis[0]), static_cast<float>(axis[1]),
              static_cast<float>(axis[2]));
    float rotation[16];
    RotationMatrix(m_Rx, m_Ry, m_Rz, rotation);
    glMultMatrixf(rotation);
    float turned[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, turned);
    glPopMatrix();
    // The three angles are written directly, not through SetRx and its siblings, so that no
    // listener sees a half-changed rotation; the events follow once all are in place.
    AnglesOfMatrix(turned, m_Rx, m_Ry, m_Rz);
    ClearCurrent();
    InvalidateAll();
    m_RxChangedEvent.Notify();
    m_RyChangedEvent.Notify();
    m_RzChangedEvent.Notify();
}

void COpenGLWidget::Pan(const Core::C2DPoint& last, const Core::C2DPoint& current)
{
    MakeCurrent();
    GLint viewport[4] = {0, 0, 0, 0};
    GLdouble projection[16] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    const double width = GetSize().GetWidth();
    const double scale = viewport[2] > 0 ? viewport[2] / width : 1.0;
    const double tz = m_Tz;
    // Where the ray under the point (its coordinates as they are, from the top left) meets
    // the plane z = tz; (0, 0) for a ray parallel to it. False when the projection cannot be
    // inverted.
    auto onPlane = [&](const Core::C2DPoint& point, double& x, double& y) {
        const double wx = point.GetX() * scale;
        const double wy = point.GetY() * scale;
        GLdouble x0, y0, z0, x1, y1, z1;
        // Window depths 0 and 1 are the near and the far plane, so the two results are the ends of
        // the ray under the point.
        if (!gluUnProject(wx, wy, 0, kIdentity, projection, viewport, &x0, &y0, &z0) ||
            !gluUnProject(wx, wy, 1, kIdentity, projection, viewport, &x1, &y1, &z1))
            return false;
        if (z0 == z1)
        {
            x = 0;
            y = 0;
            return true;
        }
        // The fraction of the way from near to far at which z equals tz: from -0.1 to -100 with tz
        // = -5 it is 4.9 / 99.9, about 0.049.
        const double t = (z0 - tz) / (z0 - z1);
        x = x0 + (x1 - x0) * t;
        y = y0 + (y1 - y0) * t;
        return true;
    };
    double lastX = 0, lastY = 0, currentX = 0, currentY = 0;
    const bool found = onPlane(last, lastX, lastY) && onPlane(current, currentX, currentY);
    ClearCurrent();
    if (!found)
        return;
    SetTx(static_cast<float>(static_cast<double>(m_Tx) + (currentX - lastX)));
    // The points went in with y counted from the top while OpenGL counts from the bottom, so the
    // difference is reversed here. Dragging down raises currentY and lowers m_Ty, and the scene
    // follows the mouse.
    SetTy(static_cast<float>(static_cast<double>(m_Ty) + (lastY - currentY)));
}

void COpenGLWidget::Zoom(int delta, bool fine)
{
    m_ViewCapture.BeginCapture();
    const double step = fine ? 0.03 : 0.3;
    // A positive delta moves the scene away: from -5 a delta of 1 leads to -5.3, or to -5.03 when
    // fine. The limits hold for the wheel only; SetTz accepts values beyond them.
    const double tz = std::clamp(static_cast<double>(m_Tz) - delta * step, -10.0, 0.0);
    SetTz(static_cast<float>(tz));
    m_ViewCapture.EndCapture();
}

// ---- the mouse target ---------------------------------------------------------------------

COpenGLWidget::CMouseTarget::CMouseTarget(COpenGLWidget& widget, IMouseTarget* pNext)
    : GUI::CMouseTarget(pNext), m_Widget(widget)
{
}

void COpenGLWidget::CMouseTarget::OnLeftButtonDown(const IMouseEvent& event)
{
    // Stays open until the button is released, so one capture spans the whole drag, while Zoom and
    // the right button open and close their own.
    m_Widget.m_ViewCapture.BeginCapture();
    m_LastPoint = event.GetPosition();
    m_bDragging = true;
}

void COpenGLWidget::CMouseTarget::OnLeftButtonUp(const IMouseEvent&)
{
    m_bDragging = false;
    m_Widget.m_ViewCapture.EndCapture();
}

void COpenGLWidget::CMouseTarget::OnRightButtonDown(const IMouseEvent&)
{
    m_Widget.m_ViewCapture.BeginCapture();
    m_Widget.ResetView();
    m_Widget.m_ViewCapture.EndCapture();
}

bool COpenGLWidget::CMouseTarget::OnMouseDrag(const IMouseEvent& event)
{
    const Core::C2DSize size = m_Widget.GetSize();
    // SpherePoint divides by the width and the height less one, and Turn and Pan read their
    // matrices from the context, so neither may run without these.
    if (!m_bDragging || size.GetWidth() < 2 || size.GetHeight() < 2 || !m_Widget.HasContext())
        return true;
    const Core::C2DPoint current = event.GetPosition();
    if (event.IsModifierKeyDown(kCtrl) || (event.IsButtonDown(0) && event.IsButtonDown(1)))
        m_Widget.Pan(m_LastPoint, current);
    else
        m_Widget.Turn(m_LastPoint, current);
    // Each event applies only the movement since the one before, so switching between panning and
    // turning in mid-drag causes no jump.
    m_LastPoint = current;
    return true;
}

void COpenGLWidget::CMouseTarget::OnMouseWheel(const IMouseWheelEvent& event)
{
    m_Widget.Zoom(event.GetDelta(), event.IsModifierKeyDown(kShift));
}

} // namespace Vantry::GUI::OpenGL
