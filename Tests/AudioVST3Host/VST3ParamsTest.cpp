// The parameters of a hosted VST3 controller as model params: which ones are exposed, the
// values and ids kept for the audio side, setting values with and without events, capture,
// types, texts and ranges through the controller, and what is left after Disconnect.

#include "AudioVST3Host/VST3HostTestSupport.h"

#include "Vantry/Audio/VST3Host/CVST3ComponentHandler.h"
#include "Vantry/Audio/VST3Host/CVST3HostParamsAdapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace VST3ParamsTest {

using namespace VST3HostTest;
using Vantry::Audio::VST3Host::CVST3ComponentHandler;
using Vantry::Audio::VST3Host::CVST3HostParamsAdapter;
using VST3ModuleTest::HasCall;
using Steinberg::Vst::kNoParamId;
using Steinberg::Vst::ParameterInfo;

constexpr int32_t kVST3ParamsAutomate = ParameterInfo::kCanAutomate;

// Parameters P0 to P9 (count of them) with ids 10 + i, default i / 20 and no steps; the
// indexes given are automatable.
std::vector<TestVST3Parameter> VST3ParamsNumbered(int count, const std::vector<int>& automatable)
{
    // There are ten titles, so count must not exceed 10. The literals are static, which keeps the
    // title pointers valid after the function returns.
    static const char* const kTitles[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"};
    std::vector<TestVST3Parameter> parameters;
    for (int i = 0; i < count; ++i)
    {
        int32_t flags = 0;
        for (int index : automatable)
            flags |= index == i ? kVST3ParamsAutomate : 0;
        // Ids start at 10 so that an id taken for an index shows up: index 2 has id 12 and default
        // 0.1.
        parameters.push_back({static_cast<uint32_t>(10 + i), kTitles[i], "", "", 0, i / 20.0, 0, flags});
    }
    return parameters;
}

// "Level" 1 (real, default 0.25, "dB"), "Steps" 2 (5 steps, default 0.4), "Switch" 3 (one step).
const std::vector<TestVST3Parameter> kVST3ParamsThree = {
    {1, "Level", "Lv", "dB", 0, 0.25, 0, kVST3ParamsAutomate},
    {2, "Steps", "St", "", 5, 0.4, 0, kVST3ParamsAutomate},
    {3, "Switch", "Sw", "", 1, 0.0, 0, kVST3ParamsAutomate},
};

TEST(VST3Params, ExposedUpToTheLastAutomatableParameter)
{
    // The last automatable index is 5, so indexes 0 to 5 are exposed, including those in between
    // that can't be automated. A model index therefore equals the controller's index.
    CTestVST3Controller controller(VST3ParamsNumbered(10, {2, 5}));
    CVST3HostParamsAdapter params(controller.Get());
    EXPECT_EQ(params.GetParamCount(), 10);
    ASSERT_EQ(params.GetCount(), 6);
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_STREQ(params.GetAt(k).GetInfo().GetName(), ("P" + std::to_string(k)).c_str());
        EXPECT_DOUBLE_EQ(params.GetAt(k).GetValue(), k / 20.0) << k;
    }
    // The ids and values for the audio side cover all ten parameters, also 6 to 9, which are not
    // exposed.
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(params.GetParamId(i), static_cast<uint32_t>(10 + i));
        EXPECT_DOUBLE_EQ(params.GetParamValue(i), i / 20.0);
    }
    // The lookup takes an id and finds automatable parameters only. Id 13 belongs to index 3,
    // which is exposed but not automatable, and id 18 to index 8, which is neither.
    EXPECT_EQ(params.FindAutomatableIndex(12), 2);
    EXPECT_EQ(params.FindAutomatableIndex(15), 5);
    EXPECT_EQ(params.FindAutomatableIndex(13), -1);
    EXPECT_EQ(params.FindAutomatableIndex(18), -1);
    // Indexes outside 0 to 9 are answered with kNoParamId or 0.
    EXPECT_EQ(params.GetParamId(10), kNoParamId);
    EXPECT_EQ(params.GetParamValue(-1), 0.0);
}

TEST(VST3Params, NoAutomatableParameterExposesNone)
{
    CTestVST3Controller controller(VST3ParamsNumbered(4, {}));
    CVST3HostParamsAdapter params(controller.Get());
    EXPECT_EQ(params.GetCount(), 0);
    // Exposing nothing doesn't empty the lists for the audio side: all four ids, 10 to 13, can
    // still be read.
    EXPECT_EQ(params.GetParamCount(), 4);
    EXPECT_EQ(params.GetParamId(3), 13u);
    EXPECT_DOUBLE_EQ(params.GetParamValue(3), 3 / 20.0);
}

TEST(VST3Params, WithoutControllerEmpty)
{
    CVST3HostParamsAdapter params(nullptr);
    EXPECT_EQ(params.GetCount(), 0);
    EXPECT_EQ(params.GetParamCount(), 0);
    EXPECT_EQ(params.GetParamId(0), kNoParamId);
    // With no controller there is no parameter with id 1, so the edit has no effect, and
    // Disconnect has nothing to let go of.
    params.OnPerformEdit(1, 0.5);
    params.Disconnect();
}

TEST(VST3Params, SetValueOnlyWhenTheControllerHoldsAnother)
{
    CTestVST3Controller controller(kVST3ParamsThree);
    CVST3EventCount changes;
    CVST3HostParamsAdapter params(controller.Get());
    auto& steps = params.GetAt(1);
    changes.Watch(steps.GetValueChangedEvent());

    controller.Module().ClearCalls();
    // "Steps" has 5 steps and the normalized default 0.4, so its plain value is 0.4 x 5 = 2.
    // Setting 2 changes nothing and must neither reach the controller nor raise an event.
    steps.SetValue(2.0);
    EXPECT_EQ(changes.Count(), 0);
    EXPECT_FALSE(HasCall(controller.Module().Calls(), "Test Analyser Controller.setParamNormalized 2 0.4"));

    // A plain 3 becomes 3 / 5 = 0.6 for the controller. GetParamValue returns this normalized
    // value, while GetValue returns the plain 3.
    steps.SetValue(3.0);
    EXPECT_EQ(changes.Count(), 1);
    EXPECT_TRUE(HasCall(controller.Module().Calls(), "Test Analyser Controller.setParamNormalized 2 0.6"));
    EXPECT_DOUBLE_EQ(params.GetParamValue(1), 0.6);
    EXPECT_DOUBLE_EQ(steps.GetValue(), 3.0);
}

TEST(VST3Params, EditReportedInsideTheHostsSetRaisesOneEvent)
{
    CTestVST3Controller controller(kVST3ParamsThree);
    CVST3EventCount changes;
    CVST3HostParamsAdapter params(controller.Get());
    // The test owns the reference that comes with new and gives it up with release() at the end.
    auto* handler = new CVST3ComponentHandler(&params);
    controller.Get()->setComponentHandler(handler);
    changes.Watch(params.GetAt(0).GetValueChangedEvent());

    controller.Module().SetEditInsideSet(true);
    // The controller answers this set with an edit of the same parameter. Without a guard, the set
    // and the reported edit would each raise an event and the count would be 2.
    params.GetAt(0).SetValue(0.75);
    EXPECT_EQ(changes.Count(), 1);
    EXPECT_DOUBLE_EQ(params.GetParamValue(0), 0.75);
    // The same edit outside the host's set raises its own event.
    EXPECT_EQ(controller.Module().HandlerEdit(kTestVST3PerformEdit, 1, 0.5), Steinberg::kResultOk);
    EXPECT_EQ(changes.Count(), 2);
    EXPECT_DOUBLE_EQ(params.GetParamValue(0), 0.5);

    // The order matters. params is destroyed before controller at the end of the scope, so the
    // handler must forget it first. Then the controller goes, and the test's own reference to the
    // handler is dropped last.
    handler->DetachParams();
    controller.Release();
    handler->release();
}

TEST(VST3Params, SetValueFromProcessorSetsWithoutEvent)
{
    CTestVST3Controller controller(kVST3ParamsThree);
    CVST3EventCount changes;
    CVST3HostParamsAdapter params(controller.Get());
    changes.Watch(params.GetAt(0).GetValueChangedEvent());
    controller.Module().ClearCalls();
    // 0.25 is already the value of "Level", yet it is sent to the controller: unlike SetValue,
    // this path doesn't compare first. It raises no event for the real change to 0.5 either.
    params.GetVector()[0].SetValueFromProcessor(0.25);
    params.GetVector()[0].SetValueFromProcessor(0.5);
    EXPECT_EQ(changes.Count(), 0);
    const std::vector<std::string> calls = controller.Module().Calls();
    EXPECT_TRUE(HasCall(calls, "Test Analyser Controller.setParamNormalized 1 0.25"));
    EXPECT_TRUE(HasCall(calls, "Test Analyser Controller.setParamNormalized 1 0.5"));
    EXPECT_DOUBLE_EQ(params.GetParamValue(0), 0.5);
}

TEST(VST3Params, CaptureEventsOnlyOnAChange)
{
    CTestVST3Controller controller(kVST3ParamsThree);
    CVST3EventCount begins;
    CVST3EventCount ends;
    CVST3HostParamsAdapter params(controller.Get());
    auto* handler = new CVST3ComponentHandler(&params);
    controller.Get()->setComponentHandler(handler);
    auto& level = params.GetAt(0);
    begins.Watch(level.GetBeginCaptureEvent());
    ends.Watch(level.GetEndCaptureEvent());
    const VST3ModuleTest::CTestVST3Module& module = controller.Module();

    // An end without a begin is ignored. Of the two begins and two ends that follow only the first
    // of each changes the capture state, so one event is raised for each pair of calls.
    module.HandlerEdit(kTestVST3EndEdit, 1);
    EXPECT_EQ(ends.Count(), 0);
    module.HandlerEdit(kTestVST3BeginEdit, 1);
    module.HandlerEdit(kTestVST3BeginEdit, 1);
    EXPECT_EQ(begins.Count(), 1);
    EXPECT_TRUE(level.IsCapturing());
    module.HandlerEdit(kTestVST3EndEdit, 1);
    module.HandlerEdit(kTestVST3EndEdit, 1);
    EXPECT_EQ(ends.Count(), 1);
    EXPECT_FALSE(level.IsCapturing());

    handler->DetachParams();
    controller.Release();
    handler->release();
}

TEST(VST3Params, TypeFromTheStepCount)
{
    struct SCase
    {
        int32_t steps;
        unsigned int type;
    };
    // One step gives type 0, more than one gives type 1, and no steps gives type 2. A negative
    // count such as -3 is treated like 0.
    const SCase cases[] = {{1, 0}, {0, 2}, {5, 1}, {2, 1}, {-3, 2}};
    std::vector<TestVST3Parameter> parameters;
    // The size before each insertion serves as the id, which gives ids 0 to 4. All are
    // automatable, so all five are exposed.
    for (const SCase& each : cases)
        parameters.push_back({static_cast<uint32_t>(parameters.size()), "T", "", "", each.steps, 0.0, 0,
                              kVST3ParamsAutomate});
    CTestVST3Controller controller(parameters);
    CVST3HostParamsAdapter params(controller.Get());
    ASSERT_EQ(params.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(params.GetAt(i).GetInfo().GetType(), cases[i].type) << "steps " << cases[i].steps;
}

TEST(VST3Params, RangeAndPositionThroughTheController)
{
    CTestVST3Controller controller(kVST3ParamsThree);
    CVST3HostParamsAdapter params(controller.Get());
    const auto& level = params.GetAt(0).GetInfo();
    const auto& steps = params.GetAt(1).GetInfo();
    EXPECT_STREQ(level.GetUnit(), "dB");
    EXPECT_STREQ(level.GetComment(), "Level");
    EXPECT_EQ(level.GetMetadata(), nullptr);
    EXPECT_DOUBLE_EQ(level.GetDefault(), 0.25);
    // The range is the controller's plain one: normalized 0, 0.4 and 1 become 0, 2 and 5 steps.
    EXPECT_DOUBLE_EQ(steps.GetMin(), 0.0);
    EXPECT_DOUBLE_EQ(steps.GetDefault(), 2.0);
    EXPECT_DOUBLE_EQ(steps.GetMax(), 5.0);

    const auto* mapper = steps.GetPositionMapper();
    ASSERT_NE(mapper, nullptr);
    EXPECT_DOUBLE_EQ(mapper->ValueToPosition(2.0), 0.4);
    EXPECT_DOUBLE_EQ(mapper->PositionToValue(0.6), 3.0);
    // The caller owns the clone. It converts through the controller just as the original does, so
    // position 1 gives 5.
    std::unique_ptr<Vantry::DataModel::Objects::IParamPositionMapper> clone(mapper->Clone());
    EXPECT_DOUBLE_EQ(clone->PositionToValue(1.0), 5.0);
}

TEST(VST3Params, TextsThroughTheControllerOrTheDefaultFormatting)
{
    CTestVST3Controller controller(kVST3ParamsThree);
    CVST3HostParamsAdapter params(controller.Get());
    const auto* steps = params.GetAt(1).GetInfo().GetValueToText();
    ASSERT_NE(steps, nullptr);
    // The two decimals come from the controller's own text. The default formatting tried next
    // writes the same value of a stepped parameter as "3", so the two sources can be told apart.
    EXPECT_STREQ(steps->ValueToText(3.0).GetString(), "3.00");
    // From here on the controller refuses to supply texts. The default formatting then writes no
    // decimals for a stepped parameter and two for a continuous one, so 0.126 becomes "0.13".
    controller.Module().SetFailures(kTestVST3FailParamString);
    EXPECT_STREQ(steps->ValueToText(3.0).GetString(), "3");
    EXPECT_STREQ(params.GetAt(0).GetInfo().GetValueToText()->ValueToText(0.126).GetString(), "0.13");

    double value = -1.0;
    EXPECT_TRUE(steps->TextToValue("2", value));
    EXPECT_DOUBLE_EQ(value, 2.0);
    // Text that isn't a number, or a null pointer, must leave the caller's value alone: it still
    // holds 2 from the successful call.
    EXPECT_FALSE(steps->TextToValue("two", value));
    EXPECT_FALSE(steps->TextToValue(nullptr, value));
    EXPECT_DOUBLE_EQ(value, 2.0);
    std::unique_ptr<Vantry::DataModel::Objects::IParamValueToText> clone(steps->Clone());
    EXPECT_TRUE(clone->TextToValue("4", value));
    EXPECT_DOUBLE_EQ(value, 4.0);
}

TEST(VST3Params, DisconnectLeavesValidObjectsThatReadZero)
{
    CTestVST3Controller controller(kVST3ParamsThree);
    CVST3HostParamsAdapter params(controller.Get());
    // Disconnect has to come before the controller is released and drops what the adapter holds of
    // it. The single object still alive afterwards proves that no reference was left behind.
    params.Disconnect();
    controller.Release();
    EXPECT_EQ(controller.Module().LiveObjects(), 1) << "only the factory: the controller was released";

    // The params themselves stay, so pointers to them held elsewhere remain valid. Names were
    // stored when the adapter was made, while everything that needs the controller now reads 0 or
    // an empty text.
    ASSERT_EQ(params.GetCount(), 3);
    auto& steps = params.GetAt(1);
    EXPECT_STREQ(steps.GetInfo().GetName(), "Steps");
    EXPECT_EQ(steps.GetValue(), 0.0);
    EXPECT_EQ(steps.GetInfo().GetMax(), 0.0);
    EXPECT_EQ(steps.GetInfo().GetPositionMapper()->PositionToValue(1.0), 0.0);
    EXPECT_EQ(steps.GetInfo().GetValueToText()->ValueToText(3.0).GetBuffer(), nullptr);
    double value = 7.0;
    EXPECT_FALSE(steps.GetInfo().GetValueToText()->TextToValue("2", value));
    EXPECT_EQ(value, 7.0);
    // Neither way of setting a value has any effect now. The value kept for the audio side remains
    // the last one known, the default 0.4.
    steps.SetValue(4.0);
    params.GetVector()[1].SetValueFromProcessor(4.0);
    EXPECT_DOUBLE_EQ(params.GetParamValue(1), 0.4);
    EXPECT_EQ(params.GetParamId(1), 2u);
}

// A parameter whose description cannot be read stays out of the maps; exposed, it keeps no
// controller, so it never acts on the parameter a zero-filled id would name.
TEST(VST3Params, UnreadableParameterActsOnNoOtherParameter)
{
    CTestVST3Controller controller({
        {0, "Zero", "", "", 0, 0.5, 0, kVST3ParamsAutomate},
        {1, "One", "", "", 0, 0.5, 0, kVST3ParamsAutomate},
        {2, "Two", "", "", 0, 0.5, 0, kVST3ParamsAutomate},
    });
    // Index 1 can't be read, but index 2 is automatable, so index 1 lies inside the exposed range
    // and still gets a param. A description left at zero would carry id 0, the id of "Zero".
    controller.Module().SetFailingParameterInfo(1);
    CVST3HostParamsAdapter params(controller.Get());
    ASSERT_EQ(params.GetCount(), 3);
    EXPECT_EQ(params.GetParamId(1), kNoParamId);
    EXPECT_EQ(params.FindAutomatableIndex(1), -1);
    EXPECT_EQ(params.GetParamValue(1), 0.0);

    controller.Module().ClearCalls();
    auto& unreadable = params.GetAt(1);
    EXPECT_EQ(unreadable.GetValue(), 0.0);
    unreadable.SetValue(0.9);
    // The empty record shows that the set to 0.9 was sent to no parameter, and "Zero" accordingly
    // keeps 0.5.
    EXPECT_TRUE(controller.Module().Calls().empty());
    EXPECT_DOUBLE_EQ(params.GetAt(0).GetValue(), 0.5);
    // Id 1 was never entered in the maps, so an edit that names it finds no index and is dropped.
    params.OnPerformEdit(1, 0.9);
    EXPECT_EQ(params.GetParamValue(1), 0.0);
}

TEST(VST3Params, RepeatedIdTheLaterIndexWins)
{
    CTestVST3Controller controller({
        {7, "First", "", "", 0, 0.1, 0, kVST3ParamsAutomate},
        {7, "Second", "", "", 0, 0.2, 0, kVST3ParamsAutomate},
    });
    CVST3EventCount first;
    CVST3EventCount second;
    CVST3HostParamsAdapter params(controller.Get());
    first.Watch(params.GetAt(0).GetValueChangedEvent());
    second.Watch(params.GetAt(1).GetValueChangedEvent());
    // Both indexes carry id 7, and the later entry replaces the earlier one in the lookup. An edit
    // of 7 therefore updates the value and raises the event of index 1 only.
    EXPECT_EQ(params.FindAutomatableIndex(7), 1);
    params.OnPerformEdit(7, 0.9);
    EXPECT_DOUBLE_EQ(params.GetParamValue(1), 0.9);
    EXPECT_DOUBLE_EQ(params.GetParamValue(0), 0.1);
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(second.Count(), 1);
}

TEST(VST3Params, UnterminatedTitleAndUnitsEndAt128Units)
{
    CTestVST3Controller controller({{5, "Gain", "", "dB", 0, 0.0, 0, kVST3ParamsAutomate}});
    // The title and units fields of a VST3 parameter hold 128 characters each. Here they are
    // filled completely, with no terminating zero, so reading must stop at the end of the field
    // and not look for one.
    controller.Module().SetFailures(kTestVST3UnterminatedTexts);
    CVST3HostParamsAdapter params(controller.Get());
    ASSERT_EQ(params.GetCount(), 1);
    std::string title;
    std::string units;
    // 32 times "Gain" and 64 times "dB" are 128 characters each, exactly one full field.
    for (int i = 0; i < 32; ++i)
        title += "Gain";
    for (int i = 0; i < 64; ++i)
        units += "dB";
    EXPECT_EQ(params.GetAt(0).GetInfo().GetName(), title);
    EXPECT_EQ(params.GetAt(0).GetInfo().GetUnit(), units);
}

} // namespace VST3ParamsTest
