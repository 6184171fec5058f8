#pragma once

#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/TIConstCaptureObject.h"
#include "Vantry/DataModel/ValueWrapperConversion.h"

namespace Vantry::DataModel {

// What every value wrapper holds: its own description, the published value-changed event
// and capture (given, else its own), and the owned event provider and capture.
template <class InfoI, class InfoC>
class TValueWrapperBase : public virtual TIConstCaptureObject<typename TValueWrapperKind<InfoI>::Value, InfoI>
{
public:
    using T = typename TValueWrapperKind<InfoI>::Value;

    TValueWrapperBase(const TValueWrapperBase&) = delete;
    TValueWrapperBase& operator=(const TValueWrapperBase&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return *m_pValueChangedEvent; }

    ~TValueWrapperBase() override
    {
        delete m_pOwnEventProvider;
        delete m_pOwnCapture;
    }

    const InfoI& GetInfo() const override { return m_info; }
    const InfoI& GetObjectInfo() const override { return m_info; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_pCapture->GetBeginCaptureEvent(); }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_pCapture->GetEndCaptureEvent(); }
    bool IsCapturing() const override { return m_pCapture->IsCapturing(); }

    // The own description, for the creator to fill.
    InfoC& GetDescription() { return m_info; }

protected:
    TValueWrapperBase(Core::IEventProvider* pValueChangedEvent, const Core::IConstCapture* pCapture)
        : m_pOwnEventProvider(pValueChangedEvent ? nullptr : new Core::CEventProvider)
        , m_pOwnCapture(pCapture ? nullptr : new Core::CCapture)
    {
        m_pValueChangedEvent = pValueChangedEvent ? pValueChangedEvent : m_pOwnEventProvider;
        m_pCapture = pCapture ? pCapture : m_pOwnCapture;
    }

    T DefaultValue() const { return TValueWrapperKind<InfoI>::Default(m_info); }

    // After every write: only a wrapper that publishes its own event announces it.
    void NotifyOwnEvent()
    {
        if (m_pOwnEventProvider)
            m_pOwnEventProvider->Notify();
    }

    // The own capture, null when one was given.
    Core::CCapture* GetOwnCapture() const { return m_pOwnCapture; }

private:
    InfoC m_info;
    Core::CEventProvider* m_pOwnEventProvider;
    Core::CCapture* m_pOwnCapture;
    Core::IEventProvider* m_pValueChangedEvent = nullptr;
    const Core::IConstCapture* m_pCapture = nullptr;
};

} // namespace Vantry::DataModel
