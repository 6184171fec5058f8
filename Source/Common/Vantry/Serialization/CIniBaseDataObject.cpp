/*
 * Presents one section of an INI document as a stream that named values and nested objects are
 * read from and written to. Nothing is cached here: reads and writes go straight to the document,
 * which is held by plain pointer and has to outlive the stream. Scalars, strings and Base64 blocks
 * become keys of the section, while a nested object becomes a section whose path extends this one
 * and is handled by a temporary stream over the same document. Names are checked against the file
 * syntax before use, and values are escaped on writing and unescaped on reading so that they
 * survive the document's trimming.
 */
#include "Vantry/Serialization/CIniBaseDataObject.h"

#include "Vantry/Serialization/Base64.h"
#include "Vantry/Serialization/DataValueText.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/ISerialize.h"
#include "Vantry/Serialization/XmlEscaping.h"

#include <climits>
#include <cstring>
#include <strings.h>
#include <vector>

namespace Vantry::Serialization {

namespace {

// Joins the levels of a section path. Clear also relies on it being a single character when it
// tells descendants from sections that merely share a prefix.
const char kSectionSeparator[] = "/";
const char kEscapedSpace[] = "&#x20;";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Names the file syntax carries unchanged: not empty, no line break, and no blank at
// either end (the document trims names it reads).
bool IsLineName(const char* name)
{
    if (name == nullptr || *name == '\0' || std::strpbrk(name, "\r\n") != nullptr)
        return false;
    // The emptiness test above must come first, since strlen(name) - 1 would wrap around for an
    // empty name.
    return !IsBlank(name[0]) && !IsBlank(name[std::strlen(name) - 1]);
}

// A key line is "name = value": the name holds no "=" and does not start like a section
// header or a comment.
bool IsKeyName(const char* name)
{
    // IsLineName has to run first: it rejects null, and also the empty name, whose terminator
    // strchr would find in "[;#". So "a=b" and ";a" are refused as keys, though both can still
    // name a section.
    return IsLineName(name) && std::strchr(name, '=') == nullptr && std::strchr("[;#", name[0]) == nullptr;
}

// A section header is "[name]".
bool IsSectionName(const char* name)
{
    return IsLineName(name) && std::strchr(name, ']') == nullptr;
}

// The escaped text of a value. A leading or trailing space is written as a character
// reference too, since the document trims the values it reads from a file.
Core::CCharString EscapeValue(const char* text)
{
    Core::CCharString escaped(EscapeXmlText(text), true);
    const int length = escaped.GetLength();
    // Without this exit an empty text would be indexed at -1 below.
    if (length == 0)
        return escaped;
    const bool leading = escaped.GetString()[0] == ' ';
    const bool trailing = escaped.GetString()[length - 1] == ' ';
    if (!leading && !trailing)
        return escaped;
    // The reference is added after the XML escaping, as its own "&" would otherwise be escaped
    // too. The text " a " becomes "&#x20;a&#x20;"; spaces inside the text stay as they are.
    Core::CCharString result;
    if (leading)
        result = kEscapedSpace;
    const int first = leading ? 1 : 0;
    const int last = trailing ? length - 2 : length - 1;
    if (last >= first)
        result.AppendChars(escaped.GetString() + first, last - first + 1);
    // A text of one space is both leading and trailing, and must yield one reference, not two.
    // With length 1 the leading branch has already written it, so nothing is added here; two
    // spaces give two references and no middle part.
    if (trailing && (length > 1 || !leading))
        result.Append(kEscapedSpace);
    return result;
}

// A new block with the bytes of a Base64 text; null and 0 for an empty block or a text
// that is not Base64.
unsigned char* DecodeBlock(const char* text, size_t& size)
{
    size = 0;
    size_t decoded = 0;
    unsigned char* data = Base64DecodeToBuffer(text, decoded);
    // An empty block is released here, so callers see a non-null pointer only together with a size
    // above 0, and that block is theirs to release with delete[].
    if (data != nullptr && decoded == 0)
    {
        delete[] data;
        data = nullptr;
    }
    if (data != nullptr)
        size = decoded;
    return data;
}

} // namespace

// Parent "A" and name "B" give the section "A/B", the same path MakeChildSection builds in the
// parent, so a child stream works on the section its parent checked. With an empty parent the path
// is the name alone. The parent path and name are also kept apart because Clear looks for a key of
// that name in the parent.
CIniBaseDataObject::CIniBaseDataObject(CIniDocument* pDocument, const char* parentSection, const char* name)
    : m_name(name), m_parentSection(parentSection), m_pDocument(pDocument)
{
    if (!m_parentSection.IsEmpty())
    {
        m_section = m_parentSection;
        m_section.Append(kSectionSeparator);
    }
    m_section.Append(m_name.GetString());
}

Core::CCharString CIniBaseDataObject::MakeChildSection(const char* name) const
{
    Core::CCharString section(m_section);
    section.Append(kSectionSeparator);
    section.Append(name);
    return section;
}

// The common gate of the value reads: null stands for a missing document, a name that cannot be a
// key, or an absent key. The text is still in its stored, escaped form.
const char* CIniBaseDataObject::GetKeyText(const char* name) const
{
    if (m_pDocument == nullptr || !IsKeyName(name))
        return nullptr;
    return m_pDocument->GetValue(m_section.GetString(), name);
}

bool CIniBaseDataObject::IsIncremental() const
{
    return false;
}

// The value is left untouched when the key is absent, so a caller's default survives.
template <class T>
bool CIniBaseDataObject::ReadNumber(const char* name, T& value)
{
    const char* text = GetKeyText(name);
    if (text == nullptr)
        return false;
    ParseDataValue(text, value);
    return true;
}

bool CIniBaseDataObject::ReadBool(const char* name, bool& value)
{
    return ReadNumber(name, value);
}

bool CIniBaseDataObject::ReadInt32(const char* name, int32_t& value)
{
    return ReadNumber(name, value);
}

bool CIniBaseDataObject::ReadInt64(const char* name, int64_t& value)
{
    return ReadNumber(name, value);
}

bool CIniBaseDataObject::ReadFloat32(const char* name, float& value)
{
    return ReadNumber(name, value);
}

bool CIniBaseDataObject::ReadFloat64(const char* name, double& value)
{
    return ReadNumber(name, value);
}

bool CIniBaseDataObject::ReadString(const char* name, char*& text)
{
    text = nullptr;
    const char* stored = GetKeyText(name);
    if (stored == nullptr)
        return false;
    text = UnescapeXmlText(stored);
    return true;
}

bool CIniBaseDataObject::ReadData(const char* name, unsigned char*& data, int32_t& size)
{
    const char* stored = GetKeyText(name);
    if (stored == nullptr)
        return false;
    const Core::CCharString text(UnescapeXmlText(stored), true);
    size_t decoded = 0;
    unsigned char* block = DecodeBlock(text.GetString(), decoded);
    // A block too large for the 32-bit size is released and the read fails with both outputs
    // unchanged, instead of reporting a truncated size.
    if (decoded > static_cast<size_t>(INT32_MAX))
    {
        delete[] block;
        return false;
    }
    data = block;
    size = static_cast<int32_t>(decoded);
    return true;
}

bool CIniBaseDataObject::ReadData(const char* name, unsigned char*& data, size_t& size)
{
    const char* stored = GetKeyText(name);
    if (stored == nullptr)
        return false;
    const Core::CCharString text(UnescapeXmlText(stored), true);
    // A key that is present but holds an empty block still succeeds, with null and 0; only an
    // absent key returns false.
    data = DecodeBlock(text.GetString(), size);
    return true;
}

bool CIniBaseDataObject::ReadObject(const char* name, IDeSerialize& object)
{
    if (m_pDocument == nullptr || !IsSectionName(name))
        return false;
    if (!m_pDocument->SectionExists(MakeChildSection(name).GetString()))
        return false;
    // The child stream lives only for this call, so the object must not keep a reference to it.
    CIniBaseDataObject view(m_pDocument, m_section.GetString(), name);
    return object.DeSerialize(view);
}

// A null buffer asks for the size only. For a block needing 10 bytes, a buffer of 4 fails with
// size set to 10, so the caller can retry; a large enough buffer is filled and size becomes the
// number of bytes decoded. The capacity is checked beforehand because Base64Decode is not told it.
bool CIniBaseDataObject::ReadDataInto(const char* name, void* buffer, size_t& size)
{
    const char* stored = GetKeyText(name);
    if (stored == nullptr)
        return false;
    const Core::CCharString text(UnescapeXmlText(stored), true);
    const size_t needed = Base64DecodedSize(text.GetString(), static_cast<size_t>(text.GetLength()));
    if (buffer == nullptr)
    {
        size = needed;
        return true;
    }
    if (size < needed)
    {
        size = needed;
        return false;
    }
    size = needed > 0 ? Base64Decode(buffer, text.GetString()) : 0;
    return true;
}

// No context is carried, so objects read or written through child streams get none either.
const Containers::IConstNamedAttributes* CIniBaseDataObject::GetContext() const
{
    return nullptr;
}

// A name counts as present whether it is a nested section or a key. The two syntax rules differ,
// so each lookup applies its own.
bool CIniBaseDataObject::Exists(const char* name) const
{
    if (m_pDocument == nullptr)
        return false;
    return (IsSectionName(name) && m_pDocument->SectionExists(MakeChildSection(name).GetString())) ||
           GetKeyText(name) != nullptr;
}

bool CIniBaseDataObject::StoreText(const char* name, const char* text)
{
    if (m_pDocument == nullptr || !IsKeyName(name))
        return false;
    // Done before the write because the name may currently belong to a section instead of a key.
    // The name is validated first, so a refused name removes nothing.
    Remove(name);
    return m_pDocument->SetValue(m_section.GetString(), name, text) >= 0;
}

template <class T>
bool CIniBaseDataObject::WriteNumber(const char* name, const T& value)
{
    Core::CCharString text;
    // A value that cannot be printed fails before StoreText, leaving what the name held in place.
    if (!PrintDataValue(value, text))
        return false;
    return StoreText(name, text.GetString());
}

bool CIniBaseDataObject::WriteBool(const char* name, const bool& value)
{
    return WriteNumber(name, value);
}

bool CIniBaseDataObject::WriteInt32(const char* name, const int32_t& value)
{
    return WriteNumber(name, value);
}

bool CIniBaseDataObject::WriteInt64(const char* name, const int64_t& value)
{
    return WriteNumber(name, value);
}

bool CIniBaseDataObject::WriteFloat32(const char* name, const float& value)
{
    return WriteNumber(name, value);
}

bool CIniBaseDataObject::WriteFloat64(const char* name, const double& value)
{
    return WriteNumber(name, value);
}

bool CIniBaseDataObject::WriteString(const char* name, const char* text)
{
    return StoreText(name, EscapeValue(text).GetString());
}

bool CIniBaseDataObject::WriteData(const char* name, const void* data, size_t size)
{
    // Null data is stored as an empty block, whatever size was passed.
    const Core::CCharString text(Base64Encode(data, data != nullptr ? size : 0), true);
    return StoreText(name, text.GetString());
}

bool CIniBaseDataObject::WriteObject(const char* name, const ISerialize& object)
{
    if (m_pDocument == nullptr || !IsSectionName(name))
        return false;
    Remove(name);
    CIniBaseDataObject view(m_pDocument, m_section.GetString(), name);
    return object.Serialize(view);
}

// Succeeds also for a null, invalid or absent name, as both lookups then simply find nothing. The
// key is tried before the section.
bool CIniBaseDataObject::Remove(const char* name)
{
    if (m_pDocument == nullptr)
        return true;
    if (GetKeyText(name) != nullptr)
        m_pDocument->Delete(m_section.GetString(), name);
    else if (IsSectionName(name))
        m_pDocument->Delete(MakeChildSection(name).GetString(), nullptr);
    return true;
}

bool CIniBaseDataObject::Clear()
{
    if (m_pDocument == nullptr)
        return true;
    // The object's name may hold a plain value in the parent section instead of a section of its
    // own; that key is then what gets cleared.
    if (!m_name.IsEmpty() && m_pDocument->GetValue(m_parentSection.GetString(), m_name.GetString()) != nullptr)
    {
        m_pDocument->Delete(m_parentSection.GetString(), m_name.GetString());
        return true;
    }

    // The section and its descendants, by the document's case-insensitive comparison;
    // descendants go also when the section itself holds no key.
    CIniDocument::TNamesDepend sections;
    m_pDocument->GetAllSections(sections);
    const size_t length = static_cast<size_t>(m_section.GetLength());
    // The names are gathered first and deleted afterwards, so the document does not change while
    // the entries it handed out are still being read.
    std::vector<Core::CCharString> doomed;
    for (const CIniDocument::Entry& entry : sections)
    {
        const char* section = entry.pItem;
        if (strncasecmp(section, m_section.GetString(), length) != 0)
            continue;
        // An equal prefix guarantees at least length characters, so this index stays within the
        // string. For the section "A/B", "a/b" and "A/B/C" are taken, while "A/Bc" is kept because
        // "c" follows the prefix.
        if (section[length] == '\0' || section[length] == kSectionSeparator[0])
            doomed.emplace_back(section);
    }
    for (const Core::CCharString& section : doomed)
        m_pDocument->Delete(section.GetString(), nullptr);
    return true;
}

} // namespace Vantry::Serialization
