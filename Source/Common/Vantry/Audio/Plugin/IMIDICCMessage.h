#pragma once

#include "Vantry/Audio/Plugin/IConstMIDICCMessage.h"

#include <cstdint>

namespace Vantry::Audio::Plugin {

// One controller message: channel, controller number, controller value.
struct SMIDICCMessage
{
    int32_t channel;
    int32_t number;
    int32_t value;
};

class IMIDICCMessage : public virtual IConstMIDICCMessage
{
public:
    ~IMIDICCMessage() override = default;
    virtual void SetChannel(int channel) = 0;
    virtual void SetNumber(int number) = 0;
    virtual void SetValue(int value) = 0;
    // Stores all three values when force is set or any differs.
    virtual void Set(const IConstMIDICCMessage& message, bool force) = 0;
    virtual void Set(const SMIDICCMessage& message, bool force) = 0;
};

} // namespace Vantry::Audio::Plugin
