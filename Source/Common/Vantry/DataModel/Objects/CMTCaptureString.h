#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CMTEventProvider.h"

namespace Vantry::DataModel::Objects {

using CMTCaptureStringBase = TCaptureObject<IConstStringInfo, CStringInfo, System::CMTEventProvider>;

// A text shared between threads: an owned copy, null allowed. The value holder compares the
// texts byte-wise before storing, so an equal text stores nothing. Starts as a copy of the
// description's default text.
// Every write takes the lock (when one was given) and fires its events while holding it.
// A reader in another thread holds the lock while it uses the reference GetValue returned.
class CMTCaptureString : public virtual CMTCaptureStringBase
{
public:
    // The lock is not owned; null means no locking.
    explicit CMTCaptureString(Core::ILock* pLock = nullptr);
    ~CMTCaptureString() override;
};

} // namespace Vantry::DataModel::Objects
