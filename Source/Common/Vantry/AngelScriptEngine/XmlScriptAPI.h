#pragma once

#include <string>

// Debian's AngelScript and its add-ons live in the namespace AngelScript (AS_USE_NAMESPACE).
namespace AngelScript {
class asIScriptEngine;
class CScriptArray;
class CScriptDictionary;
} // namespace AngelScript

namespace Vantry::AngelScriptEngine {

// A node of an XML tree as scripts see it ("XmlNode"): an element, a comment or a text.
// Reference-counted; made with count 1 by the parse functions only.
struct XmlNode
{
    enum EType
    {
        kXmlElement = 0,
        kXmlComment = 1,
        kXmlText = 2,
        // Nodes the XML library keeps without a kind of their own (declarations, unknown
        // constructs); they are not written back.
        kXmlOther = -1,
    };

    // Element: tag name; comment: its text; text: its content.
    int type = kXmlOther;
    std::string name;
    // Attribute name -> "string" value (one reference held).
    AngelScript::CScriptDictionary* attributes = nullptr;
    // "array<XmlNode@>" in document order (one reference held).
    AngelScript::CScriptArray* childNodes = nullptr;
    int count = 1;

    void AddRef() { ++count; }
    void Release();
};

// Registers "XmlNodeType", "XmlNode" and the functions "XmlParseFile", "XmlParse", "XmlWriteFile"
// and "XmlWrite". Needs the "string", "array" and "dictionary" types.
void RegisterXmlScriptAPI(AngelScript::asIScriptEngine* pEngine);

} // namespace Vantry::AngelScriptEngine
