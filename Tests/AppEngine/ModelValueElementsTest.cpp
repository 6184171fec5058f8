/*
 * Checks how XML elements become parameters, curves, surfaces, strings, animators and histories in
 * a skin model. A test passes an element body to Build, which writes it to a document and parses
 * it into the fixture's model; the test then looks objects up by id and compares the logged
 * errors. One table covers cases that need a single build and a look at the result, while separate
 * tests cover limits, scripts, removal and behaviour over time. The model is shared by the builds
 * of a test, so it has to be cleared before ids are used again, and before a script engine factory
 * local to the test goes away.
 */
#include "Support/CommandTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "AttributesTestSupport.h"
#include "ModelDocumentsTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/AppEngine/TParametrizedCaptureObject.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CCaptureCurveValueParam.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureParamAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using TestSupport::CFunctionCommand;
using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelFactory;
using Vantry::AppEngine::CSkinParser;
using Vantry::AppEngine::IAppScriptEngine;
using Vantry::AppEngine::IAppScriptEngineFactory;
using Vantry::AppEngine::IConstAppObjectsDictionary;
using Vantry::Core::IMessageLog;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::DataModel::Objects::CCaptureCurveValueParam;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureParamAnimation;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::IConstCaptureCurve;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::DataModel::Objects::IConstCaptureString;
using Vantry::DataModel::Objects::IConstCaptureSurface;
using Vantry::Runtime::QueryInterfaceAs;

namespace {

using Texts = std::vector<std::string>;

// An engine whose commands run a function of the test; it records what it was given.
class CCommandEngine : public IAppScriptEngine
{
public:
    // Keeps references to the function and the call list of the factory that made it, so that
    // factory must outlive the engine. The other methods report success and do nothing, which
    // leaves the engine out of the reasons a build can fail.
    explicit CCommandEngine(std::function<void()>& onRun, Texts& calls) : m_OnRun(onRun), m_Calls(calls) {}
    void Disconnect() override {}
    bool AddScriptFile(const char*, IMessageLog*) override { return true; }
    bool AddScriptText(const char*, const char*, IMessageLog*, int) override { return true; }
    bool RequireModule(const char*) override { return true; }
    Vantry::Core::ICommand* CreateCommand(const char* pCode, const char* pName, const char*, int) override
    {
        // Code and name are joined with a bar, as in "this = 1;|p"; the third and fourth arguments
        // are not recorded.
        m_Calls.push_back(std::string(pCode) + "|" + pName);
        // The command captures the engine and looks the function up when it runs, so a test may
        // replace onRun after the build. It must not run once the engine is gone.
        return new CFunctionCommand([this] { m_OnRun(); });
    }
    bool Build(IMessageLog*) override { return true; }
    bool SetObjectScriptClass(const char*, const char*) override { return true; }
    bool DeclareObjects(IConstAppObjectsDictionary&, IMessageLog*) override { return true; }
    bool ExposeObjects(IConstAppObjectsDictionary&, IMessageLog*) override { return true; }

private:
    std::function<void()>& m_OnRun;
    Texts& m_Calls;
};

// Engines made here share one function and one call list, so calls add up over several builds
// until a test empties the list.
class CCommandEngineFactory : public IAppScriptEngineFactory
{
public:
    IAppScriptEngine* CreateScriptEngine() override { return new CCommandEngine(onRun, calls); }
    std::function<void()> onRun;
    Texts calls;
};

class ModelValueElements : public ::testing::Test
{
public:
    // Clears the model while the timer, invoker and logs are still alive, also for a test that
    // stopped early at a failed ASSERT. Objects local to a test body are already destroyed by now,
    // so a test that lends them to the model must clear it itself.
    ~ModelValueElements() override { model.Clear(); }

    // Both passes over "<MODEL>" + body + "</MODEL>"; the parse's result. Without the
    // pre-parse, the build pass alone: no id of the body is referenced.
    bool Build(const std::string& body, bool preParse = true)
    {
        // The model keeps the script engine factory the test gave it (none: no scripts).
        IAppScriptEngineFactory* pEngines = model.SetScriptEngineFactory(nullptr);
        // Constructed between taking the engine factory out of the model and putting it back, so
        // whatever the constructor does to that setting is overwritten by the next line.
        CSkinModelFactory factory(&log, &parser, &model, nullptr);
        model.SetScriptEngineFactory(pEngines);
        if (preParse)
            return factory.ParseModel(Write(body).c_str(), true);
        // The handlers and the root name must be in place before ParseFile. The root is set on
        // each such build because the parser belongs to the fixture and another parse may have
        // left a different name in it.
        factory.RegisterElementHandlers();
        parser.SetRootElementName("MODEL");
        return parser.ParseFile(Write(body).c_str());
    }

    // The errors of the factory's and the model's logs, sorted.
    Texts Errors() const
    {
        // Warnings are skipped, and so is the general "Fatal error: model parsing failed", so a
        // failing build lists just its specific causes. Repeated messages stay, and a message
        // logged twice must be expected twice.
        Texts texts;
        for (const CMemMessageLog* pLog : {&log, &modelLog})
            for (int i = 0; i < pLog->GetEntriesCount(); ++i)
                if (pLog->GetEntry(i).type == IMessageLog::kError &&
                    pLog->GetEntry(i).text != "Fatal error: model parsing failed")
                    texts.emplace_back(pLog->GetEntry(i).text.GetString());
        // Makes the result independent of which log an error went to and when. Expected lists must
        // therefore be written in sorted order, with "c: ..." ahead of "nothing: ...".
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    template <class I>
    I* Find(const char* pId)
    {
        // Null can mean an unknown id or an object without the interface asked for; Has tells the
        // two apart.
        Vantry::Runtime::IDynamicObject* pObject = model.GetObjects().Find(pId);
        return pObject ? QueryInterfaceAs<I>(pObject) : nullptr;
    }
    bool Has(const char* pId) { return model.GetObjects().Find(pId) != nullptr; }

    DarwinDrivenClockScope clock;
    TestSupport::CHeldInvoker invoker;
    TestSupport::CHandTimerSource timer;
    // Filled by the model itself, for example with the warnings about cut strings, while the log
    // below serves the parser and the factory.
    CMemMessageLog modelLog;
    CMemMessageLog log;
    CSkinParser parser{&log};
    // Declared after the timer, invoker and log whose addresses it takes, so it is destroyed
    // before them.
    CSkinModel model{&timer, &invoker, nullptr, &modelLog};

    TestSupport::CModelDocuments m_Documents{"valueelements"};

private:
    std::string Write(const std::string& body) { return m_Documents.Write("<MODEL>" + body + "</MODEL>"); }
};

// One row of the table test: a body to build and what must come of it.
struct SCase
{
    const char* pBody;
    // Without, every id of the body is unreferenced.
    bool preParse;
    bool result;
    // Compared with the whole of Errors(), so an error too many fails the row just as a missing
    // one does.
    Texts errors;
    // May be null. Runs after failed builds too, since a failing element can leave its object
    // registered: the formula "c + 1 + nothing", with both names unbound, still yields 0 + 1 + 0 =
    // 1.
    std::function<void(ModelValueElements&)> check;
};

} // namespace

TEST_F(ModelValueElements, EdgeCases)
{
    using F = ModelValueElements;
    // Also logged by a build that returns true, as with the two STRING elements, so a row's result
    // and its errors are separate expectations.
    const std::string kTaken = "'x' : this object identifier already exists, use another identifier.";
    const SCase cases[] = {
        // Unreferenced ids make nothing; an invalid formula fails all the same.
        {R"X(<PARAM id="p"/><CURVE id="c"/><STRING id="s"/>)X", false, true, {},
         [](F& t) { EXPECT_FALSE(t.Has("p") || t.Has("c") || t.Has("s")); }},
        {R"X(<FORMULA_PARAM id="f" formula="a +"/>)X", false, false, {"Cannot create param, invalid formula."},
         nullptr},
        {R"X(<FORMULA_CURVE id="f" formula="g(x"/>)X", false, false, {"Cannot create curve, invalid formula."},
         nullptr},
        {R"X(<FORMULA_SURFACE id="f" formula="x +"/>)X", false, false, {"Cannot create surface, invalid formula."},
         nullptr},
        // Missing ids.
        {R"X(<PARAM/>)X", false, false, {"Cannot create parameter, id field is empty."}, nullptr},
        {R"X(<FORMULA_PARAM id="" formula="1"/>)X", false, false, {"Cannot create param, id field is empty."},
         nullptr},
        {R"X(<PARAM_ANIMATOR id="a"/>)X", false, false,
         {"Cannot create parameter animator, id or param_id field is empty."},
         nullptr},
        {R"X(<CURVE_FROM_PARAM_OVER_TIME/>)X", false, false, {"Cannot create curve, id field is empty."}, nullptr},
        {R"X(<SURFACE_VALUE_PARAM/>)X", false, false, {"Cannot create surface, id field is empty."}, nullptr},
        {R"X(<STRING/>)X", false, false, {"Cannot create string, id field is empty."}, nullptr},
        // Defaults of the plain values.
        {R"X(<REQUIRED_OBJECTS object_ids="c;s;t"/><CURVE id="c" y_max="5" y_default="2"/>
            <SURFACE id="s" y_max="5" y_default="1" z_max="5" z_default="3"/><STRING id="t"/>)X", true,
         true, {},
         [](F& t) {
             EXPECT_DOUBLE_EQ(t.Find<IConstCaptureCurve>("c")->GetValue().GetValue(0.5), 2);
             // A surface takes its value from z_default, here 3; its y is an input, so
             // y_default="1" does not show up.
             EXPECT_DOUBLE_EQ(t.Find<IConstCaptureSurface>("s")->GetValue().GetValue(0.5, 0.5), 3);
             // Without a default, both the value and the default text read as an empty string and
             // not as a null pointer, which EXPECT_STREQ would tell apart.
             EXPECT_STREQ(t.Find<IConstCaptureString>("t")->GetValue(), "");
             EXPECT_STREQ(t.Find<IConstCaptureString>("t")->GetInfo().GetDefaultText(), "");
         }},
        {R"X(<REQUIRED_OBJECTS object_ids="t"/><STRING id="t" default="hello"/>)X", true, true, {},
         [](F& t) { EXPECT_STREQ(t.Find<IConstCaptureString>("t")->GetValue(), "hello"); }},
        // Formula variables and names.
        {R"X(<REQUIRED_OBJECTS object_ids="c"/><FORMULA_CURVE id="c" variable="t" formula="sin(t)" name="N"/>)X", true,
         true, {},
         [](F& t) {
             const IConstCaptureCurve* pCurve = t.Find<IConstCaptureCurve>("c");
             // The declared variable t is the curve's input, hence sin(0.5) at 0.5. The next row
             // declares no variable, so t is bound to the param of that name and the curve gives
             // sin(0.25) even at 0.9. In the surface row after it, u * y + k at (2, 3) is 2 * 3 +
             // 4 = 10.
             EXPECT_DOUBLE_EQ(pCurve->GetValue().GetValue(0.5), std::sin(0.5));
             // The name attribute has no effect on a formula curve: "N" is given, yet the name
             // stays empty. A history does take its name, as a later row shows.
             EXPECT_STREQ(pCurve->GetInfo().GetName(), "");
         }},
        {R"X(<REQUIRED_OBJECTS object_ids="c"/><FORMULA_CURVE id="c" formula="sin(t)"/>
            <PARAM id="t" max="1" default="0.25"/>)X", true,
         true, {},
         [](F& t) { EXPECT_DOUBLE_EQ(t.Find<IConstCaptureCurve>("c")->GetValue().GetValue(0.9), std::sin(0.25)); }},
        {R"X(<REQUIRED_OBJECTS object_ids="s"/><FORMULA_SURFACE id="s" x_variable="u" formula="u * y + k"/>
            <PARAM id="k" max="9" default="4"/>)X", true,
         true, {},
         [](F& t) { EXPECT_DOUBLE_EQ(t.Find<IConstCaptureSurface>("s")->GetValue().GetValue(2, 3), 10); }},
        // One formula text in two elements makes two objects, each bound.
        {R"X(<REQUIRED_OBJECTS object_ids="f;g;c;d"/><PARAM id="k" max="9" default="4"/>
            <FORMULA_PARAM id="f" formula="k * 2"/><FORMULA_PARAM id="g" formula="k * 2"/>
            <FORMULA_CURVE id="c" formula="x + k"/><FORMULA_CURVE id="d" formula="x + k"/>)X", true,
         true, {},
         [](F& t) {
             EXPECT_NE(t.Find<IConstCaptureParam>("f"), t.Find<IConstCaptureParam>("g"));
             EXPECT_NE(t.Find<IConstCaptureCurve>("c"), t.Find<IConstCaptureCurve>("d"));
             // With k at its default of 4, k * 2 is 8 for both params, and x + k at x = 1 is 5 for
             // both curves, which shows that the second object of each pair is bound as well.
             for (const char* pId : {"f", "g"})
                 EXPECT_DOUBLE_EQ(t.Find<IConstCaptureParam>(pId)->GetValue(), 8) << pId;
             for (const char* pId : {"c", "d"})
                 EXPECT_DOUBLE_EQ(t.Find<IConstCaptureCurve>(pId)->GetValue().GetValue(1), 5) << pId;
         }},
        // A parameter naming nothing, or an object of another kind, stays unbound.
        {R"X(<REQUIRED_OBJECTS object_ids="f"/><FORMULA_PARAM id="f" formula="c + 1 + nothing"/>
            <CURVE id="c"/>)X", true,
         false, {"c: Unknown read only parameter identifier (wrong object type).",
                 "nothing: Unknown identifier (object does not exist)."},
         [](F& t) { EXPECT_DOUBLE_EQ(t.Find<IConstCaptureParam>("f")->GetValue(), 1); }},
        // The animator's duration.
        {R"X(<REQUIRED_OBJECTS object_ids="a;b;c"/><PARAM id="p" max="1"/>
            <PARAM_ANIMATOR id="a" param_id="p"/><PARAM_ANIMATOR id="b" param_id="p" duration_ms="-1"/>
            <PARAM_ANIMATOR id="c" param_id="p" duration_ms="0"/>)X", true,
         true, {},
         [](F& t) {
             for (const char* pId : {"a", "b", "c"})
             {
                 auto* pAnimator = dynamic_cast<CCaptureParamAnimation*>(t.Find<ICaptureParam>(pId));
                 // A failed ASSERT leaves only this lambda; the loop over the rows goes on and
                 // still clears the model.
                 ASSERT_NE(pAnimator, nullptr);
                 // A missing duration and a negative one both fall back to 250 ms, whereas an
                 // explicit 0 is kept, so 0 must not be treated as "not given".
                 EXPECT_EQ(pAnimator->GetDuration(), pId[0] == 'c' ? 0 : 250) << pId;
                 EXPECT_EQ(pAnimator->GetTarget(), t.Find<ICaptureParam>("p"));
             }
         }},
        // Histories: their length, the paused state and its sub-object only when referenced.
        {R"X(<REQUIRED_OBJECTS object_ids="h;h.paused;g"/><PARAM id="p"/>
            <CURVE_FROM_PARAM_OVER_TIME id="h" param_id="p" paused="1" name="History"/>
            <SURFACE_FROM_CURVE_OVER_TIME id="g" curve_id="h"/>)X", true,
         true, {},
         [](F& t) {
             const IConstCaptureCurve* pHistory = t.Find<IConstCaptureCurve>("h");
             // No duration is given, so the history covers five seconds. Its x axis is in seconds
             // and runs from a negative minimum in the past.
             EXPECT_DOUBLE_EQ(pHistory->GetInfo().GetXInfo().GetMin(), -5);
             EXPECT_STREQ(pHistory->GetInfo().GetName(), "History");
             const IConstCaptureParam* pPaused = t.Find<IConstCaptureParam>("h.paused");
             ASSERT_NE(pPaused, nullptr);
             EXPECT_DOUBLE_EQ(pPaused->GetValue(), 1);
             // The paused attribute sets the switch's default as well as its value.
             EXPECT_DOUBLE_EQ(pPaused->GetInfo().GetDefault(), 1);
             // "h.paused" exists because REQUIRED_OBJECTS lists it; nothing refers to "g.paused",
             // so it is not made.
             EXPECT_FALSE(t.Has("g.paused"));
             EXPECT_DOUBLE_EQ(t.Find<IConstCaptureSurface>("g")->GetInfo().GetXInfo().GetMin(), -5);
         }},
        // A value param without its x param fails after registering; its curve link runs.
        {R"X(<REQUIRED_OBJECTS object_ids="v"/><CURVE id="c"/><CURVE_VALUE_PARAM id="v" curve_id="c"/>)X", true, false,
         {"Cannot create curve, an id field is missing."},
         [](F& t) {
             auto* pValue = dynamic_cast<const CCaptureCurveValueParam*>(t.Find<IConstCaptureParam>("v"));
             ASSERT_NE(pValue, nullptr);
             EXPECT_EQ(pValue->GetCurve(), t.Find<IConstCaptureCurve>("c"));
         }},
        {R"X(<REQUIRED_OBJECTS object_ids="v"/><SURFACE id="s"/><PARAM id="x"/>
            <SURFACE_VALUE_PARAM id="v" surface_id="s" x_param_id="x"/>)X", true,
         false, {"Cannot create surface, an id field is missing."}, [](F& t) { EXPECT_TRUE(t.Has("v")); }},
        // A taken id: CURVE fails but notes its sets, STRING succeeds, PARAM fails.
        {R"X(<REQUIRED_OBJECTS object_ids="x"/><STRING id="x"/><STRING id="x" exposed="1"/>)X", true, true, {kTaken},
         [](F& t) { EXPECT_TRUE(t.model.GetScriptExposedIds().Contains("x")); }},
        {R"X(<REQUIRED_OBJECTS object_ids="x"/><STRING id="x"/><CURVE id="x" persistent="1"/>)X", true, false, {kTaken},
         [](F& t) { EXPECT_NE(t.model.GetPersistentObjects().Find("x"), nullptr); }},
        {R"X(<REQUIRED_OBJECTS object_ids="x"/><STRING id="x"/><PARAM id="x" exposed="1"/>)X", true, false, {kTaken},
         [](F& t) { EXPECT_FALSE(t.model.GetScriptExposedIds().Contains("x")); }},
    };
    for (const SCase& each : cases)
    {
        SCOPED_TRACE(each.pBody);
        // Errors() reads the logs from the start, so messages of the row before would otherwise
        // count against this one.
        log.Clear();
        modelLog.Clear();
        EXPECT_EQ(Build(each.pBody, each.preParse), each.result);
        EXPECT_EQ(Errors(), each.errors);
        if (each.check)
            each.check(*this);
        // Comes after the check, which needs the built objects, and before the next row, which may
        // use the same ids and would otherwise find them taken.
        model.Clear();
    }
}

TEST_F(ModelValueElements, HistoryLengthsOutsideOneMillisecondToAnHourGiveFiveSeconds)
{
    // Durations are in milliseconds and the expected minimum is in seconds: 3600000 gives -3600
    // and 1 gives -0.001, so both ends of the range are accepted. Negative, zero and too large
    // values give -5 and let the build succeed.
    const std::pair<const char*, double> cases[] = {{"-5", -5}, {"0", -5}, {"2000000000", -5}, {"3600000", -3600},
                                                    {"1", -0.001}};
    for (const auto& [pDuration, min] : cases)
    {
        // Includes the end of the tag, so the same text closes both the curve and the surface
        // element and each is tested with the same duration.
        const std::string duration = std::string(" duration_ms=\"") + pDuration + "\"/>";
        ASSERT_TRUE(Build("<REQUIRED_OBJECTS object_ids=\"h;g\"/><PARAM id=\"p\"/>"
                          "<CURVE_FROM_PARAM_OVER_TIME id=\"h\" param_id=\"p\"" + duration +
                          "<SURFACE_FROM_CURVE_OVER_TIME id=\"g\" curve_id=\"h\"" + duration))
            << pDuration;
        EXPECT_DOUBLE_EQ(Find<IConstCaptureCurve>("h")->GetInfo().GetXInfo().GetMin(), min) << pDuration;
        EXPECT_DOUBLE_EQ(Find<IConstCaptureSurface>("g")->GetInfo().GetXInfo().GetMin(), min) << pDuration;
        model.Clear();
    }
}

// "max_bytes" bounds a string: a longer text is cut at the last character boundary within
// the bound, with one warning in the model's log; a bad bound fails the element.
TEST_F(ModelValueElements, AStringWithMaxBytesCutsLongerTextsAtACharacterBoundary)
{
    ASSERT_TRUE(Build(R"X(<REQUIRED_OBJECTS object_ids="s"/><STRING id="s" max_bytes="4"/>)X"));
    auto* pString = Find<Vantry::DataModel::Objects::ICaptureString>("s");
    ASSERT_NE(pString, nullptr);
    // The bound counts bytes, not characters. "ab" plus two two-byte characters is 6 bytes and
    // keeps one of them, 2 + 2 = 4. "ab" plus a three-byte character is 5 bytes; byte 4 falls
    // inside that character, so all of it goes and 2 bytes remain.
    const std::pair<const char*, const char*> cases[] = {
        {"abcd", "abcd"},                     // within the bound
        {"abcdef", "abcd"},                   // ASCII
        {"ab\xC3\xA9\xC3\xA9", "ab\xC3\xA9"}, // two-byte characters
        {"a\xE2\x82\xAC\x62", "a\xE2\x82\xAC"},  // three bytes end at the bound
        {"ab\xE2\x82\xAC", "ab"},             // three bytes cross it
        {"\xF0\x9F\x8E\xB5\x61", "\xF0\x9F\x8E\xB5"},
        {"a\xF0\x9F\x8E\xB5", "a"},
    };
    int cuts = 0;
    for (const auto& [pText, pStored] : cases)
    {
        // Emptied first so that the stored text must come from this row: "abcdef" is cut to the
        // same "abcd" that the row before it stored.
        pString->SetValue("");
        pString->SetValue(pText);
        EXPECT_STREQ(pString->GetValue(), pStored) << pText;
        // strlen counts bytes as the limit does. Six of the seven texts are longer than 4, so six
        // warnings are due; "abcd" fits exactly and gives none.
        if (std::strlen(pText) > 4)
            ++cuts;
    }
    Texts warnings;
    for (int i = 0; i < modelLog.GetEntriesCount(); ++i)
        if (modelLog.GetEntry(i).type == IMessageLog::kWarning)
            warnings.emplace_back(modelLog.GetEntry(i).text.GetString());
    // An ASSERT, because the next line reads the first element. That one comes from "abcdef", the
    // first text over the limit.
    ASSERT_EQ(static_cast<int>(warnings.size()), cuts);
    EXPECT_EQ(warnings[0], "String \"s\": a text of 6 bytes was cut to 4 bytes (the limit is 4).");
    model.Clear();

    for (const char* pBad : {"0", "-3", "many", "12x", ""})
    {
        // Clearing this log is enough: the model's log still holds the cut warnings, but Errors()
        // picks out errors only.
        log.Clear();
        EXPECT_FALSE(Build(std::string(R"X(<REQUIRED_OBJECTS object_ids="s"/><STRING id="s" max_bytes=")X") + pBad +
                           "\"/>"))
            << pBad;
        // The message quotes the attribute as written. "12x" is refused in spite of its leading
        // digits, and an empty attribute counts as a bad bound, not as a missing one.
        EXPECT_EQ(Errors(), Texts{std::string("String \"s\": max_bytes must be a whole number above 0, not \"") +
                                    pBad + "\"."})
            << pBad;
        model.Clear();
    }
}

TEST_F(ModelValueElements, AParamWhoseDescriptionFailsStaysRegisteredWithoutScript)
{
    CCommandEngineFactory engines;
    model.SetScriptEngineFactory(&engines);
    EXPECT_FALSE(Build(R"X(<REQUIRED_OBJECTS object_ids="p"/>)X"
                       R"X(<PARAM id="p" load_file_types="*.wav" on_value_changed_script="this.x = 1;"/>)X"));
    EXPECT_TRUE(Has("p"));
    // The script attribute is present and an engine is available, yet no command was requested,
    // because the element failed before reaching that step.
    EXPECT_EQ(engines.calls, Texts{});
    // The engine factory is local to this test while the model belongs to the fixture, so the
    // model is emptied and detached before the factory goes out of scope.
    model.Clear();
    model.SetScriptEngineFactory(nullptr);
}

TEST_F(ModelValueElements, TheValueChangedScriptRunsOnEachChangeUntilTheModelCloses)
{
    // Without an engine the param is made without a script.
    ASSERT_TRUE(Build(R"X(<REQUIRED_OBJECTS object_ids="p"/><PARAM id="p" max="9" on_value_changed_script="x"/>)X"));
    ASSERT_TRUE(Has("p"));
    model.Clear();

    CCommandEngineFactory engines;
    int runs = 0;
    engines.onRun = [&runs] { ++runs; };
    model.SetScriptEngineFactory(&engines);
    ASSERT_TRUE(
        Build(R"X(<REQUIRED_OBJECTS object_ids="p"/><PARAM id="p" max="9" on_value_changed_script="this = 1;"/>)X"));
    // The command is created once, during the build, with the script text and the param's id as
    // its name.
    EXPECT_EQ(engines.calls, Texts{"this = 1;|p"});
    auto* pParam = Find<ICaptureParam>("p");
    pParam->SetValue(2);
    pParam->SetValue(3);
    pParam->SetValue(3);
    // Two runs for three calls: setting 3 a second time changes nothing. Building the param did
    // not run the script either.
    EXPECT_EQ(runs, 2);
    // After this the param still exists and takes the value 4, but the script no longer follows
    // it.
    model.DisconnectAll();
    pParam->SetValue(4);
    EXPECT_EQ(runs, 2);
    model.Clear();

    // A template build makes the param without a script.
    {
        CSkinModelFactory factory(&log, &parser, &model, nullptr);
        // Added by hand because no pre-parse collects ids here, and a param whose id is
        // unreferenced would not be made.
        model.GetReferencedIds().AddId("q");
        factory.CreateBuiltInObjects(TestSupport::Attributes({}), true);
        factory.RegisterElementHandlers();
        // Must match the root of the document below, which is written directly because the
        // fixture's Write would wrap it in MODEL.
        parser.SetRootElementName("ITEM");
        const std::string path =
            m_Documents.Write(R"X(<ITEM><PARAM id="q" max="9" on_value_changed_script="this = 2;"/></ITEM>)X");
        ASSERT_TRUE(parser.ParseFile(path.c_str()));
    }
    EXPECT_TRUE(Has("q"));
    // The one call is left from the earlier build, so the template build added none.
    EXPECT_EQ(engines.calls.size(), 1U);
    model.Clear();
    model.SetScriptEngineFactory(nullptr);
}

TEST_F(ModelValueElements, AFormulaLetsGoOfACollectionItemThatIsRemoved)
{
    // The test keeps ownership and lends the model a raw pointer, so the object must leave the
    // model before it is destroyed.
    auto pGain = std::make_unique<CCaptureParam>();
    pGain->GetDescription().SetMax(10);
    Vantry::AppEngine::CSkinModelExposure itemOnly;
    itemOnly.AddId("coll[1].gain");
    // Registered before the build so that the formula finds the name "coll[1].gain" when it binds
    // its parameters.
    model.AddConcreteParam("coll[1].gain", pGain.get(), &itemOnly, 0);
    ASSERT_TRUE(Build(R"X(<REQUIRED_OBJECTS object_ids="f"/><FORMULA_PARAM id="f" formula="coll[1].gain * 2"/>)X"));
    const IConstCaptureParam* pFormula = Find<IConstCaptureParam>("f");
    ASSERT_NE(pFormula, nullptr);
    CFunctionCommand ended;
    pFormula->GetEndCaptureEvent().AddListener(&ended);
    pGain->SetValue(3);
    EXPECT_DOUBLE_EQ(pFormula->GetValue(), 6);
    // Left open on purpose: no matching end follows, so the formula has to end the capture itself
    // when its source is removed.
    pGain->BeginCapture();

    // The item goes as a collection's count drops: out of the registry, then destroyed.
    model.RemoveObject("coll[1].gain");
    EXPECT_EQ(ended.GetRuns(), 1);
    pGain.reset();
    // The formula keeps its last result, 3 * 2 = 6, and no longer reads the destroyed param.
    EXPECT_DOUBLE_EQ(pFormula->GetValue(), 6);
    // The listener is a local object, so it is taken off before it goes out of scope.
    pFormula->GetEndCaptureEvent().RemoveAllListeners(&ended);
    model.Clear();
}

TEST_F(ModelValueElements, AHistoryRecordsOnTheModelsTimerUntilItsPausedSwitchIsSet)
{
    ASSERT_TRUE(Build(R"X(<REQUIRED_OBJECTS object_ids="h;h.paused"/><PARAM id="p" max="9"/>
                          <CURVE_FROM_PARAM_OVER_TIME id="h" param_id="p" duration_ms="1000"/>)X"));
    ASSERT_EQ(timer.GetTimerCount(), 1U);
    EXPECT_EQ(timer.GetPeriod(), 50);
    auto* pParam = Find<ICaptureParam>("p");
    const IConstCaptureCurve* pHistory = Find<IConstCaptureCurve>("h");
    auto* pPaused = Find<ICaptureParam>("h.paused");
    ASSERT_NE(pPaused, nullptr);
    EXPECT_DOUBLE_EQ(pPaused->GetValue(), 0);
    pParam->SetValue(4);
    TestSupport::AdvanceAndTick(timer, 50, 3);
    // The newest sample sits at x = 0, the right end of the axis, so this reads the value recorded
    // last.
    EXPECT_DOUBLE_EQ(pHistory->GetValue().GetValue(0), 4);
    // Paused before the param changes, so the ticks that follow must not record the 7 and the
    // newest sample stays 4.
    pPaused->SetValue(1);
    pParam->SetValue(7);
    TestSupport::AdvanceAndTick(timer, 50, 3);
    EXPECT_DOUBLE_EQ(pHistory->GetValue().GetValue(0), 4);
    // Once resumed, the history picks up the param's current value with the next ticks, although
    // the change to 7 happened during the pause.
    pPaused->SetValue(0);
    TestSupport::AdvanceAndTick(timer, 50, 3);
    EXPECT_DOUBLE_EQ(pHistory->GetValue().GetValue(0), 7);
}

TEST_F(ModelValueElements, TheAnimatorMovesItsParamOnTheModelsTimer)
{
    ASSERT_TRUE(Build(R"X(<REQUIRED_OBJECTS object_ids="a"/><PARAM id="p" max="10"/>
                          <PARAM_ANIMATOR id="a" param_id="p" duration_ms="100"/>)X"));
    // The param is not listed in REQUIRED_OBJECTS; being named by param_id is enough to have it
    // built.
    auto* pParam = Find<ICaptureParam>("p");
    auto* pAnimator = Find<ICaptureParam>("a");
    pAnimator->SetValue(10);
    // Setting the animator only gives it a goal. The param must not jump to 10 before the timer
    // has ticked.
    EXPECT_LT(pParam->GetValue(), 10);
    ASSERT_EQ(timer.GetTimerCount(), 1U);
    TestSupport::AdvanceAndTick(timer, 50);
    // Halfway through the 100 ms the param is halfway from 0 to 10, so the movement is linear; the
    // second tick completes it at exactly 10.
    EXPECT_DOUBLE_EQ(pParam->GetValue(), 5);
    TestSupport::AdvanceAndTick(timer, 50);
    EXPECT_DOUBLE_EQ(pParam->GetValue(), 10);
}
