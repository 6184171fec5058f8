/*
 * Maps named values onto one XML element, as attributes or as children depending on the layout. A
 * read finds the entry by name and converts its text; a write checks the name, turns the value
 * into text, removes the old entry and appends the new one. Nested objects work through a
 * temporary view of their own child element with the same settings. Lookups walk the children
 * until one walk gets long; then a name index takes over, and appends, deletions and element
 * changes must keep it in step.
 */
#include "Vantry/Serialization/CXmlBaseDataObject.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/Base64.h"
#include "Vantry/Serialization/DataValueText.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/ISerialize.h"
#include "Vantry/Serialization/XmlDocumentText.h"

#include <tinyxml2.h>

#include <climits>
#include <cstring>

namespace Vantry::Serialization {

namespace {

const char kNameAttribute[] = "name";
// A lookup that walks this many children builds the view's name index.
constexpr int kIndexThreshold = 16;
const char kTagBool[] = "BOOL";
const char kTagInteger[] = "INTEGER";
const char kTagInteger64[] = "INTEGER64";
const char kTagFloat[] = "FLOAT";
const char kTagDouble[] = "DOUBLE";
const char kTagString[] = "STRING";
const char kTagData[] = "DATA";
const char kTagObject[] = "OBJECT";

char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    // The extra byte takes the NUL, which the copy below includes. The caller frees the block with
    // array delete.
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// A new block with the bytes of a Base64 text; null and 0 for no text, an empty block,
// or a text that is not Base64 (wrong length or invalid characters).
unsigned char* DecodeBlock(const char* text, size_t& size)
{
    size = 0;
    if (text == nullptr)
        return nullptr;
    size_t decoded = 0;
    unsigned char* data = Base64DecodeToBuffer(text, decoded);
    // A block of no bytes is freed here, so that callers see null exactly when the size is 0.
    if (data != nullptr && decoded == 0)
    {
        delete[] data;
        data = nullptr;
    }
    if (data != nullptr)
        size = decoded;
    return data;
}

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// XML names: a letter, "_", ":" or a non-ASCII byte first, then also digits, "-" and ".".
bool IsXmlName(const char* name)
{
    // Unsigned bytes make the comparisons with 0x80 work: as signed char, a non-ASCII byte would
    // be negative and pass for ASCII.
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    // An empty name fails here as well, since its NUL is below 0x80 and no letter. So "a1" is
    // accepted, while "1a" and "" are not.
    if (!IsAsciiLetter(*p) && *p != '_' && *p != ':' && *p < 0x80)
        return false;
    for (++p; *p != '\0'; ++p)
    {
        if (!IsAsciiLetter(*p) && *p != '_' && *p != ':' && *p < 0x80 && !(*p >= '0' && *p <= '9') && *p != '-' &&
            *p != '.')
            return false;
    }
    return true;
}

// The number of elements from the document's root element down to this one.
int GetElementDepth(const tinyxml2::XMLElement* pElement)
{
    int depth = 0;
    // The walk ends at the document node, which is no element, so the root counts 1 and its child
    // 2.
    for (const tinyxml2::XMLNode* pNode = pElement; pNode != nullptr && pNode->ToElement() != nullptr;
         pNode = pNode->Parent())
        ++depth;
    return depth;
}

} // namespace

CXmlBaseDataObject::CXmlBaseDataObject(tinyxml2::XMLElement* pElement, int32_t mode,
                                       const Containers::IConstNamedAttributes* pContext, bool incremental)
    : m_mode(mode), m_pContext(pContext), m_incremental(incremental), m_pElement(pElement)
{
}

void CXmlBaseDataObject::SetElement(tinyxml2::XMLElement* pElement)
{
    m_pElement = pElement;
    // The index points at children of the former element, so it must not outlive the move.
    m_pIndex.reset();
    m_indexHasDuplicates = false;
}

// Null for a typed child without the "name" attribute; such children are skipped by lookups and by
// the index.
const char* CXmlBaseDataObject::GetValueName(const tinyxml2::XMLElement* pChild) const
{
    return m_mode == eXmlLayoutTypedElements ? pChild->Attribute(kNameAttribute) : pChild->Name();
}

void CXmlBaseDataObject::BuildIndex() const
{
    m_pIndex = std::make_unique<ChildIndex>();
    m_indexHasDuplicates = false;
    for (tinyxml2::XMLElement* pChild = m_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
    {
        const char* name = GetValueName(pChild);
        // The first child of a name keeps its entry, which matches what a walk finds. For children
        // A, B, A the index holds the first A and B, and the flag records that a second A exists.
        if (name != nullptr && !m_pIndex->emplace(Core::CCharString(name), pChild).second)
            m_indexHasDuplicates = true;
    }
}

void CXmlBaseDataObject::IndexAppended(tinyxml2::XMLElement* pChild)
{
    // Without an index there is nothing to maintain. An appended child is the last one, so an
    // existing entry of its name rightly stays.
    const char* name = m_pIndex != nullptr ? GetValueName(pChild) : nullptr;
    if (name != nullptr && !m_pIndex->emplace(Core::CCharString(name), pChild).second)
        m_indexHasDuplicates = true;
}

void CXmlBaseDataObject::DeleteChild(tinyxml2::XMLElement* pChild)
{
    // The index is updated before the child is deleted, because the name used as the key is text
    // that the child owns.
    if (m_pIndex != nullptr)
    {
        // Another child of the same name may become the first one: index again later.
        if (m_indexHasDuplicates)
            m_pIndex.reset();
        else if (const char* name = GetValueName(pChild))
            m_pIndex->erase(name);
    }
    m_pElement->DeleteChild(pChild);
}

bool CXmlBaseDataObject::IsIncremental() const
{
    return m_incremental;
}

tinyxml2::XMLElement* CXmlBaseDataObject::FindValueElement(const char* name) const
{
    if (m_pElement == nullptr || name == nullptr)
        return nullptr;
    // Once the index exists it is the sole source, so a child added or deleted behind the view's
    // back would be missed or leave a dangling pointer.
    if (m_pIndex != nullptr)
    {
        const auto it = m_pIndex->find(name);
        return it != m_pIndex->end() ? it->second : nullptr;
    }
    int walked = 0;
    tinyxml2::XMLElement* pFound = nullptr;
    for (tinyxml2::XMLElement* pChild = m_pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement())
    {
        ++walked;
        const char* childName = GetValueName(pChild);
        if (childName != nullptr && std::strcmp(childName, name) == 0)
        {
            pFound = pChild;
            break;
        }
    }
    // Hits and misses both count by the children visited: a match at the 3rd of 100 children
    // builds nothing, a match at the 16th or a miss over 20 does. Building does not change the
    // elements, so the result stays valid.
    if (walked >= kIndexThreshold)
        BuildIndex();
    return pFound;
}

bool CXmlBaseDataObject::GetValueText(const char* name, const char*& text) const
{
    if (m_pElement == nullptr || name == nullptr)
        return false;
    if (m_mode == eXmlLayoutAttributes)
    {
        // In this layout plain values live in attributes only; a child element of the same name is
        // an object and gives no text.
        text = m_pElement->Attribute(name);
        return text != nullptr;
    }
    const tinyxml2::XMLElement* pValue = FindValueElement(name);
    if (pValue == nullptr)
        return false;
    // The text belongs to the document and lasts only until the value is changed or deleted. An
    // element without text gives null, thus false, although Exists reports it.
    text = pValue->GetText();
    return text != nullptr;
}

bool CXmlBaseDataObject::Exists(const char* name) const
{
    if (m_pElement == nullptr || name == nullptr)
        return false;
    // In the attribute layout a name can belong to an attribute or to a child object, so a miss
    // here goes on to the children.
    if (m_mode == eXmlLayoutAttributes && m_pElement->Attribute(name) != nullptr)
        return true;
    return FindValueElement(name) != nullptr;
}

template <class T>
bool CXmlBaseDataObject::ReadNumber(const char* name, T& value)
{
    const char* text = nullptr;
    // Without stored text the caller's value is left untouched, so a default set beforehand
    // survives.
    if (!GetValueText(name, text))
        return false;
    ParseDataValue(text, value);
    return true;
}

bool CXmlBaseDataObject::ReadBool(const char* name, bool& value)
{
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::ReadInt32(const char* name, int32_t& value)
{
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::ReadInt64(const char* name, int64_t& value)
{
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::ReadFloat32(const char* name, float& value)
{
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::ReadFloat64(const char* name, double& value)
{
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::ReadString(const char* name, char*& text)
{
    if (!Exists(name))
        return false;
    const char* stored = nullptr;
    GetValueText(name, stored);
    // The value exists but may hold no text, such as an empty element; it then reads as an empty
    // string, not as a failure. The caller owns the copy.
    text = CopyText(stored != nullptr ? stored : "");
    return true;
}

bool CXmlBaseDataObject::ReadData(const char* name, unsigned char*& data, int32_t& size)
{
    if (!Exists(name))
        return false;
    const char* text = nullptr;
    GetValueText(name, text);
    size_t decoded = 0;
    unsigned char* block = DecodeBlock(text, decoded);
    // A block too large for the 32-bit size is refused before either output is set.
    if (decoded > static_cast<size_t>(INT32_MAX))
    {
        delete[] block;
        return false;
    }
    data = block;
    size = static_cast<int32_t>(decoded);
    return true;
}

bool CXmlBaseDataObject::ReadData(const char* name, unsigned char*& data, size_t& size)
{
    if (!Exists(name))
        return false;
    const char* text = nullptr;
    GetValueText(name, text);
    // A value without usable text still succeeds, with null data and size 0.
    data = DecodeBlock(text, size);
    return true;
}

bool CXmlBaseDataObject::ReadObject(const char* name, IDeSerialize& object)
{
    tinyxml2::XMLElement* pChild = FindValueElement(name);
    if (pChild == nullptr)
        return false;
    // The view lives only for this call, so the object must not keep a reference to it. A missing
    // child returns above without calling the object.
    CXmlBaseDataObject view(pChild, m_mode, m_pContext, m_incremental);
    return object.DeSerialize(view);
}

bool CXmlBaseDataObject::ReadDataInto(const char* name, void* buffer, size_t& size)
{
    if (!Exists(name))
        return false;
    const char* text = nullptr;
    if (!GetValueText(name, text))
    {
        size = 0;
        return true;
    }
    const size_t needed = Base64DecodedSize(text, std::strlen(text));
    // A null buffer asks for the size and a short one fails but reports it. For a value of 3
    // bytes, null gives true and 3, a buffer of 2 gives false and 3, and a buffer of 8 is filled
    // and size becomes the decoded count.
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
    size = needed > 0 ? Base64Decode(buffer, text) : 0;
    return true;
}

const Containers::IConstNamedAttributes* CXmlBaseDataObject::GetContext() const
{
    return m_pContext;
}

bool CXmlBaseDataObject::IsWritableName(const char* name) const
{
    // Attribute and element names must be XML names, or the document would not load
    // again; a typed element carries any name in an attribute value.
    return m_pElement != nullptr && name != nullptr && (m_mode == eXmlLayoutTypedElements || IsXmlName(name));
}

bool CXmlBaseDataObject::StoreText(const char* name, const char* text, const char* typedTag)
{
    if (!IsWritableName(name))
        return false;
    // The old entry goes first, whether attribute or child, so a plain value can take the place of
    // an object of the same name.
    Remove(name);
    if (text == nullptr)
        text = "";
    if (m_mode == eXmlLayoutAttributes)
    {
        m_pElement->SetAttribute(name, text);
        return true;
    }
    tinyxml2::XMLDocument* pDocument = m_pElement->GetDocument();
    if (pDocument == nullptr)
        return false;
    tinyxml2::XMLElement* pValue = pDocument->NewElement(m_mode == eXmlLayoutTypedElements ? typedTag : name);
    if (m_mode == eXmlLayoutTypedElements)
        pValue->SetAttribute(kNameAttribute, name);
    // In the typed layout the tag tells the kind and the attribute the name: an int32 5 named "a"
    // becomes an INTEGER element with name "a" and text 5. In the element layout the tag itself is
    // "a".
    pValue->InsertEndChild(pDocument->NewText(text));
    m_pElement->InsertEndChild(pValue);
    // The name attribute must be set by now, since the index reads the name from the element.
    IndexAppended(pValue);
    return true;
}

template <class T>
bool CXmlBaseDataObject::WriteNumber(const char* name, const T& value, const char* typedTag)
{
    if (!IsWritableName(name))
        return false;
    Core::CCharString text;
    // A value that cannot be printed fails before StoreText removes anything, so the old value
    // stays.
    if (!PrintDataValue(value, text))
        return false;
    return StoreText(name, text.GetString(), typedTag);
}

bool CXmlBaseDataObject::WriteBool(const char* name, const bool& value)
{
    return WriteNumber(name, value, kTagBool);
}

bool CXmlBaseDataObject::WriteInt32(const char* name, const int32_t& value)
{
    return WriteNumber(name, value, kTagInteger);
}

bool CXmlBaseDataObject::WriteInt64(const char* name, const int64_t& value)
{
    return WriteNumber(name, value, kTagInteger64);
}

bool CXmlBaseDataObject::WriteFloat32(const char* name, const float& value)
{
    return WriteNumber(name, value, kTagFloat);
}

bool CXmlBaseDataObject::WriteFloat64(const char* name, const double& value)
{
    return WriteNumber(name, value, kTagDouble);
}

bool CXmlBaseDataObject::WriteString(const char* name, const char* text)
{
    return StoreText(name, text, kTagString);
}

bool CXmlBaseDataObject::WriteData(const char* name, const void* data, size_t size)
{
    if (!IsWritableName(name))
        return false;
    // Null data is stored as an empty block, whatever size was passed.
    const Core::CCharString text(Base64Encode(data, data != nullptr ? size : 0), true);
    return StoreText(name, text.GetString(), kTagData);
}

bool CXmlBaseDataObject::WriteObject(const char* name, const ISerialize& object)
{
    if (!IsWritableName(name))
        return false;
    // A child deeper than a document may nest would make the document unloadable.
    if (GetElementDepth(m_pElement) >= kMaxXmlElementDepth)
        return false;
    // Removal comes after the name and depth checks, so a write they refuse leaves the old object
    // in place.
    Remove(name);
    tinyxml2::XMLDocument* pDocument = m_pElement->GetDocument();
    if (pDocument == nullptr)
        return false;
    tinyxml2::XMLElement* pChild = pDocument->NewElement(m_mode == eXmlLayoutTypedElements ? kTagObject : name);
    if (m_mode == eXmlLayoutTypedElements)
        pChild->SetAttribute(kNameAttribute, name);
    // The child must be linked before the object writes: nested WriteObject calls measure depth by
    // walking up the parents, and an unlinked child would count as a root.
    m_pElement->InsertEndChild(pChild);
    IndexAppended(pChild);
    CXmlBaseDataObject view(pChild, m_mode, m_pContext, m_incremental);
    return object.Serialize(view);
}

bool CXmlBaseDataObject::Remove(const char* name)
{
    if (m_pElement == nullptr)
        return false;
    if (name == nullptr)
        return true;
    // The name may belong to an attribute or to a child object in this layout, so both places are
    // tried. A name found in neither still gives true.
    if (m_mode == eXmlLayoutAttributes)
        m_pElement->DeleteAttribute(name);
    tinyxml2::XMLElement* pValue = FindValueElement(name);
    if (pValue != nullptr)
        DeleteChild(pValue);
    return true;
}

bool CXmlBaseDataObject::Clear()
{
    if (m_pElement == nullptr)
        return false;
    if (m_mode == eXmlLayoutAttributes)
    {
        // The first attribute is fetched anew each round, because deleting one invalidates the
        // pointer to it.
        while (const tinyxml2::XMLAttribute* pAttribute = m_pElement->FirstAttribute())
            m_pElement->DeleteAttribute(pAttribute->Name());
    }
    m_pElement->DeleteChildren();
    // Its entries point at the children just deleted; a later long lookup builds a new one.
    m_pIndex.reset();
    m_indexHasDuplicates = false;
    return true;
}

} // namespace Vantry::Serialization
