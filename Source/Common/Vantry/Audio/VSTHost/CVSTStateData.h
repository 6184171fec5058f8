#pragma once

#include "Vantry/Audio/PluginHost/CHostedStateData.h"

namespace Vantry::Audio::VSTHost {

// The stored state of a hosted VST 2 plug-in while no plug-in is loaded: the named values the
// adapter writes ("version", "bypassed", "uniqueID", "chunk" or "p0", "p1", ...,
// "programNumber", "programName"), merged and written back as CHostedStateData holds them.
class CVSTStateData : public PluginHost::CHostedStateData
{
public:
    // True when "version", "bypassed" and "uniqueID" were found (and, for a version above 1,
    // "programNumber" and "programName"); otherwise true only for an incremental stream.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
};

} // namespace Vantry::Audio::VSTHost
