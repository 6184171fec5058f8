#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CMTEventProvider.h"

namespace Vantry::DataModel::Objects {

using CMTCaptureCustomPropertyBase = TCaptureObject<IConstCustomPropertyInfo, CCustomPropertyInfo, System::CMTEventProvider>;

// A custom property shared between threads: an owned clone of each value that differs by
// the stored value's Equals. No initialiser. Starts as a clone of the description's default.
// Every write takes the lock (when one was given) and fires its events while holding it.
// A reader in another thread holds the lock while it uses the reference GetValue returned.
class CMTCaptureCustomProperty : public virtual CMTCaptureCustomPropertyBase
{
public:
    // The lock is not owned; null means no locking.
    explicit CMTCaptureCustomProperty(Core::ILock* pLock = nullptr);
    ~CMTCaptureCustomProperty() override;
};

} // namespace Vantry::DataModel::Objects
