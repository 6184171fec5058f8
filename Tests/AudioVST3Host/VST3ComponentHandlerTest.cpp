// The component handler a hosted VST3 controller reports its edits to: the interfaces it
// answers, notifications that change nothing, detaching, its lifetime under the plug-in's
// references, and edits made on the plug-in's own thread while the host reads and writes.

#include "AudioVST3Host/VST3HostTestSupport.h"

#include "Vantry/Audio/VST3Host/CVST3ComponentHandler.h"
#include "Vantry/Audio/VST3Host/CVST3HostParamsAdapter.h"

#include "Support/AllocationCounterState.h"
#include "Support/EventOrder.h"
#include "Support/HeldThreadInvoker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace VST3ComponentHandlerTest {

using namespace VST3HostTest;
using namespace Steinberg;
using namespace Steinberg::Vst;
using Vantry::Audio::VST3Host::CVST3ComponentHandler;
using Vantry::Audio::VST3Host::CVST3HostParamsAdapter;

// "A" 1 and "B" 2, both automatable, real, default 0.5.
const std::vector<TestVST3Parameter> kHandlerTestParameters = {
    {1, "A", "", "", 0, 0.5, 0, ParameterInfo::kCanAutomate},
    {2, "B", "", "", 0, 0.5, 0, ParameterInfo::kCanAutomate},
};

// Flags its own deletion.
class CProbeComponentHandler : public CVST3ComponentHandler
{
public:
    CProbeComponentHandler(CVST3HostParamsAdapter* pParams, bool& deleted)
        : CVST3ComponentHandler(pParams), m_deleted(deleted)
    {
    }
    ~CProbeComponentHandler() override { m_deleted = true; }

private:
    bool& m_deleted;
};

// Every event of the two parameters, counted.
struct SHandlerTestEvents
{
    CVST3EventCount changes[2];
    CVST3EventCount begins[2];
    CVST3EventCount ends[2];

    void Watch(CVST3HostParamsAdapter& params)
    {
        for (int i = 0; i < 2; ++i)
        {
            changes[i].Watch(params.GetAt(i).GetValueChangedEvent());
            begins[i].Watch(params.GetAt(i).GetBeginCaptureEvent());
            ends[i].Watch(params.GetAt(i).GetEndCaptureEvent());
        }
    }

    int Total() const
    {
        int total = 0;
        for (int i = 0; i < 2; ++i)
            total += changes[i].Count() + begins[i].Count() + ends[i].Count();
        return total;
    }
};

TEST(VST3ComponentHandler, AnswersItsThreeInterfacesAndFUnknown)
{
    CVST3HostParamsAdapter params(nullptr);
    auto* handler = new CVST3ComponentHandler(&params);
    FUnknown* unknown = static_cast<IComponentHandler*>(handler);
    for (const InterfaceId* iid :
         {&IComponentHandler::iid, &IComponentHandler2::iid, &IUnitHandler::iid, &FUnknown::iid})
    {
        void* obj = nullptr;
        EXPECT_EQ(unknown->queryInterface(*iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        // One reference added: ours and the one just taken.
        EXPECT_EQ(handler->addRef(), 3u);
        EXPECT_EQ(handler->release(), 2u);
        EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 1u);
    }
    void* obj = nullptr;
    ASSERT_EQ(unknown->queryInterface(IComponentHandler2::iid, &obj), kResultOk);
    EXPECT_EQ(static_cast<IComponentHandler2*>(obj)->requestOpenEditor(kEditorViewType), kNotImplemented);
    static_cast<IComponentHandler2*>(obj)->release();
    ASSERT_EQ(unknown->queryInterface(IUnitHandler::iid, &obj), kResultOk);
    EXPECT_EQ(static_cast<IUnitHandler*>(obj)->notifyUnitSelection(kRootUnitId), kResultOk);
    static_cast<IUnitHandler*>(obj)->release();

    for (const InterfaceId* iid : {&IPlugFrame::iid, &IEditController::iid, &IHostApplication::iid})
    {
        obj = handler;
        EXPECT_EQ(unknown->queryInterface(*iid, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
    EXPECT_EQ(handler->release(), 0u);
}

TEST(VST3ComponentHandler, NotificationsAreAcceptedAndChangeNothing)
{
    CTestVST3Controller controller(kHandlerTestParameters);
    SHandlerTestEvents events;
    CVST3HostParamsAdapter params(controller.Get());
    events.Watch(params);
    auto* handler = new CVST3ComponentHandler(&params);
    const int32 allFlags[] = {0, kReloadComponent, kParamValuesChanged | kLatencyChanged, kParamIDMappingChanged, -1};
    for (int32 flags : allFlags)
        EXPECT_EQ(handler->restartComponent(flags), kResultOk) << flags;
    EXPECT_EQ(handler->setDirty(1), kResultOk);
    EXPECT_EQ(handler->setDirty(0), kResultOk);
    EXPECT_EQ(handler->startGroupEdit(), kResultOk);
    EXPECT_EQ(handler->finishGroupEdit(), kResultOk);
    EXPECT_EQ(handler->notifyUnitSelection(3), kResultOk);
    EXPECT_EQ(handler->notifyProgramListChange(1, 2), kResultOk);
    EXPECT_EQ(handler->requestOpenEditor(kEditorViewType), kNotImplemented);
    // An id the controller does not have.
    EXPECT_EQ(handler->beginEdit(99), kResultOk);
    EXPECT_EQ(handler->performEdit(99, 0.75), kResultOk);
    EXPECT_EQ(handler->endEdit(99), kResultOk);

    EXPECT_EQ(events.Total(), 0);
    EXPECT_EQ(params.GetCount(), 2);
    EXPECT_EQ(params.GetParamCount(), 2);
    EXPECT_EQ(params.GetParamValue(0), 0.5);
    EXPECT_EQ(params.GetParamValue(1), 0.5);
    handler->release();
}

TEST(VST3ComponentHandler, DetachedHandlerDoesNothing)
{
    CTestVST3Controller controller(kHandlerTestParameters);
    SHandlerTestEvents events;
    CVST3HostParamsAdapter params(controller.Get());
    events.Watch(params);
    auto* handler = new CVST3ComponentHandler(&params);
    handler->DetachParams();
    EXPECT_EQ(handler->beginEdit(1), kResultOk);
    EXPECT_EQ(handler->performEdit(1, 0.75), kResultOk);
    EXPECT_EQ(handler->endEdit(1), kResultOk);
    EXPECT_EQ(handler->restartComponent(kParamValuesChanged), kResultOk);
    EXPECT_EQ(events.Total(), 0);
    EXPECT_FALSE(params.GetAt(0).IsCapturing());
    EXPECT_EQ(params.GetParamValue(0), 0.5);
    handler->release();
}

TEST(VST3ComponentHandler, EditsReachTheParameter)
{
    CTestVST3Controller controller(kHandlerTestParameters);
    SHandlerTestEvents events;
    CVST3HostParamsAdapter params(controller.Get());
    events.Watch(params);
    auto* handler = new CVST3ComponentHandler(&params);
    EXPECT_EQ(handler->beginEdit(2), kResultOk);
    EXPECT_EQ(handler->performEdit(2, 0.25), kResultOk);
    EXPECT_EQ(handler->endEdit(2), kResultOk);
    EXPECT_EQ(events.begins[1].Count(), 1);
    EXPECT_EQ(events.changes[1].Count(), 1);
    EXPECT_EQ(events.ends[1].Count(), 1);
    EXPECT_EQ(events.Total(), 3);
    EXPECT_EQ(params.GetParamValue(1), 0.25);
    handler->release();
}

// The controller keeps a reference to its handler after the host let go of its own; the
// handler lives until the controller releases it.
TEST(VST3ComponentHandler, LivesUntilThePluginsLastRelease)
{
    CTestVST3Controller controller(kHandlerTestParameters);
    CVST3HostParamsAdapter params(controller.Get());
    bool deleted = false;
    auto* handler = new CProbeComponentHandler(&params, deleted);
    ASSERT_EQ(controller.Get()->setComponentHandler(handler), kResultOk);
    handler->DetachParams();
    handler->release();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(controller.Module().HandlerEdit(kTestVST3PerformEdit, 1, 0.75), kResultOk);
    EXPECT_EQ(controller.Module().HandlerEdit(kTestVST3BeginEdit, 1), kResultOk);
    EXPECT_EQ(params.GetParamValue(0), 0.5);
    controller.Release();
    EXPECT_TRUE(deleted);
}

// The module's thread edits A while a test audio thread reads every value and the model side
// sets B: each event arrives once, none is lost or doubled.
TEST(VST3ComponentHandler, EditsFromThePluginsThreadWhileTheHostReadsAndWrites)
{
    constexpr int kRounds = 200;
    CTestVST3Controller controller(kHandlerTestParameters);
    SHandlerTestEvents events;
    CVST3HostParamsAdapter params(controller.Get());
    events.Watch(params);
    auto* handler = new CVST3ComponentHandler(&params);
    ASSERT_EQ(controller.Get()->setComponentHandler(handler), kResultOk);

    std::atomic<bool> stop{false};
    std::atomic<double> lastSum{0.0};
    std::thread audio([&] {
        while (!stop.load())
        {
            double sum = 0.0;
            for (int32 i = 0; i < params.GetParamCount(); ++i)
                sum += params.GetParamValue(i);
            lastSum.store(sum, std::memory_order_relaxed);
        }
    });
    ASSERT_EQ(controller.Module().StartEditThread(1, kRounds), 0);
    for (int round = 0; round < kRounds; ++round)
        params.GetAt(1).SetValue(round % 2 == 0 ? 0.25 : 0.75);
    controller.Module().JoinEditThread();
    stop = true;
    audio.join();

    EXPECT_EQ(events.begins[0].Count(), kRounds);
    EXPECT_EQ(events.changes[0].Count(), kRounds);
    EXPECT_EQ(events.ends[0].Count(), kRounds);
    EXPECT_EQ(events.changes[1].Count(), kRounds);
    EXPECT_EQ(events.begins[1].Count() + events.ends[1].Count(), 0);
    EXPECT_EQ(params.GetParamValue(0), 1.0);
    EXPECT_EQ(params.GetParamValue(1), 0.75);

    handler->DetachParams();
    controller.Release();
    handler->release();
}

} // namespace VST3ComponentHandlerTest

namespace VST3ComponentHandlerTest {

// The plug-in edits on a thread of its own while the model's invoker is set: the edit that wakes
// the invoker allocates, the others allocate nothing and run no listener there; the invoker's
// thread fires the begins, values and ends in their order, a begin and end inside one wake
// included. A wake the invoker drops unrun re-arms: the next edit wakes it again.
TEST(VST3ComponentHandler, EditsFromThePluginsThreadReachTheInvokerInOrderWithoutAllocating)
{
    CTestVST3Controller controller(kHandlerTestParameters);
    CVST3HostParamsAdapter params(controller.Get());
    TestSupport::CEventOrder order;
    // A's events in small letters, B's in capitals.
    order.WatchCapture(params.GetAt(0), "bve");
    order.WatchCapture(params.GetAt(1), "BVE");
    auto* handler = new CVST3ComponentHandler(&params);
    TestSupport::CHeldThreadInvoker invoker;
    ASSERT_TRUE(params.SetChangeInvoker(&invoker, &invoker));

    long allocations = -1;
    std::thread plugin([&] {
        handler->beginEdit(2);
        TestSupport::g_nAllocations = 0;
        TestSupport::t_bCountingThisThread = true;
        for (int call = 0; call < 3000; ++call)
            handler->performEdit(2, (call % 4) / 4.0);
        handler->endEdit(2);
        handler->beginEdit(1);
        handler->performEdit(1, 0.75);
        handler->endEdit(1);
        handler->beginEdit(2);
        handler->endEdit(2);
        TestSupport::t_bCountingThisThread = false;
        allocations = TestSupport::g_nAllocations.load();
    });
    plugin.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(invoker.GetPostedCount(), 1u);
    EXPECT_EQ(order.Take(), "");
    EXPECT_EQ(invoker.RunPosted(), 1u);
    // Each parameter's own order; B's second gesture is not lost.
    EXPECT_EQ(order.Take(), "bveBVEBVE");
    EXPECT_EQ(params.GetParamValue(1), 0.75);

    handler->performEdit(1, 0.25);
    EXPECT_EQ(invoker.DropPosted(), 1u);
    handler->performEdit(1, 0.5);
    EXPECT_EQ(invoker.GetPostedCount(), 1u);
    EXPECT_EQ(invoker.RunPosted(), 1u);
    EXPECT_EQ(order.Take(), "v");

    // The host's own set with an edit reported inside it: one event, on the invoker's thread.
    controller.Get()->setComponentHandler(handler);
    controller.Module().SetEditInsideSet(true);
    params.GetAt(0).SetValue(0.125);
    EXPECT_EQ(order.Take(), "");
    EXPECT_EQ(invoker.RunPosted(), 1u);
    EXPECT_EQ(order.Take(), "v");

    // Without the invoker the events fire on the reporting thread again.
    params.ClearChangeInvoker(&invoker);
    handler->performEdit(2, 1.0);
    EXPECT_EQ(order.Take(), "V");
    EXPECT_EQ(invoker.GetPostedCount(), 0u);

    handler->DetachParams();
    controller.Release();
    handler->release();
}

// One invoker per plug-in: a second setter is refused and leaves the first one's invoker; only
// the setter that set the invoker clears it.
TEST(VST3ComponentHandler, OneSetterAtATimeSetsTheChangeInvoker)
{
    CTestVST3Controller controller(kHandlerTestParameters);
    CVST3HostParamsAdapter params(controller.Get());
    TestSupport::CEventOrder order;
    order.Watch(params.GetAt(0).GetValueChangedEvent(), 'v');
    auto* handler = new CVST3ComponentHandler(&params);
    TestSupport::CHeldThreadInvoker first;
    TestSupport::CHeldThreadInvoker second;
    const int firstSlot = 0;
    const int secondSlot = 0;
    ASSERT_TRUE(params.SetChangeInvoker(&first, &firstSlot));
    EXPECT_FALSE(params.SetChangeInvoker(&second, &secondSlot));
    params.ClearChangeInvoker(&secondSlot);
    handler->performEdit(1, 0.25);
    EXPECT_EQ(second.GetPostedCount(), 0u);
    EXPECT_EQ(first.RunPosted(), 1u);
    EXPECT_EQ(order.Take(), "v");

    // The same setter may move to another invoker; once it clears, the other setter may set.
    EXPECT_TRUE(params.SetChangeInvoker(&second, &firstSlot));
    params.ClearChangeInvoker(&firstSlot);
    EXPECT_TRUE(params.SetChangeInvoker(&second, &secondSlot));
    handler->performEdit(1, 0.5);
    EXPECT_EQ(second.RunPosted(), 1u);
    EXPECT_EQ(order.Take(), "v");
    params.ClearChangeInvoker(&secondSlot);
    handler->release();
}

} // namespace VST3ComponentHandlerTest

namespace VST3ComponentHandlerTest {

// The module's own thread edits A round after round while this thread, the model's invoker, runs
// what it posts meanwhile: A's gestures arrive whole and in order (a value only inside a
// gesture, each begin with its end), and the last one leaves A's last value.
TEST(VST3ComponentHandler, TheModulesEditThreadReachesTheInvokerInOrder)
{
    constexpr int kRounds = 200;
    CTestVST3Controller controller(kHandlerTestParameters);
    CVST3HostParamsAdapter params(controller.Get());
    TestSupport::CEventOrder order;
    order.WatchCapture(params.GetAt(0), "bve");
    auto* handler = new CVST3ComponentHandler(&params);
    ASSERT_EQ(controller.Get()->setComponentHandler(handler), kResultOk);
    TestSupport::CHeldThreadInvoker invoker;
    ASSERT_TRUE(params.SetChangeInvoker(&invoker, &invoker));
    ASSERT_EQ(controller.Module().StartEditThread(1, kRounds), 0);
    for (int i = 0; i < kRounds; ++i)
        invoker.RunPosted();
    controller.Module().JoinEditThread();
    invoker.RunPosted();
    EXPECT_EQ(invoker.GetPostedCount(), 0u);
    const std::string seen = order.Take();
    EXPECT_TRUE(std::regex_match(seen, std::regex("(bv*e)+"))) << seen;
    EXPECT_EQ(params.GetParamValue(0), 1.0);
    EXPECT_FALSE(params.GetAt(0).IsCapturing());

    params.ClearChangeInvoker(&invoker);
    handler->DetachParams();
    controller.Release();
    handler->release();
}

} // namespace VST3ComponentHandlerTest
