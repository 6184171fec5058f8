#pragma once

#include "Vantry/DataModel/TBaseCaptureObjectLink.h"

namespace Vantry::DataModel {

// A link that copies the source's value into the target as it is; whether the target then
// fires is up to its own equality test.
template <class S, class D>
class TCaptureObjectLink : public TBaseCaptureObjectLink<S, D>
{
public:
    TCaptureObjectLink(const S* pSource, D* pTarget) : TBaseCaptureObjectLink<S, D>(pSource, pTarget) {}
    ~TCaptureObjectLink() override = default;

    void UpdateTarget() override
    {
        const S* pSource = this->GetSource();
        D* pTarget = this->GetTarget();
        if (pSource != nullptr && pTarget != nullptr)
            pTarget->SetValue(pSource->GetValue());
    }
};

} // namespace Vantry::DataModel
