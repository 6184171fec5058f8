/*
 * Checks how ExportPluginObjectsToModel fills a skin model from a plugin instance's connections:
 * which ids appear, how they are described, which are writable, and which commands run on a
 * change. Most tests build an SExport, which connects an instance, starts a message loop and keeps
 * the exported models. Models and their listeners are created and destroyed through that loop,
 * while the test usually changes values from its own thread. Tick then moves the driven clock,
 * after which the atomic counters are read. The analyser test does the same with its own instance
 * and loop.
 */
#include "AnalyserSineTestSupport.h"
#include "PluginInternalsTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Support/FontTestSupport.h"

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelExposure.h"
#include "Vantry/Audio/Plugin/IMIDICCSetting.h"
#include "Vantry/Audio/Plugin/IMIDIController.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIElementsHandler.h"
#include "Vantry/Audio/Plugin/PluginObjectsExport.h"
#include "Vantry/Containers/TakeIteratorTexts.h"
#include "Vantry/CoreUtilities/CCallbackHelper.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/CMTSharedMetadata.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/System/CMessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace PluginInternalsTest;
using TestSupport::CFunctionCommand;
using TestSupport::STestFilterShape;
using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelExposure;
namespace Objects = Vantry::DataModel::Objects;
namespace Runtime = Vantry::Runtime;

namespace {

// The counts decide which indexed ids exist, so the expected lists below depend on them. Four
// params give five inputs, because input 0 is the bypass and "in0" sits at dsp.input1. Outputs
// have no such shift: "out1" is output 1.
STestFilterShape EveryKind()
{
    STestFilterShape shape;
    shape.params = 4;
    shape.strings = 1;
    shape.curves = 1;
    shape.surfaces = 1;
    shape.customProperties = 2;
    shape.outputParams = 2;
    shape.privateOutputs = 1;
    shape.outputStrings = 1;
    shape.outputCurves = 3;
    shape.outputSurfaces = 1;
    shape.outputCustomProperties = 1;
    shape.internalState = true;
    return shape;
}

// The test filter with input custom property 0 marked read-only in its meta data.
class CReadOnlyPropertyFilter : public TestSupport::CTestPluginFilter
{
public:
    // The meta data is attached while the filter is being built, so it is already there when the
    // instance is connected and its objects are exported.
    explicit CReadOnlyPropertyFilter(const STestFilterShape& shape) : CTestPluginFilter(shape)
    {
        auto* pMetadata = new Vantry::DataModel::CMTSharedMetadata();
        Objects::CParamInfo readOnly;
        readOnly.SetMax(1.0);
        readOnly.SetDefault(1.0);
        pMetadata->AddParamItemFromInfo("read_only", readOnly);
        // Only property 0 is marked. It is exported read-only with a writable ".rw" twin, while
        // the unmarked property 1 is writable under its own id and has no twin.
        GetInputCustomProperties().GetVector()[0].AttachMetadata(pMetadata, true);
    }
};

// Counts its runs and notes the thread of the last one.
struct SCommand
{
    // Atomic because the command runs on the loop's thread while the test reads the counter from
    // its own.
    std::atomic<int> runs{0};
    std::atomic<std::thread::id> thread{};
    // The thread is stored before the count goes up, so a reader that sees the run also sees the
    // thread it ran on.
    CFunctionCommand command{[this] {
        thread = std::this_thread::get_id();
        ++runs;
    }};
    // Reads and resets in one step, so each call reports only the runs since the previous one and
    // the cases of a test do not add up.
    int Take() { return runs.exchange(0); }
};

// Writes the "locked" value of a description's meta data.
void SetLocked(const Objects::IConstParamInfo& info, double value)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so a description
    // without meta data shows up as a failure here and the test goes on.
    const Runtime::IClonableNamedObjectsFactory* pMetadata = info.GetMetadata();
    ASSERT_NE(nullptr, pMetadata);
    const char* pId = Runtime::TTypeInfo<Objects::ICaptureParam>::Id();
    // The cast relies on the id passed to Create: it names ICaptureParam, so the returned pointer
    // is read as that interface.
    auto* pLocked = static_cast<Objects::ICaptureParam*>(pMetadata->Create("locked", pId, nullptr));
    ASSERT_NE(nullptr, pLocked);
    pLocked->SetValue(value);
    // The created object has to be given back to its factory with the same id. If Release declines
    // it, it is still owned here and is deleted.
    if (!pMetadata->Release(pLocked, pId))
        delete pLocked;
}

// A base class rather than a member, so that SExport can list it before SInstance: the clock is
// then in force before the instance is built and until after it is gone.
struct SDrivenClock
{
    DarwinDrivenClockScope clock;
};

// A connected instance and skin models on a loop of their own (the model's thread), whose
// timers run when the test moves the driven clock.
struct SExport : SDrivenClock, SInstance
{
    explicit SExport(const STestFilterShape& shape = EveryKind())
        : SInstance(shape, {}, "AU", true,
                    [shape](CAudioPluginSetup& edited) {
                        // The filter the setup already holds is deleted before its pointer is
                        // overwritten, since nothing else would free it. The shape is captured by
                        // value, so the replacement has the same object counts.
                        delete edited.dsp;
                        edited.dsp = new CReadOnlyPropertyFilter(shape);
                    })
    {
        pFilter = dynamic_cast<TestSupport::CTestPluginFilter*>(setup.dsp);
        // The adapter's output params carry the DSP's descriptions.
        for (int i = 0; i < outputs.GetCount(); ++i)
            outputs.GetVector()[i].GetDescription().CopyFrom(pInternals->GetOutputParamInfos().GetAt(i));
        // A two-state param.
        inputs.GetVector()[2].GetDescription().SetType(Objects::eParamTypeTwoState);
        // The descriptions and the two-state type are set before connecting, so that every export
        // sees their final form.
        Connect();
        loop.Start();
        // Taken from inside a step on the loop, which makes it the thread that the commands are
        // later compared with. The loop must already be started for this.
        OnLoop([this] { loopThread = std::this_thread::get_id(); });
    }

    ~SExport()
    {
        // The models are destroyed on the loop that they were built on, which therefore has to be
        // still running. Only then is it stopped, and the instance is disconnected last, when no
        // model refers to its objects any more.
        OnLoop([this] { models.clear(); });
        loop.Stop();
        pInternals->Disconnect();
    }

    // Runs a step on the loop's thread and waits for it. The command lives on this stack frame and
    // the steps capture locals by reference, so Invoke must have finished the step before it
    // returns. An ASSERT that fails inside a step ends that step only.
    void OnLoop(const std::function<void()>& step)
    {
        CFunctionCommand command(step);
        ASSERT_TRUE(loop.Invoke(&command, false));
    }

    // A new model holding the record's objects; with ids, only those are referenced.
    CSkinModel& Export(const std::vector<const char*>* pIds = nullptr, bool poll = false, bool commands = true,
                       const Vantry::Audio::Plugin::IPluginGUIConnections* pRecord = nullptr)
    {
        CSkinModel* pModel = nullptr;
        OnLoop([&] {
            // Each model is held by pointer, so references returned by earlier calls stay valid
            // when the vector grows. Tests with two models depend on that.
            models.push_back(std::make_unique<CSkinModel>(&loop, &loop, nullptr, &messages));
            pModel = models.back().get();
            // The ids have to be in the model before the export below, which is handed the model's
            // own list and filters by it. With no ids a null list is passed, and everything is
            // exported.
            if (pIds)
                for (const char* pId : *pIds)
                    pModel->GetReferencedIds().AddId(pId);
            ExportPluginObjectsToModel(pRecord ? *pRecord : pInternals->GetConnections(), *pModel,
                                       pIds ? &pModel->GetReferencedIds() : nullptr,
                                       commands ? &state.command : nullptr, commands ? &metadata.command : nullptr,
                                       commands ? &inputCC.command : nullptr, commands ? &outputCC.command : nullptr,
                                       poll);
            // Enabled only after the objects are in place, and still within the same loop step.
            pModel->Enable(true);
        });
        return *pModel;
    }

    // The clock is moved first so that the timers become due, then the loop is made to run a probe
    // twice, which gives it time to do the resulting work before the test reads its counters.
    void Tick()
    {
        TestSupport::Advance(50);
        TestSupport::RunProbeTwice(loop);
    }

    // Sorted so that a comparison does not depend on the container's order; expected lists must
    // therefore be written in alphabetical order.
    static std::vector<std::string> Ids(CSkinModel& model)
    {
        std::vector<std::string> ids = Vantry::Containers::TakeIteratorTexts(model.GetObjects().CreateNameIterator());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Asks for the writable interface. For an object that exists, null means that it is read-only,
    // which is how the tests tell an output from an input.
    template <class I>
    static I* Find(CSkinModel& model, const char* pId)
    {
        return Runtime::QueryInterfaceAs<I>(model.GetObjects().FindObject(pId));
    }

    // Asks for a read-only interface, which the writable inputs answer as well as the outputs.
    template <class I>
    static const I* FindConst(CSkinModel& model, const char* pId)
    {
        return Runtime::QueryConstInterfaceAs<I>(model.GetObjects().FindObject(pId));
    }

    Vantry::System::CMessageLoop loop;
    std::thread::id loopThread;
    // Shared by all models of the fixture. The tests that expect zero entries use it to show that
    // an export, even with an unknown id, reports nothing.
    Vantry::CoreUtilities::CMemMessageLog messages;
    SCommand state;
    SCommand metadata;
    SCommand inputCC;
    SCommand outputCC;
    // Declared after the loop, the log and the commands, whose addresses the models are given, so
    // that those outlive the models.
    std::vector<std::unique_ptr<CSkinModel>> models;
};

// Goes the whole way from skin text to exported objects: parsing records the curve_id as a
// referenced id in the skin's model, and that list then limits the export.
TEST(PluginObjectsExport, ASkinExportsTheCurvesItsElementsName)
{
    SExport s;
    std::vector<std::string> ids;
    s.OnLoop([&] {
        Vantry::CoreUtilities::CMemMessageLog log;
        Vantry::AppEngine::CSkinParser parser(&log);
        parser.SetRootElementName("");
        Vantry::AppEngine::CGUISkinData skinData(&s.loop, &s.loop, nullptr, nullptr, &log);
        {
            // The handler is needed only while parsing and must register before ParseString. The
            // ids it finds stay in the skin data, so it can go out of scope before the export.
            Vantry::AppEngine::CSkinUIElementsHandler handler(&log, &parser, &skinData, nullptr, nullptr);
            handler.RegisterPreParseHandlers();
            EXPECT_TRUE(parser.ParseString("<SKIN><ROW><CURVE_GRAPH curve_id=\"dsp.output_curve2\"/></ROW></SKIN>"));
        }
        CSkinModel& model = skinData.GetSkinModel();
        ExportPluginObjectsToModel(s.pInternals->GetConnections(), model, &model.GetReferencedIds(), nullptr, nullptr,
                                   nullptr, nullptr, false);
        ids = SExport::Ids(model);
    });
    // The MIDI message is not named in the skin, yet it is expected: it is exported whatever the
    // list contains.
    EXPECT_EQ((std::vector<std::string>{"dsp.output_curve2", "midi.last_message"}), ids);
}

TEST(PluginObjectsExport, AModelGetsOnlyTheIdsItReferences)
{
    SExport s;
    const std::vector<const char*> curve{"dsp.output_curve2"};
    EXPECT_EQ((std::vector<std::string>{"dsp.output_curve2", "midi.last_message"}), SExport::Ids(s.Export(&curve)));
    // A pause switch has to be referenced by its own id. Naming only the curve, as above, does not
    // bring the switch with it.
    const std::vector<const char*> withSwitch{"dsp.output_curve2", "dsp.output_curve2.paused"};
    EXPECT_EQ((std::vector<std::string>{"dsp.output_curve2", "dsp.output_curve2.paused", "midi.last_message"}),
              SExport::Ids(s.Export(&withSwitch)));
    // An id that matches nothing is skipped silently, leaving just the object that is exported
    // regardless.
    const std::vector<const char*> none{"unknown.id"};
    EXPECT_EQ((std::vector<std::string>{"midi.last_message"}), SExport::Ids(s.Export(&none)));
    EXPECT_EQ(0, s.messages.GetEntriesCount());
}

TEST(PluginObjectsExport, WithoutReferencedIdsEveryRowIsExported)
{
    SExport s;
    CSkinModel& model = s.Export();
    std::vector<std::string> expected = {"dsp.sample_rate", "dsp.max_block_size", "dsp.connected_inputs_count",
                                         "dsp.connected_outputs_count", "dsp.input_busses_count",
                                         "dsp.output_busses_count", "dsp.state", "dsp.input_property0.rw",
                                         "midi.last_message", "midi.last_message.channel", "midi.last_message.cc"};
    // Adds the ids of one kind, counted from 0. For example, "dsp.output_curve" with a count of 3
    // and pausing adds six ids, from dsp.output_curve0 to dsp.output_curve2.paused.
    auto indexed = [&](const std::string& stem, int count, bool paused) {
        for (int i = 0; i < count; ++i)
        {
            expected.push_back(stem + std::to_string(i));
            if (paused)
                expected.push_back(stem + std::to_string(i) + ".paused");
        }
    };
    indexed("dsp.input", 5, true);
    indexed("dsp.output", 2, true);
    indexed("dsp.private_output", 1, true);
    indexed("dsp.input_curve", 1, true);
    indexed("dsp.output_curve", 3, true);
    indexed("dsp.input_string", 1, true);
    indexed("dsp.output_string", 1, true);
    indexed("dsp.input_surface", 1, true);
    indexed("dsp.output_surface", 1, true);
    indexed("dsp.input_property", 2, true);
    indexed("dsp.output_property", 1, true);
    // Each of the five inputs and two outputs has a MIDI setting with five params, which makes 35
    // ids.
    for (const char* pSuffix : {".channel", ".cc", ".min", ".max", ".enabled"})
    {
        for (int i = 0; i < 5; ++i)
            expected.push_back("midi.input" + std::to_string(i) + pSuffix);
        for (int i = 0; i < 2; ++i)
            expected.push_back("midi.output" + std::to_string(i) + pSuffix);
    }
    s.OnLoop([&] {
        for (const std::string& id : expected)
            EXPECT_NE(nullptr, model.GetObjects().FindObject(id.c_str())) << id;
        // The search above would not notice surplus objects, so this list probes the likely ones:
        // the first index past the end of a kind, switches on objects that cannot be paused, and a
        // twin for a property that is not read-only.
        for (const char* pAbsent : {"dsp.input5", "dsp.output_curve3", "dsp.state.paused", "dsp.sample_rate.paused",
                                    "midi.input0.cc.paused", "midi.last_message.paused", "midi.input5.cc",
                                    "midi.output2.cc", "dsp.input_property1.rw", "dsp.input_property0.rw.paused"})
            EXPECT_EQ(nullptr, model.GetObjects().FindObject(pAbsent)) << pAbsent;
    });
    EXPECT_EQ(0, s.messages.GetEntriesCount());
}

// One expected description. An empty unit also matches an object that has no unit at all.
struct SDescription
{
    const char* pId;
    const char* pName;
    const char* pUnit;
    double min;
    double max;
    unsigned type;
    double defaultValue;
};

// Looks up each row on the loop and compares it exactly, with the id in the message to identify
// the row. A missing object ends the step, so the rows after it are not checked.
void ExpectDescriptions(SExport& s, CSkinModel& model, std::initializer_list<SDescription> rows)
{
    s.OnLoop([&] {
        for (const SDescription& row : rows)
        {
            const auto* pParam = SExport::FindConst<Objects::IConstCaptureParam>(model, row.pId);
            ASSERT_NE(nullptr, pParam) << row.pId;
            const Objects::IConstParamInfo& info = pParam->GetInfo();
            EXPECT_STREQ(row.pName, info.GetName()) << row.pId;
            EXPECT_STREQ(row.pUnit, info.GetUnit() ? info.GetUnit() : "") << row.pId;
            EXPECT_EQ(row.min, info.GetMin()) << row.pId;
            EXPECT_EQ(row.max, info.GetMax()) << row.pId;
            EXPECT_EQ(row.type, info.GetType()) << row.pId;
            EXPECT_EQ(row.defaultValue, info.GetDefault()) << row.pId;
        }
    });
}

TEST(PluginObjectsExport, TheDescriptionsFollowTheVocabulary)
{
    SExport s;
    constexpr double kLargest = std::numeric_limits<double>::max();
    CSkinModel& model = s.Export();
    // The MIDI rows show what is derived from the param: midi.input1.min takes the name, the range
    // 0 to 200 and the default 100 of dsp.input1. A setting's channel starts at 0, while that of a
    // received message starts at 1.
    ExpectDescriptions(
        s, model,
        {
            {"dsp.sample_rate", "Sample Rate", "Hz", 0.0, kLargest, 2, 0.0},
            {"dsp.max_block_size", "Max Block Size", "samples", 0.0, kLargest, 2, 0.0},
            {"dsp.connected_inputs_count", "Connected Audio Inputs", "", 0.0, 2.0, 1, 0.0},
            {"dsp.connected_outputs_count", "Connected Audio Outputs", "", 0.0, 2.0, 1, 0.0},
            {"dsp.input_busses_count", "Audio Input Busses", "", 0.0, 1.0, 1, 0.0},
            {"dsp.output_busses_count", "Audio Output Busses", "", 0.0, 1.0, 1, 0.0},
            {"dsp.input1", "in0", "", 0.0, 200.0, 2, 100.0},
            {"dsp.input1.paused", "dsp.input1.paused", "", 0.0, 1.0, 0, 0.0},
            {"dsp.output_curve0.paused", "dsp.output_curve0.paused", "", 0.0, 1.0, 0, 0.0},
            {"midi.last_message.channel", "Channel", "", 1.0, 16.0, 1, 1.0},
            {"midi.last_message.cc", "CC", "", 0.0, 127.0, 1, 0.0},
            {"midi.input1.channel", "in0 Channel", "", 0.0, 16.0, 1, 0.0},
            {"midi.input1.cc", "in0 CC", "", 0.0, 127.0, 1, 65.0},
            {"midi.input1.min", "in0 min", "", 0.0, 200.0, 2, 100.0},
            {"midi.input1.max", "in0 max", "", 0.0, 200.0, 2, 100.0},
            {"midi.input1.enabled", "in0 Enabled", "", 0.0, 1.0, 0, 0.0},
            {"midi.output1.cc", "out1 CC", "", 0.0, 127.0, 1, 65.0},
            {"midi.output1.max", "out1 max", "", 0.0, 1.0, 2, 0.0},
        });
    // The text conversion is part of the description too: a switch shows a word for 1.0, and a
    // controller number shows "12" without decimals.
    s.OnLoop([&] {
        const auto* pEnabled = SExport::FindConst<Objects::IConstCaptureParam>(model, "midi.input1.enabled");
        ASSERT_NE(nullptr, pEnabled);
        EXPECT_STREQ("On", pEnabled->GetInfo().GetValueToText()->ValueToText(1.0).GetString());
        const auto* pNumber = SExport::FindConst<Objects::IConstCaptureParam>(model, "midi.input1.cc");
        EXPECT_STREQ("12", pNumber->GetInfo().GetValueToText()->ValueToText(12.0).GetString());
    });

    // Without a processing description the counts reach the largest int.
    Vantry::Audio::Plugin::CGUIConnections record(s.pInternals->GetConnections());
    // Only this local record loses the pointer; the instance keeps its own. The record still
    // refers to the instance's other objects, so it can be exported like the original.
    record.pProcessInfo = nullptr;
    const std::vector<const char*> counts{"dsp.connected_inputs_count", "dsp.connected_outputs_count",
                                          "dsp.input_busses_count", "dsp.output_busses_count"};
    CSkinModel& bare = s.Export(&counts, false, true, &record);
    ExpectDescriptions(s, bare,
                       {
                           {"dsp.connected_inputs_count", "Connected Audio Inputs", "", 0.0, INT_MAX, 1, 0.0},
                           {"dsp.connected_outputs_count", "Connected Audio Outputs", "", 0.0, INT_MAX, 1, 0.0},
                           {"dsp.input_busses_count", "Audio Input Busses", "", 0.0, INT_MAX, 1, 0.0},
                           {"dsp.output_busses_count", "Audio Output Busses", "", 0.0, INT_MAX, 1, 0.0},
                       });
}

TEST(PluginObjectsExport, InputsAreWritableAndOutputsReadOnly)
{
    SExport s;
    CSkinModel& model = s.Export();
    s.OnLoop([&] {
        auto* pInput = SExport::Find<Objects::ICaptureParam>(model, "dsp.input3");
        ASSERT_NE(nullptr, pInput);
        pInput->SetValue(42.0);
        EXPECT_EQ(nullptr, SExport::Find<Objects::ICaptureParam>(model, "dsp.output0"));
        EXPECT_NE(nullptr, SExport::FindConst<Objects::IConstCaptureParam>(model, "dsp.output0"));
        EXPECT_EQ(nullptr, SExport::Find<Objects::ICaptureCurve>(model, "dsp.output_curve0"));
        EXPECT_NE(nullptr, SExport::Find<Objects::ICaptureCurve>(model, "dsp.input_curve0"));
        // The object under the plain id refuses the writable interface because of the filter's
        // read-only mark, but can still be read.
        EXPECT_EQ(nullptr, SExport::Find<Objects::ICaptureCustomProperty>(model, "dsp.input_property0"));
        EXPECT_NE(nullptr, SExport::FindConst<Objects::IConstCaptureCustomProperty>(model, "dsp.input_property0"));
        // The writable twin carries the commands.
        auto* pTwin = SExport::Find<Objects::ICaptureCustomProperty>(model, "dsp.input_property0.rw");
        ASSERT_NE(nullptr, pTwin);
        pTwin->SetValue(Objects::CEmptyDynamicPropertyValue());
        EXPECT_NE(nullptr, SExport::Find<Objects::ICaptureCustomProperty>(model, "dsp.input_property1"));
        EXPECT_NE(nullptr, SExport::Find<Objects::ICaptureCustomProperty>(model, "dsp.state"));
    });
    // The write went through the model to the instance's own input, not to a copy in the model.
    EXPECT_EQ(42.0, s.inputs.GetAt(3).GetValue());
    // Two writes were made, one to dsp.input3 and one to the twin; dsp.state was only looked up.
    // No Tick was needed, so writes through the model run the commands without waiting for a
    // timer.
    EXPECT_EQ(2, s.state.Take());
    EXPECT_EQ(2, s.metadata.Take());
    EXPECT_EQ(s.loopThread, s.state.thread.load());
}

TEST(PluginObjectsExport, ChangesFireTheCommandsOnTheModelThread)
{
    SExport s;
    s.Export();
    auto& settings = *s.pInternals->GetConnections().GetMIDIController();
    // One change made outside the model, and how often each of the four commands must run after a
    // single Tick.
    struct SCase
    {
        const char* pWhat;
        std::function<void()> change;
        int state;
        int metadata;
        int inputCC;
        int outputCC;
    };
    const SCase cases[] = {
        {"input param", [&] { s.inputs.GetVector()[1].SetValue(7.0); }, 1, 1, 0, 0},
        {"two-state param", [&] { s.inputs.GetVector()[2].SetValue(1.0); }, 1, 0, 0, 0},
        {"input curve",
         [&] { s.pInternals->GetInputCurves().GetFactory(0).SetValue(Vantry::Math::CConstantFunction(5.0)); }, 1, 1,
         0, 0},
        // The five params of a setting share its change event: without polling each publishes.
        {"input setting", [&] { settings.GetInputCCSettings().GetAt(1).SetNumber(7); }, 5, 5, 5, 0},
        {"output setting", [&] { settings.GetOutputCCSettings().GetAt(0).SetChannel(3); }, 5, 5, 0, 5},
        {"bypass locked", [&] { SetLocked(s.inputs.GetAt(0).GetInfo(), 1.0); }, 1, 1, 0, 0},
    };
    // The change is made on the test's thread, but the commands must run on the loop's. Each case
    // expects at least one state run, so the thread compared at the end belongs to that case.
    for (const SCase& c : cases)
    {
        c.change();
        s.Tick();
        EXPECT_EQ(c.state, s.state.Take()) << c.pWhat;
        EXPECT_EQ(c.metadata, s.metadata.Take()) << c.pWhat;
        EXPECT_EQ(c.inputCC, s.inputCC.Take()) << c.pWhat;
        EXPECT_EQ(c.outputCC, s.outputCC.Take()) << c.pWhat;
        EXPECT_EQ(s.loopThread, s.state.thread.load()) << c.pWhat;
    }
    // Cleared models follow nothing.
    s.OnLoop([&] { s.models.front()->Clear(); });
    // The values differ from those set in the table, 8 instead of 7 and 0 instead of 1, so the
    // silence cannot come from an unchanged value.
    s.inputs.GetVector()[1].SetValue(8.0);
    SetLocked(s.inputs.GetAt(0).GetInfo(), 0.0);
    s.Tick();
    EXPECT_EQ(0, s.state.Take() + s.metadata.Take());
}

// Without commands an export must leave changes uncounted. The second half calls the hook function
// directly to check when it reports that it subscribed.
TEST(PluginObjectsExport, NullCommandsSubscribeNothing)
{
    SExport s;
    s.Export(nullptr, false, false);
    s.inputs.GetVector()[1].SetValue(7.0);
    SetLocked(s.inputs.GetAt(0).GetInfo(), 1.0);
    s.Tick();
    EXPECT_EQ(0, s.state.Take() + s.metadata.Take() + s.inputCC.Take() + s.outputCC.Take());
    s.OnLoop([&] {
        // False means that nothing was subscribed: here because both commands are null, and in the
        // next check because input 1 has no meta data to follow. One command together with meta
        // data is enough for true.
        EXPECT_FALSE(HookMetadataValueEvents(*s.models.front(), s.inputs.GetAt(0).GetInfo(), nullptr, nullptr));
        EXPECT_FALSE(HookMetadataValueEvents(*s.models.front(), s.inputs.GetAt(1).GetInfo(), &s.state.command,
                                             nullptr))
            << "no meta data";
        EXPECT_TRUE(HookMetadataValueEvents(*s.models.front(), s.inputs.GetAt(0).GetInfo(), &s.state.command,
                                            nullptr));
    });
    SetLocked(s.inputs.GetAt(0).GetInfo(), 0.0);
    s.Tick();
    // The export itself hooked nothing, so this single run comes from the direct call above.
    EXPECT_EQ(1, s.state.Take());
}

// Two models export the same curve and its switch, but only the first model's switch is moved. The
// second shows that the curve is still being published meanwhile.
TEST(PluginObjectsExport, APauseSwitchStopsOneModelsProxyOnly)
{
    SExport s;
    s.pInternals->Initialize(HostSetup(), 44100.0);
    const std::vector<const char*> ids{"dsp.output_curve0", "dsp.output_curve0.paused"};
    CSkinModel& paused = s.Export(&ids);
    CSkinModel& running = s.Export(&ids);
    std::atomic<int> pausedChanges{0};
    std::atomic<int> runningChanges{0};
    CFunctionCommand countPaused([&] { ++pausedChanges; });
    CFunctionCommand countRunning([&] { ++runningChanges; });
    std::unique_ptr<Vantry::CoreUtilities::CCallbackHelper> pPausedListener;
    std::unique_ptr<Vantry::CoreUtilities::CCallbackHelper> pRunningListener;
    s.OnLoop([&] {
        pPausedListener = std::make_unique<Vantry::CoreUtilities::CCallbackHelper>(
            SExport::FindConst<Objects::IConstCaptureCurve>(paused, "dsp.output_curve0")->GetValueChangedEvent(),
            &countPaused);
        pRunningListener = std::make_unique<Vantry::CoreUtilities::CCallbackHelper>(
            SExport::FindConst<Objects::IConstCaptureCurve>(running, "dsp.output_curve0")->GetValueChangedEvent(),
            &countRunning);
    });
    // Passes a new curve the way processing would: set it in the filter, mark it dirty, hand the
    // outputs over, then let the models' timers run. The level differs in each call.
    auto handOver = [&](double level) {
        s.Filter().GetOutputCurve(0).SetValue(level);
        s.Filter().GetOutputCurveDirtyFlags().GetAt(0).SetDirty();
        ASSERT_TRUE(s.pInternals->HandOverOutputs(false));
        s.Tick();
    };
    // Moves the first model's switch on the loop and checks that it reads back what was written.
    auto setSwitch = [&](double value) {
        s.OnLoop([&] {
            auto* pSwitch = SExport::Find<Objects::ICaptureParam>(paused, "dsp.output_curve0.paused");
            pSwitch->SetValue(value);
            EXPECT_EQ(value, pSwitch->GetValue());
        });
    };
    handOver(1.0);
    EXPECT_EQ(1, pausedChanges.exchange(0));
    EXPECT_EQ(1, runningChanges.exchange(0));
    setSwitch(1.0);
    handOver(2.0);
    EXPECT_EQ(0, pausedChanges.exchange(0));
    EXPECT_EQ(1, runningChanges.exchange(0));
    setSwitch(0.0);
    handOver(3.0);
    // One change covers both resuming and the new level 3. The level 2 that was handed over during
    // the pause is not published as an extra change.
    EXPECT_EQ(1, pausedChanges.exchange(0));
    EXPECT_EQ(1, runningChanges.exchange(0));
    // The listeners refer to events of the models and to local commands, so they are dropped on
    // the loop while both still exist.
    s.OnLoop([&] {
        pPausedListener.reset();
        pRunningListener.reset();
    });
}

TEST(PluginObjectsExport, ValuePollingPublishesOnlyRealChanges)
{
    SExport s;
    const std::vector<const char*> ids{"dsp.input1"};
    // Both models follow the same input and differ only in the poll flag. Commands are left out
    // because the listeners do the counting.
    CSkinModel& notified = s.Export(&ids, false, false);
    CSkinModel& polled = s.Export(&ids, true, false);
    std::atomic<int> notifiedChanges{0};
    std::atomic<int> polledChanges{0};
    CFunctionCommand countNotified([&] { ++notifiedChanges; });
    CFunctionCommand countPolled([&] { ++polledChanges; });
    std::vector<std::unique_ptr<Vantry::CoreUtilities::CCallbackHelper>> listeners;
    s.OnLoop([&] {
        for (auto [pModel, pCommand] : {std::pair{&notified, &countNotified}, std::pair{&polled, &countPolled}})
            listeners.push_back(std::make_unique<Vantry::CoreUtilities::CCallbackHelper>(
                SExport::FindConst<Objects::IConstCaptureParam>(*pModel, "dsp.input1")->GetValueChangedEvent(),
                pCommand));
    });
    // Changed and back within one period: reported, but not different.
    const double start = s.inputs.GetAt(1).GetValue();
    s.inputs.GetVector()[1].SetValue(start + 1.0);
    s.inputs.GetVector()[1].SetValue(start);
    s.Tick();
    // Two writes within one period are published once by the notified model. The polled model sees
    // the same value as before and stays silent.
    EXPECT_EQ(1, notifiedChanges.exchange(0));
    EXPECT_EQ(0, polledChanges.exchange(0));
    // This time the value ends up different, so both models publish exactly once.
    s.inputs.GetVector()[1].SetValue(start + 2.0);
    s.Tick();
    EXPECT_EQ(1, notifiedChanges.exchange(0));
    EXPECT_EQ(1, polledChanges.exchange(0));
    s.OnLoop([&] { listeners.clear(); });
}

TEST(PluginObjectsExport, TheAnalysersSpectrumReachesTheModelAtTheSinesFrequency)
{
    SAnalyserSine s;
    // The index is looked up by the curve's name, so the test does not depend on its place among
    // the outputs. A negative result means that no such curve was found.
    const int index = s.FindOutputCurve("Average Spectrum(1)");
    ASSERT_GE(index, 0);
    const std::string id = "dsp.output_curve" + std::to_string(index);

    Vantry::System::CMessageLoop loop;
    loop.Start();
    std::unique_ptr<CSkinModel> pModel;
    std::atomic<int> published{0};
    CFunctionCommand countPublished([&] { ++published; });
    std::unique_ptr<Vantry::CoreUtilities::CCallbackHelper> pListener;
    auto onLoop = [&](const std::function<void()>& step) {
        CFunctionCommand command(step);
        ASSERT_TRUE(loop.Invoke(&command, false));
    };
    // The listener is attached before the sine is fed, so the first publication is counted as
    // well.
    onLoop([&] {
        pModel = std::make_unique<CSkinModel>(&loop, &loop, nullptr, nullptr);
        pModel->GetReferencedIds().AddId(id.c_str());
        ExportPluginObjectsToModel(s.Internals().GetConnections(), *pModel, &pModel->GetReferencedIds(), nullptr,
                                   nullptr, nullptr, nullptr, false);
        pModel->Enable(true);
        pListener = std::make_unique<Vantry::CoreUtilities::CCallbackHelper>(
            SExport::FindConst<Objects::IConstCaptureCurve>(*pModel, id.c_str())->GetValueChangedEvent(),
            &countPublished);
    });
    s.Feed();
    TestSupport::Advance(50);
    TestSupport::RunProbeTwice(loop);
    // How many spectra the fed signal gives is not fixed here, so one publication is enough.
    EXPECT_GE(published.load(), 1);

    double peak = 0.0;
    double best = 0.0;
    onLoop([&] {
        // FindPeak returns two results through its arguments: the frequency of the highest point
        // and its level.
        SAnalyserSine::FindPeak(SExport::FindConst<Objects::IConstCaptureCurve>(*pModel, id.c_str())->GetValue(), peak,
                                best);
        // The listener goes before the model whose event it follows, and both go on the loop
        // before it is stopped.
        pListener.reset();
        pModel.reset();
    });
    // A spectrum can place the peak no more finely than its bins, so one bin width is allowed on
    // either side.
    EXPECT_NEAR(SAnalyserSine::kFrequency, peak, SAnalyserSine::kBinWidth);
    EXPECT_GT(best, -10.0);
    loop.Stop();
    // Disconnected last, as in the fixture, when the model that used the connections is already
    // gone.
    s.Internals().Disconnect();
}

} // namespace
