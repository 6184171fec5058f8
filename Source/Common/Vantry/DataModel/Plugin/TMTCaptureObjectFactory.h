#pragma once

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Core/ILock.h"
#include "Vantry/DataModel/Core/TValueFactory.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Plugin/CForwardedLock.h"
#include "Vantry/DataModel/Plugin/CMTFactoryCapture.h"
#include "Vantry/DataModel/TICaptureObjectFactory.h"
#include "Vantry/System/CMTEventProvider.h"

#include <atomic>
#include <type_traits>

namespace Vantry::Audio::Plugin {

// A thread-safe output value of the processing object: the audio thread refers it to the
// processing object's own object during the hand-over (no copy, nothing freed); readers get
// a copy made under the factory lock (the hand-over lock shared by all output factories).
template <class IConstXInfo, class CXInfo>
class TMTCaptureObjectFactory : public virtual DataModel::TICaptureObjectFactory<
                                    typename DataModel::TCaptureKind<IConstXInfo>::Value, IConstXInfo>,
                                public CForwardedLock,
                                public CMTFactoryCapture
{
public:
    using Kind = DataModel::TCaptureKind<IConstXInfo>;
    using T = typename Kind::Value;
    using ValueStore = Core::TValueFactory<T, System::CMTEventProvider, typename Kind::Equals>;

    TMTCaptureObjectFactory() = default;

    // Takes the other's description, lock and a copy of its value; events, listeners and
    // capture state stay this factory's own.
    TMTCaptureObjectFactory& operator=(const TMTCaptureObjectFactory& other)
    {
        if (this == &other)
            return *this;
        m_info.CopyFrom(other.m_info);
        SetLock(other.GetSharedLock());
        if (other.m_Store.HasValue() || std::is_same_v<T, const char*>)
            m_Store.SetValue(ValueStore::Traits::ValueOf(other.m_Store.GetHeld()));
        m_bChanged = true;
        return *this;
    }

    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }

    // A value that refers to the processing object's object is left alone.
    ~TMTCaptureObjectFactory() override = default;

    // Under the lock, a copy that the caller owns: a clone, or a new[] text (null for a null
    // text). Before the first value an object kind answers a clone of the description's default.
    T GetValue() const override
    {
        Core::CAutoLock lock(GetSharedLock());
        if constexpr (!std::is_same_v<T, const char*>)
        {
            if (!m_Store.HasValue())
                return *ValueStore::Traits::Copy(&Kind::Default(m_info));
        }
        return m_Store.GetValue();
    }

    const IConstXInfo& GetInfo() const override { return m_info; }
    const IConstXInfo& GetObjectInfo() const override { return m_info; }

    // Stores a copy when the value changed (the inner event fires under the lock), sets the
    // changed flag in any case and fires the factory's event after unlocking.
    void SetValue(const T& value) override
    {
        {
            Core::CAutoLock lock(GetSharedLock());
            m_Store.SetValue(value);
            m_bChanged = true;
        }
        m_ValueChangedEvent.Notify();
    }

    // The hand-over, with the factory lock held: refers the value to the processing
    // object's object without copying it (the inner event fires on a change) and sets the
    // changed flag. A value that SetValue made is retired, not freed: this runs on the
    // audio thread.
    void Refer(const T& value)
    {
        m_Store.Refer(value, true);
        m_bChanged = true;
    }

    // After the hand-over lock is released: clears the changed flag without the lock (the
    // audio thread never waits for a reader's copy) and, when it was set, fires the
    // factory's event. Returns whether it fired.
    bool NotifyIfChanged()
    {
        if (!m_bChanged.exchange(false))
            return false;
        m_ValueChangedEvent.Notify();
        return true;
    }

    // Frees a value the hand-over retired; for threads other than the audio thread.
    void ReleaseRetired()
    {
        Core::CAutoLock lock(GetSharedLock());
        m_Store.ReleaseRetired();
    }

    bool IsChanged() const { return m_bChanged; }
    void SetChanged() { m_bChanged = true; }
    ValueStore& GetValueStore() { return m_Store; }
    const ValueStore& GetValueStore() const { return m_Store; }
    CXInfo& GetDescription() { return m_info; }

private:
    ValueStore m_Store;
    CXInfo m_info;
    mutable System::CMTEventProvider m_ValueChangedEvent;
    std::atomic<bool> m_bChanged{true};
};

} // namespace Vantry::Audio::Plugin
