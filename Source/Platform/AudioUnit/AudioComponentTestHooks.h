#pragma once

// Test hooks of the component registry. Production code never calls them.

#ifdef __cplusplus
extern "C" {
#endif

// Scans the plug-in folders again (after a test changed $VANTRY_AU_PLUGIN_PATH or
// $VANTRY_HOME): the components of the new scan replace those of the earlier one, which
// stay allocated for handles still pointing at them. Bundles already loaded stay loaded.
void AudioComponentTestRescanBundles(void);

#ifdef __cplusplus
}
#endif
