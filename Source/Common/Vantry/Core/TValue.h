#pragma once

#include "Vantry/Core/TIValue.h"
#include "Vantry/Core/TOwnership.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <type_traits>

namespace Vantry::Core {

// Storage of a value passed by copy (numbers): kept as it is.
template <class T>
class TPlainValueStorage
{
public:
    using Stored = T;

    T Get() const { return m_value; }
    Stored GetStored() const { return m_value; }
    bool CanCompare() const { return true; }
    void Store(T value) { m_value = value; }

private:
    T m_value{};
};

// Storage of a value passed by copy that one thread reads while another writes it.
template <class T>
class TAtomicValueStorage
{
public:
    using Stored = T;

    T Get() const { return m_value.load(std::memory_order_relaxed); }
    Stored GetStored() const { return Get(); }
    bool CanCompare() const { return true; }
    void Store(T value) { m_value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> m_value{};
};

// Storage of a text: an owned heap copy (length + 1 bytes), or null.
class CTextValueStorage
{
public:
    using Stored = const char*;

    const char* Get() const { return m_pText.get(); }
    Stored GetStored() const { return m_pText.get(); }
    // Null is a text value of its own.
    bool CanCompare() const { return true; }
    void Store(const char* pText)
    {
        if (pText == m_pText.get())
            return;
        std::unique_ptr<char[]> pCopy;
        if (pText != nullptr)
        {
            const size_t size = std::strlen(pText) + 1;
            pCopy.reset(new char[size]);
            std::memcpy(pCopy.get(), pText, size);
        }
        m_pText = std::move(pCopy);
    }

private:
    std::unique_ptr<char[]> m_pText;
};

// Storage of an object passed by const reference: a clone made by the object's Clone, or
// an object handed over with an owned flag. The previous object is deleted when it was
// owned and is not the new one. Get requires an object.
template <class I>
class TClonedObjectStorage
{
public:
    using Stored = const I*;

    const I& Get() const { return *m_object.Get(); }
    Stored GetStored() const { return m_object.Get(); }
    // Nothing equals a missing object.
    bool CanCompare() const { return m_object.Get() != nullptr; }
    void Store(const I& value)
    {
        if (&value != m_object.Get())
            m_object.Reset(static_cast<I*>(value.Clone()), 1);
    }
    void Attach(const I* pObject, bool owned) { m_object.Reset(pObject, owned); }
    bool IsOwned() const { return m_object.GetOwned() == 1; }

private:
    TOwnership<const I> m_object;
};

// The storage a value type uses by default.
template <class T>
struct TValueStorageOf
{
    using Type = TPlainValueStorage<T>;
};

template <>
struct TValueStorageOf<const char*>
{
    using Type = CTextValueStorage;
};

template <class I>
struct TValueStorageOf<const I&>
{
    using Type = TClonedObjectStorage<I>;
};

// The equality of the value type itself.
struct DefaultEqualFunctor
{
    template <class A, class B>
    bool operator()(const A& stored, const B& value) const
    {
        return stored == value;
    }
};

// An observable value: the stored value, a set flag and the value-changed event. Setting
// a value notifies, unless a value was already set and the functor reports it unchanged.
// The functor is called with the storage's Stored form (the number, the text pointer, or
// a pointer to the held object) and the new value.
template <class T, class Provider, class EqualFunctor = DefaultEqualFunctor,
          class Storage = typename TValueStorageOf<T>::Type>
class TValue : public virtual TIValue<T>
{
public:
    TValue() = default;
    ~TValue() override = default;
    TValue(const TValue&) = delete;
    TValue& operator=(const TValue&) = delete;

    IEventProvider& GetValueChangedEvent() const override { return m_ChangedEvent; }
    T GetValue() const override { return m_storage.Get(); }
    void SetValue(T value) override
    {
        if (IsEqual(value))
            return;
        m_storage.Store(value);
        m_set = true;
        m_ChangedEvent.Notify();
    }

    // Stores an object itself (no clone) with the given owned flag; notifies unless it
    // equals the stored one. For object storage only.
    template <class O>
    void Attach(const O* pObject, bool owned)
    {
        const bool equal = pObject != nullptr && IsEqual(*pObject);
        m_storage.Attach(pObject, owned);
        m_set = true;
        if (!equal)
            m_ChangedEvent.Notify();
    }

    // Whether the held value equals the given one by the functor; false for an object
    // kind while no object is held.
    virtual bool Equals(T value) const { return m_storage.CanCompare() && EqualFunctor()(m_storage.GetStored(), value); }

    bool IsSet() const { return m_set; }
    typename Storage::Stored GetStored() const { return m_storage.GetStored(); }
    const Storage& GetStorage() const { return m_storage; }

private:
    bool IsEqual(T value) const { return m_set && Equals(value); }

    Storage m_storage;
    bool m_set = false;
    // Observers subscribe through const paths; the list is not part of the value.
    mutable Provider m_ChangedEvent;
};

} // namespace Vantry::Core
