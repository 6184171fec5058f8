/*
 * Reads numbers and bools from a data stream and refuses text that is not a valid value from end
 * to end, where ParseDataValue would accept a valid prefix. Each read first settles how the value
 * is stored. An XML view that keeps values in attributes is asked directly for numbers, and other
 * streams are probed for a child object and then for text. What cannot be read as text goes to the
 * stream's own typed read.
 */
#include "Vantry/Serialization/StrictValueReading.h"

#include "Vantry/Serialization/CXmlBaseDataObject.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/IReadDataStream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <tinyxml2.h>

namespace Vantry::Serialization {

namespace {

// Reads nothing; a child object of the name exists when reading it succeeds.
class CPresenceProbe : public virtual IDeSerialize
{
public:
    // Succeeding without reading makes the result of ReadObject depend on the child's presence
    // alone.
    bool DeSerialize(IReadDataStream& /*stream*/) override { return true; }
};

// The XML data object view whose values are attributes, or null for another stream.
CXmlBaseDataObject* AttributesView(IReadDataStream& stream)
{
    auto* pXml = dynamic_cast<CXmlBaseDataObject*>(&stream);
    return pXml != nullptr && pXml->GetMode() == eXmlLayoutAttributes ? pXml : nullptr;
}

// The stored text of the value: 1 read, 0 absent, -1 not stored as text.
int ReadText(IReadDataStream& stream, const char* name, std::unique_ptr<char[]>& text)
{
    // A child object of this name holds no value to parse, so it counts as absent.
    if (ProbeStoredEntry(stream, name) == EStoredEntry::eObject)
        return 0;
    char* pText = nullptr;
    // An absent name also ends here; the typed read that the callers try next then fails for it.
    if (!stream.ReadString(name, pText))
        return -1;
    text.reset(pText);
    return 1;
}

bool ParseWhole(const char* pText, double& value)
{
    // Without this test "" would pass as 0, because strtod converts nothing and leaves pEnd at the
    // terminator.
    if (pText == nullptr || *pText == '\0')
        return false;
    char* pEnd = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // be taken for its own.
    errno = 0;
    const double parsed = std::strtod(pText, &pEnd);
    // Refuses trailing characters, as in "12abc", and range errors, as in "1e999".
    if (errno != 0 || pEnd == nullptr || *pEnd != '\0')
        return false;
    value = parsed;
    return true;
}

bool ParseWhole(const char* pText, int32_t& value)
{
    if (pText == nullptr || *pText == '\0')
        return false;
    char* pEnd = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(pText, &pEnd, 10);
    // The wider type holds values that int32_t cannot: "3000000000" parses without an error, yet
    // exceeds 2147483647 and is refused here.
    if (errno != 0 || pEnd == nullptr || *pEnd != '\0' || parsed < std::numeric_limits<int32_t>::min() ||
        parsed > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// A value stored as text must be a number whole; other values are read as they are typed.
template <class T>
bool ReadStrict(IReadDataStream& stream, const char* name, T& value, bool (IReadDataStream::*typedRead)(const char*, T&))
{
    if (CXmlBaseDataObject* pXml = AttributesView(stream))
    {
        const tinyxml2::XMLElement* pElement = pXml->GetElement();
        const char* pText = pElement != nullptr && name != nullptr ? pElement->Attribute(name) : nullptr;
        // The attribute's text is parsed in place, without a copy. A child element of that name is
        // not an attribute, so it fails as absent.
        return pText != nullptr && ParseWhole(pText, value);
    }
    std::unique_ptr<char[]> text;
    const int read = ReadText(stream, name, text);
    if (read == 0)
        return false;
    // The member pointer picks the typed read that matches T and is still dispatched to the
    // stream's override.
    if (read < 0)
        return (stream.*typedRead)(name, value);
    // A successful text read may hand back null, which ParseWhole refuses.
    return ParseWhole(text.get(), value);
}

} // namespace

EStoredEntry ProbeStoredEntry(IReadDataStream& stream, const char* name)
{
    // An XML element holding its values as attributes answers without reading.
    if (CXmlBaseDataObject* pXml = AttributesView(stream))
    {
        const tinyxml2::XMLElement* pElement = pXml->GetElement();
        if (pElement == nullptr || name == nullptr)
            return EStoredEntry::eAbsent;
        // The attribute is tested first, so a name that is both an attribute and a child element
        // counts as a value.
        if (pElement->Attribute(name) != nullptr)
            return EStoredEntry::eValue;
        return pXml->Exists(name) ? EStoredEntry::eObject : EStoredEntry::eAbsent;
    }
    CPresenceProbe probe;
    // Objects are tried before values here, the reverse of the order for attributes.
    if (stream.ReadObject(name, probe))
        return EStoredEntry::eObject;
    char* pText = nullptr;
    if (stream.ReadString(name, pText))
    {
        // The copy belongs to the caller of ReadString; only its existence mattered.
        delete[] pText;
        return EStoredEntry::eValue;
    }
    double number = 0.0;
    int32_t integer = 0;
    bool flag = false;
    // Reached for values that the stream does not give out as text. The numbers read are dropped,
    // and the first read that succeeds ends the search.
    if (stream.ReadFloat64(name, number) || stream.ReadInt32(name, integer) || stream.ReadBool(name, flag))
        return EStoredEntry::eValue;
    return EStoredEntry::eAbsent;
}

bool ReadStrictInt32(IReadDataStream& stream, const char* name, int32_t& value)
{
    return ReadStrict(stream, name, value, &IReadDataStream::ReadInt32);
}

bool ReadStrictFloat64(IReadDataStream& stream, const char* name, double& value)
{
    return ReadStrict(stream, name, value, &IReadDataStream::ReadFloat64);
}

bool ReadStrictBool(IReadDataStream& stream, const char* name, bool& value)
{
    std::unique_ptr<char[]> text;
    const int read = ReadText(stream, name, text);
    if (read == 0)
        return false;
    if (read < 0)
        return stream.ReadBool(name, value);
    // strcmp needs a non-null text; the empty one matches none of the four words, so the read
    // fails.
    const char* pText = text.get() != nullptr ? text.get() : "";
    // The match is exact: "TRUE" or " 1" fails and leaves value unchanged.
    if (std::strcmp(pText, "1") == 0 || std::strcmp(pText, "true") == 0)
        value = true;
    else if (std::strcmp(pText, "0") == 0 || std::strcmp(pText, "false") == 0)
        value = false;
    else
        return false;
    return true;
}

} // namespace Vantry::Serialization
