#pragma once

#include <AudioUnit/AudioComponent.h>
#include <CoreServices/Components.h>

namespace VantryExt::AUPlugin {
class CAUPlug;
} // namespace VantryExt::AUPlugin

// The two functions the plug-in bundle exports.
extern "C" {

// The Audio Component factory: a new plug-in interface record whose selector lookup suits the
// component type, or null for a null description. The instance is built at Open.
__attribute__((visibility("default"))) AudioComponentPlugInInterface* AudioUnitPlugFactoryEntry(
    const AudioComponentDescription* pDescription);

// The Component Manager entry: open, close and every Audio Unit selector, inside an
// autorelease pool.
__attribute__((visibility("default"))) OSStatus CAUPlugEntry(ComponentParameters* pParameters,
    VantryExt::AUPlugin::CAUPlug* pInstance);
}
