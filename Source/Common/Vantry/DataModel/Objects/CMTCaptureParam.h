#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CMTEventProvider.h"

namespace Vantry::DataModel::Objects {

using CMTCaptureParamBase = TCaptureObject<IConstParamInfo, CParamInfo, System::CMTEventProvider>;

// A param shared between threads: every write takes the lock (when one was given) and fires
// its events in the writing thread while holding it. Writes are clamped as CCaptureParam's.
class CMTCaptureParam : public CMTCaptureParamBase
{
public:
    // The lock is not owned; null means no locking. Empty description, value 0.
    explicit CMTCaptureParam(Core::ILock* pLock = nullptr);
    ~CMTCaptureParam() override;

    void StoreValue(double value) override;
};

} // namespace Vantry::DataModel::Objects
