/*
 * Checks formula objects whose value is computed from named parameters bound to live capture
 * objects. A test builds a formula from text, binds params, curves or surfaces to its names, then
 * changes an input or opens and closes a gesture on it. It then reads what reached the formula:
 * its value, its number of bindings and its count of open gestures. Where SEvents counts the
 * formula's events, it is declared after the formula, so that it is destroyed first and can still
 * remove its listeners.
 */
#include "Support/CommandTestSupport.h"

#include "Vantry/AppEngine/Formula/TParametrizedFunctionFormulaBuilder.h"
#include "Vantry/AppEngine/TParametrizedCaptureObject.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

#include <gtest/gtest.h>

#include <vector>

using TestSupport::CFunctionCommand;
using Vantry::AppEngine::CParametrizedCaptureCurve;
using Vantry::AppEngine::CParametrizedCaptureParam;
using Vantry::AppEngine::CParametrizedCaptureSurface;
using Vantry::DataModel::Objects::CCaptureCurve;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureSurface;
using Vantry::Math::CConstantBinaryFunction;
using Vantry::Math::CConstantFunction;
using Vantry::Math::IFunction;

namespace {

// A param of range [0, 100].
class CParam : public CCaptureParam
{
public:
    explicit CParam(double value = 0.0)
    {
        GetDescription().SetMax(100.0);
        SetValue(value);
    }
};

// A curve of 4,096 points (all the same value) that counts its clones.
class CCountedCurve : public CConstantFunction
{
public:
    explicit CCountedCurve(double value) : CConstantFunction(value), m_Points(4096, value) {}
    // A plain copy is not counted. Only Clone() raises the counter, so the clone test measures
    // calls to Clone() alone.
    CCountedCurve(const CCountedCurve&) = default;
    IFunction* Clone() const override
    {
        ++s_clones;
        return new CCountedCurve(*this);
    }

    static int s_clones;

private:
    std::vector<double> m_Points;
};
int CCountedCurve::s_clones = 0;

// Counts the runs of the three events of a formula object.
template <class O>
struct SEvents
{
    // Hands the object the addresses of this struct's own members, so the struct must stay in
    // place for as long as it listens.
    explicit SEvents(O& object) : m_Object(object)
    {
        object.GetValueChangedEvent().AddListener(&changed);
        object.GetBeginCaptureEvent().AddListener(&began);
        object.GetEndCaptureEvent().AddListener(&ended);
    }
    // Takes the listeners off before the members they point to are destroyed. The object must
    // still exist here, since m_Object is a plain reference.
    ~SEvents()
    {
        m_Object.GetValueChangedEvent().RemoveAllListeners(&changed);
        m_Object.GetBeginCaptureEvent().RemoveAllListeners(&began);
        m_Object.GetEndCaptureEvent().RemoveAllListeners(&ended);
    }
    SEvents(const SEvents&) = delete;
    SEvents& operator=(const SEvents&) = delete;

    CFunctionCommand changed;
    CFunctionCommand began;
    CFunctionCommand ended;

private:
    O& m_Object;
};

CParametrizedCaptureParam* MakeParam(const char* pFormula)
{
    return new CParametrizedCaptureParam(CreateParametrizedConstantFromFormula(pFormula));
}

} // namespace

TEST(ParametrizedCaptureObject, WithoutParametersTheValueIsConstant)
{
    std::unique_ptr<CParametrizedCaptureParam> formula(MakeParam("1 + 2"));
    SEvents events(*formula);
    EXPECT_DOUBLE_EQ(formula->GetValue(), 3);
    EXPECT_EQ(formula->GetBindingsCount(), 0U);
    formula->Disconnect();
    EXPECT_EQ(events.changed.GetRuns(), 0);
    EXPECT_EQ(formula->GetInfo().GetType(), 2U);
}

TEST(ParametrizedCaptureObject, OneBindingServesEveryOccurrenceOfAName)
{
    CParam a(2);
    std::unique_ptr<CParametrizedCaptureParam> formula(MakeParam("a + a * 2"));
    SEvents events(*formula);
    EXPECT_DOUBLE_EQ(formula->GetValue(), 0);  // unbound scalars read 0
    formula->ConnectConstantParameter("a", a);
    // The name occurs twice but has one binding, which pushes its input as one change: 2 + 2 * 2 =
    // 6, and later 3 + 3 * 2 = 9.
    EXPECT_EQ(formula->GetBindingsCount(), 1U);
    EXPECT_EQ(events.changed.GetRuns(), 1);
    EXPECT_DOUBLE_EQ(formula->GetValue(), 6);
    a.SetValue(3);
    EXPECT_EQ(events.changed.GetRuns(), 2);
    EXPECT_DOUBLE_EQ(formula->GetValue(), 9);
}

TEST(ParametrizedCaptureObject, BindingANameAgainReplacesTheFirstBinding)
{
    CParam first(1);
    CParam second(5);
    std::unique_ptr<CParametrizedCaptureParam> formula(MakeParam("a"));
    formula->ConnectConstantParameter("a", first);
    SEvents events(*formula);
    formula->ConnectConstantParameter("a", second);
    EXPECT_EQ(events.changed.GetRuns(), 1);
    EXPECT_EQ(formula->GetBindingsCount(), 1U);
    first.SetValue(7);
    EXPECT_EQ(events.changed.GetRuns(), 1);
    EXPECT_DOUBLE_EQ(formula->GetValue(), 5);
}

TEST(ParametrizedCaptureObject, GesturesOfTheInputsBecomeOneGesture)
{
    CParam a;
    CParam b;
    std::unique_ptr<CParametrizedCaptureParam> formula(MakeParam("a + b"));
    SEvents events(*formula);
    a.BeginCapture();
    formula->ConnectConstantParameter("a", a);
    // Capturing at binding time: the gesture begins at once.
    EXPECT_EQ(events.began.GetRuns(), 1);
    formula->ConnectConstantParameter("b", b);
    b.BeginCapture();
    // Two gestures are open by now, so ending one takes the count from 2 to 1 and the formula's
    // gesture goes on. Its end event runs when b brings the count to 0.
    a.EndCapture();
    EXPECT_EQ(events.ended.GetRuns(), 0);
    // IsCapturing() stays false although the count is 1, so the two are not interchangeable:
    // gestures coming from the inputs show in the count.
    EXPECT_FALSE(formula->IsCapturing());
    EXPECT_EQ(formula->GetCaptureCount(), 1);
    b.EndCapture();
    EXPECT_EQ(events.began.GetRuns(), 1);
    EXPECT_EQ(events.ended.GetRuns(), 1);
    EXPECT_EQ(formula->GetCaptureCount(), 0);
    EXPECT_FALSE(formula->IsCapturing());
}

TEST(ParametrizedCaptureObject, DisconnectDuringAGestureEndsNothingAndStopsListening)
{
    CParam a(4);
    std::unique_ptr<CParametrizedCaptureParam> formula(MakeParam("a"));
    SEvents events(*formula);
    formula->ConnectConstantParameter("a", a);
    a.BeginCapture();
    // Drops the binding in mid-gesture and sets the count straight to 0 without running the end
    // event. The one begin and the one change counted below date from before this call.
    formula->Disconnect();
    EXPECT_EQ(formula->GetCaptureCount(), 0);
    EXPECT_EQ(formula->GetBindingsCount(), 0U);
    a.SetValue(8);
    a.EndCapture();
    a.BeginCapture();
    EXPECT_EQ(events.ended.GetRuns(), 0);
    EXPECT_EQ(events.began.GetRuns(), 1);
    EXPECT_EQ(events.changed.GetRuns(), 1);
    EXPECT_DOUBLE_EQ(formula->GetValue(), 4);  // the last value pushed
}

TEST(ParametrizedCaptureObject, RebindingTakesBackTheGestureOfTheDroppedBinding)
{
    CParam first;
    CParam second;
    std::unique_ptr<CParametrizedCaptureParam> formula(MakeParam("a"));
    SEvents events(*formula);
    first.BeginCapture();
    formula->ConnectConstantParameter("a", first);
    // The dropped input held the only open gesture, so replacing it takes the count from 1 to 0
    // and runs the end event. The later first.EndCapture() is not heard and cannot lower the count
    // again.
    formula->ConnectConstantParameter("a", second);
    first.EndCapture();
    EXPECT_EQ(events.began.GetRuns(), 1);
    EXPECT_EQ(events.ended.GetRuns(), 1);
    EXPECT_EQ(formula->GetCaptureCount(), 0);
    // The new binding's gestures count as usual.
    second.BeginCapture();
    second.EndCapture();
    EXPECT_EQ(events.began.GetRuns(), 2);
    EXPECT_EQ(events.ended.GetRuns(), 2);
    EXPECT_EQ(formula->GetCaptureCount(), 0);
}

TEST(ParametrizedCaptureObject, ReleasingDropsOnlyTheBindingToThatObject)
{
    CParam a(3);
    CParam other;
    std::unique_ptr<CParametrizedCaptureParam> formula(MakeParam("a"));
    SEvents events(*formula);
    formula->ConnectConstantParameter("a", a);
    a.BeginCapture();
    // A release needs both the name and the object to match. Another object, an unknown name and a
    // null name each leave the binding in place.
    formula->ReleaseConstantParameter("a", other);
    formula->ReleaseConstantParameter("b", a);
    formula->ReleaseConstantParameter(nullptr, a);
    EXPECT_EQ(formula->GetBindingsCount(), 1U);
    // Unlike Disconnect(), a matching release in mid-gesture runs the end event as it takes the
    // count to 0. The value pushed last, 3, stays.
    formula->ReleaseConstantParameter("a", a);
    EXPECT_EQ(formula->GetBindingsCount(), 0U);
    EXPECT_EQ(events.ended.GetRuns(), 1);
    EXPECT_EQ(formula->GetCaptureCount(), 0);
    a.SetValue(9);
    a.EndCapture();
    EXPECT_EQ(events.ended.GetRuns(), 1);
    EXPECT_DOUBLE_EQ(formula->GetValue(), 3);
}

TEST(ParametrizedCaptureObject, CurveParameterIsTheIdentityUntilBound)
{
    CCaptureCurve curve(new CConstantFunction(7), true);
    std::unique_ptr<CParametrizedCaptureCurve> formula(
        new CParametrizedCaptureCurve(CreateParametrizedFunctionFromFormula("c(x)", "x")));
    // The reference is taken before anything is bound and used to the end, so binding and later
    // changes must swap what the function computes, not the function object itself.
    const IFunction& value = formula->GetValue();
    EXPECT_DOUBLE_EQ(value.GetValue(0.25), 0.25);
    formula->ConnectFunctionParameter("c", curve);
    EXPECT_EQ(&formula->GetValue(), &value);  // always the same function
    EXPECT_DOUBLE_EQ(value.GetValue(0.25), 7);
    curve.SetValue(CConstantFunction(-1));
    EXPECT_DOUBLE_EQ(value.GetValue(0.25), -1);
}

TEST(ParametrizedCaptureObject, SurfaceParameterIsTheMeanUntilBound)
{
    CCaptureSurface surface(new CConstantBinaryFunction(5), true);
    CParam k(1);
    std::unique_ptr<CParametrizedCaptureSurface> formula(
        new CParametrizedCaptureSurface(CreateParametrizedBinaryFunctionFromFormula("s(x, y) + k", "x", "y")));
    // Unbound, s gives the mean of its arguments and k reads 0: (1 + 3) / 2 + 0 = 2. Bound, the
    // sum is 5 + 1 = 6.
    EXPECT_DOUBLE_EQ(formula->GetValue().GetValue(1, 3), 2);
    formula->ConnectBinaryFunctionParameter("s", surface);
    formula->ConnectConstantParameter("k", k);
    EXPECT_DOUBLE_EQ(formula->GetValue().GetValue(1, 3), 6);
    // A name bound as the wrong kind is not a parameter of that kind: nothing is pushed.
    SEvents events(*formula);
    formula->ConnectConstantParameter("s", k);
    EXPECT_EQ(events.changed.GetRuns(), 0);
}

TEST(ParametrizedCaptureObject, ACurveChangeIsClonedOnceHoweverManyPlaceholdersUseIt)
{
    CCaptureCurve curve;
    std::unique_ptr<CParametrizedCaptureCurve> formula(
        new CParametrizedCaptureCurve(CreateParametrizedFunctionFromFormula("c(x) + c(x * 2) + c(x + 1)", "x")));
    formula->ConnectFunctionParameter("c", curve);
    CCountedCurve::s_clones = 0;
    // The three placeholders of c share one installed clone. With a clone for each, a change would
    // cost 1 + 3 = 4 clones and the five changes 20 instead of 10.
    for (int i = 1; i <= 5; ++i)
        curve.SetValue(CCountedCurve(i));
    // Each change: one clone stored by the curve, one installed in the formula.
    EXPECT_EQ(CCountedCurve::s_clones, 2 * 5);
    EXPECT_DOUBLE_EQ(formula->GetValue().GetValue(0), 15);
}
