/*
 * Exercises the link elements of a model document, from parsing to the values that arrive at their
 * targets. A test hands elements to Build, which writes them to a file and lets the factory parse
 * it into the fixture's model; the test then changes source objects and reads the targets. Values
 * set before Build show what a link does at the start, values set afterwards what it does on a
 * change. Reset must come between two documents in one test. The last test drives a link object
 * directly, without a document.
 */
#include "DataModel/Links/LinksTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "Support/MessageLogTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/Core/TIReturnCommand.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CMultipleCaptureStringLink.h"
#include "Vantry/Math/CConstantFunction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelExposure;
using Vantry::AppEngine::CSkinModelFactory;
using Vantry::AppEngine::CSkinParser;
using Vantry::Core::IMessageLog;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::DataModel::Objects::CCaptureCurve;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureString;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::Runtime::QueryInterfaceAs;
using TestSupport::Messages;
using VantryTest::SetUpRealParam;

namespace {

using Texts = std::vector<std::string>;

// Runs a function as a post-build command.
class CCheckCommand : public Vantry::Core::TIReturnCommand<bool>
{
public:
    explicit CCheckCommand(std::function<void()> check) : m_Check(std::move(check)) {}
    bool Execute() override
    {
        m_Check();
        return true;
    }

private:
    std::function<void()> m_Check;
};

class ModelFactoryLinks : public ::testing::Test
{
protected:
    ModelFactoryLinks()
    {
        m_Folder = m_TemporaryFolder.Path();
        for (CCaptureParam* pParam : {&a, &b, &c, &d})
            SetUpRealParam(*pParam, -10.0, 10.0, 0.0);
        RegisterAll();
    }
    // Clears the model in the destructor's body, while the objects registered in it and the
    // members declared after it are still alive.
    ~ModelFactoryLinks() override { model.Clear(); }

    // A separate void function because a fatal assertion returns from its function, which a
    // constructor does not allow. The model gets a plain pointer; the caller keeps the object.
    void Register(const char* pId, ICaptureParam* pParam)
    {
        m_Ids.AddId(pId);
        ASSERT_TRUE(model.AddParam(pId, pParam, &m_Ids, 0));
    }
    void RegisterAll()
    {
        Register("a", &a);
        Register("b", &b);
        Register("c", &c);
        Register("d", &d);
        for (auto [pId, pString] : {std::pair{"s1", &s1}, std::pair{"s2", &s2}, std::pair{"st", &st}})
        {
            m_Ids.AddId(pId);
            ASSERT_TRUE(model.AddString(pId, pString, &m_Ids, 0));
        }
        for (auto [pId, pCurve] : {std::pair{"k1", &k1}, std::pair{"k2", &k2}, std::pair{"kt", &kt}})
        {
            m_Ids.AddId(pId);
            ASSERT_TRUE(model.AddCurve(pId, pCurve, &m_Ids, 0));
        }
    }
    // Closes the model and registers the test's objects again, for the next document.
    void Reset()
    {
        // The model is cleared before the values go back to zero, so the previous document's links
        // cannot act on the zeros. Ranges, units, strings and curves stay as they were left.
        model.Clear();
        log.Clear();
        modelLog.Clear();
        for (CCaptureParam* pParam : {&a, &b, &c, &d})
            pParam->SetValue(0.0);
        RegisterAll();
    }

    // Builds the model from the elements (both passes).
    bool Build(const std::string& elements)
    {
        const std::string path = m_Folder + "/model" + std::to_string(m_nFiles++) + ".xml";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the factory opens it.
        std::ofstream(path) << "<MODEL>" << elements << "</MODEL>";
        return factory.ParseModel(path.c_str(), true);
    }
    // Gives the front entry of the errors in log, or an empty string without errors. What the
    // model itself reports goes to modelLog and does not show here.
    std::string LastError() const
    {
        const Texts errors = Messages(log, IMessageLog::kError);
        return errors.empty() ? std::string() : errors.front();
    }

    DarwinDrivenClockScope clock;
    TestSupport::CHeldInvoker invoker;
    TestSupport::CHandTimerSource timer;
    CMemMessageLog log;
    CMemMessageLog modelLog;
    CSkinParser parser{&log};
    CCaptureParam a;
    CCaptureParam b;
    CCaptureParam c;
    CCaptureParam d;
    CCaptureString s1{"ab"};
    CCaptureString s2{"cd"};
    CCaptureString st;
    CCaptureCurve k1{new Vantry::Math::CConstantFunction(1.0)};
    CCaptureCurve k2{new Vantry::Math::CConstantFunction(2.0)};
    CCaptureCurve kt;
    CSkinModel model{&timer, &invoker, nullptr, &modelLog};
    CSkinModelFactory factory{&log, &parser, &model, nullptr};

private:
    CSkinModelExposure m_Ids;
    TestSupport::CTemporaryFolder m_TemporaryFolder{"links"};
    std::string m_Folder;
    int m_nFiles = 0;
};

} // namespace

// With both ends absent a param link names the to attribute, and an empty from counts as missing.
// b stays 0 although a was 3 during the build.
TEST_F(ModelFactoryLinks, AMissingEndFailsTheElementAndNamesTheEnd)
{
    struct Case
    {
        const char* pElement;
        const char* pMessage;
    };
    const Case cases[] = {
        {"<PARAM_LINK/>", "PARAM_LINK: invalid link, missing to attribute."},
        {"<PARAM_LINK from=\"a\"/>", "PARAM_LINK: invalid link, missing to attribute."},
        {"<STRING_LINK to=\"st\"/>", "STRING_LINK: invalid link, missing from attribute."},
        {"<PARAM_MULTI_LINK to=\"b\" from=\"\"/>", "PARAM_MULTI_LINK: invalid link, missing from attribute."},
        {"<PARAM_CONNECTION id1=\"a\"/>", "PARAM_CONNECTION: invalid connection, missing id2 attribute."},
        {"<PARAM_CONNECTION id2=\"b\"/>", "PARAM_CONNECTION: invalid connection, missing id1 attribute."},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.pElement);
        Reset();
        a.SetValue(3.0);
        EXPECT_FALSE(Build(each.pElement));
        EXPECT_EQ(LastError(), each.pMessage);
        EXPECT_EQ(b.GetValue(), 0.0);
    }
}

// a is 3 during the build; then b is set to 1 and a to 4. In diff mode b gets the change added, 1
// + (4 - 3) = 2, while a plain link copies 4 and a disabled one leaves 1. Modify and Diff with a
// capital act like an absent attribute.
TEST_F(ModelFactoryLinks, ParamLinkSettingsCompareTheirWordsExactly)
{
    struct Case
    {
        const char* pAttributes;
        bool built;
        double afterBuild;
        double afterChange; // a set to 4, b having been set to 1 after the build
        const char* pError;
    };
    // A formula wins over a response curve: x*2 gives 6 and 8, not squares. The square of 4 is 16,
    // which b's range cuts to 10. An invalid formula fails the build, yet the link still copies 3
    // and 4 plainly, without falling back on the response curve.
    const Case cases[] = {
        {"", true, 3.0, 4.0, ""},
        {"trigger_condition=\"Modify\"", true, 3.0, 4.0, ""},
        {"trigger_condition=\"modify\"", true, 0.0, 4.0, ""},
        {"mode=\"Diff\"", true, 3.0, 4.0, ""},
        {"mode=\"diff\"", true, 0.0, 2.0, ""},
        {"formula=\"x*2\" response_curve=\"square\"", true, 6.0, 8.0, ""},
        {"response_curve=\"square\"", true, 9.0, 10.0, ""},
        {"formula=\"y+1\" variable=\"y\"", true, 4.0, 5.0, ""},
        {"formula=\"y+1\"", false, 3.0, 4.0, "Cannot create curve for link, invalid formula."},
        {"formula=\"x+\" response_curve=\"square\"", false, 3.0, 4.0,
         "Cannot create curve for link, invalid formula."},
        {"enabled=\"no\"", true, 3.0, 4.0, ""},
        {"enabled=\"0\"", true, 0.0, 1.0, ""},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.pAttributes);
        Reset();
        a.SetValue(3.0);
        EXPECT_EQ(Build(std::string("<PARAM_LINK from=\"a\" to=\"b\" ") + each.pAttributes + "/>"), each.built);
        EXPECT_EQ(LastError(), each.pError);
        EXPECT_DOUBLE_EQ(b.GetValue(), each.afterBuild);
        b.SetValue(1.0);
        a.SetValue(4.0);
        EXPECT_DOUBLE_EQ(b.GetValue(), each.afterChange);
    }
}

// The word "no" leaves propagation on, so b joins a's gesture in that case. Ending the gesture
// releases b again.
TEST_F(ModelFactoryLinks, CapturePropagationIsOffOnlyForFalseOrZero)
{
    for (const char* pValue : {"no", "false", "0"})
    {
        SCOPED_TRACE(pValue);
        Reset();
        ASSERT_TRUE(Build(std::string("<PARAM_LINK from=\"a\" to=\"b\" capture_enabled=\"") + pValue + "\"/>"));
        a.BeginCapture();
        EXPECT_EQ(b.IsCapturing(), std::string(pValue) == "no");
        a.EndCapture();
        EXPECT_FALSE(b.IsCapturing());
    }
}

// The third element's reference to l.mode brings that param into being, although it stands after
// the link it names. Nothing refers to k.mode, so its look-up gives null.
TEST_F(ModelFactoryLinks, TheModeParamIsMadeOnlyWhenReferencedAndSwitchesTheLink)
{
    ASSERT_TRUE(Build("<PARAM_LINK id=\"l\" from=\"a\" to=\"b\" mode.name=\"Mode\"/>"
                      "<PARAM_LINK id=\"k\" from=\"a\" to=\"d\"/>"
                      "<PARAM_LINK from=\"l.mode\" to=\"c\"/>"));
    EXPECT_EQ(model.GetObjects().FindObject("k.mode"), nullptr);
    auto* pMode = QueryInterfaceAs<ICaptureParam>(model.GetObjects().FindObject("l.mode"));
    ASSERT_NE(pMode, nullptr);
    EXPECT_STREQ(pMode->GetInfo().GetName(), "Mode");
    EXPECT_EQ(pMode->GetValue(), 0.0);
    EXPECT_STREQ(pMode->GetInfo().GetValueToText()->ValueToText(0.0).GetString(), "normal");
    EXPECT_STREQ(pMode->GetInfo().GetValueToText()->ValueToText(1.0).GetString(), "diff");
    pMode->SetValue(1.0);
    EXPECT_EQ(pMode->GetValue(), 1.0);
    EXPECT_EQ(c.GetValue(), 1.0) << "the mode param announces its change";
    // a goes from 0 to 2 while b holds 5, so diff mode gives 5 + 2 = 7. Link k is unaffected by
    // l's mode and copies 2 to d.
    b.SetValue(5.0);
    a.SetValue(2.0);
    EXPECT_EQ(b.GetValue(), 7.0) << "diff mode adds the change";
    EXPECT_EQ(d.GetValue(), 2.0);
}

// The empty id fails the build and is reported in the model's log, with nothing before the colon
// because the id has no text. The link still averages a and c: (2 + 4) / 2 = 3.
TEST_F(ModelFactoryLinks, AnEmptyIdOfAMultiLinkFailsAtLinkTimeAndTheOthersAreAdded)
{
    a.SetValue(2.0);
    c.SetValue(4.0);
    EXPECT_FALSE(Build("<PARAM_MULTI_LINK from=\"a;;c\" to=\"b\"/>"));
    EXPECT_EQ(Messages(modelLog, IMessageLog::kError), Texts{": Unknown identifier (object does not exist)."});
    EXPECT_EQ(b.GetValue(), 3.0);
}

// A comparison has to hold along the whole list. For a;c;d, 1 is less than 2 but 2 is not less
// than 2, so the strict form gives 0 and the "or equal" form 1. A single source has nothing to
// fail against and gives 1. An absent function, or an unknown word such as Max, means the average,
// 5 / 3.
TEST_F(ModelFactoryLinks, MuxFunctionsCombineTheSourcesInLinkOrder)
{
    struct Case
    {
        const char* pFrom;
        const char* pMux;
        double expected;
    };
    // a = 1, c = 2, d = 2.
    const Case cases[] = {
        {"a;c;d", "<", 0.0},     {"a;c;d", "<=", 1.0}, {"a", "<", 1.0},        {"a", "<=", 1.0},
        {"a;c", "-max", -2.0},   {"d;a", ">", 1.0},    {"c;d", "=", 1.0},      {"a;c;d", "average", 5.0 / 3.0},
        {"a;c;d", nullptr, 5.0 / 3.0}, {"a;c;d", "max", 2.0}, {"a;c;d", "-min", -1.0}, {"a;c;d", "Max", 5.0 / 3.0},
    };
    for (const Case& each : cases)
    {
        SCOPED_TRACE(std::string(each.pFrom) + " " + (each.pMux ? each.pMux : "(absent)"));
        Reset();
        a.SetValue(1.0);
        c.SetValue(2.0);
        d.SetValue(2.0);
        std::string mux = each.pMux ? std::string(" mux_function=\"") + each.pMux + "\"" : "";
        // XML forbids a raw less-than sign in an attribute value. The replacement contains none,
        // so the search from the start ends after the last one is replaced.
        for (size_t at = mux.find('<'); at != std::string::npos; at = mux.find('<'))
            mux.replace(at, 1, "&lt;");
        ASSERT_TRUE(Build(std::string("<PARAM_MULTI_LINK from=\"") + each.pFrom + "\" to=\"b\"" + mux + "/>"));
        EXPECT_DOUBLE_EQ(b.GetValue(), each.expected);
    }
}

// As a float the bound becomes about 0.1000000015. The double 0.1 is just below it and is held
// back; 0.100000002 is above it and passes.
TEST_F(ModelFactoryLinks, ATriggerBoundIsReadAsAFloat)
{
    ASSERT_TRUE(Build("<PARAM_MULTI_LINK from=\"a\" to=\"b\" trigger_condition=\"modify\" trigger_min=\"0.1\"/>"));
    a.SetValue(0.1);
    EXPECT_EQ(b.GetValue(), 0.0) << "0.1 lies below the float nearest to 0.1";
    a.SetValue(0.100000002);
    EXPECT_EQ(b.GetValue(), 0.100000002);
}

// For curves, max gives the sum 1 + 2 = 3, just as + does, and not the larger value 2. Order
// counts for the others: 1 - 2 = -1 and 1 / 2 = 0.5.
TEST_F(ModelFactoryLinks, CurveAndStringMultiLinks)
{
    struct Case
    {
        const char* pMux;
        double expected;
    };
    for (const Case& each : {Case{"max", 3.0}, Case{"+", 3.0}, Case{"-", -1.0}, Case{"*", 2.0}, Case{"/", 0.5}})
    {
        SCOPED_TRACE(each.pMux);
        Reset();
        ASSERT_TRUE(Build(std::string("<CURVE_MULTI_LINK from=\"k1;k2\" to=\"kt\" mux_function=\"") + each.pMux +
                          "\"/>"));
        EXPECT_DOUBLE_EQ(kt.GetValue().GetValue(0.0), each.expected);
    }
    // Reset leaves st alone, so the three texts expected below differ from one another to show
    // that the new link wrote.
    Reset();
    ASSERT_TRUE(Build("<STRING_MULTI_LINK from=\"s1;s2\" to=\"st\"/>"));
    EXPECT_STREQ(st.GetValue(), "abcd");
    Reset();
    ASSERT_TRUE(Build("<STRING_MULTI_LINK from=\"s1;s2\" to=\"st\" separator=\", \"/>"));
    EXPECT_STREQ(st.GetValue(), "ab, cd");
    Reset();
    ASSERT_TRUE(Build("<STRING_LINK from=\"s2\" to=\"st\"/>"));
    EXPECT_STREQ(st.GetValue(), "cd");
}

// A negative duration does not mean an immediate jump: after the first step b is strictly between
// 0 and 5, and after the later steps exactly 5. A duration of zero arrives within one step.
TEST_F(ModelFactoryLinks, AnAnimatedLinkMovesOverItsDurationOnTheModelsTimer)
{
    ASSERT_TRUE(Build("<PARAM_ANIMATED_LINK from=\"a\" to=\"b\" duration_ms=\"-1\" refresh_time_ms=\"50\"/>"));
    a.SetValue(5.0);
    TestSupport::AdvanceAndTick(timer, 50);
    EXPECT_GT(b.GetValue(), 0.0);
    EXPECT_LT(b.GetValue(), 5.0);
    TestSupport::AdvanceAndTick(timer, 50, 5);
    EXPECT_EQ(b.GetValue(), 5.0);

    Reset();
    ASSERT_TRUE(Build("<PARAM_ANIMATED_LINK from=\"a\" to=\"b\" duration_ms=\"0\"/>"));
    a.SetValue(5.0);
    TestSupport::AdvanceAndTick(timer, 50);
    EXPECT_EQ(b.GetValue(), 5.0);
}

// The source's unit follows the formatted number, giving 2.50 dB. A format that is not accepted
// costs one warning but does not fail the build.
TEST_F(ModelFactoryLinks, AParamToStringLinkWritesTheValueThroughItsFormat)
{
    a.GetDescription().SetUnit("dB");
    a.SetValue(2.5);
    ASSERT_TRUE(Build("<PARAM_TO_STRING_LINK from=\"a\" to=\"st\" value_format=\".2\"/>"));
    EXPECT_STREQ(st.GetValue(), "2.50 dB");
    Reset();
    EXPECT_TRUE(Build("<PARAM_TO_STRING_LINK from=\"a\" to=\"st\" value_format=\"x\"/>"));
    EXPECT_EQ(Messages(log, IMessageLog::kWarning).size(), 1U);
}

TEST_F(ModelFactoryLinks, ALinkWritesNothingWhileTheModelIsDisabled)
{
    a.SetValue(3.0);
    double atLinkTime = -1.0;
    // Runs inside Build but before the links write, so it reads 0 from b, which is 3 once Build
    // returns. The start value of -1 would reveal a command that never ran.
    factory.AddPostBuildCommand(new CCheckCommand([&] { atLinkTime = b.GetValue(); }));
    ASSERT_TRUE(Build("<PARAM_LINK from=\"a\" to=\"b\"/><PARAM_LINK from=\"a\" to=\"c\" trigger_condition=\"modify\"/>"));
    EXPECT_EQ(atLinkTime, 0.0);
    EXPECT_EQ(b.GetValue(), 3.0);
    model.SetEnabled(false);
    a.SetValue(5.0);
    EXPECT_EQ(b.GetValue(), 3.0);
    EXPECT_EQ(c.GetValue(), 0.0);
    // Enabling makes the plain link catch up with the 5 it missed. The change to a happened while
    // the model was off, so the link triggered on modify writes nothing until a moves again.
    model.SetEnabled(true);
    EXPECT_EQ(b.GetValue(), 5.0);
    EXPECT_EQ(c.GetValue(), 0.0) << "trigger on modify waits for a change";
    a.SetValue(6.0);
    EXPECT_EQ(c.GetValue(), 6.0);
}

TEST_F(ModelFactoryLinks, AConnectionMapsBothWaysAndConstrainedMapsAClampedValueBack)
{
    SetUpRealParam(b, 0.0, 5.0, 0.0);
    SetUpRealParam(d, 0.0, 5.0, 0.0);
    ASSERT_TRUE(Build("<PARAM_CONNECTION id1=\"a\" id2=\"b\"/>"
                      "<PARAM_CONNECTION id1=\"c\" id2=\"d\" constraint=\"false\"/>"));
    a.SetValue(3.0);
    EXPECT_EQ(b.GetValue(), 3.0);
    b.SetValue(4.0);
    EXPECT_EQ(a.GetValue(), 4.0);
    // b cannot exceed 5, and the constrained connection writes that clamped value back, so a ends
    // at 5 rather than 8. With constraint set to false, c keeps its 8 while d stops at 5.
    a.SetValue(8.0);
    EXPECT_EQ(b.GetValue(), 5.0);
    EXPECT_EQ(a.GetValue(), 5.0);
    c.SetValue(8.0);
    EXPECT_EQ(d.GetValue(), 5.0);
    EXPECT_EQ(c.GetValue(), 8.0);
}

// The two collection params serve as link source, link target, connection end and multi link
// members. At first d is the average of 3 and 1, which is 2.
TEST_F(ModelFactoryLinks, RemovedCollectionItemsLeaveEveryKindOfLink)
{
    auto pGain = std::make_unique<CCaptureParam>();
    auto pOut = std::make_unique<CCaptureParam>();
    SetUpRealParam(*pGain, -10.0, 10.0, 1.0);
    SetUpRealParam(*pOut, -10.0, 10.0, 0.0);
    Register("coll[1].gain", pGain.get());
    Register("coll[1].out", pOut.get());
    a.SetValue(3.0);
    ASSERT_TRUE(Build("<PARAM_LINK from=\"coll[1].gain\" to=\"b\"/>"
                      "<PARAM_LINK from=\"a\" to=\"coll[1].out\"/>"
                      "<PARAM_CONNECTION id1=\"coll[1].gain\" id2=\"c\"/>"
                      "<PARAM_MULTI_LINK from=\"a;coll[1].gain\" to=\"coll[1].out;d\"/>"));
    EXPECT_EQ(d.GetValue(), 2.0);
    // As a collection item's teardown does: the ids go, then the objects.
    model.RemoveObject("coll[1].gain");
    model.RemoveObject("coll[1].out");
    // From here the objects are freed, so a link still holding a pointer to one would touch dead
    // memory in the writes and the re-enabling below.
    pGain.reset();
    pOut.reset();
    a.SetValue(5.0);
    EXPECT_EQ(d.GetValue(), 5.0) << "the multi link combines its remaining source";
    c.SetValue(1.0);
    b.SetValue(2.0);
    model.SetEnabled(false);
    model.SetEnabled(true);
    EXPECT_EQ(d.GetValue(), 5.0);
    model.Clear();
}

// b is both source and target. A gesture on a reaches b and c; one on b reaches c but not a, which
// is no target.
TEST_F(ModelFactoryLinks, AMultiLinkPassesAGestureOnToEveryOtherTarget)
{
    ASSERT_TRUE(Build("<PARAM_MULTI_LINK from=\"a;b\" to=\"b;c\"/>"));
    a.BeginCapture();
    EXPECT_TRUE(b.IsCapturing());
    EXPECT_TRUE(c.IsCapturing());
    a.EndCapture();
    EXPECT_FALSE(b.IsCapturing());
    EXPECT_FALSE(c.IsCapturing());
    b.BeginCapture();
    EXPECT_TRUE(c.IsCapturing());
    EXPECT_FALSE(a.IsCapturing());
    b.EndCapture();
    EXPECT_FALSE(c.IsCapturing());
}

// A source may be added twice, and the text follows the order of adding: ab, cd, ab. Removing s1
// drops its first entry and leaves s2 then s1, hence cdx. Null and non-members change nothing.
TEST_F(ModelFactoryLinks, RemovingAMultiLinkMemberTakesOnlyItsFirstEntry)
{
    Vantry::DataModel::Objects::CMultipleCaptureStringLink link;
    link.SetEnabled(true);
    link.AddSource(&s1);
    link.AddSource(&s2);
    link.AddSource(&s1);
    link.AddTarget(&st);
    EXPECT_STREQ(st.GetValue(), "abcdab");
    link.RemoveSource(&s1);
    link.RemoveSource(nullptr);
    link.RemoveTarget(&s2);
    EXPECT_EQ(link.GetSourcesCount(), 2);
    EXPECT_EQ(link.GetTargetsCount(), 1);
    s1.SetValue("x");
    EXPECT_STREQ(st.GetValue(), "cdx");
    link.RemoveTarget(&st);
    EXPECT_EQ(link.GetTargetsCount(), 0);
    link.RemoveSource(&s1);
    link.RemoveSource(&s2);
    EXPECT_EQ(link.GetSourcesCount(), 0);
    s2.SetValue("y");
    EXPECT_STREQ(st.GetValue(), "cdx");
}
