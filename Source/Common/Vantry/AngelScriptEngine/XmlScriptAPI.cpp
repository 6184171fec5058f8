/*
 * Gives scripts XML as reference-counted trees. Parsing goes from the bound function through a
 * memory check to the XML library, whose document is copied node by node into script-side nodes
 * and then dropped. Writing goes the other way, building a library document and printing it to a
 * string. The engine comes from the script context active on the calling thread, so outside a
 * running script parsing yields null and writing false. A parsed tree is returned with one
 * reference that the caller owns, and its release works through a per-thread queue rather than by
 * recursion.
 */
#include "Vantry/AngelScriptEngine/XmlScriptAPI.h"

#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/AngelScriptEngine/ScriptCallingConvention.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>

#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Vantry::AngelScriptEngine {

using namespace AngelScript;

namespace {

// Deeper trees are neither read (the XML library's own limit) nor written, so that whatever
// is written reads back; a node that is its own descendant stops there too.
constexpr int kMaxDepth = TINYXML2_MAX_ELEMENT_DEPTH;
// What one node of a parse takes at most: the XML library's node and the script's node with its
// attribute dictionary and child array.
constexpr std::size_t kNodeBytes = 512;

// Nodes whose children are released after them, so that releasing a deep tree does not recurse.
thread_local std::vector<XmlNode*>* t_pReleasing = nullptr;

// The pointer is borrowed: GetEngine adds no reference, so callers must not release it.
asIScriptEngine* RunningEngine()
{
    asIScriptContext* pContext = asGetActiveContext();
    return pContext != nullptr ? pContext->GetEngine() : nullptr;
}

// The node starts with the single reference of its count field, which passes to the caller. The
// dictionary and the array are also created with one reference each, and the node gives those up
// in XmlNode::Release.
XmlNode* MakeNode(asIScriptEngine* pEngine, asITypeInfo* pChildArrayType)
{
    auto* pNode = new XmlNode;
    pNode->attributes = CScriptDictionary::Create(pEngine);
    pNode->childNodes = CScriptArray::Create(pChildArrayType);
    return pNode;
}

// Copies one library node and, by recursion, everything below it. Nothing in the result points
// into the source, so the document may be destroyed afterwards. The caller owns the one reference
// returned.
XmlNode* ToNode(const tinyxml2::XMLNode& source, asIScriptEngine* pEngine, asITypeInfo* pChildArrayType,
                int stringTypeId)
{
    XmlNode* pNode = MakeNode(pEngine, pChildArrayType);
    // Value() is the tag name of an element and the content of a comment or text, so one field
    // serves all three kinds.
    if (const char* value = source.Value())
        pNode->name = value;
    if (source.ToComment() != nullptr)
    {
        pNode->type = XmlNode::kXmlComment;
        return pNode;
    }
    if (source.ToText() != nullptr)
    {
        pNode->type = XmlNode::kXmlText;
        return pNode;
    }
    const tinyxml2::XMLElement* pElement = source.ToElement();
    // A declaration or unknown construct keeps its text as name and the default type kXmlOther.
    if (pElement == nullptr)
        return pNode;
    pNode->type = XmlNode::kXmlElement;
    for (const tinyxml2::XMLAttribute* pAttribute = pElement->FirstAttribute(); pAttribute != nullptr;
         pAttribute = pAttribute->Next())
    {
        // The dictionary takes the address of a string object plus its type id and stores its own
        // copy, so a local is enough here.
        std::string value(pAttribute->Value());
        pNode->attributes->Set(pAttribute->Name(), &value, stringTypeId);
    }
    for (const tinyxml2::XMLNode* pChild = pElement->FirstChild(); pChild != nullptr; pChild = pChild->NextSibling())
    {
        XmlNode* pChildNode = ToNode(*pChild, pEngine, pChildArrayType, stringTypeId);
        pNode->childNodes->InsertLast(&pChildNode);
        // The array took a reference of its own on insertion (count 1 to 2), so the one from
        // creation is dropped (2 to 1). Without this the child would never be freed.
        pChildNode->Release();
    }
    return pNode;
}

// The tree of the document's first element; null when there is none.
XmlNode* DocumentToTree(const tinyxml2::XMLDocument& document, asIScriptEngine* pEngine)
{
    const tinyxml2::XMLElement* pRoot = document.FirstChildElement();
    if (pRoot == nullptr)
        return nullptr;
    asITypeInfo* pChildArrayType = pEngine->GetTypeInfoByDecl("array<XmlNode@>");
    const int stringTypeId = pEngine->GetTypeIdByDecl("string");
    // A null type or a negative id means that the engine lacks the array or string type, without
    // which no node can be filled.
    if (pChildArrayType == nullptr || stringTypeId < 0)
        return nullptr;
    return ToNode(*pRoot, pEngine, pChildArrayType, stringTypeId);
}

// The document node of a tree node; null when the node is left out. False when the tree is
// too deep to be written.
bool ToDocumentNode(const XmlNode& node, tinyxml2::XMLDocument& document, int stringTypeId, int depth,
                    tinyxml2::XMLNode*& pResult)
{
    pResult = nullptr;
    // The depth counts from 1 at the root. Document nodes made before this point belong to the
    // document, which frees them even when not linked, so failing midway leaks nothing.
    if (depth > kMaxDepth)
        return false;
    switch (node.type)
    {
    case XmlNode::kXmlText:
        pResult = document.NewText(node.name.c_str());
        return true;
    case XmlNode::kXmlComment:
        pResult = document.NewComment(node.name.c_str());
        return true;
    case XmlNode::kXmlElement:
        break;
    // A kind without a written form is skipped with a null result, which is not a failure: its
    // siblings are still written.
    default:
        return true;
    }
    tinyxml2::XMLElement* pElement = document.NewElement(node.name.c_str());
    pResult = pElement;
    if (node.attributes != nullptr)
    {
        for (auto it = node.attributes->begin(); it != node.attributes->end(); ++it)
        {
            std::string value;
            // A script can store other types in the dictionary. GetValue is false for what it
            // cannot give as a string, and that attribute is left out.
            if (it.GetValue(&value, stringTypeId))
                pElement->SetAttribute(it.GetKey().c_str(), value.c_str());
        }
    }
    if (node.childNodes == nullptr)
        return true;
    for (asUINT i = 0; i < node.childNodes->GetSize(); ++i)
    {
        // At gives the address of the slot, and the slot holds the handle, hence the double
        // pointer. A script may leave handles in the array null; those are passed over.
        const auto* pChild = *static_cast<XmlNode* const*>(node.childNodes->At(i));
        if (pChild == nullptr)
            continue;
        tinyxml2::XMLNode* pChildNode = nullptr;
        // Only excess depth makes this false, and that ends the whole write rather than cutting
        // the branch off.
        if (!ToDocumentNode(*pChild, document, stringTypeId, depth + 1, pChildNode))
            return false;
        if (pChildNode != nullptr)
            pElement->InsertEndChild(pChildNode);
    }
    return true;
}

// Only logs, to the engine of the running script; the caller must still give up the operation
// itself.
void Refuse(const char* function, const std::string& what)
{
    asIScriptContext* pContext = asGetActiveContext();
    CASEngine* pOwner = pContext != nullptr ? CASEngine::FromScriptEngine(pContext->GetEngine()) : nullptr;
    if (pOwner == nullptr)
        return;
    char ceiling[32];
    std::snprintf(ceiling, sizeof ceiling, "%lld", CASEngine::GetActiveMemoryCeiling());
    pOwner->LogWarning(std::string(function) + ": " + what + " is more than the script's memory ceiling of " + ceiling +
                       " bytes allows.");
}

// Null stands for a refused size, text that does not parse (an empty one included), and a document
// without an element. Only the refusal is logged.
XmlNode* ParseText(const std::string& text, asIScriptEngine* pEngine, const char* function)
{
    // Every node but a text starts with '<', and a text lies between two of them. The parse holds
    // the library's copy of the text besides its nodes; the tree's texts stay with the script.
    const std::size_t nodes = 2 * static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')) + 1;
    // For "<a>x</a>" there are 2 '<' in 8 bytes, so the bound is 2 * 2 + 1 = 5 nodes and the room
    // asked for is 5 * 512 + 2 * 8 = 2576 bytes. The check has to come before the parse, since the
    // library allocates without asking.
    if (!CASEngine::HasRoomInRun(nodes * kNodeBytes + 2 * text.size()) || !CASEngine::MayAllocate(text.size()))
    {
        Refuse(function, "a document of up to " + std::to_string(nodes) + " nodes");
        return nullptr;
    }
    // The first argument has entities such as &amp; decoded. The document is local, so its memory
    // is gone once the tree has been returned.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        return nullptr;
    return DocumentToTree(document, pEngine);
}

XmlNode* XmlParse(const std::string& text)
{
    asIScriptEngine* pEngine = RunningEngine();
    return pEngine != nullptr ? ParseText(text, pEngine, "XmlParse") : nullptr;
}

// Reads the file through the engine that owns the running script, then parses it like XmlParse.
// After the open, success and failure both run on to the one close below, so a new early return
// there would leak the descriptor.
XmlNode* XmlParseFile(const std::string& path)
{
    asIScriptEngine* pEngine = RunningEngine();
    if (pEngine == nullptr)
        return nullptr;
    CASEngine* pOwner = CASEngine::FromScriptEngine(pEngine);
    if (pOwner == nullptr)
        return nullptr;
    const int descriptor = pOwner->OpenFileToRead(path.c_str());
    if (descriptor < 0)
        return nullptr;
    // The size of the regular file opened, before anything is read.
    struct stat status{};
    std::string text;
    bool read = fstat(descriptor, &status) == 0;
    // This covers the raw bytes only; ParseText makes its own check for the nodes, which take far
    // more.
    if (read && !CASEngine::HasRoomInRun(static_cast<std::size_t>(status.st_size)))
    {
        Refuse("XmlParseFile", path + ": a file of " + std::to_string(status.st_size) + " bytes");
        read = false;
    }
    read = read && CASEngine::ReadAll(descriptor, text);
    close(descriptor);
    return read ? ParseText(text, pEngine, "XmlParseFile") : nullptr;
}

// The out string is assigned only on success and keeps its content on every false return. A root
// of a kind that has no written form leaves pRoot null and fails too.
bool XmlWrite(const XmlNode& node, std::string& out)
{
    asIScriptEngine* pEngine = RunningEngine();
    if (pEngine == nullptr)
        return false;
    tinyxml2::XMLDocument document;
    tinyxml2::XMLNode* pRoot = nullptr;
    if (!ToDocumentNode(node, document, pEngine->GetTypeIdByDecl("string"), 1, pRoot) || pRoot == nullptr)
        return false;
    // Must be inserted before the root, because an XML declaration has to stand first in the
    // document.
    document.InsertEndChild(document.NewDeclaration());
    document.InsertEndChild(pRoot);
    // A null file makes the printer collect the text in memory, and compact mode adds no line
    // breaks or indentation. The text belongs to the printer, so it is copied out before the
    // printer goes.
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    out.assign(printer.CStr());
    return true;
}

bool XmlWriteFile(const XmlNode& /*node*/, const std::string& /*path*/)
{
    return false;
}

// The generic wrappers unpack the arguments and call the same functions that the native convention
// binds directly, so both conventions behave alike.
void AddRefGeneric(asIScriptGeneric* pGeneric)
{
    static_cast<XmlNode*>(pGeneric->GetObject())->AddRef();
}

void ReleaseGeneric(asIScriptGeneric* pGeneric)
{
    static_cast<XmlNode*>(pGeneric->GetObject())->Release();
}

void XmlParseFileGeneric(asIScriptGeneric* pGeneric)
{
    // SetReturnAddress hands over the handle without adding a reference, so the one made by the
    // parse becomes the script's. SetReturnObject would add a second one and leak the node.
    pGeneric->SetReturnAddress(XmlParseFile(*static_cast<const std::string*>(pGeneric->GetArgAddress(0))));
}

void XmlParseGeneric(asIScriptGeneric* pGeneric)
{
    pGeneric->SetReturnAddress(XmlParse(*static_cast<const std::string*>(pGeneric->GetArgAddress(0))));
}

void XmlWriteFileGeneric(asIScriptGeneric* pGeneric)
{
    const bool written = XmlWriteFile(*static_cast<const XmlNode*>(pGeneric->GetArgAddress(0)),
                                      *static_cast<const std::string*>(pGeneric->GetArgAddress(1)));
    pGeneric->SetReturnByte(written ? 1 : 0);
}

void XmlWriteGeneric(asIScriptGeneric* pGeneric)
{
    const bool written = XmlWrite(*static_cast<const XmlNode*>(pGeneric->GetArgAddress(0)),
                                  *static_cast<std::string*>(pGeneric->GetArgAddress(1)));
    pGeneric->SetReturnByte(written ? 1 : 0);
}

} // namespace

// Drops one reference and, at zero, frees the node and whatever only it held. For a chain A, B, C,
// releasing A queues B and deletes A; the loop then pops B, whose own call queues C and returns,
// and then pops C. The stack stays two calls deep however long the chain is.
void XmlNode::Release()
{
    if (--count > 0)
        return;
    // Children held only by this node are released after it, from the outermost release,
    // rather than from inside the release of the child array.
    std::vector<XmlNode*> pending;
    // A pointer already set means that another Release is running further up on this thread; this
    // call then only adds to that queue.
    const bool outermost = t_pReleasing == nullptr;
    if (outermost)
        t_pReleasing = &pending;
    // With more references, a script still holds the array, and its children must stay in place.
    if (childNodes != nullptr && childNodes->GetRefCount() == 1)
    {
        for (asUINT i = 0; i < childNodes->GetSize(); ++i)
        {
            auto** ppChild = static_cast<XmlNode**>(childNodes->At(i));
            if (*ppChild != nullptr)
            {
                // The array's reference moves to the queue with the pointer, so no count changes.
                // Clearing the slot keeps the array from releasing the child again when it is
                // destroyed.
                t_pReleasing->push_back(*ppChild);
                *ppChild = nullptr;
            }
        }
    }
    if (attributes != nullptr)
        attributes->Release();
    if (childNodes != nullptr)
        childNodes->Release();
    // From here on only locals may be touched, as the members are gone.
    delete this;
    if (!outermost)
        return;
    while (!pending.empty())
    {
        XmlNode* pNode = pending.back();
        // Popped before the release, because that call may push more children onto this same
        // vector.
        pending.pop_back();
        pNode->Release();
    }
    // Reset only after the queue is empty; left set, it would point at a dead local and the next
    // release on this thread would push into it.
    t_pReleasing = nullptr;
}

// The order matters: the enum and the type must exist before the properties and functions whose
// declarations name them.
void RegisterXmlScriptAPI(asIScriptEngine* pEngine)
{
    if (pEngine == nullptr)
        return;
    const bool generic = IsGenericCallingConvention();
    // kXmlOther gets no name here, so a script sees such a node's type as the bare value -1.
    pEngine->RegisterEnum("XmlNodeType");
    pEngine->RegisterEnumValue("XmlNodeType", "kXmlElement", XmlNode::kXmlElement);
    pEngine->RegisterEnumValue("XmlNodeType", "kXmlComment", XmlNode::kXmlComment);
    pEngine->RegisterEnumValue("XmlNodeType", "kXmlText", XmlNode::kXmlText);
    // A reference type has size 0, and no factory is registered, so scripts cannot construct a
    // node and get them from the parse functions.
    pEngine->RegisterObjectType("XmlNode", 0, asOBJ_REF);
    if (generic)
    {
        pEngine->RegisterObjectBehaviour("XmlNode", asBEHAVE_ADDREF, "void f()", asFUNCTION(AddRefGeneric),
                                         asCALL_GENERIC);
        pEngine->RegisterObjectBehaviour("XmlNode", asBEHAVE_RELEASE, "void f()", asFUNCTION(ReleaseGeneric),
                                         asCALL_GENERIC);
    }
    else
    {
        pEngine->RegisterObjectBehaviour("XmlNode", asBEHAVE_ADDREF, "void f()", asMETHOD(XmlNode, AddRef),
                                         asCALL_THISCALL);
        pEngine->RegisterObjectBehaviour("XmlNode", asBEHAVE_RELEASE, "void f()", asMETHOD(XmlNode, Release),
                                         asCALL_THISCALL);
    }
    pEngine->RegisterObjectProperty("XmlNode", "XmlNodeType type", static_cast<int>(offsetof(XmlNode, type)));
    pEngine->RegisterObjectProperty("XmlNode", "string name", static_cast<int>(offsetof(XmlNode, name)));
    // Reference properties: the node holds pointers to the dictionary and the array.
    pEngine->RegisterObjectProperty("XmlNode", "dictionary& attributes", static_cast<int>(offsetof(XmlNode, attributes)));
    pEngine->RegisterObjectProperty("XmlNode", "array<XmlNode@>& childNodes",
                                    static_cast<int>(offsetof(XmlNode, childNodes)));
    if (generic)
    {
        pEngine->RegisterGlobalFunction("XmlNode@ XmlParseFile(const string& file)", asFUNCTION(XmlParseFileGeneric),
                                        asCALL_GENERIC);
        pEngine->RegisterGlobalFunction("XmlNode@ XmlParse(const string& str)", asFUNCTION(XmlParseGeneric),
                                        asCALL_GENERIC);
        pEngine->RegisterGlobalFunction("bool XmlWriteFile(const XmlNode& in xml,const string& file)",
                                        asFUNCTION(XmlWriteFileGeneric), asCALL_GENERIC);
        pEngine->RegisterGlobalFunction("bool XmlWrite(const XmlNode& in xml,string& out str)",
                                        asFUNCTION(XmlWriteGeneric), asCALL_GENERIC);
    }
    else
    {
        pEngine->RegisterGlobalFunction("XmlNode@ XmlParseFile(const string& file)", asFUNCTION(XmlParseFile),
                                        asCALL_CDECL);
        pEngine->RegisterGlobalFunction("XmlNode@ XmlParse(const string& str)", asFUNCTION(XmlParse), asCALL_CDECL);
        pEngine->RegisterGlobalFunction("bool XmlWriteFile(const XmlNode& in xml,const string& file)",
                                        asFUNCTION(XmlWriteFile), asCALL_CDECL);
        pEngine->RegisterGlobalFunction("bool XmlWrite(const XmlNode& in xml,string& out str)", asFUNCTION(XmlWrite),
                                        asCALL_CDECL);
    }
}

} // namespace Vantry::AngelScriptEngine
