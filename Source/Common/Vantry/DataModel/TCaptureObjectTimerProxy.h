#pragma once

#include "Vantry/DataModel/TConstCaptureObjectTimerProxy.h"
#include "Vantry/DataModel/TICaptureObject.h"
#include "Vantry/DataModel/TICaptureObjectFactory.h"
#include "Vantry/DataModel/TICaptureObjectTimerProxy.h"

namespace Vantry::DataModel {

// The writable timer proxy: writes and gestures go to the source at once and are announced
// at once on the caller's thread; the next tick does not announce them again.
template <class T, class InfoI>
class TCaptureObjectTimerProxy
    : public virtual TICaptureObjectTimerProxy<TIConstCaptureObject<T, InfoI>, TICaptureObject<T, InfoI>>,
      public TConstCaptureObjectTimerProxy<T, InfoI>
{
public:
    TCaptureObjectTimerProxy(TICaptureObjectFactory<T, InfoI>* pSource, System::ITimerProvider* pTimers)
        : TConstCaptureObjectTimerProxy<T, InfoI>(pSource, pTimers)
        , m_pWritableSource(pSource)
    {
    }

    ~TCaptureObjectTimerProxy() override = default;

    void BeginCapture() override
    {
        const bool previous = this->ExchangePublishedCapturing(true);
        m_pWritableSource->BeginCapture();
        if (!previous)
            this->NotifyBeginCapture();
    }

    void EndCapture() override
    {
        const bool previous = this->ExchangePublishedCapturing(false);
        m_pWritableSource->EndCapture();
        if (previous)
            this->NotifyEndCapture();
    }

    // Fires the value-changed event on every call, changed or not.
    void SetValue(T value) override
    {
        m_pWritableSource->SetValue(value);
        this->PublishWrittenValue();
    }

private:
    TICaptureObjectFactory<T, InfoI>* m_pWritableSource;
};

} // namespace Vantry::DataModel
