#pragma once

namespace Vantry::Core {

// Hands an object found later (by identifier) to the one that follows or edits it.
template <class T>
class TIConnect
{
public:
    virtual void Connect(T& object) = 0;
    virtual ~TIConnect() = default;
};

} // namespace Vantry::Core
