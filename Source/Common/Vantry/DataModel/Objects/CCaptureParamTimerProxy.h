#pragma once

#include "Vantry/DataModel/Objects/CConstCaptureParamTimerProxy.h"
#include "Vantry/DataModel/TICaptureObjectTimerProxy.h"

namespace Vantry::DataModel::Objects {

// The writable param timer proxy: writes and gestures go to the source at once and are
// announced at once on the caller's thread; the next tick does not announce them again.
class CCaptureParamTimerProxy : public virtual TICaptureObjectTimerProxy<IConstCaptureParam, ICaptureParam>,
                                public CConstCaptureParamTimerProxy
{
public:
    // Neither the source nor the timer provider is owned.
    CCaptureParamTimerProxy(ICaptureParam* pSource, System::ITimerProvider* pTimers);
    ~CCaptureParamTimerProxy() override;

    void BeginCapture() override;
    void EndCapture() override;
    // Shows the value the source kept, not the value given.
    void SetValue(double value) override;

private:
    ICaptureParam* m_pWritableSource;
};

} // namespace Vantry::DataModel::Objects
