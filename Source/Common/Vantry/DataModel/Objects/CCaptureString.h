#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::DataModel::Objects {

using CCaptureStringBase = TCaptureObject<IConstStringInfo, CStringInfo, Core::CEventProvider>;

// A string model value: an owned copy of the text, null allowed.
class CCaptureString : public virtual CCaptureStringBase
{
public:
    // A null text gives the empty text; the description's default text stays empty.
    explicit CCaptureString(const char* pText = nullptr);
    ~CCaptureString() override;

    // Returns at once when the text equals the stored one.
    void StoreValue(const char* pText) override;
};

} // namespace Vantry::DataModel::Objects
