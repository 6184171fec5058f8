#pragma once

// The plug-in's private, read-only property 64001, shared by the plug-in and hosts (plain C,
// no framework headers): in the global scope, element = output curve index; an element
// beyond the curves gives -10877. The host fills the point count and the x values; the
// plug-in writes the curve's value at each x into the host's array, a new name (the caller
// releases it) and the x axis minimum and maximum of the curve's description. A point count
// of 0 with null arrays reads only the name and the axis; null arrays with points give -50.

#include <CoreFoundation/CFString.h>
#include <CoreServices/MacTypes.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    kAudioUnitProperty_OutputCurve = 64001
};

typedef struct AudioUnitOutputCurve
{
    UInt32 inNumberPoints;
    const Float64* inX;
    Float64* outValues;
    CFStringRef outName;
    Float64 outXMinimum;
    Float64 outXMaximum;
} AudioUnitOutputCurve;

// The plug-in's private, read-only property 64002, in the global scope, element 0: what
// became of the input so far. Answered by plug-ins whose analysis runs beside the render
// (else -10879). Live, input the analysis could not keep up with is dropped: the host
// blocks and frames lost; offline rendering (property 37) loses none. Non-finite samples are
// analysed as 0 and counted. The frames completed count analysis frames (transforms) of
// the first analysed channel, each of the frame length; the bins are the points of each
// spectrum's table, at x = i × bin spacing. Live, the queue holds the queue frames before it
// drops; the maximum frames are the longest render call it was initialised for.
enum
{
    kAudioUnitProperty_InputAnalysis = 64002
};

typedef struct AudioUnitInputAnalysis
{
    UInt64 outDroppedBlocks;
    UInt64 outDroppedFrames;
    UInt64 outNonFiniteSamples;
    UInt64 outCompletedFrames;
    UInt32 outFrameLength;
    UInt32 outFramesInFlight;
    UInt32 outBinCount;
    Float64 outBinSpacing;
    UInt32 outQueueFrames;
    UInt32 outMaximumFrames;
} AudioUnitInputAnalysis;

#ifdef __cplusplus
}
#endif
