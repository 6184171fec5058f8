/*
 * Binds native proxy objects to AngelScript reference types and implements the operations scripts
 * run on them. An operation asks its proxy for the live object first, then reads, writes or
 * serializes it, and a failed lookup ends in a script exception and a neutral result. Registration
 * builds a type as a chain: the base level goes on the same type name first, then the level's own
 * methods, then a cast. The declarations refer to other types in Vn, so those types, as well as
 * string, dictionary, array and ref, have to be registered before the levels that mention them.
 */
#include "Vantry/AppEngineAngelScript/CASProxyScriptTypes.h"
#include "Vantry/AppEngineAngelScript/CASProxyOperations.h"

#include "Vantry/AngelScriptEngine/CASDictionaryDataStreams.h"
#include "Vantry/AngelScriptEngine/ScriptCallingConvention.h"
#include "Vantry/AppEngineAngelScript/CASProxies.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/GenericPropertyValueWrapper.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/DataModel/Objects/IObjectsGroup.h"
#include "Vantry/Serialization/CIncrementalMemDataObject.h"
#include "Vantry/Serialization/CReadDataStreamAttribute.h"
#include "Vantry/Serialization/CWriteDataStreamAttribute.h"
#include "Vantry/Serialization/IValueDeSerialize.h"
#include "Vantry/Serialization/IValueSerialize.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>
#include <angelscript/scripthandle.h>

#include <memory>
#include <new>
#include <string>
#include <vector>
#include <type_traits>

namespace Vantry::AppEngineAngelScript {

using namespace AngelScript;
using DataModel::Objects::ICaptureCustomProperty;
using DataModel::Objects::IConstCaptureCustomProperty;
using DataModel::Objects::IDynamicPropertyValue;

namespace {

constexpr char kDeadObjectAccess[] = "Dead object access";

// Raises the catchable script exception on the running script, when there is one.
void RaiseScriptException(const char* pText)
{
    // SetException marks the context and returns, so the native caller keeps running and still has
    // to produce a result. Passing true lets a try/catch in the script handle the exception. With
    // no active context, as in a call from plain native code, nothing is recorded and the neutral
    // result is the sole sign of failure.
    if (asIScriptContext* pContext = asGetActiveContext())
        pContext->SetException(pText, true);
}

void RaiseDeadObjectAccess()
{
    RaiseScriptException(kDeadObjectAccess);
}

// The object's value written into the dictionary under the empty name; false without a
// value serializer or a running script.
bool SaveObjectTo(Runtime::IDynamicObject* pObject, CScriptDictionary& dictionary)
{
    const auto* pSerializer = Runtime::QueryConstInterfaceAs<Serialization::IValueSerialize>(pObject);
    asIScriptContext* pContext = asGetActiveContext();
    // These cases answer false without an exception. PropertySaveTo and GroupSaveTo raise for a
    // disconnected proxy before they get here, so a script can tell a dead object from one that
    // cannot be saved.
    if (pSerializer == nullptr || pContext == nullptr || pContext->GetEngine() == nullptr)
        return false;
    AngelScriptEngine::CASDictionaryWriteDataStream stream(pContext->GetEngine(), &dictionary);
    Serialization::CWriteDataStreamAttribute attribute(stream, "");
    return pSerializer->Serialize(attribute);
}

// The counterpart of SaveObjectTo, with the same need for a running script, whose engine the
// dictionary stream works with. Called from native code outside a script it answers false and
// leaves the object as it was.
bool LoadObjectFrom(Runtime::IDynamicObject* pObject, const CScriptDictionary& dictionary)
{
    auto* pDeSerializer = Runtime::QueryInterfaceAs<Serialization::IValueDeSerialize>(pObject);
    asIScriptContext* pContext = asGetActiveContext();
    if (pDeSerializer == nullptr || pContext == nullptr || pContext->GetEngine() == nullptr)
        return false;
    AngelScriptEngine::CASDictionaryReadDataStream stream(pContext->GetEngine(), &dictionary);
    Serialization::CReadDataStreamAttribute attribute(stream, "");
    return pDeSerializer->DeSerialize(attribute);
}

// Reads generic argument i as the native parameter type A. Handles come with their reference,
// as in native calls (the engine's default generic call mode).
template <class A>
A GenericArgument(asIScriptGeneric* pGeneric, asUINT i)
{
    // The slot of a reference argument holds the address of the object, hence two dereferences; a
    // value slot holds the value itself. For opAdd(double) the slot is read as a double, for
    // opAssign(const string&) as a pointer to a std::string. The slot is reinterpreted without
    // conversion, so the C++ parameter type has to match the script declaration exactly.
    if constexpr (std::is_reference_v<A>)
        return **static_cast<std::remove_reference_t<A>**>(pGeneric->GetAddressOfArg(i));
    else
        return *static_cast<A*>(pGeneric->GetAddressOfArg(i));
}

// Stores a native result in the generic return location.
template <class R>
void GenericReturn(asIScriptGeneric* pGeneric, R&& result)
{
    using V = std::remove_cv_t<std::remove_reference_t<R>>;
    // The return location is raw memory. A class such as std::string or CScriptHandle therefore
    // has to be constructed there with placement new, since assigning to it would treat unset
    // bytes as a living object. Pointers and plain numbers can simply be stored.
    void* pLocation = pGeneric->GetAddressOfReturnLocation();
    if constexpr (std::is_pointer_v<V>)
        *static_cast<void**>(pLocation) = result;
    else if constexpr (std::is_class_v<V>)
        new (pLocation) V(std::forward<R>(result));
    else
        *static_cast<V*>(pLocation) = result;
}

// The generic form of an operation written as a free function of the proxy and the arguments.
template <auto F>
struct TGenericCall;

// Splits the signature of F so that the wrapper needs no code per operation. For ConstParamAdd, R
// is double, Self is CASConstCaptureParamProxy and A is one double. The proxy is not part of A, so
// script argument 0 is the second C++ parameter.
template <class R, class Self, class... A, R (*F)(Self*, A...)>
struct TGenericCall<F>
{
    static void Call(asIScriptGeneric* pGeneric)
    {
        // GetObject returns a void pointer and the cast does not adjust it. One script object is
        // read here as CASProxyBase for AddRef and as the concrete proxy class for its operations,
        // so both views have to share one address.
        Self* pSelf = static_cast<Self*>(pGeneric->GetObject());
        Invoke(pGeneric, pSelf, std::index_sequence_for<A...>());
    }

    template <size_t... I>
    static void Invoke(asIScriptGeneric* pGeneric, Self* pSelf, std::index_sequence<I...>)
    {
        // The return type picks one of three routes: nothing to store, an address for references
        // such as the proxy returned by ParamAssign, or a value or pointer through GenericReturn.
        // A reference has to go through SetReturnAddress, because GenericReturn strips references
        // and would copy the proxy.
        if constexpr (std::is_void_v<R>)
            F(pSelf, GenericArgument<A>(pGeneric, static_cast<asUINT>(I))...);
        else if constexpr (std::is_reference_v<R>)
            pGeneric->SetReturnAddress(&F(pSelf, GenericArgument<A>(pGeneric, static_cast<asUINT>(I))...));
        else
            GenericReturn(pGeneric, F(pSelf, GenericArgument<A>(pGeneric, static_cast<asUINT>(I))...));
    }
};

// Registers an operation of the proxy (native: the proxy as first argument).
template <auto F>
void RegisterMethod(asIScriptEngine* pEngine, const char* pType, const char* pDeclaration)
{
    // The convention is asked for at registration, so a function stays bound in the form chosen
    // then. Both forms take the same F and declaration; with asCALL_CDECL_OBJFIRST the engine
    // passes the proxy as first argument, while the generic form fetches it from the call object.
    if (AngelScriptEngine::IsGenericCallingConvention())
        pEngine->RegisterObjectMethod(pType, pDeclaration, asFUNCTION(TGenericCall<F>::Call), asCALL_GENERIC);
    else
        pEngine->RegisterObjectMethod(pType, pDeclaration, asFUNCTION(F), asCALL_CDECL_OBJFIRST);
}

// The same choice of calling convention as RegisterMethod, for behaviours. The declaration is
// fixed to "void f()", so this suits functions that take nothing but the proxy and return nothing,
// such as the two reference counting ones.
template <auto F>
void RegisterBehaviour(asIScriptEngine* pEngine, const char* pType, asEBehaviours behaviour)
{
    if (AngelScriptEngine::IsGenericCallingConvention())
        pEngine->RegisterObjectBehaviour(pType, behaviour, "void f()", asFUNCTION(TGenericCall<F>::Call),
                                         asCALL_GENERIC);
    else
        pEngine->RegisterObjectBehaviour(pType, behaviour, "void f()", asFUNCTION(F), asCALL_CDECL_OBJFIRST);
}

// A free function rather than the member itself, because RegisterBehaviour binds functions that
// take the proxy as their first parameter, and TGenericCall matches no other shape.
void ProxyAddRef(CASProxyBase* pProxy)
{
    pProxy->AddRef();
}

void ProxyRelease(CASProxyBase* pProxy)
{
    pProxy->Release();
}

// Every cast returns the proxy itself with one more reference on its tree.
CASProxyBase* ProxyCast(CASProxyBase* pProxy)
{
    // The script releases the returned handle separately from the one it cast. Without this extra
    // reference the cast would give away one that still belongs to the original handle, and the
    // count would reach zero too early.
    pProxy->AddRef();
    return pProxy;
}

// The default namespace switched for the registrations of one type, restored after.
class CNamespaceScope
{
public:
    // The previous name is copied into a std::string before the switch, as the engine's pointer
    // need not stay valid once the default namespace changes. Scopes can nest: the inner one
    // restores what the outer one set. The engine must not be null, which the registering
    // functions check before creating a scope.
    CNamespaceScope(asIScriptEngine* pEngine, const char* pNamespace)
        : m_pEngine(pEngine), m_previous(pEngine->GetDefaultNamespace())
    {
        m_pEngine->SetDefaultNamespace(pNamespace != nullptr ? pNamespace : "");
    }
    ~CNamespaceScope() { m_pEngine->SetDefaultNamespace(m_previous.c_str()); }
    // A copy would restore the namespace a second time at its own end of life, possibly in the
    // middle of another type's registrations.
    CNamespaceScope(const CNamespaceScope&) = delete;
    CNamespaceScope& operator=(const CNamespaceScope&) = delete;

private:
    asIScriptEngine* m_pEngine;
    std::string m_previous;
};

// One level of the type chain: the base registration, the kind's own declarations, its cast.
template <class Declarations>
bool RegisterLevel(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace,
                   bool (*registerBase)(asIScriptEngine*, const char*, const char*), const char* pDefaultName,
                   const char* pCast, Declarations declarations)
{
    if (pEngine == nullptr)
        return false;
    CNamespaceScope scope(pEngine, pNamespace);
    // A null type name means the level registers its own default type; otherwise the level serves
    // as a layer of the type named by the caller.
    const char* pName = pTypeName != nullptr ? pTypeName : pDefaultName;
    // The base gets the resolved name, not the possibly null one, so it adds its methods and its
    // cast to this same type instead of registering its own default type. It has to run first,
    // because the innermost base creates the type that the declarations below attach to.
    registerBase(pEngine, pName, pNamespace);
    declarations(pName);
    // The default type needs no cast to itself. With a null name RegisterParamScriptType creates
    // "Param" with casts to Object and ConstParam; with the name "Gain" it creates "Gain" with
    // casts to Object, ConstParam and Param.
    if (pTypeName != nullptr)
        RegisterMethod<&ProxyCast>(pEngine, pName, pCast);
    return true;
}

} // namespace

namespace ProxyOperations {

// Params.

double ConstParamValue(CASConstCaptureParamProxy* pProxy)
{
    const auto* pObject = pProxy->GetConstObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return 0.0;
    }
    return pObject->GetValue();
}

double ConstParamAdd(CASConstCaptureParamProxy* pProxy, double value)
{
    // The connection is tested before the arithmetic so that a dead proxy answers 0 and not 0 +
    // value. For value 5 the result is 0.0, not 5.0; the second ConstParamValue call is there to
    // raise the exception and give that zero.
    return pProxy->GetConstObject() != nullptr ? ConstParamValue(pProxy) + value : ConstParamValue(pProxy);
}

double ConstParamSub(CASConstCaptureParamProxy* pProxy, double value)
{
    // Follows the pattern of ConstParamAdd: a dead proxy with value 5 gives 0.0, where subtracting
    // without the test would give -5.0.
    return pProxy->GetConstObject() != nullptr ? ConstParamValue(pProxy) - value : ConstParamValue(pProxy);
}

double ConstParamMul(CASConstCaptureParamProxy* pProxy, double value)
{
    return pProxy->GetConstObject() != nullptr ? ConstParamValue(pProxy) * value : ConstParamValue(pProxy);
}

double ConstParamDiv(CASConstCaptureParamProxy* pProxy, double value)
{
    // The test matters here for a zero divisor too: on a dead proxy 0.0 / 0.0 would give a NaN in
    // IEEE arithmetic, while this path answers 0.0 with the exception set.
    return pProxy->GetConstObject() != nullptr ? ConstParamValue(pProxy) / value : ConstParamValue(pProxy);
}

// Writes the value computed from the current one; nothing when disconnected.
template <class Compute>
CASCaptureParamProxy& UpdateParam(CASCaptureParamProxy* pProxy, Compute compute)
{
    // Both views are needed, the writable one to store and the const one to read the current
    // value. They are checked together before compute runs, so a disconnected proxy causes neither
    // a read nor a write.
    auto* pObject = pProxy->GetObject();
    const auto* pConstObject = pProxy->GetConstObject();
    if (pObject == nullptr || pConstObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return *pProxy;
    }
    // One read followed by one write, as two separate calls. With a current value of 3.0,
    // ParamMulAssign by 2.0 reads 3.0 and passes 6.0 to SetValue.
    pObject->SetValue(compute(pConstObject->GetValue()));
    return *pProxy;
}

CASCaptureParamProxy& ParamAssign(CASCaptureParamProxy* pProxy, double value)
{
    // The current value is read by UpdateParam and then ignored. Going this way gives plain
    // assignment the same connection check and exception as the compound operators.
    return UpdateParam(pProxy, [value](double) { return value; });
}

CASCaptureParamProxy& ParamAssignBool(CASCaptureParamProxy* pProxy, bool value)
{
    // A bool is stored as a number: true becomes 1.0 and false 0.0.
    return ParamAssign(pProxy, value ? 1.0 : 0.0);
}

CASCaptureParamProxy& ParamPostInc(CASCaptureParamProxy* pProxy)
{
    // The result is the proxy, not a saved copy of the old number. Starting from 3.0, SetValue
    // receives 4.0, and reading the result afterwards asks the object again instead of giving back
    // 3.0.
    return UpdateParam(pProxy, [](double current) { return current + 1.0; });
}

CASCaptureParamProxy& ParamPostDec(CASCaptureParamProxy* pProxy)
{
    // As in ParamPostInc, the old value is not kept for the caller: from 3.0 the object is sent
    // 2.0, and the proxy comes back.
    return UpdateParam(pProxy, [](double current) { return current - 1.0; });
}

CASCaptureParamProxy& ParamAddAssign(CASCaptureParamProxy* pProxy, double value)
{
    return UpdateParam(pProxy, [value](double current) { return current + value; });
}

CASCaptureParamProxy& ParamSubAssign(CASCaptureParamProxy* pProxy, double value)
{
    return UpdateParam(pProxy, [value](double current) { return current - value; });
}

CASCaptureParamProxy& ParamMulAssign(CASCaptureParamProxy* pProxy, double value)
{
    return UpdateParam(pProxy, [value](double current) { return current * value; });
}

CASCaptureParamProxy& ParamDivAssign(CASCaptureParamProxy* pProxy, double value)
{
    return UpdateParam(pProxy, [value](double current) { return current / value; });
}

// Strings.

// The text of a string proxy; false (and the exception) when disconnected.
bool ReadText(const CASConstCaptureStringProxy* pProxy, std::string& text)
{
    // On failure the caller's text is left untouched, so callers start with an empty string. A
    // null text from a live object is not a failure: it reads as an empty string and the function
    // returns true.
    const auto* pObject = pProxy->GetConstObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    const char* pText = pObject->GetValue();
    text = pText != nullptr ? pText : "";
    return true;
}

std::string ConstStringValue(CASConstCaptureStringProxy* pProxy)
{
    std::string text;
    // The result can be ignored because text stays empty when the read fails, which is already the
    // neutral answer.
    ReadText(pProxy, text);
    return text;
}

std::string ConstStringAddString(CASConstCaptureStringProxy* pProxy, const CASConstCaptureStringProxy& other)
{
    std::string text;
    std::string otherText;
    // The second read is skipped when the first fails, so one exception is raised even if both
    // proxies are dead. If either is dead the whole result is empty, not the half that could be
    // read.
    if (!ReadText(pProxy, text) || !ReadText(&other, otherText))
        return std::string();
    return text + otherText;
}

std::string ConstStringAddText(CASConstCaptureStringProxy* pProxy, const std::string& other)
{
    std::string text;
    if (!ReadText(pProxy, text))
        return std::string();
    // Appending through c_str() stops at the first zero character, so "ab", a zero and "cd" adds
    // just "ab". This matches WriteText, which also passes text on as a zero-terminated string.
    return text + other.c_str();
}

// The common last step of the string assignments. It fetches the object itself, so it can be
// called directly, as StringAssignText does, or after a caller's own check. The text travels as a
// zero-terminated string and ends at its first zero character.
CASCaptureStringProxy& WriteText(CASCaptureStringProxy* pProxy, const std::string& text)
{
    if (auto* pObject = pProxy->GetObject())
        pObject->SetValue(text.c_str());
    else
        RaiseDeadObjectAccess();
    return *pProxy;
}

CASCaptureStringProxy& StringAssignText(CASCaptureStringProxy* pProxy, const std::string& text)
{
    return WriteText(pProxy, text);
}

CASCaptureStringProxy& StringAssignString(CASCaptureStringProxy* pProxy, const CASConstCaptureStringProxy& other)
{
    std::string text;
    // The target is tested first, so a dead target is reported without reading the source. The
    // source text is copied into a local before the write, so assigning a proxy to itself does not
    // pass the object a pointer to the text it is replacing.
    if (pProxy->GetObject() == nullptr || !ReadText(&other, text))
    {
        // ReadText has already raised the exception when the source was the dead one. Testing the
        // target again limits this raise to the case where ReadText did not run.
        if (pProxy->GetObject() == nullptr)
            RaiseDeadObjectAccess();
        return *pProxy;
    }
    return WriteText(pProxy, text);
}

CASCaptureStringProxy& StringAddAssignString(CASCaptureStringProxy* pProxy, const CASConstCaptureStringProxy& other)
{
    std::string text;
    std::string otherText;
    // Both texts are copied before anything is written, which makes appending a proxy to itself
    // work: "ab" is read twice and "abab" is written. The target must offer its writable object as
    // well as its readable one.
    if (pProxy->GetObject() == nullptr || !ReadText(pProxy, text) || !ReadText(&other, otherText))
    {
        if (pProxy->GetObject() == nullptr)
            RaiseDeadObjectAccess();
        return *pProxy;
    }
    return WriteText(pProxy, text + otherText);
}

CASCaptureStringProxy& StringAddAssignText(CASCaptureStringProxy* pProxy, const std::string& other)
{
    std::string text;
    if (pProxy->GetObject() == nullptr || !ReadText(pProxy, text))
    {
        // Reached for a missing writable object or a failed read. ReadText raised in the second
        // case, so the exception is set here just for the first.
        if (pProxy->GetObject() == nullptr)
            RaiseDeadObjectAccess();
        return *pProxy;
    }
    return WriteText(pProxy, text + other.c_str());
}

// Curves and surfaces.

double ConstCurveCall(CASConstCaptureCurveProxy* pProxy, double x)
{
    const auto* pObject = pProxy->GetConstObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return 0.0;
    }
    // Two steps with the same method name: the property's GetValue gives the function, and the
    // function's GetValue evaluates it at x.
    return pObject->GetValue().GetValue(x);
}

CASCaptureCurveProxy& CurveAssign(CASCaptureCurveProxy* pProxy, const CASConstCaptureCurveProxy& other)
{
    auto* pObject = pProxy->GetObject();
    const auto* pOther = other.GetConstObject();
    // Either side being disconnected raises the same exception and leaves the target unchanged, so
    // a script cannot tell from the message which of the two was dead.
    if (pObject == nullptr || pOther == nullptr)
    {
        RaiseDeadObjectAccess();
        return *pProxy;
    }
    pObject->SetValue(pOther->GetValue());
    return *pProxy;
}

double ConstSurfaceCall(CASConstCaptureSurfaceProxy* pProxy, double x, double y)
{
    const auto* pObject = pProxy->GetConstObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return 0.0;
    }
    // As for curves, the outer call fetches the function and the inner one evaluates it, here at
    // the point (x, y).
    return pObject->GetValue().GetValue(x, y);
}

CASCaptureSurfaceProxy& SurfaceAssign(CASCaptureSurfaceProxy* pProxy, const CASConstCaptureSurfaceProxy& other)
{
    auto* pObject = pProxy->GetObject();
    const auto* pOther = other.GetConstObject();
    if (pObject == nullptr || pOther == nullptr)
    {
        RaiseDeadObjectAccess();
        return *pProxy;
    }
    pObject->SetValue(pOther->GetValue());
    return *pProxy;
}

// Custom properties.

bool PropertySaveTo(CASConstCaptureCustomPropertyProxy* pProxy, CScriptDictionary& dictionary)
{
    // Fetched through the const proxy, since saving needs read access alone; this lets the method
    // sit on ConstProperty and be inherited by Property.
    Runtime::IDynamicObject* pObject = pProxy->GetConstObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    return SaveObjectTo(pObject, dictionary);
}

bool PropertyLoadFrom(CASCaptureCustomPropertyProxy* pProxy, const CScriptDictionary& dictionary)
{
    // Uses the writable object, as loading changes it. A false result without an exception means
    // that the object was alive but LoadObjectFrom could not load it.
    Runtime::IDynamicObject* pObject = pProxy->GetObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    return LoadObjectFrom(pObject, dictionary);
}

CASCaptureCustomPropertyProxy& PropertyAssignProperty(CASCaptureCustomPropertyProxy* pProxy,
                                                      const CASConstCaptureCustomPropertyProxy& other)
{
    // The interface is queried from the object on both sides, so a live object that lacks it is
    // reported with the same exception as a dead one.
    auto* pTarget = Runtime::QueryInterfaceAs<ICaptureCustomProperty>(pProxy->GetObject());
    const auto* pSource = Runtime::QueryConstInterfaceAs<IConstCaptureCustomProperty>(other.GetConstObject());
    if (pTarget == nullptr || pSource == nullptr)
    {
        RaiseDeadObjectAccess();
        return *pProxy;
    }
    pTarget->SetValue(pSource->GetValue());
    return *pProxy;
}

CASCaptureCustomPropertyProxy& PropertyAssignCurve(CASCaptureCustomPropertyProxy* pProxy,
                                                   const CASConstCaptureCurveProxy& curve)
{
    // Here just the target is queried for the custom property interface; the source is a curve
    // proxy, whose value is a function and has to be wrapped before a property can hold it.
    auto* pTarget = Runtime::QueryInterfaceAs<ICaptureCustomProperty>(pProxy->GetObject());
    const auto* pCurve = curve.GetConstObject();
    if (pTarget == nullptr || pCurve == nullptr)
    {
        RaiseDeadObjectAccess();
        return *pProxy;
    }
    // The wrapper holds its own clone of the function; the property keeps a clone of the
    // wrapper sharing that holder, so every such assignment is a change.
    const DataModel::Objects::CFunctionPropertyValue value(pCurve->GetValue());
    pTarget->SetValue(value);
    return *pProxy;
}


// Groups.

bool GroupSaveTo(CASConstObjectsGroupProxy* pProxy, CScriptDictionary& dictionary)
{
    Runtime::IDynamicObject* pObject = pProxy->GetConstObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    return SaveObjectTo(pObject, dictionary);
}

CScriptHandle GroupIndex(CASConstObjectsGroupProxy* pProxy, const std::string& alias)
{
    Runtime::IDynamicObject* pObject = pProxy->GetConstObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return CScriptHandle();
    }
    const auto* pGroup = Runtime::QueryConstInterfaceAs<DataModel::Objects::IConstObjectsGroup>(pObject);
    // From here on failures are quiet. An empty alias, an object that is no group, a proxy without
    // an engine and an unknown alias all give an empty handle without an exception, so scripts
    // have to test the handle for null.
    if (alias.empty() || pGroup == nullptr || pProxy->GetEngine() == nullptr)
        return CScriptHandle();
    Runtime::IDynamicObject* pMember = pGroup->GetObjects().FindObject(alias.c_str());
    if (pMember == nullptr)
        return CScriptHandle();
    return pProxy->GetEngine()->GetScriptObject(pMember);
}

CScriptArray* GroupKeys(CASConstObjectsGroupProxy* pProxy)
{
    Runtime::IDynamicObject* pObject = pProxy->GetConstObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return nullptr;
    }
    const auto* pGroup = Runtime::QueryConstInterfaceAs<DataModel::Objects::IConstObjectsGroup>(pObject);
    // The array type belongs to the engine of the running script, so outside a script there is no
    // type to create from and the answer is null. That null sets no exception, unlike the one for
    // a dead proxy.
    asIScriptContext* pContext = asGetActiveContext();
    asITypeInfo* pArrayType =
        pContext != nullptr ? pContext->GetEngine()->GetTypeInfoByDecl("array<string>") : nullptr;
    if (pGroup == nullptr || pArrayType == nullptr)
        return nullptr;
    // The iterator is owned here and freed on return. Names are gathered first because the array
    // is created with its final length. A null name becomes an empty key and keeps its place; a
    // group without names gives an empty array, not null.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(pGroup->GetObjects().CreateNameIterator());
    std::vector<std::string> keys;
    if (names != nullptr)
        for (names->Begin(); !names->IsEnd(); names->Next())
        {
            const char* pName = names->GetValue();
            keys.emplace_back(pName != nullptr ? pName : "");
        }
    CScriptArray* pArray = CScriptArray::Create(pArrayType, static_cast<asUINT>(keys.size()));
    if (pArray == nullptr)
        return nullptr;
    // Create has already constructed the string elements, so At gives the address of a living
    // std::string and plain assignment copies the key into it.
    for (size_t i = 0; i < keys.size(); ++i)
        *static_cast<std::string*>(pArray->At(static_cast<asUINT>(i))) = keys[i];
    return pArray;
}

bool GroupLoadFrom(CASObjectsGroupProxy* pProxy, const CScriptDictionary& dictionary)
{
    Runtime::IDynamicObject* pObject = pProxy->GetObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    return LoadObjectFrom(pObject, dictionary);
}

CASObjectsGroupProxy& GroupAssign(CASObjectsGroupProxy* pProxy, const CASConstObjectsGroupProxy& other)
{
    Runtime::IDynamicObject* pTarget = pProxy->GetObject();
    Runtime::IDynamicObject* pSource = other.GetConstObject();
    // Assignment goes through serialization, so the source needs the serializer and the target the
    // deserializer. Lacking either one raises the same exception as a dead proxy.
    const auto* pSerializer = Runtime::QueryConstInterfaceAs<Serialization::IValueSerialize>(pSource);
    auto* pDeSerializer = Runtime::QueryInterfaceAs<Serialization::IValueDeSerialize>(pTarget);
    if (pSerializer == nullptr || pDeSerializer == nullptr)
    {
        RaiseDeadObjectAccess();
        return *pProxy;
    }
    // The in-memory object carries the state from one group to the other. Unlike SaveTo and
    // LoadFrom, this path needs no dictionary and no running script. The target is touched after
    // the source has been written successfully, so a failed Serialize leaves it unchanged.
    Serialization::CIncrementalMemDataObject data(nullptr, true, nullptr);
    Serialization::CWriteDataStreamAttribute writer(data, "");
    if (pSerializer->Serialize(writer))
    {
        Serialization::CReadDataStreamAttribute reader(data, "");
        pDeSerializer->DeSerialize(reader);
    }
    return *pProxy;
}

bool GroupAdd(CASObjectsGroupProxy* pProxy, const std::string& id, const std::string& alias)
{
    Runtime::IDynamicObject* pObject = pProxy->GetObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    auto* pGroup = Runtime::QueryInterfaceAs<DataModel::Objects::IObjectsGroup>(pObject);
    CASAppScriptEngine* pEngine = pProxy->GetEngine();
    // New members come from the engine's exposed objects, not from an arbitrary script handle, so
    // id has to be a name known to that dictionary. An unknown or empty id answers false without
    // an exception. With an empty alias the member is filed under its id: add("A", "") uses "A"
    // for both.
    const Runtime::IConstDynamicObjectsDictionary* pExposed =
        pEngine != nullptr ? pEngine->GetExposedDictionary() : nullptr;
    if (pGroup == nullptr || id.empty() || pExposed == nullptr)
        return false;
    Runtime::IDynamicObject* pMember = pExposed->FindObject(id.c_str());
    if (pMember == nullptr)
        return false;
    // A taken alias keeps its entry; the call still succeeds.
    pGroup->Add(alias.empty() ? id.c_str() : alias.c_str(), pMember);
    return true;
}

void GroupRemove(CASObjectsGroupProxy* pProxy, const std::string& alias)
{
    Runtime::IDynamicObject* pObject = pProxy->GetObject();
    if (pObject == nullptr)
    {
        RaiseDeadObjectAccess();
        return;
    }
    auto* pGroup = Runtime::QueryInterfaceAs<DataModel::Objects::IObjectsGroup>(pObject);
    // An empty alias is ignored without an exception, and no result tells the script whether an
    // entry was removed.
    if (pGroup != nullptr && !alias.empty())
        pGroup->Remove(alias.c_str());
}

// Actions, collections and events.

void ActionCall(CASConstActionProxy* pProxy)
{
    DataModel::Objects::IConstAction* pAction = pProxy->GetAction();
    if (pAction == nullptr)
    {
        RaiseDeadObjectAccess();
        return;
    }
    pAction->Execute();
}

CASProxyBase* CollectionIndex(CASCollectionProxy* pProxy, asUINT index)
{
    // The comparison is unsigned, so an index of -1 converted to uint becomes 4294967295 and is
    // refused. With three elements, 0 to 2 pass and 3 raises. Native callers have to test for
    // null, since without a running script the exception is not recorded.
    if (index >= static_cast<asUINT>(pProxy->GetElementCount()))
    {
        RaiseScriptException("Index out of bounds");
        return nullptr;
    }
    CASProxyTree* pTree = pProxy->GetElementTree(static_cast<int>(index));
    // An index in range is not enough: the element's proxy tree must exist, be initialized and
    // have a root before a script may see it. The separate message lets scripts tell an empty slot
    // from a wrong index.
    if (pTree == nullptr || !pTree->IsInitialized() || pTree->GetRoot() == nullptr)
    {
        RaiseScriptException("Uninitialized element at Index");
        return nullptr;
    }
    // No reference is added, because the method is registered as returning a reference and not a
    // handle. The proxy remains owned by its tree.
    return pTree->GetRoot();
}

CASEventProviderProxy& EventAddAssign(CASEventProviderProxy* pProxy, asIScriptFunction* pFunction)
{
    if (pProxy->GetProvider() == nullptr)
        RaiseDeadObjectAccess();
    else
        pProxy->AddCallback(pFunction);
    // Runs on both paths, since a dead provider would otherwise leak the function. It comes after
    // AddCallback so that the function is still alive during that call; a callback that is to be
    // kept needs a reference of its own.
    if (pFunction != nullptr)
        pFunction->Release();
    return *pProxy;
}

CASEventProviderProxy& EventSubAssign(CASEventProviderProxy* pProxy, asIScriptFunction* pFunction)
{
    if (pProxy->GetProvider() == nullptr)
        RaiseDeadObjectAccess();
    else
        pProxy->RemoveCallback(pFunction);
    // The function handed over for removal is released here as well. This is the reference of this
    // call's argument, separate from whatever the provider held for the registered callback.
    if (pFunction != nullptr)
        pFunction->Release();
    return *pProxy;
}

} // namespace ProxyOperations

bool RegisterObjectScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    if (pEngine == nullptr)
        return false;
    CNamespaceScope scope(pEngine, pNamespace);
    const char* pName = pTypeName != nullptr ? pTypeName : "Object";
    // The bottom of each chain and the place where the type itself is created, so it has to run
    // before methods are added. A reference type has size 0 here because scripts hold it by
    // handle; no factory is registered, so proxies come from native code.
    pEngine->RegisterObjectType(pName, 0, asOBJ_REF);
    RegisterBehaviour<&ProxyAddRef>(pEngine, pName, asBEHAVE_ADDREF);
    RegisterBehaviour<&ProxyRelease>(pEngine, pName, asBEHAVE_RELEASE);
    // Because RegisterLevel passes a resolved name down, types built on this one get the cast to
    // Vn::Object. The plain "Object" type, registered with a null name, is the target of that cast
    // and does without it.
    if (pTypeName != nullptr)
        RegisterMethod<&ProxyCast>(pEngine, pName, "Vn::Object@ opImplCast()");
    return true;
}

bool RegisterConstParamScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterObjectScriptType, "ConstParam",
                         "Vn::ConstParam@ opImplCast()", [pEngine](const char* pName) {
                             // The implicit conversion lets a script use the proxy where a double
                             // is expected, reading the object at that moment. These methods are
                             // const, so they also work through a const handle.
                             RegisterMethod<&ProxyOperations::ConstParamValue>(pEngine, pName, "double opImplConv() const");
                             RegisterMethod<&ProxyOperations::ConstParamAdd>(pEngine, pName, "double opAdd(double) const");
                             RegisterMethod<&ProxyOperations::ConstParamSub>(pEngine, pName, "double opSub(double) const");
                             RegisterMethod<&ProxyOperations::ConstParamMul>(pEngine, pName, "double opMul(double) const");
                             RegisterMethod<&ProxyOperations::ConstParamDiv>(pEngine, pName, "double opDiv(double) const");
                         });
}

bool RegisterParamScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterConstParamScriptType, "Param",
                         "Vn::Param@ opImplCast()", [pEngine](const char* pName) {
                             // The declared result is Vn::Param even when the methods go on a type
                             // with another name, so the default Param type has to exist in Vn
                             // before a named variant is registered. The two opAssign overloads
                             // let the engine choose by argument type.
                             RegisterMethod<&ProxyOperations::ParamAssign>(pEngine, pName, "Vn::Param &opAssign(double)");
                             RegisterMethod<&ProxyOperations::ParamAssignBool>(pEngine, pName, "Vn::Param &opAssign(bool)");
                             RegisterMethod<&ProxyOperations::ParamPostInc>(pEngine, pName, "Vn::Param &opPostInc()");
                             RegisterMethod<&ProxyOperations::ParamPostDec>(pEngine, pName, "Vn::Param &opPostDec()");
                             RegisterMethod<&ProxyOperations::ParamAddAssign>(pEngine, pName, "Vn::Param &opAddAssign(double)");
                             RegisterMethod<&ProxyOperations::ParamSubAssign>(pEngine, pName, "Vn::Param &opSubAssign(double)");
                             RegisterMethod<&ProxyOperations::ParamMulAssign>(pEngine, pName, "Vn::Param &opMulAssign(double)");
                             RegisterMethod<&ProxyOperations::ParamDivAssign>(pEngine, pName, "Vn::Param &opDivAssign(double)");
                         });
}

bool RegisterConstStringScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterObjectScriptType, "ConstString",
                         "Vn::ConstString@ opImplCast()", [pEngine](const char* pName) {
                             RegisterMethod<&ProxyOperations::ConstStringValue>(pEngine, pName, "string opImplConv() const");
                             // Two overloads, one for another string proxy and one for plain text.
                             // The first names Vn::ConstString, which for the default type is the
                             // type being registered, so that registration has to take place in
                             // Vn.
                             RegisterMethod<&ProxyOperations::ConstStringAddString>(pEngine, pName,
                                                                   "string opAdd(const Vn::ConstString &in) const");
                             RegisterMethod<&ProxyOperations::ConstStringAddText>(pEngine, pName, "string opAdd(const string &in) const");
                         });
}

bool RegisterStringScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterConstStringScriptType, "String",
                         "Vn::String@ opImplCast()", [pEngine](const char* pName) {
                             RegisterMethod<&ProxyOperations::StringAssignText>(pEngine, pName, "Vn::String &opAssign(const string&)");
                             // The source is taken as Vn::ConstString; a writable Vn::String can
                             // be passed as well, thanks to the implicit cast it receives from the
                             // base level.
                             RegisterMethod<&ProxyOperations::StringAssignString>(pEngine, pName,
                                                                 "Vn::String &opAssign(const Vn::ConstString&)");
                             RegisterMethod<&ProxyOperations::StringAddAssignString>(pEngine, pName,
                                                                    "Vn::String &opAddAssign(const Vn::ConstString&)");
                             RegisterMethod<&ProxyOperations::StringAddAssignText>(pEngine, pName, "Vn::String &opAddAssign(const string&)");
                         });
}

bool RegisterConstCurveScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterObjectScriptType, "ConstCurve",
                         "Vn::ConstCurve@ opImplCast()", [pEngine](const char* pName) {
                             RegisterMethod<&ProxyOperations::ConstCurveCall>(pEngine, pName, "double opCall(double)const");
                         });
}

bool RegisterCurveScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterConstCurveScriptType, "Curve",
                         "Vn::Curve@ opImplCast()", [pEngine](const char* pName) {
                             // Taking the const type as source lets both read-only and writable
                             // curves be assigned, the latter through their cast to
                             // Vn::ConstCurve.
                             RegisterMethod<&ProxyOperations::CurveAssign>(pEngine, pName, "Vn::Curve &opAssign(const Vn::ConstCurve & )");
                         });
}

bool RegisterConstSurfaceScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterObjectScriptType, "ConstSurface",
                         "Vn::ConstSurface@ opImplCast()", [pEngine](const char* pName) {
                             RegisterMethod<&ProxyOperations::ConstSurfaceCall>(pEngine, pName, "double opCall(double,double)const");
                         });
}

bool RegisterSurfaceScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterConstSurfaceScriptType, "Surface",
                         "Vn::Surface@ opImplCast()", [pEngine](const char* pName) {
                             RegisterMethod<&ProxyOperations::SurfaceAssign>(pEngine, pName,
                                                            "Vn::Surface &opAssign(const Vn::ConstSurface & )");
                         });
}

bool RegisterConstPropertyScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterObjectScriptType, "ConstProperty",
                         "Vn::ConstProperty@ opImplCast()", [pEngine](const char* pName) {
                             // The dictionary type has to be known to the engine by now, or this
                             // declaration cannot be parsed.
                             RegisterMethod<&ProxyOperations::PropertySaveTo>(pEngine, pName, "bool SaveTo(dictionary&)const");
                         });
}

bool RegisterPropertyScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterConstPropertyScriptType, "Property",
                         "Vn::Property@ opImplCast()", [pEngine](const char* pName) {
                             RegisterMethod<&ProxyOperations::PropertyLoadFrom>(pEngine, pName, "bool LoadFrom(const dictionary&)");
                             RegisterMethod<&ProxyOperations::PropertyAssignProperty>(pEngine, pName,
                                                                     "Vn::Property &opAssign(const Vn::ConstProperty & )");
                             // This overload links properties to curves, so Vn::ConstCurve has to
                             // be registered before Property, although it is not part of this
                             // type's own chain.
                             RegisterMethod<&ProxyOperations::PropertyAssignCurve>(pEngine, pName,
                                                                  "Vn::Property &opAssign(const Vn::ConstCurve & )");
                         });
}

bool RegisterConstGroupScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterObjectScriptType, "ConstGroup",
                         "Vn::ConstGroup@ opImplCast()", [pEngine](const char* pName) {
                             RegisterMethod<&ProxyOperations::GroupSaveTo>(pEngine, pName, "bool SaveTo(dictionary&)const");
                             // The native function returns a CScriptHandle by value, matching ref
                             // from the script handle add-on. One index operator can thus return
                             // members of different types, and the script casts the result to what
                             // it expects.
                             RegisterMethod<&ProxyOperations::GroupIndex>(pEngine, pName,
                                                                          "ref@ opIndex(const string &in)const");
                             RegisterMethod<&ProxyOperations::GroupKeys>(pEngine, pName, "array<string> @getKeys() const");
                         });
}

bool RegisterGroupScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(
        pEngine, pTypeName, pNamespace, &RegisterConstGroupScriptType, "Group", "Vn::Group@ opImplCast()",
        [pEngine](const char* pName) {
            // The changing half of the group interface; saving, indexing and key listing come from
            // the ConstGroup level, which has put them on this same type.
            RegisterMethod<&ProxyOperations::GroupLoadFrom>(pEngine, pName, "bool LoadFrom(const dictionary&)");
            RegisterMethod<&ProxyOperations::GroupAssign>(pEngine, pName, "Vn::Group &opAssign(const Vn::ConstGroup & )");
            RegisterMethod<&ProxyOperations::GroupAdd>(pEngine, pName,
                                                       "bool add(const string &in id,const string &in alias)");
            RegisterMethod<&ProxyOperations::GroupRemove>(pEngine, pName, "void remove(const string &in alias)");
        });
}

bool RegisterActionScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    return RegisterLevel(pEngine, pTypeName, pNamespace, &RegisterObjectScriptType, "Action",
                         "Vn::Action@ opImplCast()", [pEngine](const char* pName) {
                             RegisterMethod<&ProxyOperations::ActionCall>(pEngine, pName, "void opCall()");
                         });
}

bool RegisterCollectionScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pElementTypeName,
                                  const char* pNamespace)
{
    if (pEngine == nullptr)
        return false;
    const char* pName = pTypeName != nullptr ? pTypeName : "Collection";
    // The resolved name is passed on, so the default Collection also gets the cast to Vn::Object.
    // This call opens and closes its own namespace scope, which is why the index operators below
    // open another.
    RegisterObjectScriptType(pEngine, pName, pNamespace);
    // Without an element type there is nothing to declare opIndex with, so the collection is
    // registered as a bare object type and the call still succeeds.
    if (pElementTypeName != nullptr && *pElementTypeName != '\0')
    {
        CNamespaceScope scope(pEngine, pNamespace);
        const std::string element(pElementTypeName);
        // One native function serves both forms. For element "Param" the declarations read "Param&
        // opIndex(uint)" and "const Param& opIndex(uint)const", so a const collection hands out
        // const elements. The element type has to be registered first, in this namespace or with
        // its qualified name.
        RegisterMethod<&ProxyOperations::CollectionIndex>(pEngine, pName, (element + "& opIndex(uint)").c_str());
        RegisterMethod<&ProxyOperations::CollectionIndex>(pEngine, pName,
                                                          ("const " + element + "& opIndex(uint)const").c_str());
    }
    return true;
}

bool RegisterEventScriptType(asIScriptEngine* pEngine, const char* pTypeName, const char* pNamespace)
{
    if (pEngine == nullptr)
        return false;
    // Opened before the type is created because the funcdef and the methods need it too.
    // RegisterObjectScriptType sets the same namespace and restores it, so the lines after that
    // call still register in the right place.
    CNamespaceScope scope(pEngine, pNamespace);
    const char* pName = pTypeName != nullptr ? pTypeName : "Event";
    RegisterObjectScriptType(pEngine, pName, pNamespace);
    // The callback signature is shared by the event types, so it is registered once, with the
    // default Event type. That registration has to come first and take place in Vn, as the
    // operators below look the signature up as Vn::CallbackFunc.
    if (pTypeName == nullptr)
        pEngine->RegisterFuncdef("void CallbackFunc()");
    // The callback is passed as a handle, and the script gives its reference to the native
    // function along with it; this is the reference that EventAddAssign and EventSubAssign
    // release.
    RegisterMethod<&ProxyOperations::EventAddAssign>(pEngine, pName, "Vn::Event& opAddAssign(Vn::CallbackFunc@ cb)");
    RegisterMethod<&ProxyOperations::EventSubAssign>(pEngine, pName, "Vn::Event& opSubAssign(Vn::CallbackFunc@ cb)");
    if (pTypeName != nullptr)
        RegisterMethod<&ProxyCast>(pEngine, pName, "Vn::Event@ opImplCast()");
    return true;
}

} // namespace Vantry::AppEngineAngelScript
