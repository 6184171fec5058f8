#pragma once

// Compares the class information of two hosted Audio Unit instances.

#include <gtest/gtest.h>

#include <AudioUnit/AudioUnit.h>
#include <CoreFoundation/CoreFoundation.h>

// Whether both units give equal class information.
inline bool AUAdapterClassInfoEqual(AudioUnit first, AudioUnit second)
{
    CFPropertyListRef lists[2] = {nullptr, nullptr};
    AudioUnit units[2] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        UInt32 size = sizeof(lists[i]);
        EXPECT_EQ(AudioUnitGetProperty(units[i], kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &lists[i], &size),
            noErr);
    }
    const bool equal = lists[0] != nullptr && lists[1] != nullptr && CFEqual(lists[0], lists[1]);
    for (CFPropertyListRef list : lists)
        if (list != nullptr)
            CFRelease(list);
    return equal;
}
