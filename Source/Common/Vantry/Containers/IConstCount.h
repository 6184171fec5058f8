#pragma once

namespace Vantry::Containers {

// A sequence that tells its element count.
class IConstCount {
public:
    virtual int GetCount() const = 0;
    virtual ~IConstCount() = default;
};

} // namespace Vantry::Containers
