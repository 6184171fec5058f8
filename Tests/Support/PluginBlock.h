#pragma once

// The format adapter's side of the plug-in internals' block protocol, for tests and
// benchmarks.

#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"

namespace PluginInternalsTest {

// The adapter's side of one block on the calling thread: the block protocol around a call of
// the DSP with the block's variations, the due output update and the hand-over retry. The
// block's streams, when given, come from pStreams.
inline void RunBlock(Vantry::Audio::Plugin::CAudioPluginInternalsBase& internals, int frames,
    const Vantry::Audio::DSP::ProcessBlock* pStreams = nullptr)
{
    namespace DSP = Vantry::Audio::DSP;
    internals.CountDownGestures(frames);
    internals.BeginBlock();
    DSP::CFilterPropertiesVariations* pVariations = internals.CollectBlockChanges(frames, nullptr);
    DSP::IFilter* pDSP = internals.GetDSP();
    DSP::ProcessBlock block = pStreams != nullptr ? *pStreams : DSP::ProcessBlock();
    block.sampleCount = frames;
    block.pVariations = pVariations;
    internals.LockDSP();
    if (pDSP != nullptr)
        pDSP->Process(block);
    internals.UnlockDSP();
    internals.EndBlock(frames);
    if (pVariations != nullptr)
        pVariations->ApplyChanges(true);
    DSP::IOutputDataSync& clock = internals.GetOutputClock();
    if (clock.IsDue())
    {
        clock.Reset();
        internals.LockDSP();
        if (pDSP != nullptr)
            pDSP->ComputeOutputs();
        internals.UnlockDSP();
        internals.SetHandOverPending(!internals.HandOverOutputs(false));
    }
    if (internals.IsHandOverPending())
        internals.SetHandOverPending(!internals.HandOverOutputs(false));
    internals.ReleaseBlock();
}

// The setup an Audio Unit host initialisation passes.
inline Vantry::Audio::Plugin::CProcessingSetup HostSetup(int maxBlockSize = 512)
{
    Vantry::Audio::Plugin::CProcessingSetup setup;
    setup.maxBlockSize = maxBlockSize;
    setup.variationsCount = 1;
    setup.ioConfigurationIndex = 0;
    return setup;
}

} // namespace PluginInternalsTest
