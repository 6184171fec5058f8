#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CMTEventProvider.h"

namespace Vantry::DataModel::Objects {

using CMTCaptureSurfaceBase = TCaptureObject<IConstSurfaceInfo, CSurfaceInfo, System::CMTEventProvider>;

// A surface shared between threads: an owned clone of each function written (any other
// function object counts as a change). Starts as a clone of the description's default.
// Every write takes the lock (when one was given) and fires its events while holding it.
// A reader in another thread holds the lock while it uses the reference GetValue returned.
class CMTCaptureSurface : public virtual CMTCaptureSurfaceBase
{
public:
    // The lock is not owned; null means no locking.
    explicit CMTCaptureSurface(Core::ILock* pLock = nullptr);
    ~CMTCaptureSurface() override;
};

} // namespace Vantry::DataModel::Objects
