#pragma once

// What the session's files share: a track of the session (its instance, its input and what
// it analysed) and the failures they throw.

#include "AudioFile.h"
#include "AudioUnitCalls.h"
#include "Options.h"
#include "Session.h"

#include "VantryExt/AUPlugin/AUOutputCurveProperty.h"

#include <AudioToolbox/AudioToolbox.h>

#include <memory>
#include <string>
#include <vector>

namespace AUHost {

[[noreturn]] inline void Bad(const std::string& message)
{
    throw CFailure(kExitBadInput, message);
}

[[noreturn]] inline void PlugInFailed(const std::string& message, OSStatus status)
{
    throw CFailure(kExitPlugInFailed, message + ": status " + std::to_string(status));
}

// A parameter change or MIDI message at a frame of the track.
struct SEvent
{
    std::size_t frame = 0;
    bool midi = false;
    AudioUnitParameterID parameter = 0;
    AudioUnitParameterValue value = 0.0f;
    std::vector<UInt8> bytes;
    std::string what;
};

// One snapshot of a track's curves: the frequencies and, per curve, the values there.
struct SSnapshot
{
    double seconds = 0.0;
    std::vector<double> frequencies;
    std::vector<std::vector<double>> values;
};

struct STrack
{
    unsigned number = 0;
    std::string path;
    std::unique_ptr<CAudioReader> reader;
    // Channels of the file and of the format the plug-in renders (2 for a mono file fed to
    // both inputs).
    std::size_t fileChannels = 0;
    std::size_t channels = 0;
    AudioUnit unit = nullptr;
    bool initialized = false;
    std::vector<SParameter> parameters;
    std::vector<SEvent> events;
    std::size_t nextEvent = 0;
    // The sample position of the block being rendered; read by the callbacks.
    std::size_t position = 0;
    double rate = 0.0;
    double tempo = 120.0;
    bool started = false;
    bool ended = false;
    // The block being rendered: its frames, read from the file.
    std::size_t blockFrames = 0;
    std::vector<std::vector<float>> inputBlock;
    std::vector<std::vector<float>> outputBlock;
    std::vector<unsigned char> outputList;
    std::unique_ptr<CAudioWriter> output;
    // Spectra: the curves' names and axis, whether the plug-in reports its analysis, the
    // log-spaced frequencies (none with --points bins) and the snapshots.
    std::vector<std::string> curveNames;
    double xMin = 0.0;
    double xMax = 0.0;
    bool analysis = false;
    AudioUnitInputAnalysis report{};
    std::vector<double> frequencies;
    std::vector<SSnapshot> snapshots;
    // The FFT sizes the analysis used, in order (read while timed events are rendered).
    std::vector<UInt32> frameLengths;
    // The parameters' value texts before rendering.
    std::string parametersText;

    std::string Name() const { return "track " + std::to_string(number) + " (" + path + ")"; }
    // Frames the file delivered so far.
    std::size_t Frames() const { return reader ? static_cast<std::size_t>(reader->FramesRead()) : 0; }
};

// What the track's instance calls while it renders (refCon and user: the STrack): its input,
// read from the block being rendered, and the host's musical time and transport.
OSStatus FeedInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                   AudioBufferList* ioData);
OSStatus BeatAndTempo(void* user, Float64* beat, Float64* tempo);
OSStatus MusicalTime(void* user, UInt32* toNextBeat, Float32* numerator, UInt32* denominator, Float64* downBeat);
OSStatus Transport2(void* user, Boolean* playing, Boolean* recording, Boolean* changed, Float64* sample,
                    Boolean* cycling, Float64* cycleStart, Float64* cycleEnd);
OSStatus Transport(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                   Float64* cycleStart, Float64* cycleEnd);

} // namespace AUHost
