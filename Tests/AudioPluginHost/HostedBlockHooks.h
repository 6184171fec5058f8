#pragma once

// A hosted plug-in as the block-frame tests see it: hooks that record what the frame hands
// over (slices, pointers, input samples, MIDI input) and render output k = 2 × input k + 1
// (outputs beyond the inputs: 7).

#include "HostedBlockTestSupport.h"

#include "Vantry/Audio/PluginHost/CHostedBlockFrame.h"

#include <string>
#include <vector>

namespace HostedBlockTest {

namespace PluginHost = Vantry::Audio::PluginHost;

struct SSlice
{
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    int length = 0;
};

class CRecordingHooks : public PluginHost::IHostedBlockHooks
{
public:
    void PassTransport(const DSP::ITransportInfo* pTransport) override
    {
        calls.push_back("transport");
        pLastTransport = pTransport;
    }
    bool BypassesItself() const override { return bypassesItself; }
    int GetBlockLatency() const override { return latency; }
    void PassMIDIInput(const Vantry::Containers::IConstVector<MIDI::IConstMIDIEvent>& events) override
    {
        calls.push_back("midi");
        for (int i = 0; i < events.GetCount(); ++i)
            midi.push_back({static_cast<int>(slices.size()), Seen(events.GetAt(i))});
    }
    void RenderSlice(const float* const* ppInputs, int inputCount, float* const* ppOutputs, int outputCount,
        int length) override
    {
        calls.push_back("render");
        SSlice slice;
        slice.inputs.assign(ppInputs, ppInputs + inputCount);
        slice.outputs.assign(ppOutputs, ppOutputs + outputCount);
        slice.length = length;
        slices.push_back(slice);
        inputsSeen.resize(static_cast<size_t>(inputCount));
        for (int c = 0; c < inputCount; ++c)
            inputsSeen[static_cast<size_t>(c)].insert(inputsSeen[static_cast<size_t>(c)].end(), ppInputs[c],
                ppInputs[c] + length);
        for (int c = 0; c < outputCount; ++c)
            for (int k = 0; k < length; ++k)
                ppOutputs[c][k] = c < inputCount ? 2.0f * ppInputs[c][k] + 1.0f : 7.0f;
    }

    struct SSliceEvent
    {
        int slice;
        SSeenEvent event;
    };

    bool bypassesItself = false;
    int latency = 0;
    const DSP::ITransportInfo* pLastTransport = nullptr;
    std::vector<std::string> calls;
    std::vector<SSlice> slices;
    // Every sample each input channel showed, slice after slice.
    std::vector<std::vector<float>> inputsSeen;
    std::vector<SSliceEvent> midi;
};

} // namespace HostedBlockTest
