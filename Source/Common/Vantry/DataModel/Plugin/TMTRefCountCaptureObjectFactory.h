#pragma once

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/ILock.h"
#include "Vantry/Core/IRefCountItem.h"
#include "Vantry/Core/MTRefCountItem.h"
#include "Vantry/Core/OwnedPtr.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/DataModel/Core/TValueFactory.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Plugin/CForwardedLock.h"
#include "Vantry/DataModel/Plugin/CMTFactoryCapture.h"
#include "Vantry/DataModel/TICaptureObjectFactory.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CMTEventProvider.h"
#include "Vantry/System/CThread.h"

#include <atomic>
#include <type_traits>
#include <vector>

namespace Vantry::Audio::Plugin {

// Holder policy of a text item: the text as a CCharString that took over a new[] buffer.
// A null buffer stays a null text, apart from the empty text.
class CTextItemHolder
{
public:
    using Pointer = char*;

    explicit CTextItemHolder(char* pText) : m_Text(pText, true), m_pText(m_Text.GetBuffer()) {}
    CTextItemHolder(const CTextItemHolder&) = delete;
    CTextItemHolder& operator=(const CTextItemHolder&) = delete;

    const char* const* Get() const { return &m_pText; }

private:
    Core::CCharString m_Text;
    const char* m_pText;
};

// How an input factory wraps values of type T in reference-counted items.
template <class T>
struct TRefCountItemKind;

template <>
struct TRefCountItemKind<const char*>
{
    using Mutable = char;
    using Item = Core::IRefCountItem<const char*>;

    // Takes over a new[] buffer (or null).
    static Item* Wrap(const char* pText) { return new Core::MTRefCountItem<const char*, CTextItemHolder>(const_cast<char*>(pText)); }
    static const char* AddressOf(const Item* pItem) { return pItem->GetValue(); }
    // A new[] copy; null stays null.
    static Mutable* Copy(const char* pText) { return const_cast<char*>(Core::TFactoryValueTraits<const char*>::Copy(pText)); }
    static constexpr bool kRunsInitialiser = false;
};

template <class I>
struct TRefCountItemKind<const I&>
{
    using Mutable = I;
    using Item = Core::IRefCountItem<const I&>;

    static Item* Wrap(const I* pObject) { return new Core::MTRefCountItem<const I&, Core::OwnedPtr<const I>>(pObject); }
    static const I* AddressOf(const Item* pItem) { return &pItem->GetValue(); }
    static Mutable* Copy(const I* pObject) { return pObject->Clone(); }
    static constexpr bool kRunsInitialiser = true;
};

// An input value of the processing object. Model and GUI threads write it (SetValue stores a
// copy, AdoptValue the object itself) and read it (GetValue hands out a copy); the audio
// thread takes the current value without copying by adding a reference to the item that
// holds it. Replaced items wait in the release list until only the list refers to them and
// are then freed by a sweep, on the release thread when one is pinned, so the audio thread
// never frees memory. The factory lock (the parameter lock shared by every input factory) is
// held only to compare, swap or read the current item; the list lock only for the release
// list; never both at once.
template <class IConstXInfo, class CXInfo>
class TMTRefCountCaptureObjectFactory
    : public virtual DataModel::TICaptureObjectFactory<typename DataModel::TCaptureKind<IConstXInfo>::Value, IConstXInfo>,
      public CForwardedLock,
      public CMTFactoryCapture
{
public:
    using Kind = DataModel::TCaptureKind<IConstXInfo>;
    using T = typename Kind::Value;
    using Traits = Core::TFactoryValueTraits<T>;
    using Pointer = typename Traits::Pointer;
    using ItemKind = TRefCountItemKind<T>;
    using Item = typename ItemKind::Item;
    // Runs on every new copy before it is installed (object kinds only).
    using Initialiser = Core::TIArgCommand<typename ItemKind::Mutable*>;

    TMTRefCountCaptureObjectFactory() = default;
    TMTRefCountCaptureObjectFactory(const TMTRefCountCaptureObjectFactory&) = delete;
    TMTRefCountCaptureObjectFactory& operator=(const TMTRefCountCaptureObjectFactory&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }

    // Drops the factory's own references; an item the audio thread still holds lives on
    // until its last Release.
    ~TMTRefCountCaptureObjectFactory() override
    {
        if (m_pCurrent != nullptr)
            m_pCurrent->Release();
        {
            Core::CAutoLock lock(m_ListLock);
            for (Item* pItem : m_Released)
                pItem->Release();
            m_Released.clear();
        }
        delete m_pInitialiser;
    }

    // Under the factory lock, a copy that the caller owns: a clone, or a new[] text (null
    // for a null text). Before the first value an object kind answers a clone of the
    // description's default.
    T GetValue() const override
    {
        Core::CAutoLock lock(GetSharedLock());
        if (m_pCurrent == nullptr)
        {
            if constexpr (std::is_same_v<T, const char*>)
                return nullptr;
            else
                return *Traits::Copy(&Kind::Default(m_info));
        }
        return Traits::ValueOf(Traits::Copy(ItemKind::AddressOf(m_pCurrent)));
    }

    const IConstXInfo& GetInfo() const override { return m_info; }
    const IConstXInfo& GetObjectInfo() const override { return m_info; }

    // Installs a copy when the value differs from the current one.
    void SetValue(const T& value) override { Install(Traits::AddressOf(value), true); }

    // Installs the object itself (a text: a new[] buffer) and takes it over. An unchanged
    // value is not installed and is freed by a sweep. The object the factory already holds,
    // and a null object, are refused and nothing is freed.
    void AdoptValue(Pointer pValue) { Install(pValue, false); }

    // Frees every listed item that only the list still refers to, when the calling thread
    // may sweep.
    void ReleaseUnusedValues()
    {
        Core::CAutoLock lock(m_ListLock);
        Sweep();
    }

    // Only the given thread may sweep from now on.
    void PinReleaseThread(System::CThread::Handle thread)
    {
        Core::CAutoLock lock(m_ListLock);
        m_ReleaseThread = thread;
        m_bReleaseThreadPinned = true;
    }

    // Any thread may sweep again.
    void UnpinReleaseThread()
    {
        Core::CAutoLock lock(m_ListLock);
        m_bReleaseThreadPinned = false;
    }

    // For the audio thread's collection, with the factory lock held (the collection took the
    // shared parameter lock, so it is not taken again): the current item (the caller adds its
    // own reference) and the changed flag.
    Item* GetCurrentItem() const { return m_pCurrent; }
    bool IsChanged() const { return m_bChanged.load(std::memory_order_relaxed); }
    void ClearChanged() { m_bChanged.store(false, std::memory_order_relaxed); }

    // Takes ownership; replaces (and deletes) the previous one.
    void SetValueInitialiser(Initialiser* pInitialiser)
    {
        if (pInitialiser != m_pInitialiser)
            delete m_pInitialiser;
        m_pInitialiser = pInitialiser;
    }

    CXInfo& GetDescription() { return m_info; }
    // The items waiting in the release list.
    int GetReleaseListCount() const
    {
        Core::CAutoLock lock(m_ListLock);
        return static_cast<int>(m_Released.size());
    }

private:
    // With the factory lock held.
    bool IsCurrent(Pointer pValue) const
    {
        return m_pCurrent != nullptr && typename Kind::Equals()(ItemKind::AddressOf(m_pCurrent), Traits::ValueOf(pValue));
    }

    void Install(Pointer pValue, bool copy)
    {
        if constexpr (!std::is_same_v<T, const char*>)
        {
            if (pValue == nullptr)
                return;
        }
        {
            // A copy is made only of a changed value; the held object itself is never adopted.
            Core::CAutoLock lock(GetSharedLock());
            if (copy ? IsCurrent(pValue) : m_pCurrent != nullptr && ItemKind::AddressOf(m_pCurrent) == pValue)
                return;
        }
        Item* pNew = nullptr;
        if (copy)
        {
            typename ItemKind::Mutable* pCopy = ItemKind::Copy(pValue);
            if constexpr (ItemKind::kRunsInitialiser)
            {
                if (m_pInitialiser != nullptr)
                    m_pInitialiser->Execute(pCopy);
            }
            pNew = ItemKind::Wrap(pCopy);
        }
        else
        {
            pNew = ItemKind::Wrap(pValue);
        }
        Item* pRetired = pNew;
        {
            // Compared again: another writer may have installed the same value meanwhile.
            Core::CAutoLock lock(GetSharedLock());
            if (!IsCurrent(pValue))
            {
                pRetired = m_pCurrent;
                m_pCurrent = pNew;
                m_bChanged.store(true, std::memory_order_relaxed);
            }
        }
        {
            Core::CAutoLock lock(m_ListLock);
            if (pRetired != nullptr)
                m_Released.push_back(pRetired);
            Sweep();
        }
        if (pRetired != pNew)
            m_ValueChangedEvent.Notify();
    }

    // With the list lock held: releases, oldest first, the items only the list refers to.
    void Sweep()
    {
        if (m_bReleaseThreadPinned &&
            !System::CThread::IsSameThread(m_ReleaseThread, System::CThread::GetCurrentThreadHandle()))
            return;
        size_t kept = 0;
        for (Item* pItem : m_Released)
        {
            if (pItem->GetRefCount() == 1)
                pItem->Release();
            else
                m_Released[kept++] = pItem;
        }
        m_Released.resize(kept);
    }

    Item* m_pCurrent = nullptr;
    CXInfo m_info;
    mutable System::CCriticalSection m_ListLock;
    std::vector<Item*> m_Released;
    System::CThread::Handle m_ReleaseThread{};
    bool m_bReleaseThreadPinned = false;
    mutable System::CMTEventProvider m_ValueChangedEvent;
    std::atomic<bool> m_bChanged{true};
    Initialiser* m_pInitialiser = nullptr;
};

} // namespace Vantry::Audio::Plugin
