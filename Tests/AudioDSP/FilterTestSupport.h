/*
 * Provides a concrete filter whose overridden hooks do no audio work: each one writes an entry
 * into a fixed array, so a test can check which hooks the base ran, in what order and with what
 * key argument. A shape given at construction sizes the input descriptions and the channel counts
 * of the process info. Hooks pass through one private recorder; tests read the array up to the
 * call count and reset that count between phases. Two public flags set what the base is told about
 * silence and MIDI.
 */
#pragma once

// A small filter over the base that records its hook calls (without allocating), with
// configurable descriptions, tail and I/O configurations.

#include "Vantry/Audio/DSP/CBaseCoreDSPFilter.h"
#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cstdint>

namespace FilterTestSupport {

using namespace Vantry::Audio::DSP;

enum class EHook
{
    Setup,
    ResetState,
    ParamValuesChanged,
    SamplesSkipped,
    ProcessStreams,
    ProcessWithSync,
    ComputeOutputs,
    OutputsComputed,
};

struct SHookCall
{
    EHook hook = EHook::Setup;
    // Setup: changed flag; ParamValuesChanged: number of params; SamplesSkipped: samples;
    // ProcessStreams: number of input streams; ProcessWithSync: number of input streams or -1.
    int64_t value = 0;
    // ParamValuesChanged: first param value.
    double first = 0.0;
};

struct SFilterShape
{
    int params = 0;
    int strings = 0;
    int curves = 0;
    int surfaces = 0;
    int customProperties = 0;
    int inputs = 2;
    int outputs = 2;
};

class CTestFilter : public CBaseCoreDSPFilter
{
public:
    // Gives descriptions distinct defaults, so a recorded value shows which entry it came from:
    // params = 3 yields 0.5, 1.5 and 2.5, and curves = 2 yields constants 2.0 and 3.0. The vectors
    // must be sized before they are indexed.
    explicit CTestFilter(const SFilterShape& shape = {})
        : m_ProcessInfo(shape.inputs, shape.outputs)
    {
        auto& params = GetInputParams().GetVector();
        params.SetSize(shape.params, true);
        for (int i = 0; i < shape.params; ++i) {
            params[i].SetMax(1000.0);
            params[i].SetDefault(0.5 + i);
        }
        auto& strings = GetInputStrings().GetVector();
        strings.SetSize(shape.strings, true);
        for (int i = 0; i < shape.strings; ++i)
            strings[i].SetDefaultText("text");
        auto& curves = GetInputCurves().GetVector();
        curves.SetSize(shape.curves, true);
        for (int i = 0; i < shape.curves; ++i)
            curves[i].SetDefaultFunction(Vantry::Math::CConstantFunction(2.0 + i));
        GetInputSurfaces().GetVector().SetSize(shape.surfaces, true);
        GetInputCustomProperties().GetVector().SetSize(shape.customProperties, true);
    }

    IFilter* Clone() const override { return nullptr; }
    const IConstFilterProductInfo& GetProductInfo() const override { return m_ProductInfo; }
    const IProcessInfo& GetProcessInfo() const override { return m_ProcessInfo; }

    // Hands out the same object that GetProcessInfo returns, so a test can change the
    // configuration after construction and the base sees it on its next query.
    CProcessInfo& GetOwnProcessInfo() { return m_ProcessInfo; }
    using CBaseCoreDSPFilter::SetInputParamInfos;
    using CBaseCoreDSPFilter::SetOutputCurveInfos;
    using CBaseCoreDSPFilter::SetTailSamples;

    bool m_bMustProcessSilence = false;
    bool m_bReceivesMIDI = false;

    static constexpr int kMaxCalls = 64;
    SHookCall m_Calls[kMaxCalls];
    int m_CallCount = 0;
    // Resets the count and leaves old entries in the array, so read m_Calls below m_CallCount and
    // nowhere else.
    void ClearCalls() { m_CallCount = 0; }
    int CountOf(EHook hook) const
    {
        int count = 0;
        for (int i = 0; i < m_CallCount; ++i)
            count += m_Calls[i].hook == hook ? 1 : 0;
        return count;
    }

protected:
    void OnParamValuesChanged(const Vantry::Containers::IConstValueVector<double>& values) override
    {
        // An empty vector records 0.0 as first; the count of 0 tells it apart from a real first
        // value of 0.0.
        Record(EHook::ParamValuesChanged, values.GetCount(), values.GetCount() > 0 ? values.GetAt(0) : 0.0);
    }
    void OnSamplesSkipped(int samples) override { Record(EHook::SamplesSkipped, samples); }
    void OnComputeOutputs() override { Record(EHook::ComputeOutputs, 0); }
    void OnOutputsComputed() override { Record(EHook::OutputsComputed, 0); }
    void Setup(const ProcessingSetup&, bool changed) override { Record(EHook::Setup, changed ? 1 : 0); }
    void ResetState() override { Record(EHook::ResetState, 0); }
    void ProcessWithSync(const ProcessBlock& block) override
    {
        // Here -1 means a null input pointer, while 0 means an input list that is present but
        // empty.
        Record(EHook::ProcessWithSync, block.pInputs ? block.pInputs->GetCount() : -1);
    }
    bool MustProcessSilence() const override { return m_bMustProcessSilence; }
    bool ReceivesMIDI() const override { return m_bReceivesMIDI; }
    void OnProcessStreams(const Vantry::Containers::IVector<IAudioStream>& inputs,
        Vantry::Containers::IVector<IAudioStream>&, int, const IConstFilterPropertiesVariations*) override
    {
        Record(EHook::ProcessStreams, inputs.GetCount());
    }

private:
    void Record(EHook hook, int64_t value, double first = 0.0)
    {
        // Calls past the 64th are dropped and the count stays at 64, so a long run must clear the
        // record before the part it checks.
        if (m_CallCount < kMaxCalls)
            m_Calls[m_CallCount++] = {hook, value, first};
    }

    CFilterProductInfo m_ProductInfo;
    CProcessInfo m_ProcessInfo;
};

} // namespace FilterTestSupport
