/*
 * Builds the joined text in full before writing it, so a target that is also a source does not
 * change what the others receive.
 */
#include "Vantry/DataModel/Objects/CMultipleCaptureStringLink.h"

namespace Vantry::DataModel::Objects {

CMultipleCaptureStringLink::CMultipleCaptureStringLink() = default;

CMultipleCaptureStringLink::~CMultipleCaptureStringLink() = default;

void CMultipleCaptureStringLink::UpdateTargets(const IConstCaptureString* /*pChanged*/)
{
    Core::CCharString text;
    bool first = true;
    for (const SSource& entry : GetSources())
    {
        // Null texts still get their separator: "a", null, "b" joined with ";" give "a;;b".
        if (!first)
            text.Append(m_Separator.GetString());
        first = false;
        text.Append(entry.pSource->GetValue());
    }
    for (ICaptureString* pTarget : GetTargets())
        pTarget->SetValue(text.GetString());
}

void CMultipleCaptureStringLink::SetSeparator(const char* pSeparator)
{
    // Null is compared as the empty text, so replacing an empty separator with null updates
    // nothing.
    if (m_Separator == (pSeparator != nullptr ? pSeparator : ""))
        return;
    m_Separator = pSeparator;
    if (IsEnabledAndWritable())
        UpdateTargets(nullptr);
}

} // namespace Vantry::DataModel::Objects
