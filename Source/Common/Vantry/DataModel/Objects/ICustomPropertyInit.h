#pragma once

#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Objects/IConstCustomPropertyInfo.h"

namespace Vantry::DataModel::Objects {

// Completes or adjusts each new value of one custom property; connected to the property's
// description before its first use.
class ICustomPropertyInit : public virtual Core::TIArgCommand<IDynamicPropertyValue*>,
                            public virtual Core::TIConnect<const IConstCustomPropertyInfo>
{
public:
    ~ICustomPropertyInit() override = default;
};

// Makes the initialisers of custom-property values.
class ICustomPropertyInitFactory
{
public:
    // A new initialiser owned by the caller, or null.
    virtual ICustomPropertyInit* Create() = 0;
    virtual ~ICustomPropertyInitFactory() = default;
};

} // namespace Vantry::DataModel::Objects
