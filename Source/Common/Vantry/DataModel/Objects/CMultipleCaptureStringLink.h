#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TMultipleCaptureObjectLink.h"

namespace Vantry::DataModel::Objects {

// Writes into every target the sources' texts joined in list order, with the separator
// between neighbours (a null text adds nothing).
class CMultipleCaptureStringLink : public TMultipleCaptureObjectLink<IConstCaptureString, ICaptureString>
{
public:
    CMultipleCaptureStringLink();
    ~CMultipleCaptureStringLink() override;

    // Every target is written, the changed source included when it is also a target.
    void UpdateTargets(const IConstCaptureString* pChanged) override;

    // A null text is the empty separator; a change updates the targets when enabled, unless
    // trigger on modify.
    void SetSeparator(const char* pSeparator);
    const char* GetSeparator() const { return m_Separator.GetString(); }

private:
    Core::CCharString m_Separator;
};

} // namespace Vantry::DataModel::Objects
