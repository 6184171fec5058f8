#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/ICustomPropertyInit.h"

#include <memory>

namespace Vantry::DataModel::Objects {

using CCaptureCustomPropertyBase = TCaptureObject<IConstCustomPropertyInfo, CCustomPropertyInfo, Core::CEventProvider>;

// A custom-property model value: an owned clone of each value written. With an
// initialiser factory, every written value is cloned and initialised before it is stored.
class CCaptureCustomProperty : public virtual CCaptureCustomPropertyBase
{
public:
    // The factory is not owned; null means no initialiser.
    explicit CCaptureCustomProperty(ICustomPropertyInitFactory* pInitFactory = nullptr);
    ~CCaptureCustomProperty() override;

    void StoreValue(const IDynamicPropertyValue& value) override;

private:
    ICustomPropertyInitFactory* m_pInitFactory;
    std::unique_ptr<ICustomPropertyInit> m_pInit;
};

} // namespace Vantry::DataModel::Objects
