// The OpenGL 3D viewer over Mesa: its projection and fixed state, the camera placed before the
// objects, the trackball (turn, pan, zoom, reset) with its events and view capture, the angles
// read back from a matrix, and redraws that follow the scene's visible changes.

#include "WidgetTestSupport.h"

#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"

#include <OpenGL/glu.h>

#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/IMouseWheelEvent.h"
#include "Vantry/GUI/OpenGL/C3DColorSurface.h"
#include "Vantry/GUI/OpenGL/CGUI3DObjectViewer.h"

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

namespace GL3D = Vantry::GUI::OpenGL;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;

// Buttons 0 left, 1 right; modifier kinds 0 Alt, 1 Shift, 2 Cmd, 3 Ctrl.
class CViewer3DMouseEvent : public virtual Vantry::GUI::IMouseEvent
{
public:
    // The defaults describe a plain left-button event, so a test names modifiers or buttons only
    // where they matter. Release events pass an empty button set.
    CViewer3DMouseEvent(int x, int y, std::set<int> modifiers = {}, std::set<int> buttons = {0})
        : m_Position(x, y), m_Modifiers(std::move(modifiers)), m_Buttons(std::move(buttons))
    {
    }
    Vantry::GUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    C2DPoint GetPosition() const override { return m_Position; }
    bool IsModifierKeyDown(int kind) const override { return m_Modifiers.count(kind) != 0; }
    bool IsButtonDown(int button) const override { return m_Buttons.count(button) != 0; }
    // Derived from the same set as IsButtonDown, so the two answers cannot disagree.
    bool IsAnyButtonDown() const override { return !m_Buttons.empty(); }

private:
    C2DPoint m_Position;
    std::set<int> m_Modifiers;
    std::set<int> m_Buttons;
    Vantry::GUI::Private::CDummyEvent m_Dummy;
};

// A wheel turn reduced to its delta and the Shift state. Every modifier kind other than 1 reads as
// released.
class CViewer3DWheelEvent : public virtual Vantry::GUI::IMouseWheelEvent
{
public:
    CViewer3DWheelEvent(int delta, bool shift) : m_Delta(delta), m_bShift(shift) {}
    Vantry::GUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    int GetDelta() const override { return m_Delta; }
    bool IsModifierKeyDown(int kind) const override { return kind == 1 && m_bShift; }

private:
    int m_Delta;
    bool m_bShift;
    Vantry::GUI::Private::CDummyEvent m_Dummy;
};

// Keeps the model-view matrix it is drawn with.
class CViewer3DProbe : public GL3D::C3DObjectBase
{
public:
    // Column-major, as glGetFloatv writes it: element column * 4 + row, with the translation in 12
    // to 14. It is all zeros until the first draw, and each draw overwrites it.
    std::array<float, 16> modelView{};
    int draws = 0;
    void DrawSelf() override
    {
        ++draws;
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView.data());
    }
};

class CViewer3DTestViewer : public GL3D::CGUI3DObjectViewer
{
public:
    using CGUI3DObjectViewer::CGUI3DObjectViewer;
    int invalidations = 0;
    // Counts the request and then forwards it, so the view still redraws. Display() goes through
    // here too and raises the count, so tests comparing counts must take them before calling it.
    void InvalidateAll() override
    {
        ++invalidations;
        CGUI3DObjectViewer::InvalidateAll();
    }
};

// Gives each test an 80 x 60 viewer inside a parent widget in a real window, already drawn once
// with the camera at tz = -2, and a log of its camera and capture events that starts empty. Mouse
// positions in the tests are relative to the viewer, not to its parent.
class Viewer3DTest : public WidgetTest::WidgetWindowTest
{
protected:
    void SetUp() override
    {
        // Must come first: the base fixture provides the content view that the parent is created
        // in.
        WidgetWindowTest::SetUp();
        parent.SetSize(C2DSize(200, 100));
        ASSERT_TRUE(parent.CreateNativeNSView(static_cast<NSView*>(content)));
        viewer.SetPosition(C2DPoint(20, 10));
        viewer.SetSize(C2DSize(80, 60));
        ASSERT_TRUE(viewer.CreateIn(static_cast<Vantry::GUI::IWidget*>(&parent)));
        // SetInitialTz sets the value that a reset returns to, and ResetView then applies it. Both
        // run before RecordEvents, so their notifications stay out of the log.
        viewer.SetInitialTz(-2);
        viewer.ResetView();
        // Shown once, as a view is before it is used.
        Display();
        RecordEvents();
    }
    void TearDown() override
    {
        // The events hold raw pointers to the commands, and the commands vector, declared after
        // the viewer, is destroyed before it. Detaching first keeps the events from calling dead
        // listeners and keeps closing the viewer out of the log.
        for (auto& command : commands)
            command.first->RemoveAllListeners(command.second.get());
        viewer.Close();
        parent.Close();
        // The current OpenGL context belongs to the thread, not to the viewer. Clearing it keeps
        // one test's context from staying current in the next.
        WidgetTest::Msg(WidgetTest::ClassObject("NSOpenGLContext"), "clearCurrentContext");
        WidgetWindowTest::TearDown();
    }
    void RecordEvents()
    {
        auto note = [this](Vantry::Core::IEventProvider& event, std::string name) {
            // The name is captured by value because the parameter is gone when the event fires.
            // Holding each command through a unique_ptr keeps the pointer given to AddListener
            // valid when the vector grows and moves its elements.
            commands.emplace_back(&event, std::make_unique<TestSupport::CFunctionCommand>(
                                              [this, name] { log.push_back(name); }));
            event.AddListener(commands.back().second.get());
        };
        note(viewer.GetTxChangedEvent(), "tx");
        note(viewer.GetTyChangedEvent(), "ty");
        note(viewer.GetTzChangedEvent(), "tz");
        note(viewer.GetRxChangedEvent(), "rx");
        note(viewer.GetRyChangedEvent(), "ry");
        note(viewer.GetRzChangedEvent(), "rz");
        note(viewer.GetViewCapture().GetBeginCaptureEvent(), "begin");
        note(viewer.GetViewCapture().GetEndCaptureEvent(), "end");
    }
    void Display()
    {
        viewer.InvalidateAll();
        // displayIfNeeded draws synchronously, but just what is marked as needing display, hence
        // the invalidation before it. After this call the probe's matrix and draw count are up to
        // date.
        WidgetTest::Msg(window, "displayIfNeeded");
    }
    Vantry::GUI::IMouseTarget& Mouse() { return *viewer.GetMouseTarget(); }
    // A left-button drag from one point to the other, as one gesture.
    void Drag(C2DPoint from, C2DPoint to, std::set<int> modifiers = {}, std::set<int> buttons = {0})
    {
        Mouse().OnLeftButtonDown(CViewer3DMouseEvent(from.GetX(), from.GetY(), modifiers, buttons));
        EXPECT_TRUE(Mouse().OnMouseDrag(CViewer3DMouseEvent(to.GetX(), to.GetY(), modifiers, buttons)));
        // The release keeps the modifiers but reports no button down, as the button has already
        // come up.
        Mouse().OnLeftButtonUp(CViewer3DMouseEvent(to.GetX(), to.GetY(), modifiers, {}));
    }

    WidgetTest::CTestWidget parent;
    // Must be declared before the viewer: members are initialised in declaration order, and the
    // viewer's initialiser reads this pointer. The fixture never deletes the probe itself.
    CViewer3DProbe* pProbe = new CViewer3DProbe;
    CViewer3DTestViewer viewer{pProbe};
    std::vector<std::string> log;
    // Each command is stored with the event it listens to, so that TearDown can detach it from the
    // right one.
    std::vector<std::pair<Vantry::Core::IEventProvider*, std::unique_ptr<TestSupport::CFunctionCommand>>> commands;
};

// Lets GLU compute the expected matrix on the projection stack of the current context, so a
// context must be current. The push and pop leave the viewer's own projection as it was, but the
// matrix mode is GL_MODELVIEW afterwards, whatever it was before.
std::array<double, 16> Viewer3DPerspective(double aspect)
{
    std::array<double, 16> m{};
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The near distance goes through float, since 0.1f widened to double differs slightly from 0.1
    // and would give slightly different depth terms.
    gluPerspective(45.0, aspect, static_cast<double>(0.1f), 100.0);
    glGetDoublev(GL_PROJECTION_MATRIX, m.data());
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return m;
}

} // namespace

TEST_F(Viewer3DTest, TheProjectionIsAPerspectiveOf45DegreesOverTheViewsAspect)
{
    struct SCase
    {
        int width, height;
        double aspect;
    };
    // A view without height keeps a projection for a height of 1.
    for (const SCase& c : {SCase{80, 60, 80.0 / 60.0}, SCase{50, 90, 50.0 / 90.0}, SCase{80, 0, 80.0}})
    {
        viewer.SetSize(C2DSize(c.width, c.height));
        // The GL queries below read the state of whichever context is current, so the viewer's
        // must be made current first. ClearCurrent at the end of the loop body pairs with this.
        viewer.MakeCurrent();
        std::array<double, 16> projection{};
        glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
        const std::array<double, 16> expected = Viewer3DPerspective(static_cast<float>(c.aspect));
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(projection[i], expected[i], 1e-6) << c.width << " x " << c.height << " at " << i;
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        // The viewport follows the real size even where the projection does not: at 80 x 0 the
        // projection uses an aspect of 80 / 1, while the viewport height stays 0.
        EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, c.width, c.height}));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
        GLint depthFunction = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
        EXPECT_EQ(depthFunction, GL_LEQUAL);
        // The projection can be inverted.
        const GLdouble identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // gluUnProject divides by the viewport's width and height, so the view's own viewport
        // would spoil the result at height 0. A fixed square leaves the matrix as the one thing
        // tested; a singular one makes the call return GL_FALSE.
        const GLint square[4] = {0, 0, 100, 100};
        GLdouble x = 0, y = 0, z = 0;
        EXPECT_EQ(gluUnProject(10, 10, 0.5, identity, projection.data(), square, &x, &y, &z), GL_TRUE);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z));
        viewer.ClearCurrent();
    }
}

TEST_F(Viewer3DTest, TheObjectsAreDrawnInTheScaledCubeBehindTheCamerasTranslationAndTurn)
{
    EXPECT_EQ(viewer.GetTz(), -2.0f) << "the builder's initial translation";
    viewer.SetXRatio(2);
    viewer.SetRy(90);
    viewer.SetTx(0.5f);
    Display();
    ASSERT_GE(pProbe->draws, 1);
    float rotation[16];
    // RotationMatrix takes radians, while SetRy above takes degrees.
    GL3D::COpenGLWidget::RotationMatrix(0, static_cast<float>(M_PI / 2), 0, rotation);
    EXPECT_NEAR(rotation[8], -1, 1e-6) << "row 0, column 2 is -sin(ry)";
    // T(0.5, 0, -2) R S(2, 1, 1), column-major.
    const float* m = pProbe->modelView.data();
    // The translation is the leftmost factor, so neither the turn nor the scale may alter it.
    EXPECT_NEAR(m[12], 0.5, 1e-6);
    EXPECT_NEAR(m[13], 0, 1e-6);
    EXPECT_NEAR(m[14], -2, 1e-6);
    // Scaling before the turn multiplies columns, so the x ratio of 2 appears in column 0 alone.
    // Here the turn has 1 at row 2, column 0, so m[2] must be 2. Scaling after the turn would
    // multiply row 0 instead and give m[8] = -2.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(m[column * 4 + row], rotation[column * 4 + row] * (column == 0 ? 2 : 1), 1e-6);
}

TEST_F(Viewer3DTest, TheWheelZoomsWithinItsRangeAndShiftMakesItFiner)
{
    struct SCase
    {
        float from;
        int delta;
        bool shift;
        float to;
    };
    // One step moves tz by 0.3, or by 0.03 with Shift, and a positive delta moves the camera away:
    // -2 - 0.3 = -2.3, and two fine steps back give -2 + 0.06 = -1.94. The result is held within
    // -10 to 0. The INT_MAX and INT_MIN rows demand the same limits where integer arithmetic on
    // the delta could overflow.
    for (const SCase& c : {SCase{-2, 1, false, -2.3f}, SCase{-2, -1, false, -1.7f}, SCase{-2, 1, true, -2.03f},
                           SCase{-2, -2, true, -1.94f}, SCase{-2, 1000, false, -10}, SCase{-2, -1000, false, 0},
                           SCase{-2, INT_MAX, false, -10}, SCase{-2, INT_MIN, true, 0}, SCase{-10, 1, false, -10},
                           SCase{0, -1, false, 0}})
    {
        // Setting the start value may itself fire tz, so the log is cleared after it.
        viewer.SetTz(c.from);
        log.clear();
        Mouse().OnMouseWheel(CViewer3DWheelEvent(c.delta, c.shift));
        EXPECT_NEAR(viewer.GetTz(), c.to, 1e-5) << c.from << " by " << c.delta;
        // Exact comparison is enough, because the unchanged rows start on the limits -10 and 0. A
        // wheel turn there still opens and closes a capture but reports no tz.
        const bool changed = c.from != c.to;
        EXPECT_EQ(log, changed ? (std::vector<std::string>{"begin", "tz", "end"})
                               : (std::vector<std::string>{"begin", "end"}))
            << c.from << " by " << c.delta;
    }
}

TEST_F(Viewer3DTest, ARightClickRestoresTheInitialViewInOneGesture)
{
    viewer.SetInitialTx(0.25f);
    viewer.SetInitialRy(30);
    viewer.SetTz(-5);
    viewer.SetRx(45);
    log.clear();
    Mouse().OnRightButtonDown(CViewer3DMouseEvent(10, 10, {}, {1}));
    // All six values are reported although ty and rz are 0 before and after: a reset notifies for
    // the whole camera, unlike the single setters, which stay silent without a change. The button
    // press alone completes the gesture, with no release needed.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "tx", "ty", "tz", "rx", "ry", "rz", "end"}));
    EXPECT_EQ(viewer.GetTx(), 0.25f);
    EXPECT_EQ(viewer.GetTz(), -2.0f);
    EXPECT_NEAR(viewer.GetRx(), 0, 1e-6);
    EXPECT_NEAR(viewer.GetRy(), 30, 1e-4);
}

TEST_F(Viewer3DTest, AHorizontalDragThroughTheCentreTurnsAboutTheVerticalAxis)
{
    // The camera's target projects to the view's centre (40, 30).
    Drag(C2DPoint(30, 30), C2DPoint(50, 30));
    // The drag runs from 10 points left of the centre to 10 points right, and 79 is the width less
    // one, so the ends lie at -u and u on a unit ball, with u about 0.253. Their depths are sqrt(1
    // - u * u), the dot product is 1 - 2 * u * u, and the turn is about 29.3 degrees.
    const double u = 2.0 * 10 / 79;
    const double expected = std::acos(1 - 2 * u * u) * 180 / M_PI;
    EXPECT_NEAR(viewer.GetRy(), -expected, 1e-3);
    EXPECT_NEAR(viewer.GetRx(), 0, 1e-4);
    EXPECT_NEAR(viewer.GetRz(), 0, 1e-4);
    // A turn reports all three angles together, even when two of them stay at 0, and leaves the
    // translation alone.
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "rx", "ry", "rz", "end"}));
    EXPECT_EQ(viewer.GetTz(), -2.0f);
}

// With the camera on its target (tz = 0) the target does not project: the view's centre is the
// centre of the turn.
TEST_F(Viewer3DTest, ACameraOnItsTargetTurnsAboutTheViewsCentre)
{
    viewer.SetTz(0);
    log.clear();
    Drag(C2DPoint(30, 30), C2DPoint(50, 30));
    const double u = 2.0 * 10 / 79;
    // The same angle as at tz = -2: the camera's distance does not enter into the turn.
    EXPECT_NEAR(viewer.GetRy(), -std::acos(1 - 2 * u * u) * 180 / M_PI, 1e-3);
    EXPECT_NEAR(viewer.GetRx(), 0, 1e-4);
    EXPECT_NEAR(viewer.GetRz(), 0, 1e-4);
}

TEST_F(Viewer3DTest, AViewerWithoutItsViewTakesDragsWithoutTurning)
{
    // CreateIn is never called, so this viewer has no native view to project with. The size set
    // next is large enough for dragging, which leaves the absent view as the reason that nothing
    // turns.
    CViewer3DTestViewer unshown(new GL3D::C3DCompositeObject);
    unshown.SetSize(C2DSize(80, 60));
    Vantry::GUI::IMouseTarget& mouse = *unshown.GetMouseTarget();
    mouse.OnLeftButtonDown(CViewer3DMouseEvent(30, 30));
    EXPECT_TRUE(mouse.OnMouseDrag(CViewer3DMouseEvent(50, 30)));
    // Modifier 3 selects the panning path, so both kinds of drag are tried. Both report the event
    // as handled, and the capture must still end with the release.
    EXPECT_TRUE(mouse.OnMouseDrag(CViewer3DMouseEvent(50, 40, {3})));
    mouse.OnLeftButtonUp(CViewer3DMouseEvent(50, 40, {}, {}));
    EXPECT_EQ(unshown.GetRy(), 0.0f);
    EXPECT_EQ(unshown.GetTx(), 0.0f);
    EXPECT_FALSE(unshown.GetViewCapture().IsCapturing());
}

TEST_F(Viewer3DTest, ADragWithControlOrBothButtonsMovesTheScene)
{
    // At 2 units the view's 60 points span 2 tan(22.5 degrees) x 2 units.
    const double perPoint = 4 * std::tan(M_PI / 8) / 60;
    struct SCase
    {
        std::set<int> modifiers;
        std::set<int> buttons;
    };
    for (const SCase& c : {SCase{{3}, {0}}, SCase{{}, {0, 1}}})
    {
        // Starts the second case from tx = ty = 0 again. The reset fires events of its own, so the
        // log is cleared after it.
        viewer.ResetView();
        log.clear();
        Drag(C2DPoint(40, 30), C2DPoint(50, 36), c.modifiers, c.buttons);
        EXPECT_NEAR(viewer.GetTx(), 10 * perPoint, 1e-4);
        EXPECT_NEAR(viewer.GetTy(), -6 * perPoint, 1e-4);
        EXPECT_EQ(viewer.GetTz(), -2.0f);
        EXPECT_EQ(viewer.GetRy(), 0.0f);
        EXPECT_EQ(log, (std::vector<std::string>{"begin", "tx", "ty", "end"}));
    }
}

TEST_F(Viewer3DTest, ADragIsOneGestureFromLeftButtonDownToUp)
{
    Mouse().OnLeftButtonDown(CViewer3DMouseEvent(30, 30));
    EXPECT_TRUE(viewer.GetViewCapture().IsCapturing());
    // Four drags, at x = 32, 38, 44 and 50, each reporting ry once. That is the 4 counted below,
    // against a single begin and a single end.
    for (int x = 32; x <= 50; x += 6)
        EXPECT_TRUE(Mouse().OnMouseDrag(CViewer3DMouseEvent(x, 30)));
    EXPECT_TRUE(viewer.GetViewCapture().IsCapturing());
    Mouse().OnLeftButtonUp(CViewer3DMouseEvent(50, 30, {}, {}));
    EXPECT_FALSE(viewer.GetViewCapture().IsCapturing());
    EXPECT_EQ(std::count(log.begin(), log.end(), "begin"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ry"), 4);
    // Drags outside a gesture are taken and change nothing.
    log.clear();
    EXPECT_TRUE(Mouse().OnMouseDrag(CViewer3DMouseEvent(10, 10)));
    EXPECT_TRUE(log.empty());
}

TEST_F(Viewer3DTest, ViewsSmallerThanTwoByTwoIgnoreDrags)
{
    // Too narrow, too flat, and empty. The trackball's scale divides by the size less one, which
    // would be 0 at a size of 1.
    for (const C2DSize& size : {C2DSize(1, 60), C2DSize(80, 1), C2DSize(0, 0)})
    {
        viewer.SetSize(size);
        log.clear();
        Drag(C2DPoint(0, 0), C2DPoint(1, 1), {3});
        Drag(C2DPoint(0, 0), C2DPoint(1, 1));
        // Neither the pan nor the turn reports a camera change, yet each press and release still
        // forms a complete capture.
        EXPECT_EQ(log, (std::vector<std::string>{"begin", "end", "begin", "end"}));
    }
}

// M[8] at ±1 (and just beyond, by rounding) leaves rx and rz tied: the angles still give M back.
TEST(Viewer3DAnglesTest, TheAnglesOfAMatrixReproduceIt)
{
    // Goes from matrix to angles and back, and compares matrices rather than angles: at ry = ±90
    // many pairs of rx and rz describe the same turn, so the angles need not return as they were
    // given. A failed ASSERT leaves just this lambda, so later matrices are still checked.
    auto check = [](const float* m, const std::string& name) {
        float rx = 0, ry = 0, rz = 0;
        GL3D::COpenGLWidget::AnglesOfMatrix(m, rx, ry, rz);
        ASSERT_TRUE(std::isfinite(rx) && std::isfinite(ry) && std::isfinite(rz)) << name;
        float back[16];
        GL3D::COpenGLWidget::RotationMatrix(rx, ry, rz, back);
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(back[column * 4 + row], m[column * 4 + row], 2e-5) << name << " at " << column * 4 + row;
    };
    const float degrees = static_cast<float>(M_PI / 180);
    const float angles[][3] = {{10, 20, 30}, {-120, 45, 170}, {0, -80, -60}, {30, 90, 40}, {-50, -90, 25},
                               {0, 90, 0}};
    for (const auto& a : angles)
    {
        float m[16];
        GL3D::COpenGLWidget::RotationMatrix(a[0] * degrees, a[1] * degrees, a[2] * degrees, m);
        // At ±90 degrees the element is exactly -sin(ry), as the rotations of GL may give it.
        if (std::abs(a[1]) == 90)
        {
            m[8] = a[1] > 0 ? -1.0f : 1.0f;
            // In a rotation, an element of ±1 forces the rest of its row and column to 0. Computed
            // in float from an angle near 90 degrees, these four would hold tiny remainders of
            // cos(ry) instead, which could hide the tied case.
            m[0] = m[4] = m[9] = m[10] = 0;
        }
        check(m, std::to_string(a[0]) + "," + std::to_string(a[1]) + "," + std::to_string(a[2]));
        if (std::abs(a[1]) == 90)
        {
            // Steps to the next float away from zero, just past ±1. An arcsine of that value
            // without clamping would be NaN, which the finiteness check in the lambda would catch.
            m[8] = std::nextafter(m[8], 2.0f * m[8]);
            check(m, "beyond " + std::to_string(a[1]));
        }
    }
}

TEST_F(Viewer3DTest, ASceneChangeRedrawsOnlyThroughVisibleAncestors)
{
    auto* pGroup = new GL3D::C3DCompositeObject;
    auto* pSurface = new GL3D::C3DColorSurface;
    pProbe->AddChild(pGroup, nullptr);
    pGroup->AddChild(pSurface, nullptr);
    // Hidden before the count is taken, so the redraw for this change is not part of the
    // comparisons.
    pGroup->SetVisible(false);
    const int before = viewer.invalidations;
    pSurface->SetHighColor(1, 2, 3);
    EXPECT_EQ(viewer.invalidations, before);
    pGroup->SetVisible(true);
    EXPECT_EQ(viewer.invalidations, before + 1);
    pSurface->SetHighColor(4, 5, 6);
    EXPECT_EQ(viewer.invalidations, before + 2);
    // Hiding the root asks for one redraw itself, the third. The colour change after it adds none,
    // although the surface and its group are still visible themselves.
    pProbe->SetVisible(false);
    pSurface->SetHighColor(7, 8, 9);
    EXPECT_EQ(viewer.invalidations, before + 3) << "only the root's own change";
    const int draws = pProbe->draws;
    Display();
    EXPECT_EQ(pProbe->draws, draws) << "an invisible root is not drawn";
}

TEST_F(Viewer3DTest, CameraSettersRedrawAndNotifyOnlyOnAChange)
{
    const int before = viewer.invalidations;
    // These three write the values the camera already has, so they must cause neither a redraw nor
    // an event.
    viewer.SetXRatio(1);
    viewer.SetTy(0);
    viewer.SetRz(0);
    EXPECT_EQ(viewer.invalidations, before);
    EXPECT_TRUE(log.empty());
    viewer.SetZRatio(3);
    viewer.SetTy(1);
    viewer.SetRz(180);
    EXPECT_EQ(viewer.invalidations, before + 3);
    // Three changes and three redraws, but two log entries: the ratio redraws without firing any
    // of the recorded events.
    EXPECT_EQ(log, (std::vector<std::string>{"ty", "rz"}));
    EXPECT_NEAR(viewer.GetRz(), 180, 1e-4);
    EXPECT_EQ(viewer.GetZRatio(), 3.0f);
}

// A NaN always differs from the stored value: without the check it would be stored, fire at
// every write and blank the scene (and a saved viewpoint with it).
TEST_F(Viewer3DTest, NonFiniteCameraValuesAreIgnored)
{
    // Initial values other than 0, so that a bad write that falls back to 0 would be noticed
    // below.
    viewer.SetInitialTx(0.25f);
    viewer.SetInitialRy(30);
    viewer.ResetView();
    log.clear();
    const int before = viewer.invalidations;
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()})
    {
        viewer.SetXRatio(bad);
        viewer.SetYRatio(bad);
        viewer.SetZRatio(bad);
        viewer.SetTx(bad);
        viewer.SetTz(bad);
        viewer.SetRx(bad);
        viewer.SetRy(bad);
        viewer.SetInitialTx(bad);
        viewer.SetInitialRy(bad);
    }
    EXPECT_EQ(viewer.invalidations, before);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(viewer.GetXRatio(), 1.0f);
    EXPECT_EQ(viewer.GetTz(), -2.0f);
    EXPECT_EQ(viewer.GetTx(), 0.25f);
    EXPECT_NEAR(viewer.GetRy(), 30, 1e-4);
    // Moves tx away from 0.25, so that the reset has to bring it back from the stored initial
    // value. Without this step the check would pass even if the reset did nothing.
    viewer.SetTx(0);
    viewer.ResetView();
    EXPECT_EQ(viewer.GetTx(), 0.25f) << "the initial view keeps its finite values";
    EXPECT_NEAR(viewer.GetRy(), 30, 1e-4);
}

// The surfaces in their three styles, the curves with their curtain, the grid and a turned view,
// at scale 1 and 2, within what llvmpipe's antialiasing may move.
TEST(Viewer3DPictureTest, ScenesMatchTheirReferences)
{
    const int seen =
        SceneChecks::CheckScenes("viewer3d-", [](const SnapshotScenes::Scene& scene, NSWindow* sceneWindow) {
            // Allows a fiftieth of the picture's pixels to differ: 19200 / 50 = 384 at scale 1 and
            // 76800 / 50 = 1536 at scale 2.
            const auto pixels = static_cast<size_t>(160 * 120 * scene.scale * scene.scale / 50);
            EXPECT_TRUE(PictureCompare::MatchesReference(sceneWindow, "GUI", scene.name, {32, pixels}));
        });
    // Guards against a prefix that matches too few scenes, since with none the callback would
    // never run and nothing would fail. Adding or removing a viewer3d- scene means changing this
    // number.
    EXPECT_EQ(seen, 12);
}
