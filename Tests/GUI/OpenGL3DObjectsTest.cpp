// The 3D objects as OpenGL receives them (Mesa's feedback mode): the colour surface in its draw
// styles, the grid's three planes, the curves with their curtain, the scene graph's order,
// translation, visibility and change events, and bounded work for far or fine axes.

#include "GLFeedbackTestSupport.h"

#include "Support/CommandTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/GUI/OpenGL/C3DColorSurface.h"
#include "Vantry/GUI/OpenGL/C3DGrid.h"
#include "Vantry/GUI/OpenGL/C3DXYZCurves.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace {

namespace GL3D = Vantry::GUI::OpenGL;
using GLFeedbackTest::EKind;
using GLFeedbackTest::SPrimitive;
using GLFeedbackTest::SVertex;
using Vantry::DataModel::Objects::CParamInfo;

CParamInfo Objects3DInfo(double min, double max, double defaultValue,
                         unsigned int type = Vantry::DataModel::Objects::eParamTypeReal)
{
    return CParamInfo(type, "axis", nullptr, nullptr, nullptr, min, max, defaultValue);
}

// Wraps a callable as a curve function. Copies made by Clone() share the counter, so calls are
// added up whichever copy is evaluated, and the counter has to outlive them all.
class CObjects3DCurveFunction : public Vantry::Math::CConstantFunction
{
public:
    CObjects3DCurveFunction(std::function<double(double)> function, long long* pCalls)
        : m_Function(std::move(function)), m_pCalls(pCalls)
    {
    }
    double GetValue(double x) const override
    {
        if (m_pCalls)
            ++*m_pCalls;
        return m_Function(x);
    }
    Vantry::Math::IFunction* Clone() const override { return new CObjects3DCurveFunction(*this); }

private:
    std::function<double(double)> m_Function;
    long long* m_pCalls;
};

class CObjects3DSurfaceFunction : public Vantry::Math::CConstantBinaryFunction
{
public:
    explicit CObjects3DSurfaceFunction(std::function<double(double, double)> function)
        : m_Function(std::move(function))
    {
    }
    double GetValue(double x, double y) const override { return m_Function(x, y); }
    Vantry::Math::IBinaryFunction* Clone() const override { return new CObjects3DSurfaceFunction(*this); }

private:
    std::function<double(double, double)> m_Function;
};

// Draws one point at its origin in a colour of its own.
class CObjects3DPoint : public GL3D::C3DObjectBase
{
public:
    explicit CObjects3DPoint(float red) : m_Red(red) {}
    // The red value tells in the recorded output which object drew the point, and the point's
    // position shows the translation in force.
    void DrawSelf() override
    {
        glBegin(GL_POINTS);
        glColor4f(m_Red, 0, 0, 1);
        glVertex3f(0, 0, 0);
        glEnd();
    }

private:
    float m_Red;
};

// Counts the notifications of an event while it lives.
class CObjects3DCounter
{
public:
    // The event is given the address of m_Command, so the destructor must take it out again, and
    // the event has to outlive the counter.
    explicit CObjects3DCounter(Vantry::Core::IEventProvider& event) : m_Event(event)
    {
        m_Event.AddListener(&m_Command);
    }
    ~CObjects3DCounter() { m_Event.RemoveAllListeners(&m_Command); }
    int Count() const { return m_Command.GetRuns(); }

private:
    Vantry::Core::IEventProvider& m_Event;
    TestSupport::CFunctionCommand m_Command;
};

class Objects3DTest : public ::testing::Test
{
protected:
    // A surface over x and y in [0, 1] with z in [0, 1].
    std::unique_ptr<Vantry::DataModel::Objects::CCaptureSurface> MakeSurface(
        std::function<double(double, double)> function, const CParamInfo& x = Objects3DInfo(0, 1, 0),
        const CParamInfo& y = Objects3DInfo(0, 1, 0))
    {
        auto surface = std::make_unique<Vantry::DataModel::Objects::CCaptureSurface>(
            new CObjects3DSurfaceFunction(std::move(function)), true);
        // With z running from 0 to 1, a function value is also its position on the z axis, so the
        // tests can compare heights directly.
        surface->GetDescription().SetXInfo(x);
        surface->GetDescription().SetYInfo(y);
        surface->GetDescription().SetZInfo(Objects3DInfo(0, 1, 0));
        return surface;
    }
    std::unique_ptr<Vantry::DataModel::Objects::CCaptureCurve> MakeCurve(std::function<double(double)> function,
                                                                      long long* pCalls = nullptr)
    {
        auto curve = std::make_unique<Vantry::DataModel::Objects::CCaptureCurve>(
            new CObjects3DCurveFunction(std::move(function), pCalls), true);
        curve->GetDescription().SetXInfo(Objects3DInfo(0, 1, 0));
        // The default of 0.25 is where the curtain ends; it lies off the curve under test, which
        // tells the curtain's two edges apart.
        curve->GetDescription().SetYInfo(Objects3DInfo(0, 1, 0.25));
        return curve;
    }

    GLFeedbackTest::CContext context;
};

void ExpectVertex(const SVertex& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-4);
    EXPECT_NEAR(v.y, y, 1e-4);
    EXPECT_NEAR(v.z, z, 1e-4);
}

// The lines of a grid whose ends differ only along the axis (0 x, 1 y, 2 z), by their fixed
// coordinates.
std::vector<SPrimitive> LinesAlong(const std::vector<SPrimitive>& primitives, int axis)
{
    std::vector<SPrimitive> lines;
    for (const SPrimitive& p : primitives)
    {
        if (p.kind != EKind::kLine)
            continue;
        const double d[3] = {p.vertices[1].x - p.vertices[0].x, p.vertices[1].y - p.vertices[0].y,
                             p.vertices[1].z - p.vertices[0].z};
        // axis + 1 and axis + 2, modulo 3, are the other two axes: for z (2) they are x (0) and y
        // (1). A line of zero length fails the first condition, and NaN fails whichever condition
        // it reaches.
        if (std::abs(d[axis]) > 1e-6 && std::abs(d[(axis + 1) % 3]) < 1e-6 && std::abs(d[(axis + 2) % 3]) < 1e-6)
            lines.push_back(p);
    }
    return lines;
}

} // namespace

TEST_F(Objects3DTest, ASurfaceOverRealAxesIsA128By128GridColouredByHeight)
{
    auto surface = MakeSurface([](double x, double y) { return x * y; });
    GL3D::C3DColorSurface object(surface.get());
    object.SetLowColor(255, 0, 0);
    object.SetHighColor(0, 0, 255);
    object.SetOpacity(0.5f);
    const std::vector<SPrimitive> primitives = context.Record([&] { object.DrawSelf(); });
    // glRenderMode() answers a negative number when the feedback buffer overflows; a count of that
    // kind would mean that primitives are missing.
    ASSERT_GE(context.LastEntries(), 0);
    // Each quad arrives whole or split in two triangles; either way its corners are the grid's.
    std::set<std::pair<long, long>> corners;
    size_t polygons = 0;
    Vantry::Graphics::HsvRange colors;
    Vantry::Graphics::RgbToHsv(colors, Vantry::Graphics::RGBColor{255, 0, 0});
    Vantry::Graphics::RgbToHsvEnd(colors, Vantry::Graphics::RGBColor{0, 0, 255});
    for (const SPrimitive& p : primitives)
    {
        ASSERT_EQ(p.kind, EKind::kPolygon);
        ++polygons;
        for (const SVertex& v : p.vertices)
        {
            // 128 samples lie 1/127 apart, so multiplying by 127 recovers the sample's index from
            // 0 to 127. The set merges corners shared by neighbouring quads.
            corners.insert({std::lround(v.x * 127), std::lround(v.y * 127)});
            EXPECT_NEAR(v.z, v.x * v.y, 1e-4);
            double red = 0, green = 0, blue = 0;
            // The expected colour comes from the library's own HSV range at the vertex's height,
            // so this checks that height drives the colour, not the colour mathematics itself.
            Vantry::Graphics::HsvToGray(colors, red, green, blue, v.z);
            EXPECT_NEAR(v.red, red, 2e-3);
            EXPECT_NEAR(v.green, green, 2e-3);
            EXPECT_NEAR(v.blue, blue, 2e-3);
            EXPECT_NEAR(v.alpha, 0.5, 1e-6);
        }
    }
    // 128 samples give 127 quads each way: 16129 in all, or 32258 triangles.
    EXPECT_TRUE(polygons == 127u * 127u || polygons == 2u * 127u * 127u) << polygons;
    EXPECT_EQ(corners.size(), 128u * 128u);
    // The first quad starts at the start of both axes.
    ExpectVertex(primitives.front().vertices.front(), 0, 0, 0);
}

TEST_F(Objects3DTest, TheDrawStyleChoosesPointsOutlinesOrFilledQuads)
{
    // Integer axes of three steps: two by two quads.
    auto surface = MakeSurface([](double, double) { return 0.5; },
                               Objects3DInfo(0, 2, 0, Vantry::DataModel::Objects::eParamTypeInteger),
                               Objects3DInfo(0, 2, 0, Vantry::DataModel::Objects::eParamTypeInteger));
    GL3D::C3DColorSurface object(surface.get());
    struct SCase
    {
        int style;
        EKind kind;
    };
    // Styles outside 0 to 2 draw filled quads, but GetDrawStyle() still returns the number that
    // was set.
    for (const SCase& c : {SCase{0, EKind::kPoint}, SCase{1, EKind::kLine}, SCase{2, EKind::kPolygon},
                           SCase{7, EKind::kPolygon}, SCase{-1, EKind::kPolygon}})
    {
        object.SetDrawStyle(c.style);
        EXPECT_EQ(object.GetDrawStyle(), c.style);
        const std::vector<SPrimitive> primitives = context.Record([&] { object.DrawSelf(); });
        ASSERT_FALSE(primitives.empty()) << c.style;
        for (const SPrimitive& p : primitives)
            EXPECT_EQ(p.kind, c.kind) << c.style;
        // Each quad is drawn on its own, so shared corners and edges count once per quad: 4 x 4 =
        // 16 points or lines. Filled quads are not counted, as they may arrive split in two.
        if (c.kind != EKind::kPolygon)
        {
            EXPECT_EQ(primitives.size(), 16u) << "four corners or four edges of four quads";
        }
    }
}

TEST_F(Objects3DTest, AGridOverRealAxesDrawsElevenLinesPerDirectionInEachPlane)
{
    const CParamInfo x = Objects3DInfo(0, 1, 0.3), y = Objects3DInfo(0, 1, 0.5), z = Objects3DInfo(-1, 1, 0);
    // The grid is given the addresses of the infos, so they are declared before it and outlive it.
    GL3D::C3DGrid grid(&x, &y, &z);
    grid.SetOpacity(0.75f);
    const std::vector<SPrimitive> primitives = context.Record([&] { grid.DrawSelf(); });
    // Three axes walk 11 positions each and draw two lines per position: 3 x 11 x 2 = 66.
    ASSERT_EQ(primitives.size(), 66u);
    // Walking from the default: 0.3 up to 1, then 0.2 down to 0; each x position draws a line
    // along y in the plane z = c and one along z in the plane y = c.
    const double expectedX[] = {0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 0.2, 0.1, 0.0};
    // The x axis is walked first, so its lines fill places 0 to 21 in pairs. The z default of 0
    // lies halfway from -1 to 1, which puts the fixed z at 0.5, the same as the fixed y.
    for (int i = 0; i < 11; ++i)
    {
        const SPrimitive& alongY = primitives[static_cast<size_t>(2 * i)];
        const SPrimitive& alongZ = primitives[static_cast<size_t>(2 * i + 1)];
        ExpectVertex(alongY.vertices[0], expectedX[i], 0, 0.5);
        ExpectVertex(alongY.vertices[1], expectedX[i], 1, 0.5);
        ExpectVertex(alongZ.vertices[0], expectedX[i], 0.5, 0);
        ExpectVertex(alongZ.vertices[1], expectedX[i], 0.5, 1);
    }
    // Lines along one axis come from the walks of the other two: 11 + 11 = 22.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(LinesAlong(primitives, axis).size(), 22u) << axis;
    const SVertex& v = primitives.front().vertices.front();
    EXPECT_NEAR(v.red, 225 * 0.003921569, 1e-6);
    EXPECT_NEAR(v.alpha, 0.75, 1e-6);
}

TEST_F(Objects3DTest, AGridWithAnAxisOfOneStepIssuesNothing)
{
    const CParamInfo x = Objects3DInfo(0, 1, 0.3);
    GL3D::C3DGrid grid(&x, &x, &x);
    // Only the y axis is cut to one step, although all three share one info. That is enough to
    // suppress the whole grid, the x and z walks included.
    grid.GetYConfig().SetStepsCount(1);
    EXPECT_TRUE(context.Record([&] { grid.DrawSelf(); }).empty());
    EXPECT_EQ(context.LastEntries(), 0);
}

TEST_F(Objects3DTest, TheCurvesDrawSegmentsAndAHalfOpaqueCurtainToTheDefaults)
{
    auto xCurve = MakeCurve([](double t) { return t; });
    auto yCurve = MakeCurve([](double t) { return 1 - t; });
    GL3D::C3DXYZCurves curves(xCurve.get(), yCurve.get());
    curves.SetColor(255, 51, 0);
    curves.SetOpacity(0.8f);
    curves.SetPositionsCount(5);
    const std::vector<SPrimitive> primitives = context.Record([&] { curves.DrawSelf(); });
    // Five positions, t = 0, 0.25, 0.5, 0.75 and 1, make four segments. The lines are recorded
    // before the curtain, which the slicing below depends on.
    ASSERT_EQ(GLFeedbackTest::CountOf(primitives, EKind::kLine), 4u);
    for (int i = 0; i < 4; ++i)
    {
        const SPrimitive& line = primitives[static_cast<size_t>(i)];
        ASSERT_EQ(line.kind, EKind::kLine);
        const double t0 = i / 4.0, t1 = (i + 1) / 4.0;
        // x comes from the first curve and y from the second, while t runs along z. The green of
        // 51 arrives as 51 / 255 = 0.2.
        ExpectVertex(line.vertices[0], t0, 1 - t0, t0);
        ExpectVertex(line.vertices[1], t1, 1 - t1, t1);
        EXPECT_NEAR(line.vertices[0].green, 0.2, 1e-6);
        EXPECT_NEAR(line.vertices[0].alpha, 0.8, 1e-6);
    }
    // The curtain: quads between the curve and the line through the defaults (0.25, 0.25).
    std::vector<SPrimitive> curtain(primitives.begin() + 4, primitives.end());
    ASSERT_FALSE(curtain.empty());
    std::set<std::pair<long, long>> corners; // (t, on the curve)
    for (const SPrimitive& p : curtain)
    {
        ASSERT_EQ(p.kind, EKind::kPolygon);
        for (const SVertex& v : p.vertices)
        {
            // Half of the opacity set above: 0.8 / 2 = 0.4.
            EXPECT_NEAR(v.alpha, 0.4, 1e-6);
            // On the curve x + y = t + (1 - t) = 1. On the line of defaults the sum is 0.5, so no
            // vertex can pass for both.
            const bool onCurve = std::abs(v.x + v.y - 1) < 1e-4;
            if (!onCurve)
            {
                EXPECT_NEAR(v.x, 0.25, 1e-4);
                EXPECT_NEAR(v.y, 0.25, 1e-4);
            }
            // t is a multiple of 0.25, so t * 4 rounds to the position's index 0 to 4, and the set
            // drops vertices shared by neighbouring quads.
            corners.insert({std::lround(v.z * 4), onCurve ? 1 : 0});
        }
    }
    EXPECT_EQ(corners.size(), 10u) << "five points on the curve, five below them";
    EXPECT_TRUE(curtain.size() == 4u || curtain.size() == 8u) << curtain.size();
}

TEST_F(Objects3DTest, FewerThanTwoPositionsDrawNothing)
{
    GL3D::C3DXYZCurves curves;
    for (int count : {1, 0, -5})
    {
        curves.SetPositionsCount(count);
        EXPECT_TRUE(context.Record([&] { curves.DrawSelf(); }).empty()) << count;
    }
}

TEST_F(Objects3DTest, SettingAPositionFiresOnceWhateverTheVisibility)
{
    GL3D::C3DCompositeObject object;
    for (bool visible : {true, false})
    {
        // Visibility is set before the counter exists, so its own notification is not counted. In
        // the second round the position is the one already held and still fires: unlike the
        // properties in the next test, it need not change.
        object.SetVisible(visible);
        CObjects3DCounter counter(object.GetChangedEvent());
        object.SetPosition(0.5f, 0.5f, 0.5f);
        EXPECT_EQ(counter.Count(), 1) << visible;
    }
}

TEST_F(Objects3DTest, PropertiesFireOnlyOnAChangeAndOpacityOnlyWhileVisible)
{
    GL3D::C3DColorSurface surface;
    CObjects3DCounter counter(surface.GetChangedEvent());
    // These are the values a new surface already holds, so setting them again stays silent.
    surface.SetVisible(true);
    surface.SetLowColor(0, 0, 0);
    surface.SetDrawStyle(2);
    EXPECT_EQ(counter.Count(), 0);
    surface.SetOpacity(2.0f);
    EXPECT_EQ(counter.Count(), 0) << "clamped to the opacity already held";
    surface.SetOpacity(-3.0f);
    EXPECT_EQ(surface.GetOpacity(), 0.0f);
    EXPECT_EQ(counter.Count(), 1);
    // Hiding the object still fires: whoever draws it has to learn that it is gone.
    surface.SetVisible(false);
    EXPECT_EQ(counter.Count(), 2);
    surface.SetOpacity(0.5f);
    EXPECT_EQ(counter.Count(), 2) << "an invisible object keeps its opacity change to itself";
    EXPECT_EQ(surface.GetOpacity(), 0.5f);
    // NaN is replaced by full opacity and is not stored.
    surface.SetOpacity(NAN);
    EXPECT_EQ(surface.GetOpacity(), 1.0f);
}

TEST_F(Objects3DTest, AnInvisibleParentHidesItsChildrenAndStopsTheirNotifications)
{
    GL3D::C3DCompositeObject root;
    auto* pParent = new GL3D::C3DCompositeObject;
    auto* pChild = new CObjects3DPoint(1);
    root.AddChild(pParent, nullptr);
    pParent->AddChild(pChild, nullptr);
    CObjects3DCounter rootCounter(root.GetChangedEvent());
    // The change climbs from the child through pParent to the root, where it is counted once.
    pChild->SetPosition(0.1f, 0, 0);
    EXPECT_EQ(rootCounter.Count(), 1);
    EXPECT_EQ(GLFeedbackTest::CountOf(context.Record([&] { root.Render(); }), EKind::kPoint), 1u);

    pParent->SetVisible(false);
    EXPECT_EQ(rootCounter.Count(), 2) << "the parent's own visibility still reaches the root";
    pChild->SetPosition(0.2f, 0, 0);
    EXPECT_EQ(rootCounter.Count(), 2);
    EXPECT_TRUE(context.Record([&] { root.Render(); }).empty());
}

TEST_F(Objects3DTest, AddChildInsertsBeforeAChildAndAppendsOtherwise)
{
    GL3D::C3DCompositeObject root;
    CObjects3DCounter counter(root.GetChangedEvent());
    auto* pA = new CObjects3DPoint(0.1f);
    auto* pB = new CObjects3DPoint(0.2f);
    auto* pC = new CObjects3DPoint(0.3f);
    auto* pD = new CObjects3DPoint(0.4f);
    GL3D::C3DCompositeObject stranger;
    // The list grows from A to B A, then to B A C, because the stranger is not a child of root and
    // C is therefore appended, and at last to B D A C.
    root.AddChild(pA, nullptr);
    root.AddChild(pB, pA);
    root.AddChild(pC, &stranger);
    root.AddChild(pD, pA);
    EXPECT_EQ(root.GetChildren(), (std::vector<Vantry::DataModel::GUIWidgets::I3DObject*>{pB, pD, pA, pC}));
    EXPECT_EQ(counter.Count(), 4);
    root.AddChild(nullptr, nullptr);
    EXPECT_EQ(root.GetChildren().size(), 4u);
}

TEST_F(Objects3DTest, ChildrenDrawInListOrderAfterTheParentTranslatedWithIt)
{
    CObjects3DPoint parent(0.1f);
    auto* pA = new CObjects3DPoint(0.2f);
    auto* pB = new CObjects3DPoint(0.3f);
    auto* pHidden = new CObjects3DPoint(0.4f);
    parent.AddChild(pA, nullptr);
    parent.AddChild(pB, nullptr);
    parent.AddChild(pHidden, nullptr);
    pHidden->SetVisible(false);
    // Child positions are relative to the parent: (1, 0, 0) plus (0, 1, 0) puts A at (1, 1, 0),
    // and B ends at (1, 0, 1) because A's own translation is undone before B is drawn.
    parent.SetPosition(1, 0, 0);
    pA->SetPosition(0, 1, 0);
    pB->SetPosition(0, 0, 1);
    const std::vector<SPrimitive> points = context.Record([&] { parent.Render(); });
    ASSERT_EQ(points.size(), 3u);
    ExpectVertex(points[0].vertices[0], 1, 0, 0);
    ExpectVertex(points[1].vertices[0], 1, 1, 0);
    ExpectVertex(points[2].vertices[0], 1, 0, 1);
    EXPECT_NEAR(points[0].vertices[0].red, 0.1, 1e-6);
    EXPECT_NEAR(points[1].vertices[0].red, 0.2, 1e-6);
    EXPECT_NEAR(points[2].vertices[0].red, 0.3, 1e-6);
    // The matrix is back as it was.
    const std::vector<SPrimitive> after = context.Record([&] {
        // A plain vertex at the origin, with no translation of its own, shows any translation that
        // Render() had left behind.
        glBegin(GL_POINTS);
        glVertex3f(0, 0, 0);
        glEnd();
    });
    ExpectVertex(after.at(0).vertices[0], 0, 0, 0);
}

TEST_F(Objects3DTest, ASurfaceFollowsItsViewerAndItsChangesReachTheParent)
{
    auto surface = MakeSurface([](double, double) { return 0.25; });
    GL3D::C3DCompositeObject root;
    // The object starts without a surface and gets one later through its viewer. The surface is
    // declared before root and therefore outlives it.
    auto* pObject = new GL3D::C3DColorSurface;
    root.AddChild(pObject, nullptr);
    CObjects3DCounter counter(root.GetChangedEvent());
    pObject->GetViewer().ConnectSurface(surface.get());
    EXPECT_GE(counter.Count(), 1);
    // How many notifications connecting causes is left open; the colour change is measured from
    // this count and must add exactly one.
    const int before = counter.Count();
    pObject->SetHighColor(10, 20, 30);
    EXPECT_EQ(counter.Count(), before + 1);
}

// An exponential axis whose default lies at 0 (position -infinity) walks no lines of its own;
// without a bound its walk would never end.
TEST_F(Objects3DTest, AGridAxisWithoutFinitePositionsDrawsNoLinesOfItsOwn)
{
    const CParamInfo exponential = Objects3DInfo(1, 100, 0), real = Objects3DInfo(0, 1, 0.5);
    GL3D::C3DGrid grid(&exponential, &real, &real);
    grid.GetXConfig().SetExponential(true);
    // The logarithm of 0 is minus infinity. The rest of the test means something only if the
    // default really lies there.
    ASSERT_EQ(grid.GetXConfig().GetDefaultPosition(false), -INFINITY);
    const std::vector<SPrimitive> primitives = context.Record([&] { grid.DrawSelf(); });
    ASSERT_GE(context.LastEntries(), 0);
    ASSERT_LT(context.LastEntries(), 2000);
    // The y and z walks: along x in the plane z = 0.5 and along x in the plane y = 0.5 (the
    // other lines pass through the x axis's default and have no finite end).
    size_t finite = 0;
    for (const SPrimitive& p : primitives)
    {
        bool ok = true;
        for (const SVertex& v : p.vertices)
            ok = ok && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        finite += ok ? 1 : 0;
    }
    EXPECT_EQ(finite, 22u);
}

// An integer axis of 2147483647 steps: at most 1,024 line positions, spread over the axis.
TEST_F(Objects3DTest, AGridOfTwoBillionStepsDrawsAtMostTheLimit)
{
    // From 0 to 2147483646 there are 2147483647 whole numbers, the largest value of a 32-bit int;
    // one more step would overflow the count.
    const CParamInfo huge = Objects3DInfo(0, 2147483646, 0, Vantry::DataModel::Objects::eParamTypeInteger);
    const CParamInfo real = Objects3DInfo(0, 1, 0.5);
    GL3D::C3DGrid grid(&huge, &real, &real);
    ASSERT_EQ(grid.GetXConfig().GetStepsCount(), 2147483647);
    const std::vector<SPrimitive> primitives = context.Record([&] { grid.DrawSelf(); });
    ASSERT_GE(context.LastEntries(), 0);
    const std::vector<SPrimitive> alongY = LinesAlong(primitives, 1);
    ASSERT_EQ(alongY.size(), 1024u + 11u) << "x positions, then the z walk's lines along y";
    ExpectVertex(alongY.front().vertices[0], 0, 0, 0.5);
    // LinesAlong() keeps the drawing order, so the x walk's lines come first and index 1023 is its
    // last. It lies at 1: the limit thins the positions out instead of cutting the axis short. The
    // walk starts at 0 because that is the default.
    ExpectVertex(alongY[1023].vertices[0], 1, 0, 0.5);
}

TEST_F(Objects3DTest, ASurfaceOfTwoBillionStepsIsSampledAtTheLimitOverTheWholeAxis)
{
    // The y axis has just two positions, which makes one row of quads and keeps the record small
    // while x is at its limit.
    auto surface = MakeSurface([](double, double) { return 0.5; },
                               Objects3DInfo(0, 2147483646, 0, Vantry::DataModel::Objects::eParamTypeInteger),
                               Objects3DInfo(0, 1, 0, Vantry::DataModel::Objects::eParamTypeInteger));
    GL3D::C3DColorSurface object(surface.get());
    const std::vector<SPrimitive> primitives = context.Record([&] { object.DrawSelf(); });
    ASSERT_GE(context.LastEntries(), 0);
    // 1024 columns spread evenly over [0, 1] lie 1/1023 apart, so each rounds to its own index;
    // samples bunched at the start would merge into fewer.
    std::set<long> columns;
    for (const SPrimitive& p : primitives)
        for (const SVertex& v : p.vertices)
            columns.insert(std::lround(v.x * 1023));
    EXPECT_EQ(columns.size(), 1024u);
    EXPECT_EQ(*columns.begin(), 0);
    EXPECT_EQ(*columns.rbegin(), 1023);
}

TEST_F(Objects3DTest, TwoBillionCurvePositionsAreDrawnWithTheLimit)
{
    // Only the x curve counts its calls. The counter is declared first because the curve's
    // function writes to it.
    long long calls = 0;
    auto xCurve = MakeCurve([](double t) { return t; }, &calls);
    auto yCurve = MakeCurve([](double t) { return t; });
    GL3D::C3DXYZCurves curves(xCurve.get(), yCurve.get());
    curves.SetPositionsCount(2147483647);
    // Drawn without a drawable: only the vertices' count matters here.
    curves.DrawSelf();
    // Without the limit the count would run to twice 2147483647, more than four thousand million
    // calls.
    EXPECT_EQ(calls, 2LL * GL3D::C3DXYZCurves::kMaxPositions) << "each position on the line and on the curtain";
}
