#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CMTEventProvider.h"

namespace Vantry::DataModel::Objects {

using CMTCaptureCurveBase = TCaptureObject<IConstCurveInfo, CCurveInfo, System::CMTEventProvider>;

// A curve shared between threads: an owned clone of each function written (any other
// function object counts as a change). Starts as a clone of the identity.
// Every write takes the lock (when one was given) and fires its events while holding it.
// A reader in another thread holds the lock while it uses the reference GetValue returned.
class CMTCaptureCurve : public virtual CMTCaptureCurveBase
{
public:
    // The lock is not owned; null means no locking.
    explicit CMTCaptureCurve(Core::ILock* pLock = nullptr);
    ~CMTCaptureCurve() override;
};

} // namespace Vantry::DataModel::Objects
