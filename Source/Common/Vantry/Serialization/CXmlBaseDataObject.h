#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Serialization/IReadWriteDataStream.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace tinyxml2 {
class XMLElement;
}

namespace Vantry::Serialization {

// Layouts of the XML data object. Attributes: plain values are attributes of the object's
// element, child objects child elements named after them. Elements: every value is a
// child element named after it holding the value's text. Typed elements: every value is
// a child element "BOOL", "INTEGER", "INTEGER64", "FLOAT", "DOUBLE", "STRING", "DATA" or
// "OBJECT" with the attribute "name".
enum EXmlDataLayout : int32_t
{
    eXmlLayoutAttributes = 0,
    eXmlLayoutElements = 1,
    eXmlLayoutTypedElements = 2,
};

// A data object over one element of an XML document (not owned). Numbers are stored as
// C-locale text; reads convert the stored text to the kind asked for. Every operation
// fails without a current element. Writes refuse names that are not XML names where the
// layout makes them attribute or element names, and child objects deeper than
// kMaxXmlElementDepth. The element's children are meant to change only
// through the view while it lives: a view over many children keeps a name index of them.
class CXmlBaseDataObject : public virtual IReadWriteDataStream
{
public:
    // A view of an element, with the layout, context (not owned) and incremental flag
    // its child views inherit.
    CXmlBaseDataObject(tinyxml2::XMLElement* pElement, int32_t mode,
                       const Containers::IConstNamedAttributes* pContext, bool incremental);

    bool IsIncremental() const override;
    bool ReadBool(const char* name, bool& value) override;
    bool ReadInt32(const char* name, int32_t& value) override;
    bool ReadInt64(const char* name, int64_t& value) override;
    bool ReadFloat32(const char* name, float& value) override;
    bool ReadFloat64(const char* name, double& value) override;
    bool ReadString(const char* name, char*& text) override;
    bool ReadData(const char* name, unsigned char*& data, int32_t& size) override;
    bool ReadData(const char* name, unsigned char*& data, size_t& size) override;
    bool ReadObject(const char* name, IDeSerialize& object) override;
    bool ReadDataInto(const char* name, void* buffer, size_t& size) override;
    const Containers::IConstNamedAttributes* GetContext() const override;
    ~CXmlBaseDataObject() override = default;

    virtual bool Exists(const char* name) const;

    bool WriteBool(const char* name, const bool& value) override;
    bool WriteInt32(const char* name, const int32_t& value) override;
    bool WriteInt64(const char* name, const int64_t& value) override;
    bool WriteFloat32(const char* name, const float& value) override;
    bool WriteFloat64(const char* name, const double& value) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteData(const char* name, const void* data, size_t size) override;
    bool WriteObject(const char* name, const ISerialize& object) override;

    // Deletes the value or child object of the name; true when there is an element.
    virtual bool Remove(const char* name);
    // Deletes every value and child object (attributes in the attribute layout).
    virtual bool Clear();

    int32_t GetMode() const { return m_mode; }
    tinyxml2::XMLElement* GetElement() const { return m_pElement; }

    CXmlBaseDataObject(const CXmlBaseDataObject&) = delete;
    CXmlBaseDataObject& operator=(const CXmlBaseDataObject&) = delete;

protected:
    // Moves the view to another element (null allowed).
    void SetElement(tinyxml2::XMLElement* pElement);

    int32_t m_mode;
    const Containers::IConstNamedAttributes* m_pContext;
    bool m_incremental;

private:
    using ChildIndex = std::unordered_map<Core::CCharString, tinyxml2::XMLElement*, CoreUtilities::CCharStringHash,
                                          CoreUtilities::CCharStringEquals>;

    // The child element that holds the value or object of the name, or null.
    tinyxml2::XMLElement* FindValueElement(const char* name) const;
    // The name a child element holds its value under in the layout, or null.
    const char* GetValueName(const tinyxml2::XMLElement* pChild) const;
    void BuildIndex() const;
    void IndexAppended(tinyxml2::XMLElement* pChild);
    void DeleteChild(tinyxml2::XMLElement* pChild);
    // The stored text of a value; false when there is none.
    bool GetValueText(const char* name, const char*& text) const;
    template <class T>
    bool ReadNumber(const char* name, T& value);
    template <class T>
    bool WriteNumber(const char* name, const T& value, const char* typedTag);
    // Stores the text under the name in the layout (typed layout: under the tag).
    bool StoreText(const char* name, const char* text, const char* typedTag);
    bool IsWritableName(const char* name) const;

    tinyxml2::XMLElement* m_pElement;
    // The first child of every name, built once a lookup walks many children.
    mutable std::unique_ptr<ChildIndex> m_pIndex;
    mutable bool m_indexHasDuplicates = false;
};

} // namespace Vantry::Serialization
