// The value elements of a model: params, curves, surfaces and strings, their formula forms,
// the param animator, the histories and the value-at-point params.

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CBoundedCaptureString.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/Formula/TParametrizedFunctionFormulaBuilder.h"
#include "Vantry/AppEngine/IAppScriptEngine.h"
#include "Vantry/AppEngine/SwitchParams.h"
#include "Vantry/AppEngine/TParametrizedCaptureObject.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/CEventConnector.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Core/TDestroyAdapter.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureCurveValueParam.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureParamAnimation.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CCaptureSurfaceFromCurveOverTime.h"
#include "Vantry/DataModel/Objects/CCaptureSurfaceValueParam.h"
#include "Vantry/DataModel/Objects/CCurveFromParamOverTime.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CCaptureCurveValueParam;
using DataModel::Objects::CCaptureParamAnimation;
using DataModel::Objects::CCaptureSurfaceFromCurveOverTime;
using DataModel::Objects::CCaptureSurfaceValueParam;
using DataModel::Objects::CCurveFromParamOverTime;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstCaptureCurve;
using DataModel::Objects::IConstCaptureParam;
using DataModel::Objects::IConstCaptureSurface;

namespace {

// A history's length: "duration_ms" from 1 ms to one hour, else 5 s.
constexpr int kDefaultHistoryMs = 5000;
constexpr int kMaxHistoryMs = 3600000;

int ReadHistoryDuration(const IConstNamedAttributes& attributes)
{
    // A value out of range is not clamped but replaced: 7200000 gives 5000, not 3600000, and so
    // does 0.
    const int duration = GetIntAttribute(attributes, "duration_ms", kDefaultHistoryMs);
    return duration >= 1 && duration <= kMaxHistoryMs ? duration : kDefaultHistoryMs;
}

// The attribute's text, or the default when it is absent.
const char* GetText(const IConstNamedAttributes& attributes, const char* pName, const char* pDefault)
{
    const char* pValue = attributes.GetValue(pName);
    return pValue ? pValue : pDefault;
}

// Calls f with every name of the iterator, which it deletes.
template <class F>
void ForEachName(Containers::IConstValueIterator<const char*>* pIterator, F f)
{
    // Owning the iterator from the first line on frees it on every way out, even if f throws.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(pIterator);
    if (!names)
        return;
    for (names->Begin(); !names->IsEnd(); names->Next())
        f(names->GetValue());
}

} // namespace

// Returns an id that is neither null nor empty, or logs the given message and returns null, on
// which the element handlers fail. The text belongs to the attributes and is not copied.
const char* CSkinModelFactory::ReadElementId(const IConstNamedAttributes& attributes, const char* pMessage) const
{
    const char* pId = attributes.GetValue("id");
    if (pId && *pId)
        return pId;
    LogMessage(Core::IMessageLog::kError, pMessage);
    return nullptr;
}

// Creates one connect command for every parameter name in the formula: constants bind to params,
// functions of one variable to curves and those of two to surfaces. Two constants and one function
// thus give three commands. The handlers call it after the model has accepted the object, so that
// no command points to a refused one.
template <class O>
void CSkinModelFactory::AddFormulaBindings(O* pObject)
{
    auto& formula = pObject->GetFormula();
    ForEachName(formula.CreateConstantParameterNamesIterator(), [&](const char* pName) {
        AddConnectByRefWithIdCommand<O, IConstCaptureParam>(pObject, &O::ConnectConstantParameter,
                                                            &O::ReleaseConstantParameter, pName);
    });
    ForEachName(formula.CreateFunctionParameterNamesIterator(), [&](const char* pName) {
        AddConnectByRefWithIdCommand<O, IConstCaptureCurve>(pObject, &O::ConnectFunctionParameter,
                                                            &O::ReleaseFunctionParameter, pName);
    });
    ForEachName(formula.CreateBinaryFunctionParameterNamesIterator(), [&](const char* pName) {
        AddConnectByRefWithIdCommand<O, IConstCaptureSurface>(pObject, &O::ConnectBinaryFunctionParameter,
                                                              &O::ReleaseBinaryFunctionParameter, pName);
    });
}

// The action triggers' conditions are bound in another file.
template void CSkinModelFactory::AddFormulaBindings(CParametrizedCaptureParam* pObject);

// Only an absent attribute is an error; the id is passed on as it stands, without a check whether
// such an object exists.
template <class Target, class Endpoint>
bool CSkinModelFactory::AddRequiredConnectCommand(Target* pTarget, void (Target::*operation)(Endpoint*),
                                                  const IConstNamedAttributes& attributes, const char* pName,
                                                  const char* pMessage)
{
    const char* pId = attributes.GetValue(pName);
    if (!pId)
    {
        LogMessage(Core::IMessageLog::kError, pMessage);
        return false;
    }
    AddConnectCommand(pTarget, operation, pId);
    return true;
}

// Publishes the paused state as "<id>.paused" if something refers to it. The default comes from
// the history itself, so ReadHistoryAttributes has to run first.
template <class H>
bool CSkinModelFactory::AddPausedParam(H& history, const char* pId, const IConstNamedAttributes& attributes)
{
    const std::string id = std::string(pId) + ".paused";
    if (!m_pReferencedIds->Contains(id.c_str()))
        return true;
    using CPausedParam =
        DataModel::TCaptureValueWrapper<H, DataModel::Objects::IConstParamInfo, CParamInfo, bool, bool>;
    auto* pParam = new CPausedParam(&history, &H::IsPaused, &H::SetPaused);
    return PublishSwitch(*this, pParam, pParam->GetDescription(), attributes, id, "paused", "running;paused",
                         history.IsPaused());
}

// The steps a curve and a surface history share, up to the registration: the duration, the
// refresh time (its result), the name and comment, the paused state.
template <class H>
bool CSkinModelFactory::ReadHistoryAttributes(H& history, const IConstNamedAttributes& attributes)
{
    // The duration reader replaces unusable values by itself, so this step cannot fail.
    history.SetDuration(ReadHistoryDuration(attributes));
    const bool result = ReadRefreshTimeAttribute(history, attributes, nullptr);
    // Absent texts become empty ones here. The history's own description does not go through
    // ReadObjectInfoAttributes, so lock and file loader attributes have no effect on it.
    history.GetDescription().SetComment(GetText(attributes, "comment", ""));
    history.GetDescription().SetName(GetText(attributes, "name", ""));
    // Set before AddPausedParam runs, which publishes this state as the default.
    history.SetPaused(IsAttributeTrue(attributes, "paused"));
    return result;
}

// Creates a writable param that starts at its default. An id nobody refers to is skipped as a
// success, before anything is built. A fault in the description does not keep the param out of the
// model, but it does end the handler before a script is attached.
bool CSkinModelFactory::OnParamStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create parameter, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pParam = new DataModel::Objects::CCaptureParam();
    const bool described = ReadParamInfoAttributes(pParam->GetDescription(), attributes, nullptr);
    // Has to follow the reading of the attributes, which settles the default, and comes before the
    // listener is added, so that this first assignment does not run the script.
    pParam->SetValue(pParam->GetDescription().GetDefault());
    if (!m_pModel->AddConcreteParam(pId, pParam, m_pReferencedIds, 1))
        return false;
    NoteIdSets(attributes, pId);
    if (!described)
        return false;
    const char* pScript = attributes.GetValue("on_value_changed_script");
    // While a template is built, the param is created as usual but gets no script.
    if (!pScript || m_bTemplateBuild)
        return true;
    IAppScriptEngine* pEngine = GetScriptEngine();
    if (!pEngine)
        return true;
    Core::ICommand* pCommand =
        pEngine->CreateCommand(pScript, pId, m_pParser ? m_pParser->GetCurrentFilePath() : nullptr,
                               m_pParser ? m_pParser->GetCurrentLineNumber() - 1 : 0);
    if (!pCommand)
        return true;
    // The model takes the command over through an adapter, since it keeps objects to be destroyed
    // and not commands as such.
    m_pModel->TakeOwnership(new Core::TDestroyAdapter<Core::ICommand>(pCommand));
    Core::IEventProvider& changed = pParam->GetValueChangedEvent();
    changed.AddListener(pCommand);
    // Registered as disconnectable so that the link between event and command is in the model's
    // care too, next to the command itself.
    m_pModel->AddDisconnectable(new Core::CEventConnector(&changed, pCommand), 1);
    return true;
}

// Creates a read-only param computed from a formula. The formula is obtained before the check for
// references, so an invalid one is reported even if nobody uses the param.
bool CSkinModelFactory::OnFormulaParamStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create param, id field is empty.");
    if (!pId)
        return false;
    const char* pText = attributes.GetValue("formula");
    // Uses the result of the pre-parse pass if there is one for this text; otherwise the formula
    // is compiled on the spot.
    std::unique_ptr<Math::TIParametrizedFunction<Math::IConstant>> pFormula(
        TakePreParsed(m_PreParsedConstants, pText));
    if (!pFormula)
        pFormula.reset(CreateParametrizedConstantFromFormula(pText));
    if (!pFormula)
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create param, invalid formula.");
        return false;
    }
    if (!m_pReferencedIds->Contains(pId))
        return true;
    // The param takes the formula over, hence release.
    auto* pObject = new CParametrizedCaptureParam(pFormula.release());
    const bool described = ReadParamInfoAttributes(pObject->GetDescription(), attributes, nullptr);
    if (!m_pModel->AddDisconnectableConstParam(pId, pObject, m_pReferencedIds, 1))
        return false;
    NoteIdSets(attributes, pId);
    AddFormulaBindings(pObject);
    // A faulty description is reported only now, after the param has been registered and bound.
    return described;
}

// Creates a param that animates another one, named by "param_id". Both ids are mandatory, and one
// message covers either of them missing or empty.
bool CSkinModelFactory::OnParamAnimatorStart(const IConstNamedAttributes& attributes)
{
    const char* pId = attributes.GetValue("id");
    const char* pParamId = attributes.GetValue("param_id");
    if (!pId || !*pId || !pParamId || !*pParamId)
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create parameter animator, id or param_id field is empty.");
        return false;
    }
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pAnimator = new CCaptureParamAnimation(m_pModel->GetRefreshTimer());
    ReadObjectInfoAttributes(pAnimator->GetDescription(), attributes, nullptr);
    if (!m_pModel->AddDisconnectableParam(pId, pAnimator, m_pReferencedIds, 1))
        return false;
    // Besides being a param, the animator is entered as pausable, in a separate list of the model.
    m_pModel->AddPausable(pAnimator, 0);
    NoteIdSets(attributes, pId);
    // The target is given by id and connected through a command, so this handler does not look it
    // up itself.
    AddConnectByRefCommand<CCaptureParamAnimation, DataModel::Objects::ICaptureParam>(
        pAnimator, &CCaptureParamAnimation::Connect, pParamId);
    // Both results are stored before they are combined. Written as one && expression, a failed
    // refresh time would keep "enabled" from being read.
    const bool refreshRead = ReadRefreshTimeAttribute(*pAnimator, attributes, nullptr);
    const bool enabledRead = ReadEnabledAttribute(*pAnimator, attributes, nullptr);
    const int duration = GetIntAttribute(attributes, "duration_ms", -1);
    // -1 stands for an absent attribute, so the animator keeps its own duration; a written -1 has
    // the same effect.
    if (duration != -1)
        pAnimator->SetDuration(duration);
    return refreshRead && enabledRead;
}

// Creates a writable curve, with axis 0 described by the "x_" attributes and axis 1 by the "y_"
// ones. In each step the call stands left of &&, so a fault in one axis does not keep the other
// from being read.
bool CSkinModelFactory::OnCurveStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create curve, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pCurve = new DataModel::Objects::CCaptureCurve();
    DataModel::Objects::CCurveInfo& info = pCurve->GetDescription();
    bool result = ReadObjectInfoAttributes(info, attributes, nullptr);
    result = ReadParamInfoAttributes(info.GetAxisDescription(0), attributes, "x_") && result;
    result = ReadParamInfoAttributes(info.GetAxisDescription(1), attributes, "y_") && result;
    // Starts as a flat line at the default of the y axis, which must therefore be read already:
    // y_default="-60" gives -60 for every x.
    pCurve->SetValue(Math::CConstantFunction(info.GetYInfo().GetDefault()));
    result = m_pModel->AddCurve(pId, pCurve, m_pReferencedIds, 1) && result;
    NoteIdSets(attributes, pId);
    return result;
}

// Follows OnFormulaParamStart, but for a function of one variable whose name can be chosen. An
// invalid formula is an error even for a curve nobody refers to.
bool CSkinModelFactory::OnFormulaCurveStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create curve, id field is empty.");
    if (!pId)
        return false;
    const char* pText = attributes.GetValue("formula");
    // Never null, so the comparison below is valid without a check.
    const char* pVariable = GetText(attributes, "variable", "x");
    // The pre-parse pass compiles with the default variable name.
    std::unique_ptr<Math::TIParametrizedFunction<Math::IFunction>> pFormula(
        std::strcmp(pVariable, "x") == 0 ? TakePreParsed(m_PreParsedFunctions, pText) : nullptr);
    // Reached with null for a variable such as "t" or for a text the pre-parse pass did not
    // provide; both are compiled here with the actual name.
    if (!pFormula)
        pFormula.reset(CreateParametrizedFunctionFromFormula(pText, pVariable));
    if (!pFormula)
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create curve, invalid formula.");
        return false;
    }
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pObject = new CParametrizedCaptureCurve(pFormula.release());
    DataModel::Objects::CCurveInfo& info = pObject->GetDescription();
    bool result = ReadParamInfoAttributes(info.GetAxisDescription(0), attributes, "x_");
    result = ReadParamInfoAttributes(info.GetAxisDescription(1), attributes, "y_") && result;
    if (!m_pModel->AddDisconnectableConstCurve(pId, pObject, m_pReferencedIds, 1))
        return false;
    // From here on the curve is in the model, and a description fault changes only the returned
    // value.
    NoteIdSets(attributes, pId);
    AddFormulaBindings(pObject);
    return result;
}

// Creates a curve that records a param over time. Its source, refresh time and paused state are
// set up in steps, and the first failed step after registration ends the handler.
bool CSkinModelFactory::OnCurveFromParamOverTimeStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create curve, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    // Starts without a source; the connect command below supplies the param named by "param_id".
    auto* pHistory = new CCurveFromParamOverTime(nullptr, m_pModel->GetRefreshTimer());
    const bool refreshRead = ReadHistoryAttributes(*pHistory, attributes);
    if (!m_pModel->AddDisconnectableConstCurve(pId, pHistory, m_pReferencedIds, 1))
        return false;
    NoteIdSets(attributes, pId);
    // An absent "param_id" is passed on as an empty id and is not reported here, unlike in the
    // value-at-point params.
    AddConnectCommand<CCurveFromParamOverTime, const IConstCaptureParam>(pHistory, &CCurveFromParamOverTime::Connect,
                                                                         GetText(attributes, "param_id", ""));
    // With a faulty refresh time the curve stays registered and connected, but its paused param is
    // not published.
    if (!refreshRead)
        return false;
    return AddPausedParam(*pHistory, pId, attributes);
}

// Creates a param that gives the value of a curve at the position set by another param. It is
// registered first and connected afterwards, so a missing id fails the handler while the param
// stays in the model.
bool CSkinModelFactory::OnCurveValueParamStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create curve, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pParam = new CCaptureCurveValueParam();
    if (!m_pModel->AddDisconnectableConstParam(pId, pParam, m_pReferencedIds, 1))
        return false;
    // Generic in the operation because the setters take different endpoint types.
    auto connect = [&](const char* pName, auto operation) {
        return AddRequiredConnectCommand(pParam, operation, attributes, pName,
                                         "Cannot create curve, an id field is missing.");
    };
    // The && stops at the first missing id, so at most one message is logged.
    return connect("curve_id", &CCaptureCurveValueParam::SetCurve) &&
           connect("x_param_id", &CCaptureCurveValueParam::SetXParam);
}

// Works like OnCurveStart with a third axis, read from the "z_" attributes.
bool CSkinModelFactory::OnSurfaceStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create surface, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pSurface = new DataModel::Objects::CCaptureSurface();
    DataModel::Objects::CSurfaceInfo& info = pSurface->GetDescription();
    bool result = ReadObjectInfoAttributes(info, attributes, nullptr);
    result = ReadParamInfoAttributes(info.GetAxisDescription(0), attributes, "x_") && result;
    result = ReadParamInfoAttributes(info.GetAxisDescription(1), attributes, "y_") && result;
    result = ReadParamInfoAttributes(info.GetAxisDescription(2), attributes, "z_") && result;
    // Starts as a level plane at the default of the z axis: z_default="0.5" gives 0.5 for all x
    // and y. The axis has to be read before.
    pSurface->SetValue(Math::CConstantBinaryFunction(info.GetZInfo().GetDefault()));
    result = m_pModel->AddSurface(pId, pSurface, m_pReferencedIds, 1) && result;
    NoteIdSets(attributes, pId);
    return result;
}

// Follows OnFormulaCurveStart with two variables. A pre-parsed formula fits only if both have
// their default names, so x_variable="u" alone is enough to have it compiled here.
bool CSkinModelFactory::OnFormulaSurfaceStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create surface, id field is empty.");
    if (!pId)
        return false;
    const char* pText = attributes.GetValue("formula");
    const char* pXVariable = GetText(attributes, "x_variable", "x");
    const char* pYVariable = GetText(attributes, "y_variable", "y");
    std::unique_ptr<Math::TIParametrizedFunction<Math::IBinaryFunction>> pFormula(
        std::strcmp(pXVariable, "x") == 0 && std::strcmp(pYVariable, "y") == 0
            ? TakePreParsed(m_PreParsedBinaryFunctions, pText)
            : nullptr);
    if (!pFormula)
        pFormula.reset(CreateParametrizedBinaryFunctionFromFormula(pText, pXVariable, pYVariable));
    // Comes before the check for references, so a faulty formula is found even in an unused
    // surface.
    if (!pFormula)
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create surface, invalid formula.");
        return false;
    }
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pObject = new CParametrizedCaptureSurface(pFormula.release());
    DataModel::Objects::CSurfaceInfo& info = pObject->GetDescription();
    bool result = ReadParamInfoAttributes(info.GetAxisDescription(0), attributes, "x_");
    result = ReadParamInfoAttributes(info.GetAxisDescription(1), attributes, "y_") && result;
    result = ReadParamInfoAttributes(info.GetAxisDescription(2), attributes, "z_") && result;
    if (!m_pModel->AddDisconnectableConstSurface(pId, pObject, m_pReferencedIds, 1))
        return false;
    NoteIdSets(attributes, pId);
    // Done last, when the model has accepted the surface the commands will point to.
    AddFormulaBindings(pObject);
    return result;
}

// The counterpart of OnCurveFromParamOverTimeStart one dimension up: it records a curve over time
// as a surface, and shares the steps for duration, refresh time, texts and paused state.
bool CSkinModelFactory::OnSurfaceFromCurveOverTimeStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create surface, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    // Begins without a source curve, which the command for "curve_id" connects.
    auto* pHistory = new CCaptureSurfaceFromCurveOverTime(nullptr, m_pModel->GetRefreshTimer());
    const bool refreshRead = ReadHistoryAttributes(*pHistory, attributes);
    if (!m_pModel->AddDisconnectableConstSurface(pId, pHistory, m_pReferencedIds, 1))
        return false;
    NoteIdSets(attributes, pId);
    AddConnectCommand<CCaptureSurfaceFromCurveOverTime, const IConstCaptureCurve>(
        pHistory, &CCaptureSurfaceFromCurveOverTime::Connect, GetText(attributes, "curve_id", ""));
    if (!refreshRead)
        return false;
    return AddPausedParam(*pHistory, pId, attributes);
}

// Gives the value of a surface at a point set by two params, and so needs three ids.
bool CSkinModelFactory::OnSurfaceValueParamStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create surface, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    auto* pParam = new CCaptureSurfaceValueParam();
    if (!m_pModel->AddDisconnectableConstParam(pId, pParam, m_pReferencedIds, 1))
        return false;
    auto connect = [&](const char* pName, auto operation) {
        return AddRequiredConnectCommand(pParam, operation, attributes, pName,
                                         "Cannot create surface, an id field is missing.");
    };
    // Connects in this order and stops at the first missing id; what was connected before that
    // stays.
    return connect("surface_id", &CCaptureSurfaceValueParam::SetSurface) &&
           connect("x_param_id", &CCaptureSurfaceValueParam::SetXParam) &&
           connect("y_param_id", &CCaptureSurfaceValueParam::SetYParam);
}

// Creates a writable string, limited in length if "max_bytes" is given. A faulty limit is logged
// and makes the result false, but the string is still created and registered without a limit, so
// that references to the id find it.
bool CSkinModelFactory::OnStringStart(const IConstNamedAttributes& attributes)
{
    const char* pId = ReadElementId(attributes, "Cannot create string, id field is empty.");
    if (!pId)
        return false;
    if (!m_pReferencedIds->Contains(pId))
        return true;
    // "max_bytes": the longest text the string holds, in bytes (longer ones are cut).
    DataModel::Objects::CCaptureString* pString = nullptr;
    bool bounded = true;
    if (const char* pMax = attributes.GetValue("max_bytes"))
    {
        char* pEnd = nullptr;
        const long long maxBytes = std::strtoll(pMax, &pEnd, 10);
        // The whole text must be a number: "64" passes, "64k" fails because pEnd stops at the k,
        // an empty text because pEnd does not move, and "0" or "-5" because of the sign test.
        if (pEnd != pMax && *pEnd == '\0' && maxBytes > 0)
            pString = new CBoundedCaptureString(static_cast<std::size_t>(maxBytes), &m_pModel->GetObjects(), pId);
        else
        {
            LogMessage(Core::IMessageLog::kError,
                       (std::string("String \"") + pId + "\": max_bytes must be a whole number above 0, not \"" +
                        pMax + "\".")
                           .c_str());
            bounded = false;
        }
    }
    if (pString == nullptr)
        pString = new DataModel::Objects::CCaptureString();
    DataModel::Objects::CStringInfo& info = pString->GetDescription();
    // The call comes first so that the attributes are read even if the limit was faulty.
    const bool result = ReadObjectInfoAttributes(info, attributes, nullptr) && bounded;
    if (const char* pDefault = attributes.GetValue("default"))
        info.SetDefaultText(pDefault);
    // Goes through the description, so that without a "default" attribute the string starts with
    // the default text already there.
    pString->SetValue(info.GetDefaultText());
    m_pModel->AddString(pId, pString, m_pReferencedIds, 1);
    NoteIdSets(attributes, pId);
    return result;
}

} // namespace Vantry::AppEngine
