#pragma once

#include "Vantry/Core/IDisconnect.h"

namespace Vantry::DataModel {

// The control interface of a link held by a model: Disconnect detaches it from its objects;
// a paused link drops source changes and gestures and re-synchronises its target when
// resumed.
class IDisconnectAndPause : public virtual Core::IDisconnect
{
public:
    ~IDisconnectAndPause() override = default;
    virtual void Pause(bool paused) = 0;
};

} // namespace Vantry::DataModel
