#pragma once

#include "Vantry/Core/ILock.h"
#include "Vantry/Core/TValue.h"
#include "Vantry/DataModel/TICaptureObject.h"

namespace Vantry::DataModel {

// What a capture object of the description interface InfoI stores: `Value` (the type the
// value is passed as), `Equals` (the equality functor) and `Default(info)` (the value a new
// object starts with). Specialised once per kind.
template <class InfoI>
struct TCaptureKind;

// The concrete model value: description, value with its value-changed event, value-set
// event, capture state and an optional lock (not owned) that the writing operations take.
template <class InfoI, class InfoC, class Provider>
class TCaptureObject : public virtual TICaptureObject<typename TCaptureKind<InfoI>::Value, InfoI>
{
public:
    using Kind = TCaptureKind<InfoI>;
    using T = typename Kind::Value;
    using ValueHolder = Core::TValue<T, Provider, typename Kind::Equals>;

    // The description's own empty form; the value is its default.
    explicit TCaptureObject(Core::ILock* pLock = nullptr) : m_pLock(pLock) { m_value.SetValue(Kind::Default(m_info)); }
    TCaptureObject(const TCaptureObject&) = delete;
    TCaptureObject& operator=(const TCaptureObject&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_value.GetValueChangedEvent(); }
    ~TCaptureObject() override = default;
    T GetValue() const override { return GetCurrentValue(); }
    const InfoI& GetInfo() const override { return m_info; }
    const InfoI& GetObjectInfo() const override { return m_info; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }
    bool IsCapturing() const override { return m_bCapturing; }

    void BeginCapture() override
    {
        SLockScope scope(m_pLock);
        if (m_bCapturing)
            return;
        m_bCapturing = true;
        m_BeginCaptureEvent.Notify();
    }

    void EndCapture() override
    {
        SLockScope scope(m_pLock);
        if (!m_bCapturing)
            return;
        m_bCapturing = false;
        m_EndCaptureEvent.Notify();
    }

    // The store step, then the value-set event, whether or not the value changed.
    void SetValue(T value) override
    {
        SLockScope scope(m_pLock);
        StoreValue(value);
        m_ValueSetEvent.Notify();
    }

    virtual T GetCurrentValue() const { return m_value.GetValue(); }

    // Without locking: stores the value, firing value-changed on a change only.
    virtual void StoreValue(T value) { m_value.SetValue(value); }

    // Stores past the store step and without the value-set event.
    virtual void SetValueDirect(T value)
    {
        SLockScope scope(m_pLock);
        m_value.SetValue(value);
    }

    // The description, for its owner to fill or change.
    InfoC& GetDescription() { return m_info; }
    // Fired after every SetValue.
    Core::IEventProvider& GetValueSetEvent() const { return m_ValueSetEvent; }
    Core::ILock* GetLock() const { return m_pLock; }

protected:
    ValueHolder& GetValueHolder() { return m_value; }
    const ValueHolder& GetValueHolder() const { return m_value; }

private:
    struct SLockScope
    {
        explicit SLockScope(Core::ILock* pLock) : m_pScopeLock(pLock)
        {
            if (m_pScopeLock != nullptr)
                m_pScopeLock->Lock();
        }
        ~SLockScope()
        {
            if (m_pScopeLock != nullptr)
                m_pScopeLock->Unlock();
        }
        SLockScope(const SLockScope&) = delete;
        SLockScope& operator=(const SLockScope&) = delete;
        Core::ILock* m_pScopeLock;
    };

    InfoC m_info;
    ValueHolder m_value;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Provider m_ValueSetEvent;
    mutable Provider m_BeginCaptureEvent;
    mutable Provider m_EndCaptureEvent;
    bool m_bCapturing = false;
    Core::ILock* m_pLock;
};

} // namespace Vantry::DataModel
