#pragma once

#include "Vantry/Core/IVoid.h"

namespace Vantry::Core {

// A pointer with an owned flag (1 = owned). An owned, non-null object is deleted through
// its virtual destructor when the holder is destroyed or reset; the holder is then left
// empty (pointer null, flag 1). Every holder is an IVoid, so an owned object of any type
// can be kept type-erased and released by deleting its holder.
template <class T>
class TOwnership : public virtual IVoid
{
public:
    TOwnership() = default;
    TOwnership(T* pObject, int owned) : m_pObject(pObject), m_owned(owned ? 1 : 0) {}

    TOwnership(TOwnership&& other) noexcept : m_pObject(other.m_pObject), m_owned(other.m_owned)
    {
        other.m_pObject = nullptr;
        other.m_owned = 1;
    }

    TOwnership& operator=(TOwnership&& other) noexcept
    {
        if (this != &other)
        {
            const int owned = other.m_owned;
            Reset(other.Detach(), owned);
        }
        return *this;
    }

    TOwnership(const TOwnership&) = delete;
    TOwnership& operator=(const TOwnership&) = delete;

    ~TOwnership() override { Reset(); }

    virtual T* Get() { return m_pObject; }
    virtual const T* Get() const { return m_pObject; }

    // 1 when the holder owns its object.
    int GetOwned() const { return m_owned; }

    // Replaces the held object; the old one is deleted when it was owned and is not the
    // new one.
    void Reset(T* pObject = nullptr, int owned = 1)
    {
        T* pOld = m_pObject;
        const bool deleteOld = m_owned == 1 && pOld != nullptr && pOld != pObject;
        m_pObject = pObject;
        m_owned = owned ? 1 : 0;
        if (deleteOld)
            delete pOld;
    }

    // Hands the object out without deleting it (read GetOwned first to learn whether it
    // was owned); the holder is left empty.
    T* Detach()
    {
        T* pObject = m_pObject;
        m_pObject = nullptr;
        m_owned = 1;
        return pObject;
    }

private:
    T* m_pObject = nullptr;
    int m_owned = 1;
};

} // namespace Vantry::Core
