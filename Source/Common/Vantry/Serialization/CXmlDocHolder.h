#pragma once

#include <tinyxml2.h>

namespace Vantry::Serialization {

// Owns one XML document, which processes entities and preserves white space.
class CXmlDocHolder
{
public:
    CXmlDocHolder();
    CXmlDocHolder(const CXmlDocHolder&) = delete;
    CXmlDocHolder& operator=(const CXmlDocHolder&) = delete;
    virtual ~CXmlDocHolder();

    tinyxml2::XMLDocument& GetDocument() { return m_document; }
    const tinyxml2::XMLDocument& GetDocument() const { return m_document; }

private:
    tinyxml2::XMLDocument m_document;
};

} // namespace Vantry::Serialization
