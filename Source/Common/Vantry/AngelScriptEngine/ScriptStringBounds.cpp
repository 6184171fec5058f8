// The standard string add-on registered with its growing operations bounded by the memory
// ceiling of the script run under way: a text asked for beyond it is refused at once, before it
// is allocated, as arrays are.

#include "Vantry/AngelScriptEngine/ScriptStringBounds.h"

#include "Vantry/AngelScriptEngine/CASEngine.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>
#include <angelscript/scriptstdstring.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

namespace Vantry::AngelScriptEngine {

using namespace AngelScript;

namespace {

// The bytes that making a string of the size allocates for the string: none while it fits.
std::size_t GrowthBytes(const std::string& text, std::size_t size)
{
    // The library's strings at least double their capacity when they grow.
    return size > text.capacity() ? std::max(size, 2 * text.capacity()) : 0;
}

// Tells whether the text may be brought to the size. A size within the present capacity passes
// without asking the engine. Otherwise the whole new buffer is asked for, not just the difference,
// because the old and new buffers exist together while the text is copied over. Callers must ask
// before they change the text.
bool MayGrow(const std::string& text, std::size_t size)
{
    // With a capacity of 100, a size of 90 needs 0 bytes, 101 needs 200 (twice the capacity) and
    // 350 needs 350.
    const std::size_t bytes = GrowthBytes(text, size);
    return bytes == 0 || CASEngine::MayAllocateText(bytes);
}

// A dictionary entry: the map's node with its key and value, besides a long key's text.
constexpr std::size_t kDictionaryEntryBytes = 96;

// Registered as the string type's destructor, so that the engine's count of text memory learns of
// each string that ends. The object comes in as the last argument, as asCALL_CDECL_OBJLAST
// requires.
void Destruct(std::string& text)
{
    // The capacity has to be read before the destructor runs, as the string may not be touched
    // afterwards. It is the capacity and not the size that is reported, since that is what the
    // buffer holds.
    CASEngine::NoteTextReleased(text.capacity());
    text.~basic_string();
}

// Asks for the estimated cost of new dictionary entries in one request: 3 entries with 20 bytes of
// keys ask for 3 * 96 + 20 = 308 bytes.
bool MayAddEntries(std::size_t entries, std::size_t keyBytes)
{
    return CASEngine::MayAllocateText(entries * kDictionaryEntryBytes + keyBytes);
}

// A key already present passes without a request, since setting it reuses its entry. A new key of
// 10 characters asks for 96 + 10 = 106 bytes.
bool MayAddEntry(const CScriptDictionary& dictionary, const std::string& key)
{
    return dictionary.Exists(key) || MayAddEntries(1, key.size());
}

// Bounded form of "set" for a value of any type. The script engine passes a "?&in" argument as
// two, a pointer to the value and its type id, which is why there is one parameter more than in
// the declaration. When the entry is refused the dictionary stays as it was.
void DictionarySet(const std::string& key, void* pValue, int typeId, CScriptDictionary& dictionary)
{
    if (MayAddEntry(dictionary, key))
        dictionary.Set(key, pValue, typeId);
}

// Bounded form of "set" for integers. The value is taken by reference because the script
// declaration passes it as a reference; taking it by value would misread the argument.
void DictionarySetInteger(const std::string& key, const asINT64& value, CScriptDictionary& dictionary)
{
    if (MayAddEntry(dictionary, key))
        dictionary.Set(key, value);
}

// The same for floating-point values, kept apart so that each script overload is bound to a
// function with its exact parameter types.
void DictionarySetDouble(const std::string& key, const double& value, CScriptDictionary& dictionary)
{
    if (MayAddEntry(dictionary, key))
        dictionary.Set(key, value);
}

// Indexing a dictionary that is not const inserts an empty value for an absent key, so what looks
// like a read can grow the dictionary and has to ask first. Returns null when the new entry is
// refused.
CScriptDictValue* DictionaryIndex(const std::string& key, CScriptDictionary& dictionary)
{
    return MayAddEntry(dictionary, key) ? dictionary[key] : nullptr;
}

// Assigning a dictionary to itself does nothing and asks for nothing. Otherwise the request goes
// by the number of source entries: 10 entries ask for 960 bytes. When it is refused the target
// keeps its old contents; the target is returned in either case, so that assignments can be
// chained.
CScriptDictionary& DictionaryAssign(const CScriptDictionary& other, CScriptDictionary& dictionary)
{
    if (&other != &dictionary && MayAddEntries(other.GetSize(), 0))
        dictionary = other;
    return dictionary;
}

// The operations whose results the add-on's own functions compute once allowed.
void (*g_pInsert)(asUINT, const std::string&, std::string&) = nullptr;
// These pointers are set by TakeOriginal just before the matching bounded function is registered,
// so they are filled by the time a script can call it. Their types must match the add-on's
// functions exactly, because the cast that fills them checks nothing. They are shared by all
// engines in the process.
std::string (*g_pFormatInt)(asINT64, const std::string&, asUINT) = nullptr;
std::string (*g_pFormatUInt)(asQWORD, const std::string&, asUINT) = nullptr;
std::string (*g_pFormatFloat)(double, const std::string&, asUINT, asUINT) = nullptr;
std::string (*g_pJoin)(const CScriptArray&, const std::string&) = nullptr;

// Registered as the string constructor that copies another string. It is given raw memory, where
// no string exists yet.
void CopyConstruct(const std::string& other, void* pMemory)
{
    // The empty string is made before the request, so that the memory holds a valid object even
    // when the copy is refused and the destructor can still run on it.
    auto* pText = new (pMemory) std::string();
    // A new string has no buffer worth reusing, so the full size is asked for here and MayGrow is
    // not used.
    if (CASEngine::MayAllocateText(other.size()))
        *pText = other;
}

// A refused assignment leaves the old text in place. Assigning a string to itself passes, since
// its size is within its own capacity.
std::string& Assign(const std::string& other, std::string& text)
{
    if (MayGrow(text, other.size()))
        text = other;
    return text;
}

// Appends in place, so only an outgrown buffer is asked for: 80 characters plus 30 in a capacity
// of 100 make 110, which asks for 200 bytes. When refused, nothing is appended, not even a part.
std::string& AddAssign(const std::string& other, std::string& text)
{
    if (MayGrow(text, text.size() + other.size()))
        text += other;
    return text;
}

// The result is a separate string, so the sum of both sizes is asked for whatever spare capacity
// the operands have. Unlike the operations that work in place, a refusal gives an empty string.
// The left operand comes first, which is why this one is registered with asCALL_CDECL_OBJFIRST.
std::string Concatenate(const std::string& text, const std::string& other)
{
    if (!CASEngine::MayAllocateText(text.size() + other.size()))
        return std::string();
    return text + other;
}

// Making a text shorter, or longer within its capacity, passes without a request. A script can
// name any 32-bit size here, so the request must come before the resize, which would allocate and
// fill that many characters.
void Resize(asUINT size, std::string& text)
{
    if (MayGrow(text, size))
        text.resize(size);
}

// Only the final size is checked here. The position goes unchanged to the add-on's function, which
// decides what to do with one outside the text.
void Insert(asUINT position, const std::string& other, std::string& text)
{
    if (MayGrow(text, text.size() + other.size()))
        g_pInsert(position, other, text);
}

// The width is what lets a script ask for a huge text, as the result is padded up to it; the
// number itself takes at most 20 characters in decimal, sign included. So only the width is asked
// for.
std::string FormatInt(asINT64 value, const std::string& options, asUINT width)
{
    return CASEngine::MayAllocateText(width) ? g_pFormatInt(value, options, width) : std::string();
}

// Same rule as FormatInt, for unsigned values. It needs its own pointer and function because the
// value's type is part of the signature.
std::string FormatUInt(asQWORD value, const std::string& options, asUINT width)
{
    return CASEngine::MayAllocateText(width) ? g_pFormatUInt(value, options, width) : std::string();
}

// Both the width and the precision can lengthen the result, so their sum is asked for. The width
// is widened before the addition: as 32-bit values, 4294967295 + 1 would wrap to 0 and a huge
// request would pass as none.
std::string FormatFloat(double value, const std::string& options, asUINT width, asUINT precision)
{
    return CASEngine::MayAllocateText(std::size_t(width) + precision) ? g_pFormatFloat(value, options, width, precision)
                                                                      : std::string();
}

// Adds up the size of the result before the add-on builds it. The array must hold strings, as its
// elements are read as std::string.
std::string Join(const CScriptArray& parts, const std::string& delimiter)
{
    std::size_t size = 0;
    // One delimiter is counted for each part, also after the last, so the sum is slightly high:
    // "ab", "cd" and "e" joined with ", " count as 4 + 4 + 3 = 11, while the result has 9
    // characters. An empty array gives 0.
    for (asUINT i = 0; i < parts.GetSize(); ++i)
        size += static_cast<const std::string*>(parts.At(i))->size() + delimiter.size();
    return CASEngine::MayAllocateText(size) ? g_pJoin(parts, delimiter) : std::string();
}

// The name of the declared function and whether its parameters name the string type.
struct SDeclaration
{
    // Empty when the declaration has no parenthesis; it then matches none of the names compared
    // against.
    std::string name;
    // Tells overloads of one name apart, such as an opAdd that takes a string from one that takes
    // a number.
    bool takesText = false;
};

// Finds the name by walking back from the first parenthesis. In "string &opAssign(const string
// &in)" the parenthesis is at 16 and the walk stops at the '&' before 8, which gives "opAssign"
// and takesText true. A null declaration is read as an empty one and gives an empty name.
SDeclaration ReadDeclaration(const char* pDeclaration)
{
    SDeclaration result;
    const std::string text(pDeclaration != nullptr ? pDeclaration : "");
    const std::size_t open = text.find('(');
    if (open == std::string::npos)
        return result;
    // Spaces between the name and the parenthesis are skipped, so "resize (uint)" also gives
    // "resize".
    std::size_t end = open;
    while (end > 0 && text[end - 1] == ' ')
        --end;
    // Underscores belong to the name, so a reversed operator such as "opAdd_r" is read whole and
    // is not taken for "opAdd".
    std::size_t start = end;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) != 0 || text[start - 1] == '_'))
        --start;
    result.name = text.substr(start, end - start);
    // The search starts at the parenthesis so that a return type of string does not count: "string
    // substr(uint, int)" gives false.
    result.takesText = text.find("string", open) != std::string::npos;
    return result;
}

// Keeps the add-on's function for the bounded one to call, cast to the type of the pointer that
// receives it. Returns false for a null function; the callers then register what the add-on passed
// instead of a function that would call null.
template <class F>
bool TakeOriginal(F& original, const asSFuncPtr& pointer)
{
    original = reinterpret_cast<F>(pointer.ptr.f.func);
    return original != nullptr;
}

// The engine as the add-on sees it while it registers: every call goes to the engine, but the
// growing operations are registered as the bounded ones above. Where the add-on registers a
// form this does not know (the generic calling convention), its own function is kept.
class CBoundingEngine : public asIScriptEngine
{
public:
    explicit CBoundingEngine(asIScriptEngine& engine) : m_engine(engine) {}

    // Picks the replacement by type name, method name and parameters. The original declaration is
    // passed on, so scripts see the same signature, while the calling convention is that of the
    // replacement, whatever native one the add-on asked for. Whatever matches no case reaches the
    // engine unchanged.
    int RegisterObjectMethod(const char* obj, const char* declaration, const asSFuncPtr& funcPointer,
                             asDWORD callConv, void* auxiliary, int compositeOffset, bool isCompositeIndirect) override
    {
        if (obj != nullptr && std::strcmp(obj, "dictionary") == 0 && callConv != asCALL_GENERIC)
        {
            const std::string text(declaration != nullptr ? declaration : "");
            const std::string name = ReadDeclaration(declaration).name;
            // The three "set" overloads share a name, so they are told apart by the parameter type
            // found in the declaration text.
            if (name == "set" && text.find("?&") != std::string::npos)
                return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(DictionarySet), asCALL_CDECL_OBJLAST);
            if (name == "set" && text.find("int64") != std::string::npos)
                return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(DictionarySetInteger),
                                                     asCALL_CDECL_OBJLAST);
            if (name == "set" && text.find("double") != std::string::npos)
                return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(DictionarySetDouble),
                                                     asCALL_CDECL_OBJLAST);
            // The overload whose declaration starts with "const" returns a read-only value and
            // keeps the add-on's function; only the other one goes through DictionaryIndex.
            if (name == "opIndex" && text.rfind("const", 0) != 0)
                return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(DictionaryIndex), asCALL_CDECL_OBJLAST);
            if (name == "opAssign")
                return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(DictionaryAssign),
                                                     asCALL_CDECL_OBJLAST);
        }
        if (obj != nullptr && std::strcmp(obj, "string") == 0)
        {
            const SDeclaration method = ReadDeclaration(declaration);
            // Tested ahead of takesText because resize takes a number, so its declaration has no
            // string parameter.
            if (method.name == "resize" && callConv != asCALL_GENERIC)
                return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(Resize), asCALL_CDECL_OBJLAST);
            // Overloads that take numbers or booleans keep the add-on's functions; only those with
            // a string parameter are replaced.
            if (method.takesText && callConv != asCALL_GENERIC)
            {
                if (method.name == "opAssign")
                    return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(Assign), asCALL_CDECL_OBJLAST);
                if (method.name == "opAddAssign")
                    return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(AddAssign), asCALL_CDECL_OBJLAST);
                if (method.name == "opAdd")
                    return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(Concatenate),
                                                         asCALL_CDECL_OBJFIRST);
                // Insert calls the stored function with the object last, so the add-on's function
                // must have been registered with that very convention. The other string methods
                // replaced here do their work themselves and need no such test.
                if (method.name == "insert" && callConv == asCALL_CDECL_OBJLAST && TakeOriginal(g_pInsert, funcPointer))
                    return m_engine.RegisterObjectMethod(obj, declaration, asFUNCTION(Insert), asCALL_CDECL_OBJLAST);
            }
        }
        return m_engine.RegisterObjectMethod(obj, declaration, funcPointer, callConv, auxiliary, compositeOffset,
                                             isCompositeIndirect);
    }
    // Replaces two behaviours of the string type, the destructor and the constructor with a string
    // parameter. The default constructor has no such parameter and passes through.
    int RegisterObjectBehaviour(const char* obj, asEBehaviours behaviour, const char* declaration,
                                const asSFuncPtr& funcPointer, asDWORD callConv, void* auxiliary, int compositeOffset,
                                bool isCompositeIndirect) override
    {
        if (obj != nullptr && std::strcmp(obj, "string") == 0 && behaviour == asBEHAVE_DESTRUCT &&
            callConv != asCALL_GENERIC)
            return m_engine.RegisterObjectBehaviour(obj, behaviour, declaration, asFUNCTION(Destruct),
                                                    asCALL_CDECL_OBJLAST);
        if (obj != nullptr && std::strcmp(obj, "string") == 0 && behaviour == asBEHAVE_CONSTRUCT &&
            callConv != asCALL_GENERIC && ReadDeclaration(declaration).takesText)
            return m_engine.RegisterObjectBehaviour(obj, behaviour, declaration, asFUNCTION(CopyConstruct),
                                                    asCALL_CDECL_OBJLAST);
        return m_engine.RegisterObjectBehaviour(obj, behaviour, declaration, funcPointer, callConv, auxiliary,
                                                compositeOffset, isCompositeIndirect);
    }
    // Each replacement here calls the add-on's function, so only plain asCALL_CDECL registrations
    // qualify: another convention would mean a different signature behind the pointer. The name is
    // tested before TakeOriginal, so a pointer is stored only for its own function.
    int RegisterGlobalFunction(const char* declaration, const asSFuncPtr& funcPointer, asDWORD callConv,
                               void* auxiliary) override
    {
        if (callConv == asCALL_CDECL)
        {
            const std::string name = ReadDeclaration(declaration).name;
            if (name == "formatInt" && TakeOriginal(g_pFormatInt, funcPointer))
                return m_engine.RegisterGlobalFunction(declaration, asFUNCTION(FormatInt), asCALL_CDECL);
            if (name == "formatUInt" && TakeOriginal(g_pFormatUInt, funcPointer))
                return m_engine.RegisterGlobalFunction(declaration, asFUNCTION(FormatUInt), asCALL_CDECL);
            if (name == "formatFloat" && TakeOriginal(g_pFormatFloat, funcPointer))
                return m_engine.RegisterGlobalFunction(declaration, asFUNCTION(FormatFloat), asCALL_CDECL);
            if (name == "join" && TakeOriginal(g_pJoin, funcPointer))
                return m_engine.RegisterGlobalFunction(declaration, asFUNCTION(Join), asCALL_CDECL);
        }
        return m_engine.RegisterGlobalFunction(declaration, funcPointer, callConv, auxiliary);
    }

    // The rest of the engine's interface, unchanged.
    int AddRef() const override { return m_engine.AddRef(); }
    // Reference counts are those of the real engine. This object has none of its own and ends with
    // the scope that made it.
    int Release() const override { return m_engine.Release(); }
    int ShutDownAndRelease() override { return m_engine.ShutDownAndRelease(); }
    int SetEngineProperty(asEEngineProp property, asPWORD value) override { return m_engine.SetEngineProperty(property, value); }
    asPWORD GetEngineProperty(asEEngineProp property) const override { return m_engine.GetEngineProperty(property); }
    int SetMessageCallback(const asSFuncPtr &callback, void *obj, asDWORD callConv) override { return m_engine.SetMessageCallback(callback, obj, callConv); }
    int ClearMessageCallback() override { return m_engine.ClearMessageCallback(); }
    int WriteMessage(const char *section, int row, int col, asEMsgType type, const char *message) override { return m_engine.WriteMessage(section, row, col, type, message); }
    int SetJITCompiler(asIJITCompiler *compiler) override { return m_engine.SetJITCompiler(compiler); }
    asIJITCompiler * GetJITCompiler() const override { return m_engine.GetJITCompiler(); }
    asUINT GetGlobalFunctionCount() const override { return m_engine.GetGlobalFunctionCount(); }
    asIScriptFunction * GetGlobalFunctionByIndex(asUINT index) const override { return m_engine.GetGlobalFunctionByIndex(index); }
    asIScriptFunction * GetGlobalFunctionByDecl(const char *declaration) const override { return m_engine.GetGlobalFunctionByDecl(declaration); }
    int RegisterGlobalProperty(const char *declaration, void *pointer) override { return m_engine.RegisterGlobalProperty(declaration, pointer); }
    asUINT GetGlobalPropertyCount() const override { return m_engine.GetGlobalPropertyCount(); }
    int GetGlobalPropertyByIndex(asUINT index, const char **name, const char **nameSpace, int *typeId, bool *isConst, const char **configGroup, void **pointer, asDWORD *accessMask) const override { return m_engine.GetGlobalPropertyByIndex(index, name, nameSpace, typeId, isConst, configGroup, pointer, accessMask); }
    int GetGlobalPropertyIndexByName(const char *name) const override { return m_engine.GetGlobalPropertyIndexByName(name); }
    int GetGlobalPropertyIndexByDecl(const char *decl) const override { return m_engine.GetGlobalPropertyIndexByDecl(decl); }
    int RegisterObjectType(const char *obj, int byteSize, asDWORD flags) override { return m_engine.RegisterObjectType(obj, byteSize, flags); }
    int RegisterObjectProperty(const char *obj, const char *declaration, int byteOffset, int compositeOffset, bool isCompositeIndirect) override { return m_engine.RegisterObjectProperty(obj, declaration, byteOffset, compositeOffset, isCompositeIndirect); }
    int RegisterInterface(const char *name) override { return m_engine.RegisterInterface(name); }
    int RegisterInterfaceMethod(const char *intf, const char *declaration) override { return m_engine.RegisterInterfaceMethod(intf, declaration); }
    asUINT GetObjectTypeCount() const override { return m_engine.GetObjectTypeCount(); }
    asITypeInfo   * GetObjectTypeByIndex(asUINT index) const override { return m_engine.GetObjectTypeByIndex(index); }
    int RegisterStringFactory(const char *datatype, asIStringFactory *factory) override { return m_engine.RegisterStringFactory(datatype, factory); }
    int GetStringFactoryReturnTypeId(asDWORD *flags) const override { return m_engine.GetStringFactoryReturnTypeId(flags); }
    int RegisterDefaultArrayType(const char *type) override { return m_engine.RegisterDefaultArrayType(type); }
    int GetDefaultArrayTypeId() const override { return m_engine.GetDefaultArrayTypeId(); }
    int RegisterEnum(const char *type) override { return m_engine.RegisterEnum(type); }
    int RegisterEnumValue(const char *type, const char *name, int value) override { return m_engine.RegisterEnumValue(type, name, value); }
    asUINT GetEnumCount() const override { return m_engine.GetEnumCount(); }
    asITypeInfo * GetEnumByIndex(asUINT index) const override { return m_engine.GetEnumByIndex(index); }
    int RegisterFuncdef(const char *decl) override { return m_engine.RegisterFuncdef(decl); }
    asUINT GetFuncdefCount() const override { return m_engine.GetFuncdefCount(); }
    asITypeInfo * GetFuncdefByIndex(asUINT index) const override { return m_engine.GetFuncdefByIndex(index); }
    int RegisterTypedef(const char *type, const char *decl) override { return m_engine.RegisterTypedef(type, decl); }
    asUINT GetTypedefCount() const override { return m_engine.GetTypedefCount(); }
    asITypeInfo * GetTypedefByIndex(asUINT index) const override { return m_engine.GetTypedefByIndex(index); }
    int BeginConfigGroup(const char *groupName) override { return m_engine.BeginConfigGroup(groupName); }
    int EndConfigGroup() override { return m_engine.EndConfigGroup(); }
    int RemoveConfigGroup(const char *groupName) override { return m_engine.RemoveConfigGroup(groupName); }
    asDWORD SetDefaultAccessMask(asDWORD defaultMask) override { return m_engine.SetDefaultAccessMask(defaultMask); }
    int SetDefaultNamespace(const char *nameSpace) override { return m_engine.SetDefaultNamespace(nameSpace); }
    const char * GetDefaultNamespace() const override { return m_engine.GetDefaultNamespace(); }
    asIScriptModule * GetModule(const char *module, asEGMFlags flag) override { return m_engine.GetModule(module, flag); }
    int DiscardModule(const char *module) override { return m_engine.DiscardModule(module); }
    asUINT GetModuleCount() const override { return m_engine.GetModuleCount(); }
    asIScriptModule * GetModuleByIndex(asUINT index) const override { return m_engine.GetModuleByIndex(index); }
    asIScriptFunction * GetFunctionById(int funcId) const override { return m_engine.GetFunctionById(funcId); }
    int GetTypeIdByDecl(const char *decl) const override { return m_engine.GetTypeIdByDecl(decl); }
    const char    * GetTypeDeclaration(int typeId, bool includeNamespace) const override { return m_engine.GetTypeDeclaration(typeId, includeNamespace); }
    int GetSizeOfPrimitiveType(int typeId) const override { return m_engine.GetSizeOfPrimitiveType(typeId); }
    asITypeInfo   * GetTypeInfoById(int typeId) const override { return m_engine.GetTypeInfoById(typeId); }
    asITypeInfo   * GetTypeInfoByName(const char *name) const override { return m_engine.GetTypeInfoByName(name); }
    asITypeInfo   * GetTypeInfoByDecl(const char *decl) const override { return m_engine.GetTypeInfoByDecl(decl); }
    asIScriptContext      * CreateContext() override { return m_engine.CreateContext(); }
    void                  * CreateScriptObject(const asITypeInfo *type) override { return m_engine.CreateScriptObject(type); }
    void                  * CreateScriptObjectCopy(void *obj, const asITypeInfo *type) override { return m_engine.CreateScriptObjectCopy(obj, type); }
    void                  * CreateUninitializedScriptObject(const asITypeInfo *type) override { return m_engine.CreateUninitializedScriptObject(type); }
    asIScriptFunction     * CreateDelegate(asIScriptFunction *func, void *obj) override { return m_engine.CreateDelegate(func, obj); }
    int AssignScriptObject(void *dstObj, void *srcObj, const asITypeInfo *type) override { return m_engine.AssignScriptObject(dstObj, srcObj, type); }
    void ReleaseScriptObject(void *obj, const asITypeInfo *type) override { m_engine.ReleaseScriptObject(obj, type); }
    void AddRefScriptObject(void *obj, const asITypeInfo *type) override { m_engine.AddRefScriptObject(obj, type); }
    int RefCastObject(void *obj, asITypeInfo *fromType, asITypeInfo *toType, void **newPtr, bool useOnlyImplicitCast) override { return m_engine.RefCastObject(obj, fromType, toType, newPtr, useOnlyImplicitCast); }
    asILockableSharedBool * GetWeakRefFlagOfScriptObject(void *obj, const asITypeInfo *type) const override { return m_engine.GetWeakRefFlagOfScriptObject(obj, type); }
    asIScriptContext      * RequestContext() override { return m_engine.RequestContext(); }
    void ReturnContext(asIScriptContext *ctx) override { m_engine.ReturnContext(ctx); }
    int SetContextCallbacks(asREQUESTCONTEXTFUNC_t requestCtx, asRETURNCONTEXTFUNC_t returnCtx, void *param) override { return m_engine.SetContextCallbacks(requestCtx, returnCtx, param); }
    asETokenClass ParseToken(const char *string, size_t stringLength, asUINT *tokenLength) const override { return m_engine.ParseToken(string, stringLength, tokenLength); }
    int GarbageCollect(asDWORD flags, asUINT numIterations) override { return m_engine.GarbageCollect(flags, numIterations); }
    void GetGCStatistics(asUINT *currentSize, asUINT *totalDestroyed, asUINT *totalDetected, asUINT *newObjects, asUINT *totalNewDestroyed) const override { m_engine.GetGCStatistics(currentSize, totalDestroyed, totalDetected, newObjects, totalNewDestroyed); }
    int NotifyGarbageCollectorOfNewObject(void *obj, asITypeInfo *type) override { return m_engine.NotifyGarbageCollectorOfNewObject(obj, type); }
    int GetObjectInGC(asUINT idx, asUINT *seqNbr, void **obj, asITypeInfo **type) override { return m_engine.GetObjectInGC(idx, seqNbr, obj, type); }
    void GCEnumCallback(void *reference) override { m_engine.GCEnumCallback(reference); }
    void ForwardGCEnumReferences(void *ref, asITypeInfo *type) override { m_engine.ForwardGCEnumReferences(ref, type); }
    void ForwardGCReleaseReferences(void *ref, asITypeInfo *type) override { m_engine.ForwardGCReleaseReferences(ref, type); }
    void SetCircularRefDetectedCallback(asCIRCULARREFFUNC_t callback, void *param) override { m_engine.SetCircularRefDetectedCallback(callback, param); }
    // Kept in the real engine, so data an add-on stores while registering is still there after
    // this object is gone.
    void * SetUserData(void *data, asPWORD type) override { return m_engine.SetUserData(data, type); }
    void * GetUserData(asPWORD type) const override { return m_engine.GetUserData(type); }
    void SetEngineUserDataCleanupCallback(asCLEANENGINEFUNC_t callback, asPWORD type) override { m_engine.SetEngineUserDataCleanupCallback(callback, type); }
    void SetModuleUserDataCleanupCallback(asCLEANMODULEFUNC_t callback, asPWORD type) override { m_engine.SetModuleUserDataCleanupCallback(callback, type); }
    void SetContextUserDataCleanupCallback(asCLEANCONTEXTFUNC_t callback, asPWORD type) override { m_engine.SetContextUserDataCleanupCallback(callback, type); }
    void SetFunctionUserDataCleanupCallback(asCLEANFUNCTIONFUNC_t callback, asPWORD type) override { m_engine.SetFunctionUserDataCleanupCallback(callback, type); }
    void SetTypeInfoUserDataCleanupCallback(asCLEANTYPEINFOFUNC_t callback, asPWORD type) override { m_engine.SetTypeInfoUserDataCleanupCallback(callback, type); }
    void SetScriptObjectUserDataCleanupCallback(asCLEANSCRIPTOBJECTFUNC_t callback, asPWORD type) override { m_engine.SetScriptObjectUserDataCleanupCallback(callback, type); }
    int SetTranslateAppExceptionCallback(asSFuncPtr callback, void *param, int callConv) override { return m_engine.SetTranslateAppExceptionCallback(callback, param, callConv); }

private:
    // Borrowed without adding a reference: the engine must outlive this object, which holds in the
    // functions below, where it lives for one call.
    asIScriptEngine& m_engine;
};

} // namespace

// Registers the string type through a temporary CBoundingEngine. The engine is left holding
// pointers to free functions only, so nothing refers to the temporary once it is gone. A null
// engine is ignored without any report.
void RegisterBoundedStdString(asIScriptEngine* pEngine)
{
    if (pEngine == nullptr)
        return;
    CBoundingEngine engine(*pEngine);
    RegisterStdString(&engine);
}

// Registers the string helpers, join among them. Their declarations use both string and array, so
// those types must be registered on the engine first.
void RegisterBoundedStdStringUtils(asIScriptEngine* pEngine)
{
    if (pEngine == nullptr)
        return;
    CBoundingEngine engine(*pEngine);
    RegisterStdStringUtils(&engine);
}

// Registers the dictionary type with its inserting operations bounded. Its keys are strings and
// its list of keys is an array, so both types must already be registered.
void RegisterBoundedScriptDictionary(asIScriptEngine* pEngine)
{
    if (pEngine == nullptr)
        return;
    CBoundingEngine engine(*pEngine);
    RegisterScriptDictionary(&engine);
}

} // namespace Vantry::AngelScriptEngine
