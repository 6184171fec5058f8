#pragma once

namespace Vantry::DataModel {

// The delivery control of a proxy.
class IProxyValueUpdate
{
public:
    // Delivers a pending change now.
    virtual void Update() = 0;
    // Allows or holds back the delivery of value changes.
    virtual void EnableUpdate(bool enable) = 0;
    virtual ~IProxyValueUpdate() = default;
};

} // namespace Vantry::DataModel
