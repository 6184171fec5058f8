#pragma once

#include "Vantry/Core/TOwnership.h"

namespace Vantry::Core {

// A TOwnership whose copy clones the held object (its Clone operation); the copy owns
// its clone, whether or not the source owned its object.
template <class T>
class TOwnershipWithClone : public TOwnership<T>
{
public:
    TOwnershipWithClone() = default;
    TOwnershipWithClone(T* pObject, int owned) : TOwnership<T>(pObject, owned) {}

    TOwnershipWithClone(const TOwnershipWithClone& other) : TOwnership<T>(CloneOf(other.Get()), 1) {}

    TOwnershipWithClone& operator=(const TOwnershipWithClone& other)
    {
        if (this != &other)
            this->Reset(CloneOf(other.Get()), 1);
        return *this;
    }

    TOwnershipWithClone(TOwnershipWithClone&& other) noexcept = default;
    TOwnershipWithClone& operator=(TOwnershipWithClone&& other) noexcept = default;

    ~TOwnershipWithClone() override = default;

private:
    static T* CloneOf(const T* pObject) { return pObject ? static_cast<T*>(pObject->Clone()) : nullptr; }
};

} // namespace Vantry::Core
