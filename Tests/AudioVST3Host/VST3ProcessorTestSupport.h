#pragma once

// The VST3 test module's analyser as CVST3AudioProcessor hosts it: buses, accepted proposals,
// processing and MIDI settings given before the processor is made, then the processor over a
// component of the analyser class and a controller of its controller class; and the process
// calls the component saw. The model thread's clock is driven, so its 150 ms timer ticks only
// when a test moves the clock.

#include "AudioVST3Host/VST3ModuleTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "Vantry/Audio/VST3Host/CVST3AudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace VST3ProcessorTest {

using Vantry::Audio::VST3Host::CVST3AudioProcessor;
using Vantry::Audio::VST3Host::CVST3ModelThreadHolder;

// A stereo audio input and output bus, default active, and one event input bus.
inline std::vector<TestVST3Bus> StereoBuses()
{
    return {
        {Steinberg::Vst::kAudio, Steinberg::Vst::kInput, 2, "In", Steinberg::Vst::BusInfo::kDefaultActive, 0x3, 0},
        {Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 2, "Out", Steinberg::Vst::BusInfo::kDefaultActive, 0x3, 0},
        {Steinberg::Vst::kEvent, Steinberg::Vst::kInput, 16, "MIDI", Steinberg::Vst::BusInfo::kDefaultActive, 0, 0},
    };
}

inline TestVST3Proposal Proposal(std::vector<Steinberg::Vst::SpeakerArrangement> inputs,
    std::vector<Steinberg::Vst::SpeakerArrangement> outputs)
{
    TestVST3Proposal proposal{};
    proposal.inputCount = static_cast<int32_t>(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        proposal.inputs[i] = inputs[i];
    proposal.outputCount = static_cast<int32_t>(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        proposal.outputs[i] = outputs[i];
    return proposal;
}

class CTestVST3Plugin
{
public:
    // The module in its default configuration with the stereo buses, accepting every proposal.
    CTestVST3Plugin()
        : m_clock(1000 * TestSupport::kMs)
        , m_module(VST3ModuleTest::ELayout::Linux)
    {
        SetBuses(StereoBuses());
        AcceptProposals({}, -1);
    }

    ~CTestVST3Plugin()
    {
        m_processor.reset();
        Release();
        m_module.Function<TestVST3SetProcessHookFunc>("TestVST3SetProcessHook")(nullptr, nullptr);
        EXPECT_EQ(m_module.LiveObjects(), 0);
    }

    CTestVST3Plugin(const CTestVST3Plugin&) = delete;
    CTestVST3Plugin& operator=(const CTestVST3Plugin&) = delete;

    const VST3ModuleTest::CTestVST3Module& Module() const { return m_module; }

    void SetBuses(const std::vector<TestVST3Bus>& buses) const
    {
        m_module.Function<TestVST3SetBusesFunc>("TestVST3SetBuses")(buses.data(), static_cast<int32_t>(buses.size()));
    }
    // count -1: every proposal.
    void AcceptProposals(const std::vector<TestVST3Proposal>& proposals, int32_t count) const
    {
        m_module.Function<TestVST3SetAcceptedProposalsFunc>("TestVST3SetAcceptedProposals")(proposals.data(), count);
    }
    void SetProcessing(float gain, uint32_t latency = 0, uint32_t tail = 0) const
    {
        const TestVST3Processing processing{gain, latency, tail};
        m_module.Function<TestVST3SetProcessingFunc>("TestVST3SetProcessing")(&processing);
    }
    void SetOutputEvents(const std::vector<Steinberg::Vst::Event>& events) const
    {
        m_module.Function<TestVST3SetOutputEventsFunc>("TestVST3SetOutputEvents")(
            events.data(), static_cast<int32_t>(events.size()));
    }
    void SetControllerInterfaces(uint32_t interfaces) const
    {
        m_module.Function<TestVST3SetControllerInterfacesFunc>("TestVST3SetControllerInterfaces")(interfaces);
    }
    void SetMidiMapping(const std::vector<TestVST3MidiAssignment>& mapping) const
    {
        m_module.Function<TestVST3SetMidiMappingFunc>("TestVST3SetMidiMapping")(
            mapping.data(), static_cast<int32_t>(mapping.size()));
    }
    void SetProgramUnit(int32_t unit) const
    {
        m_module.Function<TestVST3SetProgramUnitFunc>("TestVST3SetProgramUnit")(unit);
    }
    void SetRecording(bool on) const
    {
        m_module.Function<TestVST3SetRecordingFunc>("TestVST3SetRecording")(on ? 1 : 0);
    }
    void SetProcessHook(TestVST3ProcessHook hook, void* context) const
    {
        m_module.Function<TestVST3SetProcessHookFunc>("TestVST3SetProcessHook")(hook, context);
    }
    int32_t ProposalCount() const { return m_module.Function<TestVST3CountFunc>("TestVST3ProposalCount")(); }
    int32_t ProcessCallCount() const { return m_module.Function<TestVST3CountFunc>("TestVST3ProcessCallCount")(); }
    std::vector<TestVST3ProcessCall> ProcessCalls() const
    {
        std::vector<TestVST3ProcessCall> calls;
        auto get = m_module.Function<TestVST3GetProcessCallFunc>("TestVST3GetProcessCall");
        TestVST3ProcessCall call{};
        for (int32_t i = 0; get(i, &call) != 0; ++i)
            calls.push_back(call);
        return calls;
    }

    // The component, its processing interface and a controller, and the processor over them
    // (a T made with the three). The test keeps its own references until the fixture goes.
    template <class T = CVST3AudioProcessor>
    T& Make()
    {
        Steinberg::IPluginFactory* factory = m_module.Factory();
        EXPECT_NE(factory, nullptr);
        void* obj = nullptr;
        factory->createInstance(kTestVST3AnalyserClass, Steinberg::Vst::IComponent::iid, &obj);
        m_component = static_cast<Steinberg::Vst::IComponent*>(obj);
        obj = nullptr;
        if (m_component)
            m_component->queryInterface(Steinberg::Vst::IAudioProcessor::iid, &obj);
        m_processing = static_cast<Steinberg::Vst::IAudioProcessor*>(obj);
        obj = nullptr;
        factory->createInstance(kTestVST3AnalyserControllerClass, Steinberg::Vst::IEditController::iid, &obj);
        m_controller = static_cast<Steinberg::Vst::IEditController*>(obj);
        factory->release();
        auto processor = std::make_unique<T>(m_processing, m_component, m_controller);
        T& made = *processor;
        m_processor = std::move(processor);
        return made;
    }

    Steinberg::Vst::IEditController* Controller() const { return m_controller; }
    CVST3AudioProcessor& Processor() const { return *m_processor; }
    void DestroyProcessor() { m_processor.reset(); }

    // Returns once the model thread has run every tick due now.
    static void SettleModelThread()
    {
        if (auto* pLoop = CVST3ModelThreadHolder::Peek())
            TestSupport::RunProbeTwice(*pLoop);
    }
    // Moves the clock on by one timer period and lets the tick run, count times.
    static void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            TestSupport::Advance(CVST3AudioProcessor::kTimerPeriodMs);
            SettleModelThread();
        }
    }

    void Release()
    {
        for (Steinberg::FUnknown* object : {static_cast<Steinberg::FUnknown*>(m_processing),
                 static_cast<Steinberg::FUnknown*>(m_component), static_cast<Steinberg::FUnknown*>(m_controller)})
        {
            if (object)
                object->release();
        }
        m_processing = nullptr;
        m_component = nullptr;
        m_controller = nullptr;
    }

private:
    DarwinDrivenClockScope m_clock;
    VST3ModuleTest::CTestVST3Module m_module;
    Steinberg::Vst::IComponent* m_component = nullptr;
    Steinberg::Vst::IAudioProcessor* m_processing = nullptr;
    Steinberg::Vst::IEditController* m_controller = nullptr;
    std::unique_ptr<CVST3AudioProcessor> m_processor;
};

} // namespace VST3ProcessorTest
