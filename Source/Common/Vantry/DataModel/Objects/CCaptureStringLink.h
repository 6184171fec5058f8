#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TCaptureObjectLink.h"

namespace Vantry::DataModel::Objects {

// Copies a string's value into another string.
class CCaptureStringLink : public TCaptureObjectLink<IConstCaptureString, ICaptureString>
{
public:
    explicit CCaptureStringLink(const IConstCaptureString* pSource = nullptr, ICaptureString* pTarget = nullptr);
    ~CCaptureStringLink() override;
};

} // namespace Vantry::DataModel::Objects
