/*
 * Lets scripts ask for the modifier keys, mouse buttons and mouse position, and load and set
 * cursors. RegisterGUIScriptAPI picks one calling form for the whole module: native calls reach
 * the plain functions directly, while generic wrappers unpack the arguments and lead to the same
 * work. A cursor travels as a counted record. LoadScriptCursor creates it with one reference for
 * the script, SetCursor uses up the reference it is passed, and the record deletes its cursor
 * along with itself when the count reaches zero.
 */
#include "Vantry/AngelScriptEngine/ScriptGUIAPI.h"

#include "Vantry/AngelScriptEngine/ScriptAPIModules.h"
#include "Vantry/AngelScriptEngine/ScriptCallingConvention.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/GUI/CResourcesManager.h"
#include "Vantry/GUI/GUIServices.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <atomic>
#include <cstring>

namespace Vantry::AngelScriptEngine {

using namespace AngelScript;

namespace {

// Changed only by the record's constructor and destructor.
std::atomic<int> s_nLiveCursorHandles{0};

constexpr char kSystemPrefix[] = "system::";

// The system cursor kinds by name, in kind order.
constexpr const char* kSystemCursorNames[] = {
    "normal", "hand", "cross", "wait", "up", "size", "size_h", "size_v",
    "size_up_left", "size_up_right", "no", "working", "Ibeam", "open_hand",
};

bool IsAltKeyDown()
{
    return GUI::IsModifierKeyDown(0);
}

bool IsShiftKeyDown()
{
    return GUI::IsModifierKeyDown(1);
}

bool IsCmdKeyDown()
{
    return GUI::IsModifierKeyDown(2);
}

bool IsCtrlKeyDown()
{
    return GUI::IsModifierKeyDown(3);
}

bool IsButtonDown(asUINT index)
{
    // The remainder keeps the index within 0 to 31, so the cast can't turn a large unsigned value
    // negative: 33 asks for button 1.
    return GUI::IsMouseButtonDown(static_cast<int>(index % 32));
}

int GetXPosition()
{
    return GUI::GetMouseScreenPosition().GetX();
}

int GetYPosition()
{
    return GUI::GetMouseScreenPosition().GetY();
}

// The script declaration passes its string by value, and a native function must have the matching
// signature; LoadScriptCursor itself takes a reference.
CASCursorHandle* LoadCursorByValue(std::string name)
{
    return LoadScriptCursor(name);
}

// A handle parameter arrives with a reference that the called function must give up. Null carries
// none, so it returns at once. Release comes last because it may delete the record.
void SetCursor(CASCursorHandle* pHandle)
{
    if (pHandle == nullptr)
        return;
    if (pHandle->GetCursor() != nullptr)
        GUI::SetMouseCursor(pHandle->GetCursor()->GetNativeCursor());
    pHandle->Release();
}

// The target is a template argument because a generic function receives nothing but pGeneric; each
// instantiation is a separate function to register.
template <bool (*F)()>
void GenericBool(asIScriptGeneric* pGeneric)
{
    pGeneric->SetReturnByte(F() ? 1 : 0);
}

template <int (*F)()>
void GenericInt(asIScriptGeneric* pGeneric)
{
    pGeneric->SetReturnDWord(static_cast<asDWORD>(F()));
}

void GenericIsButtonDown(asIScriptGeneric* pGeneric)
{
    pGeneric->SetReturnByte(IsButtonDown(pGeneric->GetArgDWord(0)) ? 1 : 0);
}

void GenericLoadCursor(asIScriptGeneric* pGeneric)
{
    // GetArgObject fits a string passed by value; the library still owns and destroys it.
    const auto* pName = static_cast<const std::string*>(pGeneric->GetArgObject(0));
    // The new handle's reference goes to the script.
    *static_cast<CASCursorHandle**>(pGeneric->GetAddressOfReturnLocation()) = LoadScriptCursor(*pName);
}

void GenericSetCursor(asIScriptGeneric* pGeneric)
{
    // The handle comes with its reference, as in the native call.
    SetCursor(*static_cast<CASCursorHandle**>(pGeneric->GetAddressOfArg(0)));
}

void GenericAddRef(asIScriptGeneric* pGeneric)
{
    static_cast<CASCursorHandle*>(pGeneric->GetObject())->AddRef();
}

void GenericRelease(asIScriptGeneric* pGeneric)
{
    static_cast<CASCursorHandle*>(pGeneric->GetObject())->Release();
}

} // namespace

CASCursorHandle::CASCursorHandle(GUI::ICursor* pCursor) : m_pCursor(pCursor)
{
    ++s_nLiveCursorHandles;
}

// Private, so that records are destroyed through Release and can't live on the stack.
CASCursorHandle::~CASCursorHandle()
{
    delete m_pCursor;
    --s_nLiveCursorHandles;
}

void CASCursorHandle::AddRef()
{
    ++m_nCount;
    m_changeEvent.Notify();
}

void CASCursorHandle::Release()
{
    --m_nCount;
    // Listeners are told after the count drops but before the deletion, so even on the last
    // release, from 1 to 0, the record and its cursor still exist while they run.
    m_changeEvent.Notify();
    if (m_nCount == 0)
        delete this;
}

int CASCursorHandle::GetLiveCount()
{
    return s_nLiveCursorHandles.load();
}

CASCursorHandle* LoadScriptCursor(const std::string& name)
{
    GUI::ICursor* pCursor = nullptr;
    // compare clamps its range, so a name shorter than the prefix, even an empty one, simply
    // differs and goes to the resources manager.
    if (name.compare(0, std::strlen(kSystemPrefix), kSystemPrefix) != 0)
    {
        pCursor = GUI::GetResourcesManager().GetCursor(name.c_str());
    }
    else
    {
        const std::string kind = name.substr(std::strlen(kSystemPrefix));
        // The position in the table is the kind passed on: "system::hand" leaves "hand", found at
        // index 1. Reordering the table would change the cursors. Matching is case-sensitive, and
        // an unknown kind stays null without trying the resources manager.
        for (int i = 0; i < static_cast<int>(std::size(kSystemCursorNames)); ++i)
            if (kind == kSystemCursorNames[i])
            {
                pCursor = GUI::CCursor::CreateSystemCursor(i);
                break;
            }
    }
    // The record's constructor needs a real cursor, so a failed lookup gives null rather than an
    // empty record.
    return pCursor != nullptr ? new CASCursorHandle(pCursor) : nullptr;
}

bool RegisterGUIScriptAPI(asIScriptEngine* pEngine)
{
    if (pEngine == nullptr)
        return false;
    const bool generic = IsGenericCallingConvention();
    // Takes both forms of a function and registers the one that fits, so each declaration is
    // written once.
    auto global = [pEngine, generic](const char* pDeclaration, asSFuncPtr native, asSFuncPtr wrapped) {
        if (generic)
            pEngine->RegisterGlobalFunction(pDeclaration, wrapped, asCALL_GENERIC);
        else
            pEngine->RegisterGlobalFunction(pDeclaration, native, asCALL_CDECL);
    };
    // The default namespace is engine state and applies to every registration until it is changed.
    pEngine->SetDefaultNamespace("Vn::Keyboard");
    global("bool IsAltKeyDown()", asFUNCTION(IsAltKeyDown), asFUNCTION(GenericBool<&IsAltKeyDown>));
    global("bool IsShiftKeyDown()", asFUNCTION(IsShiftKeyDown), asFUNCTION(GenericBool<&IsShiftKeyDown>));
    global("bool IsCmdKeyDown()", asFUNCTION(IsCmdKeyDown), asFUNCTION(GenericBool<&IsCmdKeyDown>));
    global("bool IsCtrlKeyDown()", asFUNCTION(IsCtrlKeyDown), asFUNCTION(GenericBool<&IsCtrlKeyDown>));

    pEngine->SetDefaultNamespace("Vn::Mouse");
    global("bool IsButtonDown(uint index)", asFUNCTION(IsButtonDown), asFUNCTION(GenericIsButtonDown));
    global("int GetXPosition()", asFUNCTION(GetXPosition), asFUNCTION(GenericInt<&GetXPosition>));
    global("int GetYPosition()", asFUNCTION(GetYPosition), asFUNCTION(GenericInt<&GetYPosition>));
    // Registered before LoadCursor and SetCursor, whose declarations name the type.
    pEngine->RegisterObjectType("Cursor", 0, asOBJ_REF);
    if (generic)
    {
        pEngine->RegisterObjectBehaviour("Cursor", asBEHAVE_ADDREF, "void f()", asFUNCTION(GenericAddRef),
                                         asCALL_GENERIC);
        pEngine->RegisterObjectBehaviour("Cursor", asBEHAVE_RELEASE, "void f()", asFUNCTION(GenericRelease),
                                         asCALL_GENERIC);
    }
    else
    {
        pEngine->RegisterObjectBehaviour("Cursor", asBEHAVE_ADDREF, "void f()",
                                         asMETHOD(CASCursorHandle, AddRef), asCALL_THISCALL);
        pEngine->RegisterObjectBehaviour("Cursor", asBEHAVE_RELEASE, "void f()",
                                         asMETHOD(CASCursorHandle, Release), asCALL_THISCALL);
    }
    global("Cursor@ LoadCursor(string cursor)", asFUNCTION(LoadCursorByValue), asFUNCTION(GenericLoadCursor));
    global("void SetCursor(Cursor@ cursor)", asFUNCTION(SetCursor), asFUNCTION(GenericSetCursor));
    // Back to the global namespace; otherwise later registrations on this engine would land in
    // "Vn::Mouse".
    pEngine->SetDefaultNamespace("");
    return true;
}

} // namespace Vantry::AngelScriptEngine
