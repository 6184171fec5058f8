/*
 * Bounds a text in bytes before handing it to the base class. StoreValue passes a fitting text on
 * untouched; a longer one is shortened by CutLength, compared with the stored value, reported and
 * then stored.
 */
#include "Vantry/AppEngine/CBoundedCaptureString.h"

#include "Vantry/AppEngine/IAppObjectsDictionary.h"
#include "Vantry/Core/IMessageLog.h"

#include <cstring>

namespace Vantry::AppEngine {

CBoundedCaptureString::CBoundedCaptureString(std::size_t maxBytes, const IAppObjectsDictionary* pObjects,
                                             const char* pId)
    : m_MaxBytes(maxBytes), m_pObjects(pObjects), m_Id(pId != nullptr ? pId : "")
{
}

std::size_t CBoundedCaptureString::CutLength(const char* pText, std::size_t length, std::size_t maxBytes)
{
    if (length <= maxBytes)
        return length;
    // The length exceeds maxBytes here, so pText[cut] is a byte of the text, the first one left
    // out. With a bound of 4, "abcé" has 5 bytes; byte 4 continues the é, so the cut falls back to
    // 3 and leaves "abc".
    std::size_t cut = maxBytes;
    // Continuation bytes are 10xxxxxx: the cut goes back to the first byte of their character.
    while (cut > 0 && (static_cast<unsigned char>(pText[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

void CBoundedCaptureString::StoreValue(const char* pText)
{
    // A null text counts as length 0, so it always fits and never reaches the cut.
    const std::size_t length = pText != nullptr ? std::strlen(pText) : 0;
    if (length <= m_MaxBytes)
    {
        CCaptureString::StoreValue(pText);
        return;
    }
    const std::string cut(pText, CutLength(pText, length, m_MaxBytes));
    // Storing the same overlong text again ends here, without a second warning.
    if (DataModel::Objects::StringEquals()(GetValueHolder().GetStored(), cut.c_str()))
        return;
    if (Core::IMessageLog* pLog = m_pObjects != nullptr ? m_pObjects->GetMessageLog() : nullptr)
    {
        const std::string line = "String \"" + m_Id + "\": a text of " + std::to_string(length) +
                                 " bytes was cut to " + std::to_string(cut.size()) + " bytes (the limit is " +
                                 std::to_string(m_MaxBytes) + ").";
        pLog->Log(Core::IMessageLog::kWarning, line.c_str(), 0);
    }
    CCaptureString::StoreValue(cut.c_str());
}

} // namespace Vantry::AppEngine
