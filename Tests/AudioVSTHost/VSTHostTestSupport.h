#pragma once

// A small VST 2 host for the processor and parameter tests: a host callback that routes
// audioMasterAutomate, BeginEdit, EndEdit, GetTime, ProcessEvents, GetSampleRate and
// GetBlockSize to the processor of the effect (found through the effect's resvd1) and counts
// every opcode it receives; an effect of the test plug-in (or of any entry point) with its
// processor; and a host transport whose answers the test sets.

#include "AudioVSTHost/Plugins/TestVST2Control.h"
#include "Support/CommandTestSupport.h"

#include "Vantry/Audio/DSP/ITransportInfo.h"
#include "Vantry/Audio/VSTHost/CVSTAudioProcessor.h"

#include <VST2/VST2.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace VSTHostTest {

using Vantry::Audio::VSTHost::CVSTAudioProcessor;

// What the test host callback knows of one effect.
struct SVSTTestHost
{
    static constexpr int kOpcodes = 64;

    std::atomic<CVSTAudioProcessor*> pProcessor{nullptr};
    std::atomic<int> calls[kOpcodes] = {};

    int Count(int opcode) const { return calls[opcode].load(); }
};

inline std::intptr_t VSTTestHostCallback(AEffect* pEffect, std::int32_t opcode, std::int32_t index,
    std::intptr_t value, void* ptr, float opt)
{
    (void)value;
    (void)opt;
    auto* pHost = pEffect ? reinterpret_cast<SVSTTestHost*>(pEffect->resvd1) : nullptr;
    if (pHost != nullptr && opcode >= 0 && opcode < SVSTTestHost::kOpcodes)
        pHost->calls[opcode].fetch_add(1);
    CVSTAudioProcessor* pProcessor = pHost ? pHost->pProcessor.load() : nullptr;
    const bool validParam = pProcessor != nullptr && index >= 0 && index < pProcessor->GetVSTParams().GetCount();
    switch (opcode)
    {
    case audioMasterAutomate:
        if (validParam)
            pProcessor->GetVSTParams().GetParam(index).NotifyValueChanged();
        return 0;
    case audioMasterVersion:
        return 2400;
    case audioMasterGetTime:
        return pProcessor ? reinterpret_cast<std::intptr_t>(pProcessor->GetTimeInfo()) : 0;
    case audioMasterProcessEvents:
        return pProcessor ? (pProcessor->ReceiveEvents(static_cast<const VstEvents*>(ptr)) ? 1 : 0) : 0;
    case audioMasterGetSampleRate:
        return pProcessor ? static_cast<std::intptr_t>(static_cast<float>(pProcessor->GetSampleRate())) : 44100;
    case audioMasterGetBlockSize:
        return pProcessor ? pProcessor->GetHostBlockSize() : 512;
    case audioMasterBeginEdit:
        if (validParam)
            pProcessor->GetVSTParams().GetParam(index).OnBeginEdit();
        return 0;
    case audioMasterEndEdit:
        if (validParam)
            pProcessor->GetVSTParams().GetParam(index).OnEndEdit();
        return 0;
    default:
        return 0;
    }
}

inline TestVST2Config VSTTestConfig()
{
    TestVST2Config config;
    TestVST2DefaultConfig(&config);
    return config;
}

// One effect, opened (effOpen) with the test host callback, and its processor; closed
// (effClose) after the processor is gone.
class CVSTTestEffect
{
public:
    // An effect of the test plug-in made as the configuration says.
    explicit CVSTTestEffect(const TestVST2Config& config)
    {
        TestVST2SetConfig(&config);
        Open(&VSTPluginMain);
        TestVST2SetConfig(nullptr);
    }
    CVSTTestEffect() : CVSTTestEffect(VSTTestConfig()) {}
    // An effect of any entry point.
    explicit CVSTTestEffect(VSTPluginEntryProc entry) { Open(entry); }

    ~CVSTTestEffect()
    {
        m_Host.pProcessor.store(nullptr);
        m_pProcessor.reset();
        if (m_pEffect != nullptr)
            m_pEffect->dispatcher(m_pEffect, effClose, 0, 0, nullptr, 0.0f);
    }

    CVSTTestEffect(const CVSTTestEffect&) = delete;
    CVSTTestEffect& operator=(const CVSTTestEffect&) = delete;

    AEffect* Effect() const { return m_pEffect; }
    CVSTAudioProcessor& Processor() { return *m_pProcessor; }
    SVSTTestHost& Host() { return m_Host; }

    // The test plug-in's record, one entry per line.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::istringstream text(TestVST2Calls(m_pEffect));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    // The lines that start with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Calls())
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
        return lines;
    }
    void ClearCalls() { TestVST2ClearCalls(m_pEffect); }

private:
    void Open(VSTPluginEntryProc entry)
    {
        m_pEffect = entry(&VSTTestHostCallback);
        if (m_pEffect == nullptr)
            return;
        m_pEffect->resvd1 = reinterpret_cast<std::intptr_t>(&m_Host);
        m_pEffect->resvd2 = 0;
        m_pEffect->dispatcher(m_pEffect, effOpen, 0, 0, nullptr, 0.0f);
        m_pProcessor = std::make_unique<CVSTAudioProcessor>(m_pEffect, &VSTTestHostCallback);
        m_Host.pProcessor.store(m_pProcessor.get());
    }

    SVSTTestHost m_Host;
    AEffect* m_pEffect = nullptr;
    std::unique_ptr<CVSTAudioProcessor> m_pProcessor;
};

// Counts the notifications of an event provider while it lives.
class CVSTEventCounter
{
public:
    explicit CVSTEventCounter(Vantry::Core::IEventProvider& provider) : m_Provider(provider)
    {
        provider.AddListener(&m_Command);
    }
    ~CVSTEventCounter()
    {
        Vantry::Core::ICommand* pCommand = &m_Command;
        m_Provider.RemoveListener(pCommand, false);
    }
    CVSTEventCounter(const CVSTEventCounter&) = delete;
    CVSTEventCounter& operator=(const CVSTEventCounter&) = delete;

    int Count() const { return m_Command.GetRuns(); }

private:
    Vantry::Core::IEventProvider& m_Provider;
    TestSupport::CFunctionCommand m_Command;
};

// A host transport; every answer is a field the test sets.
class CVSTTestTransport : public Vantry::Audio::DSP::ITransportInfo
{
public:
    double GetTempo() const override { return tempo; }
    int GetTimeSignatureNumerator() const override { return numerator; }
    int GetTimeSignatureDenominator() const override { return denominator; }
    bool IsPlaying() const override { return playing; }
    bool IsCycling() const override { return cycling; }
    bool IsRecording() const override { return recording; }
    int64_t GetSamplePosition() const override { return samplePosition; }
    double GetSecondsPosition() const override { return 0.0; }
    double GetBeatPosition() const override { return beat; }
    double GetBarStartPosition() const override { return barStart; }
    double GetCycleStart() const override { return cycleStart; }
    double GetCycleEnd() const override { return cycleEnd; }
    int GetSMPTEFrameRate() const override { return smpteCode; }
    double GetSMPTEFrameFraction() const override { return smpteFrames; }

    double tempo = 120.0;
    int numerator = 3;
    int denominator = 8;
    bool playing = false;
    bool cycling = false;
    bool recording = false;
    int64_t samplePosition = 0;
    double beat = 0.0;
    double barStart = 0.0;
    double cycleStart = 0.0;
    double cycleEnd = 0.0;
    int smpteCode = 0;
    double smpteFrames = 0.0;
};

inline Vantry::Audio::DSP::ProcessingSetup VSTTestSetup(int maxBlockSize, int inputs = -1, int outputs = -1)
{
    Vantry::Audio::DSP::ProcessingSetup setup;
    setup.maxBlockSize = maxBlockSize;
    setup.inputChannels = inputs;
    setup.outputChannels = outputs;
    return setup;
}

} // namespace VSTHostTest
