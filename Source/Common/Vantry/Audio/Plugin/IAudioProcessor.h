#pragma once

#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Containers/IConstVector.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::Audio::DSP {
class IIOConfiguration;
class IProcessInfo;
} // namespace Vantry::Audio::DSP

namespace Vantry::Audio::Plugin {

// The processing side of a hosted plug-in, whatever its format. Calling order: Setup (which
// stops and starts again itself), any number of Process calls, Setup again whenever the rate,
// the block size, the channel counts or the routing change, then Stop. Each format guards its
// set-up and its processing with a lock of its own.
class IAudioProcessor
{
public:
    // The plug-in's channels, buses and the I/O configurations it offers.
    virtual const DSP::IProcessInfo& GetProcessInfo() const = 0;
    // The configuration chosen by the last Setup; the processor's own description when none was.
    virtual const DSP::IIOConfiguration& GetCurrentIOConfiguration() const = 0;
    // -1 when the plug-in gives no tail length.
    virtual int GetTailSamples() const = 0;
    virtual int GetLatencySamples() const = 0;
    // Stops, applies the sample rate and the maximum block size (0 or less: 1024), chooses the
    // I/O configuration, sizes the buffers and starts again. Reads the block size, the
    // configuration index and the two channel limits of the set-up.
    virtual void Setup(const DSP::ProcessingSetup& setup, double sampleRate) = 0;
    // Does nothing when started.
    virtual void Start() = 0;
    // One block, on the thread that renders the plug-in.
    virtual void Process(const DSP::ProcessBlock& block) = 0;
    virtual void Flush() = 0;
    // Does nothing when not started.
    virtual void Stop() = 0;
    // The bypass event fires when the state changes.
    virtual void SetBypass(bool bypass) = 0;
    virtual bool IsBypassed() const = 0;
    // Fired on bypass changes; null when the processor cannot report them (callers then poll
    // IsBypassed).
    virtual Core::IEventProvider* GetBypassEvent() = 0;
    // The hosted parameters as model params.
    virtual Containers::IVector<DataModel::Objects::ICaptureParam>& GetParams() = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCaptureParam>& GetConstParams() const = 0;
    // Sets a parameter in the plug-in directly; an index outside the parameters does nothing.
    virtual void SetParamValue(int index, double value) = 0;
    virtual ~IAudioProcessor() = default;
};

} // namespace Vantry::Audio::Plugin
