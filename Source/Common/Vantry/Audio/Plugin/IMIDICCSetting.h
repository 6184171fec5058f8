#pragma once

#include "Vantry/Core/IEventProvider.h"

namespace Vantry::Audio::Plugin {

// How one param is tied to MIDI and to host automation. Every setter stores and raises the
// changed event only when the value differs; channel, number, curve and type are stored
// unchecked.
class IMIDICCSetting
{
public:
    virtual void SetMIDIEnabled(bool enabled) = 0;
    virtual bool IsMIDIEnabled() const = 0;
    // 0 "CC", 1 "NoteOnOff", 2 "Note".
    virtual int GetType() const = 0;
    virtual void SetType(int type) = 0;
    // 1 to 16; 0 = any channel.
    virtual int GetChannel() const = 0;
    virtual void SetChannel(int channel) = 0;
    // Controller number (note number for the note types).
    virtual int GetNumber() const = 0;
    virtual void SetNumber(int number) = 0;
    virtual void SetAutomationEnabled(bool enabled) = 0;
    virtual bool IsAutomationEnabled() const = 0;
    // A Math::EParamValueCurve kind.
    virtual int GetCurve() const = 0;
    virtual void SetCurve(int curve) = 0;
    // The param values at controller values 0 and 127. A not-a-number value is ignored.
    virtual double GetMin() const = 0;
    virtual void SetMin(double min) = 0;
    virtual double GetMax() const = 0;
    virtual void SetMax(double max) = 0;
    // Raised in the thread that made the change.
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    virtual ~IMIDICCSetting() = default;
};

} // namespace Vantry::Audio::Plugin
