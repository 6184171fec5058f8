#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TCaptureObjectTimeLink.h"

namespace Vantry::DataModel::Objects {

// Moves a param target linearly in time from its value to the source's raw value (no
// mapping of ranges, no easing). At the end of the movement the target gets the end value
// itself.
class CCaptureParamTimeLink : public TCaptureObjectTimeLink<IConstCaptureParam, ICaptureParam>
{
public:
    explicit CCaptureParamTimeLink(System::ITimerProvider* pTimerProvider,
        const IConstCaptureParam* pSource = nullptr, ICaptureParam* pTarget = nullptr);
    ~CCaptureParamTimeLink() override;

    // True while the link itself writes the target.
    bool IsWritingTarget() const { return m_bWriting; }

protected:
    bool StartTransition() override;
    bool ApplyProgress(double progress) override;

private:
    double m_startValue = 0.0;
    double m_endValue = 0.0;
    bool m_bWriting = false;
};

} // namespace Vantry::DataModel::Objects
