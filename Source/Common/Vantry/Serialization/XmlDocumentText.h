#pragma once

#include <cstddef>
#include <cstdio>

#include <tinyxml2.h>

namespace Vantry::Serialization {

// Elements nest at most this deep in the documents of the XML data object: deeper
// documents are refused on load, and deeper child objects on write, so that every
// document written loads again. It leaves room for the deepest stored forms that their
// readers accept (three elements per level of memory data object).
inline constexpr int kMaxXmlElementDepth = 1024;

// Replaces the document's content by the parsed text (size bytes; a NUL ends it
// earlier). Entities and character references are decoded, line ends normalised, text
// kept as written, and white-space-only text kept where it is an element's only
// content. False, with the document emptied, on a syntax error, when elements nest
// deeper than kMaxXmlElementDepth, or when the text holds anything but one root element
// (besides the declaration, comments, processing instructions and white space).
// Parsing does not recurse, whatever the depth of the text.
bool ParseXmlDocument(tinyxml2::XMLDocument& document, const char* text, size_t size);

// The document model's printer, compact or readable, that writes carriage returns as
// character references so that parsing does not turn them into line feeds.
class CXmlDocumentPrinter : public tinyxml2::XMLPrinter
{
public:
    explicit CXmlDocumentPrinter(std::FILE* file = nullptr, bool compact = false);

protected:
    void Write(const char* data, size_t size) override;
    void Putc(char ch) override;
};

} // namespace Vantry::Serialization
