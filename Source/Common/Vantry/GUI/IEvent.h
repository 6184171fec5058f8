#pragma once

namespace Vantry::GUI {

class INativeEvent;

// A framework event. Passed by reference and valid only during one dispatch.
class IEvent
{
public:
    virtual INativeEvent& GetNativeEvent() const = 0;
    virtual ~IEvent() = default;
};

} // namespace Vantry::GUI
