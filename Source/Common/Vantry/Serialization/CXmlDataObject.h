#pragma once

#include "Vantry/Serialization/CXmlBaseDataObject.h"
#include "Vantry/Serialization/CXmlDocHolder.h"

#include <cstdint>
#include <cstdio>

namespace Vantry::Serialization {

// The data object over an XML document that it owns: the form of every persistent
// document (state, presets, settings, clipboard entries). Its view is the document's
// root element; a failed load leaves it without one, and then every read and write fails.
class CXmlDataObject : public CXmlDocHolder, public CXmlBaseDataObject
{
public:
    // A new document: the declaration (version "1.0", encoding "UTF-8") and the root
    // element. No context, not incremental.
    explicit CXmlDataObject(const char* rootName = "Root", int32_t mode = eXmlLayoutAttributes);
    // A copy of the other's whole document, with its layout, context and incremental flag.
    CXmlDataObject(const CXmlDataObject& other);
    CXmlDataObject& operator=(const CXmlDataObject&) = delete;
    ~CXmlDataObject() override;

    // The document printed compactly (one line) into a new text (array new; the caller
    // deletes it with array delete).
    bool SaveToString(char*& text) const;
    // Replaces the document by the parsed text (length in bytes, -1 up to the NUL); the
    // view moves to the root element, whatever its name. False, without an element, on a
    // parse error, without a root element, with content after it, or when elements nest
    // deeper than kMaxXmlElementDepth.
    bool LoadFromString(const char* text, int64_t length = -1);
    // The same, from a file.
    bool LoadFile(const char* path);
    // Prints the document to the file, a line per element and four spaces per level.
    bool SaveFile(const char* path) const;
    // The same into an open stream; false when a write failed. The stream stays open.
    bool SaveToStream(std::FILE* file) const;
    // Views made afterwards inherit it (not owned).
    void SetContext(const Containers::IConstNamedAttributes* pContext);

private:
    bool TakeFirstElement(bool parsed);
};

} // namespace Vantry::Serialization
