/*
 * Converts 16-byte ids to and from raw bytes and 32-digit hexadecimal text; both text directions
 * walk the bytes in memory order, high digit first, so fromString reads back exactly what toString
 * wrote.
 */
#include <VST3/VST3Base.h>

namespace Steinberg {

namespace {

int HexValue(char8 c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

FUID::FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) : FUID(InterfaceId(l1, l2, l3, l4)) {}

FUID::FUID(const InterfaceId& id)
{
    std::memcpy(m_data, id.bytes, sizeof(m_data));
}

FUID FUID::fromTUID(const TUID tuid)
{
    FUID id;
    if (tuid != nullptr)
        std::memcpy(id.m_data, tuid, sizeof(id.m_data));
    return id;
}

void FUID::toTUID(TUID tuid) const
{
    std::memcpy(tuid, m_data, sizeof(m_data));
}

bool FUID::isValid() const
{
    for (int8 b : m_data)
    {
        if (b != 0)
            return true;
    }
    return false;
}

void FUID::toString(char8* string) const
{
    static constexpr char8 kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
    {
        // int8 is plain char and may be signed, so the cast keeps b >> 4 within 0 to 15: byte 0xC3
        // gives 'C' then '3'.
        const auto b = static_cast<uint8>(m_data[i]);
        string[2 * i] = kDigits[b >> 4];
        string[2 * i + 1] = kDigits[b & 0x0F];
    }
    string[32] = 0;
}

bool FUID::fromString(const char8* string)
{
    if (string == nullptr)
        return false;
    // Decoded bytes wait here until the whole text has passed, so a failure halfway cannot leave a
    // half-written id.
    int8 bytes[16];
    for (int i = 0; i < 16; ++i)
    {
        // The terminator fails the digit test, so a short text stops here.
        const int high = HexValue(string[2 * i]);
        if (high < 0)
            return false;
        const int low = HexValue(string[2 * i + 1]);
        if (low < 0)
            return false;
        bytes[i] = static_cast<int8>((high << 4) | low);
    }
    // Index 32 is read only after 32 digits were found.
    if (string[32] != 0)
        return false;
    std::memcpy(m_data, bytes, sizeof(m_data));
    return true;
}

} // namespace Steinberg
