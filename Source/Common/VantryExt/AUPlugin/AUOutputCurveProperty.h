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

#ifdef __cplusplus
}
#endif
