#pragma once

#include "Vantry/Audio/AUHost/CAUPluginAdapter.h"
#include "Vantry/Core/CCharString.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <vector>

namespace Vantry::Audio::AUHost {

// One Audio Unit a bundle declares and the component registry knows.
struct AUComponentEntry
{
    std::uint32_t type = 0;
    std::uint32_t subType = 0;
    std::uint32_t manufacturer = 0;
    Core::CCharString name;
};

// The start folder of the AU file dialog: the first folder of $VANTRY_AU_PLUGIN_PATH when that
// is set and not empty (the registry scans it), else "/Library/Audio/Plug-ins/Components".
Core::CCharString GetAUComponentsFolder();

// The first four bytes of the text's UTF-8 form, the first in the most significant byte; a
// shorter text leaves the low bytes zero; null or empty gives 0.
std::uint32_t CFStringToOSType(CFStringRef text);

// The accepted components ('aufx', 'aumf', 'augn', 'aumi', 'aumu', 'aupn') the bundle lists in
// its "AudioComponents" entries, in their order, each only when the registry knows it; when
// that gives none, those of its 'thng' resources. The name is the component's name without a
// "Vendor:" part. Empty for a path that is null, empty or no bundle.
std::vector<AUComponentEntry> ListAUComponents(const char* pPath);

// A new adapter (owned by the caller) over a new instance of the first registered component of
// the identity; null for the all-zero identity, an unknown one or an instance that fails.
CAUPluginAdapter* CreateAUPluginAdapter(const AUComponentID& id);

} // namespace Vantry::Audio::AUHost
