#pragma once

#include <cstdint>

namespace Vantry::Audio::DSP {

// What a filter that analyses its input off the audio thread tells its host.
struct SInputAnalysisReport
{
    // Host blocks whose queued input was dropped unanalysed, and their samples per channel.
    std::int64_t droppedBlocks = 0;
    std::int64_t droppedSamples = 0;
    // NaN or infinite input samples, analysed as 0.
    std::int64_t nonFiniteSamples = 0;
    // Analysis frames completed (transforms of the first analysed channel).
    std::int64_t completedFrames = 0;
    // Samples per analysis frame and the frames staggered over one frame length.
    int frameLength = 0;
    int framesInFlight = 0;
    // Points of each spectrum's table and the x step between two of them.
    int binCount = 0;
    double binSpacing = 0.0;
    // Samples per channel the input queue holds before it drops, and the longest block it
    // was prepared for.
    int queueLength = 0;
    int maxBlockLength = 0;
};

// A filter whose analysis runs on a worker and may fall behind the audio thread. Live (the
// default) it drops queued input rather than wait; offline (a host rendering a file) it
// analyses every block before the call that delivered it returns.
class IInputAnalysis
{
public:
    // Any thread but the audio thread. Switching offline on also finishes the analysis of
    // the input queued so far.
    virtual void SetOfflineRendering(bool offline) = 0;
    virtual bool IsOfflineRendering() const = 0;
    // Any thread.
    virtual SInputAnalysisReport GetInputAnalysisReport() const = 0;

protected:
    virtual ~IInputAnalysis() = default;
};

} // namespace Vantry::Audio::DSP
