/*
 * Owns an XML document and keeps the inherited view on its root element. Loading clears the
 * document, parses the new text and then moves the view through TakeFirstElement, so a failure
 * ends with a view on nothing. Saving prints the whole document, compactly into memory or indented
 * into a file.
 */
#include "Vantry/Serialization/CXmlDataObject.h"

#include "Vantry/Serialization/XmlDocumentText.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Vantry::Serialization {

namespace {

const char kDefaultRootName[] = "Root";

} // namespace

CXmlDataObject::CXmlDataObject(const char* rootName, int32_t mode)
    : CXmlDocHolder(), CXmlBaseDataObject(nullptr, mode, nullptr, false)
{
    tinyxml2::XMLDocument& document = GetDocument();
    document.InsertEndChild(document.NewDeclaration());
    const bool named = rootName != nullptr && *rootName != '\0';
    // The base starts without an element, because the root can only be created by the document it
    // belongs to.
    SetElement(document.NewElement(named ? rootName : kDefaultRootName));
    document.InsertEndChild(GetElement());
}

CXmlDataObject::CXmlDataObject(const CXmlDataObject& other)
    : CXmlDocHolder(), CXmlBaseDataObject(nullptr, other.GetMode(), other.GetContext(), other.IsIncremental())
{
    tinyxml2::XMLDocument& document = GetDocument();
    document.InsertEndChild(document.NewDeclaration());
    SetElement(document.NewElement(kDefaultRootName));
    document.InsertEndChild(GetElement());

    // Nodes belong to their document and cannot be shared, so the copy is made by printing the
    // other document and parsing the text.
    CXmlDocumentPrinter printer(nullptr, true);
    other.GetDocument().Print(&printer);
    // The printer's size counts the closing NUL, which is not part of the text to parse.
    TakeFirstElement(ParseXmlDocument(document, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)));
}

CXmlDataObject::~CXmlDataObject() = default;

bool CXmlDataObject::TakeFirstElement(bool parsed)
{
    SetElement(parsed ? GetDocument().FirstChildElement() : nullptr);
    return GetElement() != nullptr;
}

bool CXmlDataObject::SaveToString(char*& text) const
{
    CXmlDocumentPrinter printer(nullptr, true);
    GetDocument().Print(&printer);
    // This size includes the NUL, so the copied text is terminated.
    const size_t size = static_cast<size_t>(printer.CStrSize());
    text = new char[size];
    std::memcpy(text, printer.CStr(), size);
    return true;
}

bool CXmlDataObject::LoadFromString(const char* text, int64_t length)
{
    tinyxml2::XMLDocument& document = GetDocument();
    // Clearing frees the element the view still points at, so every return below goes through
    // TakeFirstElement.
    document.Clear();
    if (text == nullptr)
        return TakeFirstElement(false);
    // Any negative length means up to the NUL.
    const size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    return TakeFirstElement(ParseXmlDocument(document, text, size));
}

bool CXmlDataObject::LoadFile(const char* path)
{
    tinyxml2::XMLDocument& document = GetDocument();
    document.Clear();
    if (path == nullptr)
        return TakeFirstElement(false);
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return TakeFirstElement(false);
    std::vector<char> text;
    char buffer[65536];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.insert(text.end(), buffer, buffer + read);
    // A read of 0 bytes means either the end or an error; the flag tells them apart and must be
    // read before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return TakeFirstElement(!failed && ParseXmlDocument(document, text.data(), text.size()));
}

bool CXmlDataObject::SaveFile(const char* path) const
{
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return false;
    const bool written = SaveToStream(file);
    // Closing comes first in the condition, so the file is closed even after a failed write, and
    // an error while flushing the last bytes counts too.
    return std::fclose(file) == 0 && written;
}

bool CXmlDataObject::SaveToStream(std::FILE* file) const
{
    if (file == nullptr)
        return false;
    CXmlDocumentPrinter printer(file, false);
    GetDocument().Print(&printer);
    // The error flag is sticky, so one check after printing covers the earlier writes.
    return std::ferror(file) == 0;
}

void CXmlDataObject::SetContext(const Containers::IConstNamedAttributes* pContext)
{
    m_pContext = pContext;
}

} // namespace Vantry::Serialization
