#pragma once

// The operations the proxy script types register, callable from native code as well. On a
// disconnected proxy each sets "Dead object access" on the script running on this thread, when
// there is one, and answers the neutral result: 0, "", false or the proxy itself.

#include "Vantry/AppEngineAngelScript/CASProxies.h"

#include <string>

namespace AngelScript {
class asIScriptFunction;
class CScriptArray;
class CScriptDictionary;
class CScriptHandle;
}

namespace Vantry::AppEngineAngelScript::ProxyOperations {

double ConstParamValue(CASConstCaptureParamProxy* pProxy);
double ConstParamAdd(CASConstCaptureParamProxy* pProxy, double value);
double ConstParamSub(CASConstCaptureParamProxy* pProxy, double value);
double ConstParamMul(CASConstCaptureParamProxy* pProxy, double value);
double ConstParamDiv(CASConstCaptureParamProxy* pProxy, double value);
CASCaptureParamProxy& ParamAssign(CASCaptureParamProxy* pProxy, double value);
CASCaptureParamProxy& ParamAssignBool(CASCaptureParamProxy* pProxy, bool value);
CASCaptureParamProxy& ParamPostInc(CASCaptureParamProxy* pProxy);
CASCaptureParamProxy& ParamPostDec(CASCaptureParamProxy* pProxy);
CASCaptureParamProxy& ParamAddAssign(CASCaptureParamProxy* pProxy, double value);
CASCaptureParamProxy& ParamSubAssign(CASCaptureParamProxy* pProxy, double value);
CASCaptureParamProxy& ParamMulAssign(CASCaptureParamProxy* pProxy, double value);
CASCaptureParamProxy& ParamDivAssign(CASCaptureParamProxy* pProxy, double value);

std::string ConstStringValue(CASConstCaptureStringProxy* pProxy);
std::string ConstStringAddString(CASConstCaptureStringProxy* pProxy, const CASConstCaptureStringProxy& other);
std::string ConstStringAddText(CASConstCaptureStringProxy* pProxy, const std::string& other);
CASCaptureStringProxy& StringAssignText(CASCaptureStringProxy* pProxy, const std::string& text);
CASCaptureStringProxy& StringAssignString(CASCaptureStringProxy* pProxy, const CASConstCaptureStringProxy& other);
CASCaptureStringProxy& StringAddAssignString(CASCaptureStringProxy* pProxy, const CASConstCaptureStringProxy& other);
CASCaptureStringProxy& StringAddAssignText(CASCaptureStringProxy* pProxy, const std::string& other);

double ConstCurveCall(CASConstCaptureCurveProxy* pProxy, double x);
CASCaptureCurveProxy& CurveAssign(CASCaptureCurveProxy* pProxy, const CASConstCaptureCurveProxy& other);
double ConstSurfaceCall(CASConstCaptureSurfaceProxy* pProxy, double x, double y);
CASCaptureSurfaceProxy& SurfaceAssign(CASCaptureSurfaceProxy* pProxy, const CASConstCaptureSurfaceProxy& other);

bool PropertySaveTo(CASConstCaptureCustomPropertyProxy* pProxy, AngelScript::CScriptDictionary& dictionary);
bool PropertyLoadFrom(CASCaptureCustomPropertyProxy* pProxy, const AngelScript::CScriptDictionary& dictionary);
CASCaptureCustomPropertyProxy& PropertyAssignProperty(CASCaptureCustomPropertyProxy* pProxy,
                                                      const CASConstCaptureCustomPropertyProxy& other);
CASCaptureCustomPropertyProxy& PropertyAssignCurve(CASCaptureCustomPropertyProxy* pProxy,
                                                   const CASConstCaptureCurveProxy& curve);

bool GroupSaveTo(CASConstObjectsGroupProxy* pProxy, AngelScript::CScriptDictionary& dictionary);
AngelScript::CScriptHandle GroupIndex(CASConstObjectsGroupProxy* pProxy, const std::string& alias);
// A new array (one reference for the caller), or null.
AngelScript::CScriptArray* GroupKeys(CASConstObjectsGroupProxy* pProxy);
bool GroupLoadFrom(CASObjectsGroupProxy* pProxy, const AngelScript::CScriptDictionary& dictionary);
CASObjectsGroupProxy& GroupAssign(CASObjectsGroupProxy* pProxy, const CASConstObjectsGroupProxy& other);
bool GroupAdd(CASObjectsGroupProxy* pProxy, const std::string& id, const std::string& alias);
void GroupRemove(CASObjectsGroupProxy* pProxy, const std::string& alias);

void ActionCall(CASConstActionProxy* pProxy);
// Item i's root proxy; null with "Index out of bounds" or "Uninitialized element at Index".
CASProxyBase* CollectionIndex(CASCollectionProxy* pProxy, unsigned int index);
// Both release the function's reference, as script calls hand one over.
CASEventProviderProxy& EventAddAssign(CASEventProviderProxy* pProxy, AngelScript::asIScriptFunction* pFunction);
CASEventProviderProxy& EventSubAssign(CASEventProviderProxy* pProxy, AngelScript::asIScriptFunction* pFunction);

} // namespace Vantry::AppEngineAngelScript::ProxyOperations
