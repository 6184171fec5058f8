#pragma once

#include "Vantry/GUI/EVirtualKey.h"
#include "Vantry/GUI/IEvent.h"

namespace Vantry::GUI {

class IKeyEvent : public virtual IEvent
{
public:
    virtual Keys::EVirtualKey GetKey() const = 0;
    // A UTF-16 code unit, or -1 when there is none.
    virtual int GetCharacter() const = 0;
    virtual bool IsModifierKeyDown(int kind) const = 0;
    virtual int GetRepeatCount() const = 0;
};

} // namespace Vantry::GUI
