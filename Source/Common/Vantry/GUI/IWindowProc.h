#pragma once

#include "Vantry/GUI/INativeEvent.h"

namespace Vantry::GUI {

// Default processing of an intercepted Cocoa message: it goes to the Cocoa superclass.
class IWindowProc
{
public:
    virtual void DefaultProc(INativeEvent& event) = 0;
    virtual ~IWindowProc() = default;
};

} // namespace Vantry::GUI
