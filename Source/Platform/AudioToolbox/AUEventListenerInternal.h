#pragma once

// What the audio unit layer uses of the event listeners. Not for code above the layer.

#include <AudioToolbox/AudioUnitUtilities.h>

#ifdef __cplusplus
extern "C" {
#endif

// AUEventListenerNotify with the parameter value already known.
OSStatus AUEventListenerNotifyValue(AUEventListenerRef inSendingListener, void* inSendingObject,
                                    const AudioUnitEvent* inEvent, AudioUnitParameterValue inValue);

#ifdef __cplusplus
}
#endif
