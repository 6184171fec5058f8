#include <benchmark/benchmark.h>

#include "Tests/Support/AllocationCounter.h"
#include "Bench/HostedChangeListeners.h"

#include "Tests/AudioPluginHost/HostedBlockTestSupport.h"
#include "Tests/AudioVST3Host/Plugins/TestVST3Control.h"
#include "Vantry/Audio/PluginHost/PluginBundle.h"
#include "Vantry/Audio/VST3Host/CVST3AudioProcessor.h"
#include "Vantry/Audio/VST3Host/CVST3ComponentHandler.h"
#include "Vantry/Audio/VST3Host/CVST3HostParamsAdapter.h"

#include <memory>
#include <string>
#include <vector>

// The cost of hosting a VST3 plug-in (the test module's stereo gain), in ns per block:
// - CVST3AudioProcessor::Process with 16 parameters, blocks of 64 and 512 frames; baseline: the
//   module's process called directly with a prepared ProcessData over the same buffers (the
//   module's own process walks its parameters once per call);
// - the same Process with 2,000 parameters, none changed, against the direct call with 2,000
//   parameters: the difference is the hosting cost with the per-block check of the model side's
//   values;
// - construction with 2 input and 2 output buses accepting every proposal (16,384 proposals),
//   in ms per processor.
// - one parameter change the plug-in reports (performEdit on the component handler), in ns on the
//   plug-in's thread, with two listeners on each of the parameter's events that queue their work
//   on a message loop thread, as the slot's and a mapping's do; deferred 0: no change invoker,
//   the listeners run on the plug-in's thread; 1: the loop is the parameters' change invoker;
//   gesture 1: each change inside its own beginEdit and endEdit. Allocations, locks and listener
//   runs are counted per change.
// The block cases count their allocations and fail when there is one.
namespace {

using HostedBlockTest::CHostStreams;
using HostedBlockTest::MakeBlock;
using Vantry::Audio::VST3Host::CVST3AudioProcessor;
using namespace Steinberg;
using namespace Steinberg::Vst;

// The module, loaded once and entered.
class CBenchModule
{
public:
    CBenchModule()
    {
        bool firstUse = false;
        m_Bundle = Vantry::Audio::PluginHost::LoadBundle(VANTRY_BENCH_VST3_BUNDLE, &firstUse);
        if (m_Bundle && firstUse)
            Function<ModuleEntryFunc>("ModuleEntry")(Vantry::Audio::PluginHost::GetBundleModuleHandle(m_Bundle));
    }

    template <typename F>
    F Function(const char* pName) const
    {
        return reinterpret_cast<F>(Vantry::Audio::PluginHost::GetBundleFunction(m_Bundle, pName));
    }

    bool IsLoaded() const { return m_Bundle != nullptr; }

    // Reset, parameters count, the buses (inputs and outputs of stereo), every proposal
    // accepted, nothing recorded.
    void Configure(int parameters, int inputBuses, int outputBuses) const
    {
        Function<TestVST3ResetFunc>("TestVST3Reset")();
        std::vector<TestVST3Parameter> list;
        for (int i = 0; i < parameters; ++i)
            list.push_back({static_cast<uint32_t>(1000 + i), "P", "", "", 0, 0.5, 0, ParameterInfo::kCanAutomate});
        Function<TestVST3SetParametersFunc>("TestVST3SetParameters")(list.data(), static_cast<int32_t>(list.size()));
        std::vector<TestVST3Bus> buses;
        for (int i = 0; i < inputBuses; ++i)
            buses.push_back({kAudio, kInput, 2, "In", BusInfo::kDefaultActive, 0x3, 0});
        for (int i = 0; i < outputBuses; ++i)
            buses.push_back({kAudio, kOutput, 2, "Out", BusInfo::kDefaultActive, 0x3, 0});
        Function<TestVST3SetBusesFunc>("TestVST3SetBuses")(buses.data(), static_cast<int32_t>(buses.size()));
        Function<TestVST3SetAcceptedProposalsFunc>("TestVST3SetAcceptedProposals")(nullptr, -1);
        const TestVST3Processing processing{0.5f, 0, 0};
        Function<TestVST3SetProcessingFunc>("TestVST3SetProcessing")(&processing);
        Function<TestVST3SetRecordingFunc>("TestVST3SetRecording")(0);
    }

    // A component with its processing interface and a controller; the caller releases them.
    void Make(IComponent*& component, Vst::IAudioProcessor*& processing, IEditController*& controller) const
    {
        IPluginFactory* factory = Function<GetFactoryProc>("GetPluginFactory")();
        void* obj = nullptr;
        factory->createInstance(kTestVST3AnalyserClass, IComponent::iid, &obj);
        component = static_cast<IComponent*>(obj);
        obj = nullptr;
        component->queryInterface(Vst::IAudioProcessor::iid, &obj);
        processing = static_cast<Vst::IAudioProcessor*>(obj);
        obj = nullptr;
        factory->createInstance(kTestVST3AnalyserControllerClass, IEditController::iid, &obj);
        controller = static_cast<IEditController*>(obj);
        factory->release();
    }

private:
    CFBundleRef m_Bundle = nullptr;
};

const CBenchModule& BenchModule()
{
    static CBenchModule module;
    return module;
}

// The processor over a fresh plug-in, set up for blocks of the given size.
struct SBenchPlugin
{
    IComponent* component = nullptr;
    Vst::IAudioProcessor* processing = nullptr;
    IEditController* controller = nullptr;
    std::unique_ptr<CVST3AudioProcessor> processor;

    SBenchPlugin(int parameters, int frames)
    {
        BenchModule().Configure(parameters, 1, 1);
        BenchModule().Make(component, processing, controller);
        processor = std::make_unique<CVST3AudioProcessor>(processing, component, controller);
        Vantry::Audio::DSP::ProcessingSetup setup;
        setup.ioConfigurationIndex = 0;
        setup.maxBlockSize = frames;
        processor->Setup(setup, 48000.0);
    }

    ~SBenchPlugin()
    {
        processor.reset();
        component->release();
        processing->release();
        controller->release();
    }
};

void StartCounting()
{
    TestSupport::g_nAllocations = 0;
    TestSupport::g_bCounting = true;
}

void FinishCounting(benchmark::State& state)
{
    TestSupport::g_bCounting = false;
    const long allocations = TestSupport::g_nAllocations.load();
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0)
        state.SkipWithError("the block allocated");
}

void ProcessorBlock(benchmark::State& state, int parameters)
{
    if (!BenchModule().IsLoaded())
    {
        state.SkipWithError("the test module is missing");
        return;
    }
    const int frames = static_cast<int>(state.range(0));
    SBenchPlugin plugin(parameters, frames);
    CHostStreams in(2, frames);
    CHostStreams out(2, frames);
    in.FillRamp(1.0f);
    const auto block = MakeBlock(&in, &out, frames);
    plugin.processor->Process(block);
    StartCounting();
    for (auto _ : state)
        plugin.processor->Process(block);
    FinishCounting(state);
}

void BM_VST3ProcessorBlock(benchmark::State& state)
{
    ProcessorBlock(state, 16);
}

void BM_VST3ProcessorBlock2000Params(benchmark::State& state)
{
    ProcessorBlock(state, 2000);
}

void BM_VST3DirectProcess(benchmark::State& state)
{
    if (!BenchModule().IsLoaded())
    {
        state.SkipWithError("the test module is missing");
        return;
    }
    const int frames = static_cast<int>(state.range(0));
    SBenchPlugin plugin(static_cast<int>(state.range(1)), frames);
    std::vector<float> in0(static_cast<size_t>(frames), 1.0f), in1(in0), out0(in0), out1(in0);
    Sample32* inputs[] = {in0.data(), in1.data()};
    Sample32* outputs[] = {out0.data(), out1.data()};
    AudioBusBuffers inputBus{};
    inputBus.numChannels = 2;
    inputBus.channelBuffers32 = inputs;
    AudioBusBuffers outputBus{};
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = outputs;
    EventList events(2048);
    EventList outputEvents(2048);
    ParameterChanges outputChanges(16);
    ProcessContext context{};
    context.sampleRate = 48000.0;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.outputParameterChanges = &outputChanges;
    data.inputEvents = &events;
    data.outputEvents = &outputEvents;
    data.processContext = &context;
    StartCounting();
    for (auto _ : state)
        plugin.processing->process(data);
    FinishCounting(state);
}

void BM_VST3Discovery2x2Buses(benchmark::State& state)
{
    if (!BenchModule().IsLoaded())
    {
        state.SkipWithError("the test module is missing");
        return;
    }
    BenchModule().Configure(16, 2, 2);
    IComponent* component = nullptr;
    Vst::IAudioProcessor* processing = nullptr;
    IEditController* controller = nullptr;
    BenchModule().Make(component, processing, controller);
    for (auto _ : state)
    {
        CVST3AudioProcessor processor(processing, component, controller);
        benchmark::DoNotOptimize(processor.GetProcessInfo().GetIOConfigurations().GetCount());
        state.counters["configurations"] = processor.GetProcessInfo().GetIOConfigurations().GetCount();
    }
    component->release();
    processing->release();
    controller->release();
}

// Arguments: deferred, gesture.
void BM_VST3PerformEdit(benchmark::State& state)
{
    if (!BenchModule().IsLoaded())
    {
        state.SkipWithError("the test module is missing");
        return;
    }
    const bool deferred = state.range(0) != 0;
    const bool gesture = state.range(1) != 0;
    SBenchPlugin plugin(16, 64);
    auto& params = dynamic_cast<Vantry::Audio::VST3Host::CVST3HostParamsAdapter&>(plugin.processor->GetParams());
    auto* handler = new Vantry::Audio::VST3Host::CVST3ComponentHandler(&params);
    BenchSupport::CHostedChangeListeners listeners(params.GetAt(0));
    if (deferred)
        params.SetChangeInvoker(&listeners.GetLoop(), &listeners);
    const ParamID id = params.GetParamId(0);
    double value = 0.25;
    listeners.StartCounting();
    for (auto _ : state)
    {
        if (gesture)
            handler->beginEdit(id);
        handler->performEdit(id, value);
        if (gesture)
            handler->endEdit(id);
        value = 1.0 - value;
    }
    listeners.FinishCounting(state);
    params.ClearChangeInvoker(&listeners);
    listeners.Flush(state);
    handler->DetachParams();
    handler->release();
}

} // namespace

BENCHMARK(BM_VST3PerformEdit)->ArgNames({"deferred", "gesture"})->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_VST3ProcessorBlock)->Arg(64)->Arg(512);
BENCHMARK(BM_VST3DirectProcess)->Args({64, 16})->Args({512, 16})->Args({64, 2000});
BENCHMARK(BM_VST3ProcessorBlock2000Params)->Arg(64);
BENCHMARK(BM_VST3Discovery2x2Buses)->Unit(benchmark::kMillisecond);
