#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CMTEventProvider.h"

namespace Vantry::DataModel::Objects {

// A capture object shared between threads: its events are thread-safe providers, and every
// write (SetValue, SetValueDirect, BeginCapture, EndCapture) takes the lock, when one was
// given, and fires its events in the writing thread while holding it. Reads take no lock: a
// reader in another thread holds the lock while it uses the reference GetValue returned.
template <class InfoI, class InfoC>
class TMTCaptureObject : public virtual TCaptureObject<InfoI, InfoC, System::CMTEventProvider>
{
public:
    using Base = TCaptureObject<InfoI, InfoC, System::CMTEventProvider>;

    // The lock is not owned; null means no locking. The value starts as the description's
    // default (a clone of an object, a copy of a text).
    explicit TMTCaptureObject(Core::ILock* pLock = nullptr) : Base(pLock) {}
    ~TMTCaptureObject() override = default;
};

// An owned clone of each function written; any other function object counts as a change.
using CMTCaptureSurface = TMTCaptureObject<IConstSurfaceInfo, CSurfaceInfo>;
// An owned copy of the text, null allowed. The value holder compares the texts byte-wise
// before storing, so an equal text stores nothing.
using CMTCaptureString = TMTCaptureObject<IConstStringInfo, CStringInfo>;
// An owned clone of each value that differs by the stored value's Equals; no initialiser.
using CMTCaptureCustomProperty = TMTCaptureObject<IConstCustomPropertyInfo, CCustomPropertyInfo>;

// A param shared between threads; writes are clamped as CCaptureParam's. Empty description,
// value 0.
class CMTCaptureParam : public TCaptureObject<IConstParamInfo, CParamInfo, System::CMTEventProvider>
{
public:
    explicit CMTCaptureParam(Core::ILock* pLock = nullptr);
    ~CMTCaptureParam() override;

    void StoreValue(double value) override;
};

// A curve shared between threads: an owned clone of each function written; starts as a
// clone of the identity.
class CMTCaptureCurve : public TMTCaptureObject<IConstCurveInfo, CCurveInfo>
{
public:
    explicit CMTCaptureCurve(Core::ILock* pLock = nullptr);
    ~CMTCaptureCurve() override;
};

} // namespace Vantry::DataModel::Objects
