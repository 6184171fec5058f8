#pragma once

#include "Vantry/Containers/IConstVector.h"
#include "Vantry/Core/TNCDynamicVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Plugin/TMTRefCountCaptureObjectFactory.h"

namespace Vantry::Audio::Plugin {

// The input factories of one kind, shown writable; sized once, at construction. The
// factories are never copied, so the vector does not keep elements when resized.
template <class IConstXInfo, class CXInfo>
class TMTRefCountCaptureObjectFactories
    : public CoreUtilities::TDynamicCollection<TMTRefCountCaptureObjectFactory<IConstXInfo, CXInfo>,
          DataModel::TICaptureObjectFactory<typename DataModel::TCaptureKind<IConstXInfo>::Value, IConstXInfo>,
          Containers::IConstVector<
              DataModel::TICaptureObjectFactory<typename DataModel::TCaptureKind<IConstXInfo>::Value, IConstXInfo>>,
          Core::TNCDynamicVector<TMTRefCountCaptureObjectFactory<IConstXInfo, CXInfo>>>
{
public:
    using Factory = TMTRefCountCaptureObjectFactory<IConstXInfo, CXInfo>;
    using Kind = typename Factory::Kind;

    // One factory per description, a copy of it, holding a first item made from the
    // description's default value (changed flag set); then locked by the given lock.
    TMTRefCountCaptureObjectFactories(const Containers::IConstVector<IConstXInfo>& descriptions, Core::ILock* pLock)
    {
        const int count = descriptions.GetCount();
        this->GetVector().SetSize(count, true);
        for (int i = 0; i < count; ++i)
        {
            Factory& factory = this->GetVector()[i];
            factory.GetDescription().CopyFrom(descriptions.GetAt(i));
            factory.SetValue(Kind::Default(factory.GetInfo()));
            factory.SetLock(pLock);
        }
    }

    // The factory itself, for the collection of changes, the sweeps and the set-up.
    Factory& GetFactory(int index) { return this->GetVector()[index]; }
};

} // namespace Vantry::Audio::Plugin
