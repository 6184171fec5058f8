#pragma once

#include "Vantry/Containers/IConstVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Plugin/TMTCaptureObjectFactory.h"

#include <type_traits>

namespace Vantry::Audio::Plugin {

// The output factories of one kind, shown read-only; sized once, at construction.
template <class IConstXInfo, class CXInfo>
class TConstMTCaptureObjectFactories
    : public CoreUtilities::TDynamicCollection<TMTCaptureObjectFactory<IConstXInfo, CXInfo>,
          DataModel::TIConstCaptureObjectFactory<typename DataModel::TCaptureKind<IConstXInfo>::Value, IConstXInfo>>
{
public:
    using Factory = TMTCaptureObjectFactory<IConstXInfo, CXInfo>;
    using T = typename Factory::T;
    // The processing object's output objects as listed: IFunction for curves, char const*
    // for texts.
    using Output = std::conditional_t<std::is_same_v<T, const char*>, const char*, std::remove_cvref_t<T>>;

    // One factory per description, a copy of it, referring to the output object of the same
    // index (not owned), marked changed and locked by the given lock. Factories without an
    // output object keep no value.
    TConstMTCaptureObjectFactories(const Containers::IConstVector<IConstXInfo>& descriptions,
        const Containers::IConstVector<Output>& outputs, Core::ILock* pLock)
    {
        const int count = descriptions.GetCount();
        this->GetVector().SetSize(count, true);
        for (int i = 0; i < count; ++i)
        {
            Factory& factory = this->GetVector()[i];
            factory.GetDescription().CopyFrom(descriptions.GetAt(i));
            if (i < outputs.GetCount())
                factory.GetValueStore().Refer(outputs.GetAt(i), false);
            factory.SetChanged();
            factory.SetLock(pLock);
        }
    }

    // The factory itself, for the hand-over.
    Factory& GetFactory(int index) { return this->GetVector()[index]; }
};

} // namespace Vantry::Audio::Plugin
