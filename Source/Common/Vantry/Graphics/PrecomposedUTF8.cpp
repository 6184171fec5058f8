/*
 * Replaces an owned text buffer with an NFC copy of the given UTF-8. Plain ASCII is copied
 * directly, as NFC never changes it; other text is converted to UTF-16 by ICU, checked, composed
 * if needed and converted back. An ICU failure ends in an empty string, not in null.
 */
#include "Vantry/Graphics/PrecomposedUTF8.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>

namespace Vantry::Graphics {

namespace {

constexpr UChar32 kReplacement = 0xFFFD;
constexpr int32_t kStackUnits = 256;

char* NewCopy(const char* pText, std::size_t length)
{
    char* copy = new char[length + 1];
    memcpy(copy, pText, length);
    copy[length] = '\0';
    return copy;
}

bool IsAscii(const char* pText, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
    {
        if (static_cast<unsigned char>(pText[i]) >= 0x80)
            return false;
    }
    return true;
}

// UTF-16 scratch space: on the stack for short texts.
class CUnits
{
public:
    UChar* Get(int32_t count)
    {
        if (count <= kStackUnits)
            return m_Stack;
        m_pHeap.reset(new UChar[static_cast<std::size_t>(count)]);
        return m_pHeap.get();
    }

private:
    UChar m_Stack[kStackUnits];
    std::unique_ptr<UChar[]> m_pHeap;
};

// The NFC form of a text that is not plain ASCII; null when ICU fails.
char* NewPrecomposed(const char* pText, std::size_t length)
{
    // ICU counts in int32_t, so longer texts are refused before the cast.
    if (length > static_cast<std::size_t>(INT32_MAX / 2))
        return nullptr;
    const auto byteCount = static_cast<int32_t>(length);
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    int32_t substitutions = 0;
    // UTF-8 never needs more UTF-16 units than bytes.
    CUnits source;
    UChar* pUnits = source.Get(byteCount);
    // One invalid byte can become one unit, so the buffer may fill without room for a terminator;
    // ICU reports that as a warning, which U_FAILURE ignores.
    u_strFromUTF8WithSub(pUnits, byteCount, &units, pText, byteCount, kReplacement, &substitutions, &status);
    if (U_FAILURE(status))
        return nullptr;
    const UNormalizer2* pNfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return nullptr;
    const UBool normalized = unorm2_isNormalized(pNfc, pUnits, units, &status);
    if (U_FAILURE(status))
        return nullptr;
    // U+FFFD is itself normalized, so the substitution count is needed too; otherwise invalid
    // bytes would be copied through.
    if (normalized && substitutions == 0)
        return NewCopy(pText, length);

    const UChar* pResult = pUnits;
    int32_t resultUnits = units;
    // Declared outside the block because pResult may point into it until the final conversion.
    CUnits composed;
    if (!normalized)
    {
        // Composition never lengthens a text beyond three times its units.
        const int32_t capacity = units * 3 + 1;
        UChar* pComposed = composed.Get(capacity);
        // For example, e followed by U+0301 is 2 units and composes to the single unit U+00E9,
        // which becomes 2 bytes.
        resultUnits = unorm2_normalize(pNfc, pUnits, units, pComposed, capacity, &status);
        if (U_FAILURE(status))
            return nullptr;
        pResult = pComposed;
    }
    int32_t bytes = 0;
    status = U_ZERO_ERROR;
    // Counts the bytes only. With no destination ICU reports an overflow, which is expected here;
    // status must then be reset or the next call would do nothing.
    u_strToUTF8(nullptr, 0, &bytes, pResult, resultUnits, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return nullptr;
    char* pOut = new char[static_cast<std::size_t>(bytes) + 1];
    status = U_ZERO_ERROR;
    u_strToUTF8(pOut, bytes + 1, nullptr, pResult, resultUnits, &status);
    if (U_FAILURE(status))
    {
        delete[] pOut;
        return nullptr;
    }
    pOut[bytes] = '\0';
    return pOut;
}

} // namespace

char* AssignPrecomposedUTF8(char*& pBuffer, const char* pText)
{
    // The old text goes first, so pText must not point into it.
    delete[] pBuffer;
    pBuffer = nullptr;
    if (!pText)
        return pBuffer;
    const std::size_t length = strlen(pText);
    if (IsAscii(pText, length))
        pBuffer = NewCopy(pText, length);
    else
    {
        pBuffer = NewPrecomposed(pText, length);
        // Should ICU fail, nothing that could upset the drawing library goes on.
        if (!pBuffer)
            pBuffer = NewCopy("", 0);
    }
    return pBuffer;
}

} // namespace Vantry::Graphics
