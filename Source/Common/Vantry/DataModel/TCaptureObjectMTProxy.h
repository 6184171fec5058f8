#pragma once

#include "Vantry/DataModel/TConstCaptureObjectMTProxy.h"
#include "Vantry/DataModel/TICaptureObjectProxy.h"

namespace Vantry::DataModel {

// The writable cross-thread proxy: SetValue, BeginCapture and EndCapture are forwarded
// by synchronous calls into the source thread and announced at once in the caller's
// thread. I is the source's writable interface, ConstI its read-only one.
template <class I, class ConstI, class InfoC>
class TCaptureObjectMTProxy : public virtual TICaptureObjectProxy<ConstI, I>,
                              public TConstCaptureObjectMTProxy<ConstI, InfoC>
{
    using Base = TConstCaptureObjectMTProxy<ConstI, InfoC>;

public:
    using T = typename Base::T;

    TCaptureObjectMTProxy(I* pSource, System::IThreadInvoker* pConsumerInvoker, System::IThreadInvoker* pSourceInvoker)
        : Base(pSource, pConsumerInvoker, pSourceInvoker)
        , m_SetValueCommand(this, &TCaptureObjectMTProxy::PushValueToSource)
        , m_pWritableSource(pSource)
    {
    }

    ~TCaptureObjectMTProxy() override = default;

    void BeginCapture() override
    {
        const bool previous = this->ExchangePublishedCapturing(true);
        this->GetSourceInvoker()->Invoke(new Core::TCommand<Core::ICapture>(m_pWritableSource, &Core::ICapture::BeginCapture), true);
        if (!previous)
            this->NotifyBeginCapture();
    }

    void EndCapture() override
    {
        const bool previous = this->ExchangePublishedCapturing(false);
        this->GetSourceInvoker()->Invoke(new Core::TCommand<Core::ICapture>(m_pWritableSource, &Core::ICapture::EndCapture), true);
        if (previous)
            this->NotifyEndCapture();
    }

    // Always reaches the source. Fires value-changed once when the value differs from the
    // cached one; the source's own notice of this write is not reported back. A param keeps
    // the number the source kept (clamped or refused), and fires when that differs from
    // the number cached before the call.
    void SetValue(T value) override
    {
        this->FetchValueIfDirty();
        auto& cache = this->GetCache();
        const bool differs = this->DiffersFromCache(value);
        if constexpr (kReadsBack)
        {
            const double before = cache.IsSet() ? cache.GetValue() : value;
            const bool wasSet = cache.IsSet();
            if (differs)
                cache.SetValue(value);
            this->GetSourceInvoker()->Invoke(&m_SetValueCommand, false);
            if (!wasSet || !typename Base::Equals()(before, cache.GetValue()))
                this->NotifyValueChanged();
        }
        else
        {
            if (differs)
                cache.SetValue(value);
            this->GetSourceInvoker()->Invoke(&m_SetValueCommand, false);
            if (differs)
                this->NotifyValueChanged();
        }
    }

private:
    static constexpr bool kReadsBack = std::is_same_v<T, double>;

    // Source thread, while the consumer waits.
    void PushValueToSource()
    {
        System::IThreadInvoker* pConsumer = this->DetachConsumerInvoker();
        auto& cache = this->GetCache();
        m_pWritableSource->SetValue(cache.GetValue());
        if constexpr (kReadsBack)
            cache.SetValue(m_pWritableSource->GetValue());
        this->SetValueClean();
        this->RestoreConsumerInvoker(pConsumer);
    }

    Core::TCommand<TCaptureObjectMTProxy> m_SetValueCommand;
    I* m_pWritableSource;
};

} // namespace Vantry::DataModel
