#pragma once

#include "Vantry/DataModel/Core/TIValueFactory.h"

#include <cstring>
#include <stdexcept>

namespace Vantry::Core {

// How a value factory holds, copies and frees a value of type T: a text as a char array,
// an object passed by const reference through its Clone and virtual destructor.
template <class T>
struct TFactoryValueTraits;

template <>
struct TFactoryValueTraits<const char*>
{
    using Pointer = const char*;
    static Pointer AddressOf(const char* pText) { return pText; }
    static const char* ValueOf(Pointer pText) { return pText; }
    // A new[] copy; null stays null.
    static Pointer Copy(Pointer pText)
    {
        if (pText == nullptr)
            return nullptr;
        const size_t size = std::strlen(pText) + 1;
        char* pCopy = new char[size];
        std::memcpy(pCopy, pText, size);
        return pCopy;
    }
    static void Free(Pointer pText) { delete[] pText; }
};

template <class I>
struct TFactoryValueTraits<const I&>
{
    using Pointer = const I*;
    static Pointer AddressOf(const I& value) { return &value; }
    // An object value is required: a factory without one cannot answer.
    static const I& ValueOf(Pointer pObject)
    {
        if (pObject == nullptr)
            throw std::logic_error("value factory read before it holds a value");
        return *pObject;
    }
    static Pointer Copy(Pointer pObject) { return pObject ? static_cast<Pointer>(pObject->Clone()) : nullptr; }
    static void Free(Pointer pObject) { delete pObject; }
};

// A value factory: reads hand out copies; writes store an owned copy when Equals finds a
// change and then fire the provider. The held value can also refer to an object it does
// not own (Refer). A replaced owned value can be retired instead of freed, so that a
// thread that must not free memory leaves the freeing to ReleaseRetired.
template <class T, class Provider, class Equals>
class TValueFactory : public virtual TIValueFactory<T>
{
public:
    using Traits = TFactoryValueTraits<T>;
    using Pointer = typename Traits::Pointer;

    TValueFactory() = default;
    TValueFactory(const TValueFactory&) = delete;
    TValueFactory& operator=(const TValueFactory&) = delete;

    IEventProvider& GetValueChangedEvent() const override { return m_ChangedEvent; }

    ~TValueFactory() override
    {
        ReleaseRetired();
        if (m_bOwned)
            Traits::Free(m_pValue);
    }

    // A copy that the caller owns (null for a null text).
    T GetValue() const override { return Traits::ValueOf(Traits::Copy(m_pValue)); }

    // Not for a thread that must not free memory: releases the retired value first.
    void SetValue(const T& value) override
    {
        ReleaseRetired();
        if (Equals()(m_pValue, value))
            return;
        Replace(Traits::Copy(Traits::AddressOf(value)), true, false);
        m_ChangedEvent.Notify();
    }

    // Refers to a value that stays its owner's; fires when Equals finds a change. With
    // retire set, an owned value it replaces is kept for ReleaseRetired instead of freed.
    // Returns whether the value changed.
    bool Refer(const T& value, bool retire)
    {
        const bool changed = !Equals()(m_pValue, value);
        Replace(Traits::AddressOf(value), false, retire);
        if (changed)
            m_ChangedEvent.Notify();
        return changed;
    }

    // Frees the value a Refer retired, if any.
    void ReleaseRetired()
    {
        Pointer pRetired = m_pRetired;
        m_pRetired = nullptr;
        if (pRetired != nullptr)
            Traits::Free(pRetired);
    }

    // The held value itself, without a copy (null when none).
    Pointer GetHeld() const { return m_pValue; }
    bool HasValue() const { return m_pValue != nullptr; }
    bool IsOwned() const { return m_bOwned; }
    bool HasRetired() const { return m_pRetired != nullptr; }

private:
    void Replace(Pointer pValue, bool owned, bool retire)
    {
        Pointer pOld = m_pValue;
        const bool freeOld = m_bOwned && pOld != nullptr && pOld != pValue;
        m_pValue = pValue;
        m_bOwned = owned;
        if (!freeOld)
            return;
        // One slot suffices: only SetValue makes an owned value, and it releases the
        // retired one first.
        if (retire && m_pRetired == nullptr)
            m_pRetired = pOld;
        else
            Traits::Free(pOld);
    }

    Pointer m_pValue = nullptr;
    bool m_bOwned = true;
    Pointer m_pRetired = nullptr;
    mutable Provider m_ChangedEvent;
};

} // namespace Vantry::Core
