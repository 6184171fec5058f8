#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TCaptureObjectLink.h"

namespace Vantry::DataModel::Objects {

// Copies a custom property's value into another custom property.
class CCaptureCustomPropertyLink : public TCaptureObjectLink<IConstCaptureCustomProperty, ICaptureCustomProperty>
{
public:
    explicit CCaptureCustomPropertyLink(const IConstCaptureCustomProperty* pSource = nullptr,
        ICaptureCustomProperty* pTarget = nullptr);
    ~CCaptureCustomPropertyLink() override;
};

} // namespace Vantry::DataModel::Objects
