#pragma once

#include "Vantry/Audio/PluginHost/CHostedStateData.h"

namespace Vantry::Audio::VST3Host {

// The stored state of a hosted VST3 plug-in while no plug-in is loaded: "version", "bypassed",
// "chunk" and "controllerChunk", merged and written back as CHostedStateData holds them.
class CVST3StateData : public PluginHost::CHostedStateData
{
public:
    // True when "version", "bypassed" and "chunk" were found; otherwise true only for an
    // incremental stream.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
};

} // namespace Vantry::Audio::VST3Host
