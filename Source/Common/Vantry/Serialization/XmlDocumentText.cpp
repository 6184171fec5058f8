/*
 * Parses XML text with pugixml, rebuilds the result as a tinyxml2 document, and prints such
 * documents so that carriage returns survive a later load. ParseXmlDocument runs the parser, has
 * the top level checked for a single element, then lets CopyTree walk the parsed nodes while
 * MakeNode creates their counterparts. A failure at any of these stages leaves the target document
 * empty. The printer works at the other end and replaces carriage returns just before they reach
 * the output.
 */
#include "Vantry/Serialization/XmlDocumentText.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>

namespace Vantry::Serialization {

namespace {

const char kCarriageReturnReference[] = "&#13;";

// parse_fragment makes pugixml accept input without a root element and keep text at the top level,
// so HasOneRootElement has to check both afterwards.
constexpr unsigned kParseOptions = pugi::parse_escapes | pugi::parse_eol | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype | pugi::parse_cdata |
                                   pugi::parse_ws_pcdata_single | pugi::parse_fragment;

bool IsWhiteSpace(const char* text)
{
    return text[std::strspn(text, " \t\r\n")] == '\0';
}

// One root element, and besides it nothing but markup that holds no content.
bool HasOneRootElement(const pugi::xml_document& parsed)
{
    int elements = 0;
    for (const pugi::xml_node node : parsed.children())
    {
        switch (node.type())
        {
        case pugi::node_element:
            ++elements;
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            if (!IsWhiteSpace(node.value()))
                return false;
            break;
        default:
            break;
        }
    }
    return elements == 1;
}

// The processing instruction's text as the document model keeps it: target and content.
std::string InstructionText(const pugi::xml_node& node)
{
    // A declaration keeps its content as attributes, which are joined again here: the name xml
    // with version 1.0 gives xml version="1.0". A processing instruction has its content in one
    // value.
    std::string text = node.name();
    if (node.type() == pugi::node_declaration)
    {
        for (const pugi::xml_attribute attribute : node.attributes())
            ((((text += ' ') += attribute.name()) += "=\"") += attribute.value()) += '"';
    }
    else if (*node.value() != '\0')
    {
        (text += ' ') += node.value();
    }
    return text;
}

// The document model's node for a parsed node; null for nodes it does not keep.
tinyxml2::XMLNode* MakeNode(tinyxml2::XMLDocument& document, const pugi::xml_node& node)
{
    switch (node.type())
    {
    case pugi::node_element:
    {
        tinyxml2::XMLElement* pElement = document.NewElement(node.name());
        // SetAttribute overwrites an attribute of the same name, so the last value wins when a
        // name is repeated.
        for (const pugi::xml_attribute attribute : node.attributes())
            pElement->SetAttribute(attribute.name(), attribute.value());
        return pElement;
    }
    case pugi::node_pcdata:
        return document.NewText(node.value());
    case pugi::node_cdata:
    {
        tinyxml2::XMLText* pText = document.NewText(node.value());
        pText->SetCData(true);
        return pText;
    }
    case pugi::node_comment:
        return document.NewComment(node.value());
    case pugi::node_declaration:
    case pugi::node_pi:
        // tinyxml2 has one node type for everything between question-mark brackets, so
        // declarations and processing instructions both end up here.
        return document.NewDeclaration(InstructionText(node).c_str());
    case pugi::node_doctype:
        return document.NewUnknown((std::string("DOCTYPE ") + node.value()).c_str());
    default:
        return nullptr;
    }
}

// Mirrors the parsed tree into the document, walking it without recursion.
bool CopyTree(const pugi::xml_document& parsed, tinyxml2::XMLDocument& document)
{
    tinyxml2::XMLNode* pParent = &document;
    int depth = 0; // elements above the current node
    pugi::xml_node node = parsed.first_child();
    while (node)
    {
        const bool element = node.type() == pugi::node_element;
        // The root element is met at depth 0 and counts as level 1, so an element at depth 1023 is
        // still accepted and one at depth 1024 ends the copy.
        if (element && depth + 1 > kMaxXmlElementDepth)
            return false;
        tinyxml2::XMLNode* pNode = MakeNode(document, node);
        if (pNode != nullptr)
            pParent->InsertEndChild(pNode);
        if (element && node.first_child())
        {
            // pNode is not null here, because MakeNode returns a node for every element.
            pParent = pNode;
            ++depth;
            node = node.first_child();
            continue;
        }
        // Climbs from a last child to the nearest ancestor that has a next sibling, moving both
        // trees and the depth in step. It stops below the parsed document itself, where a missing
        // sibling ends the outer loop.
        while (!node.next_sibling() && node.parent() != parsed)
        {
            node = node.parent();
            pParent = pParent->Parent();
            --depth;
        }
        node = node.next_sibling();
    }
    return true;
}

} // namespace

bool ParseXmlDocument(tinyxml2::XMLDocument& document, const char* text, size_t size)
{
    document.Clear();
    if (text == nullptr)
        return false;
    size = strnlen(text, size);
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_buffer(text, size, kParseOptions, pugi::encoding_utf8);
    // The order matters: the tree is inspected only after a clean parse, and copied only once its
    // top level is accepted. A copy refused for depth leaves nodes behind, hence the Clear below.
    if (result.status != pugi::status_ok || !HasOneRootElement(parsed) || !CopyTree(parsed, document))
    {
        document.Clear();
        return false;
    }
    return true;
}

CXmlDocumentPrinter::CXmlDocumentPrinter(std::FILE* file, bool compact) : tinyxml2::XMLPrinter(file, compact)
{
}

void CXmlDocumentPrinter::Write(const char* data, size_t size)
{
    // Carriage returns only come from values: markup and layout use line feeds.
    const char* end = data + size;
    // Passes on the runs between carriage returns unchanged: a, CR, b goes out as three writes, a,
    // the reference and b.
    while (data < end)
    {
        const char* cr = static_cast<const char*>(std::memchr(data, '\r', static_cast<size_t>(end - data)));
        if (cr == nullptr)
        {
            tinyxml2::XMLPrinter::Write(data, static_cast<size_t>(end - data));
            return;
        }
        if (cr > data)
            tinyxml2::XMLPrinter::Write(data, static_cast<size_t>(cr - data));
        // The base class escapes entities before it calls Write, so the ampersand of the reference
        // is not escaped again. The size leaves out the terminating NUL.
        tinyxml2::XMLPrinter::Write(kCarriageReturnReference, sizeof(kCarriageReturnReference) - 1);
        data = cr + 1;
    }
}

void CXmlDocumentPrinter::Putc(char ch)
{
    if (ch == '\r')
        tinyxml2::XMLPrinter::Write(kCarriageReturnReference, sizeof(kCarriageReturnReference) - 1);
    else
        tinyxml2::XMLPrinter::Putc(ch);
}

} // namespace Vantry::Serialization
