#pragma once

// Test hooks of the Audio Unit object. Production code never calls them.

namespace VantryExt::AUPlugin {

// The host executable path the Audio Unit object sees instead of the process's own (a text
// that outlives its use; null restores the real one).
void SetHostExecutablePathForTesting(const char* pPath);

} // namespace VantryExt::AUPlugin
