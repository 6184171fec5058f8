#pragma once

#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/IEventProvider.h"

namespace Vantry::Audio::Plugin {

class IMIDICCSetting;
class IMIDICCMessage;

// The MIDI controller settings of a plug-in's params and the last controller message it
// received.
class IMIDIController
{
public:
    // One setting per plug-in input param, "Bypass" first.
    virtual Containers::IVector<IMIDICCSetting>& GetInputCCSettings() = 0;
    virtual const Containers::IConstVector<IMIDICCSetting>& GetInputCCSettings() const = 0;
    // One setting per output param.
    virtual Containers::IVector<IMIDICCSetting>& GetOutputCCSettings() = 0;
    virtual const Containers::IConstVector<IMIDICCSetting>& GetOutputCCSettings() const = 0;
    virtual IMIDICCMessage& GetLastReceivedCCMessage() = 0;
    virtual ~IMIDIController() = default;
    // Offered to the controller's users; the controller never raises it.
    virtual Core::IEventProvider& GetSettingsEvent() = 0;
};

} // namespace Vantry::Audio::Plugin
