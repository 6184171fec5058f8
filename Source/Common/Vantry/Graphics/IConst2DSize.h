#pragma once

#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/IEventProvider.h"

namespace Vantry::Graphics {

// A size that can be read, with the event raised after it changed.
class IConst2DSize
{
public:
    virtual Core::C2DSize GetSize() const = 0;
    virtual Core::IEventProvider& GetSizeEvent() const = 0;
    virtual ~IConst2DSize() = default;
};

} // namespace Vantry::Graphics
