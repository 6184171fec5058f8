/*
 * Moves between a point on the plane of a stored analysis and the full set of params, in both
 * directions. CPCSynthesizeAction takes x and y and writes a value to each param, while
 * CPCProjectAction takes the params and writes x and y. Both fetch the analysis with FindPCAData
 * on every run, work in positions and convert to values at the edges, and give up when the number
 * of params differs from that of the variables. Synthesizing also passes the capture gestures of x
 * and y on to the params it drives.
 */
#include "Vantry/AppEngine/ModelActions/CPCSynthesizeAction.h"

#include "Vantry/AppEngine/GUIActions/LinkedObjects.h"
#include "Vantry/AppEngine/ModelActions/CPCADataPropertyValue.h"
#include "Vantry/AppEngine/ModelActions/ModelActionHelpers.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Runtime/IClonableNamedObjectsFactory.h"

#include <cmath>
#include <cstring>

namespace Vantry::AppEngine::ModelActions {

using Core::CCharString;
using DataModel::Objects::ICaptureParam;
using DataModel::Objects::IConstCaptureParam;
using GUIActions::LinkObject;

namespace {

// NaN becomes 1, the rest is clamped to [0, 1].
double ClampPosition(double position)
{
    // NaN fails both comparisons below and would pass through unclamped, so it is caught first.
    if (std::isnan(position))
        return 1.0;
    return position < 0.0 ? 0.0 : position > 1.0 ? 1.0 : position;
}

// The param's "locked" metadata item is on.
bool IsLocked(const ICaptureParam& param)
{
    const Runtime::IClonableNamedObjectsFactory* pMetadata = param.GetInfo().GetMetadata();
    if (!pMetadata)
        return false;
    // The item may exist under either param kind, so both are tried, the writable one first; the
    // first one found decides.
    for (const char* pKind : {Runtime::TTypeInfo<ICaptureParam>::Id(), Runtime::TTypeInfo<IConstCaptureParam>::Id()})
        if (void* pItem = pMetadata->Create("locked", pKind, nullptr))
        {
            // The untyped pointer must be cast to the very kind it was created as. The value is
            // copied out before the item is released.
            const double value = std::strcmp(pKind, Runtime::TTypeInfo<ICaptureParam>::Id()) == 0
                                     ? static_cast<ICaptureParam*>(pItem)->GetValue()
                                     : static_cast<IConstCaptureParam*>(pItem)->GetValue();
            pMetadata->Release(pItem, pKind);
            return value != 0.0;
        }
    return false;
}

} // namespace

// Null when the property holds some other kind of value. The result points into the property's own
// value, so callers fetch it anew instead of keeping it.
const CPCADataPropertyValue* FindPCAData(const DataModel::Objects::IConstCaptureCustomProperty& property)
{
    return static_cast<const CPCADataPropertyValue*>(
        property.GetValue().QueryConstInterface(kTypeCPCADataPropertyValue.pId));
}

CPCSynthesizeAction::CPCSynthesizeAction(const Containers::IConstNamedAttributes& attributes)
    : m_PropertyId(attributes.GetValue("property_id")),
      m_XParamId(attributes.GetValue("x_param_id")),
      m_YParamId(attributes.GetValue("y_param_id")),
      m_ParamIds(attributes.GetValue("param_ids")),
      m_ClosestItemParamId(attributes.GetValue("closest_item_param_id")),
      m_BeginGesture(this, &CPCSynthesizeAction::OnBeginGesture),
      m_EndGesture(this, &CPCSynthesizeAction::OnEndGesture)
{
    const char* pIgnore = attributes.GetValue("ignore_locked_params");
    // Only the exact text "true" turns this on; an absent attribute or any other spelling leaves
    // locked params writable.
    m_bIgnoreLocked = pIgnore && std::strcmp(pIgnore, "true") == 0;
}

CPCSynthesizeAction::~CPCSynthesizeAction()
{
    // The events of x and y refer to listeners that are members of this object, so they must be
    // detached before it goes away.
    Unlink();
}

bool CPCSynthesizeAction::Link(IAppModelConnect& model)
{
    Core::IMessageLog* pLog = GetMessageLog();
    m_pProperty = LinkObject<const DataModel::Objects::IConstCaptureCustomProperty>(model, m_PropertyId.GetString(),
                                                                                    "property", pLog);
    m_pXParam = LinkObject<const IConstCaptureParam>(model, m_XParamId.GetString(), "param", pLog);
    m_pYParam = LinkObject<const IConstCaptureParam>(model, m_YParamId.GetString(), "param", pLog);
    // Both params share the same two listeners, so a gesture on either one reaches the same depth
    // counter.
    for (const IConstCaptureParam* pParam : {m_pXParam, m_pYParam})
        if (pParam)
        {
            pParam->GetBeginCaptureEvent().AddListener(&m_BeginGesture);
            pParam->GetEndCaptureEvent().AddListener(&m_EndGesture);
        }
    GUIActions::LinkOptionalObject(model, m_ClosestItemParamId, "param", pLog, m_pClosestItemParam);
    m_Params.clear();
    for (const CCharString& id : SplitText(m_ParamIds.GetString(), ';'))
        m_Params.push_back(LinkObject<ICaptureParam>(model, id.GetString(), "parameter", pLog));
    return m_pProperty && m_pXParam && m_pYParam;
}

void CPCSynthesizeAction::Unlink()
{
    m_pProperty = nullptr;
    m_pClosestItemParam = nullptr;
    // The listeners are removed while the pointers are still known, and the pointers are cleared
    // afterwards; a second call, such as the destructor's, then finds nothing to remove.
    for (const IConstCaptureParam* pParam : {m_pXParam, m_pYParam})
        if (pParam)
        {
            Core::ICommand* pBegin = &m_BeginGesture;
            Core::ICommand* pEnd = &m_EndGesture;
            pParam->GetBeginCaptureEvent().RemoveListener(pBegin, false);
            pParam->GetEndCaptureEvent().RemoveListener(pEnd, false);
        }
    m_pXParam = nullptr;
    m_pYParam = nullptr;
}

// Counts nested gestures so that the params are captured once. If x begins and then y, the depth
// goes 1, 2 and only the first step opens the captures; as they end it goes 1, 0 and only the last
// step closes them.
void CPCSynthesizeAction::OnBeginGesture()
{
    if (m_GestureDepth++ == 0)
        for (ICaptureParam* pParam : m_Params)
            if (pParam)
                pParam->BeginCapture();
}

void CPCSynthesizeAction::OnEndGesture()
{
    // An end without a begin is ignored, which keeps the counter from going negative and the next
    // begin from being missed.
    if (m_GestureDepth <= 0)
        return;
    if (--m_GestureDepth == 0)
        for (ICaptureParam* pParam : m_Params)
            if (pParam)
                pParam->EndCapture();
}

void CPCSynthesizeAction::Execute()
{
    if (!m_pProperty || !m_pXParam || !m_pYParam)
        return;
    const CPCADataPropertyValue* pData = FindPCAData(*m_pProperty);
    // Position i belongs to param i, so a different count would spread the values over the wrong
    // params.
    if (!pData || pData->GetModel().GetVariablesCount() != static_cast<int64_t>(m_Params.size()))
        return;
    const double x = ParamValueToPosition(m_pXParam->GetInfo(), m_pXParam->GetValue());
    const double y = ParamValueToPosition(m_pYParam->GetInfo(), m_pYParam->GetValue());
    std::vector<double> positions(m_Params.size(), 0.0);
    // A negative index means that no point was synthesized; the params then keep their values.
    const int32_t closest = pData->GetProjection().Synthesize(positions, x, y);
    if (closest < 0)
        return;
    // Goes through the same counter as the listeners: during a gesture on x the depth only rises
    // from 1 to 2, so no second capture is opened.
    OnBeginGesture();
    for (size_t i = 0; i < m_Params.size(); ++i)
    {
        ICaptureParam* pParam = m_Params[i];
        // Unresolved and locked params are passed over but still occupy their index, so the
        // following positions stay aligned.
        if (!pParam || (m_bIgnoreLocked && IsLocked(*pParam)))
            continue;
        const DataModel::Objects::IConstParamInfo& info = pParam->GetInfo();
        double position = ClampPosition(positions[i]);
        // Removes rounding noise near the ends and the default, so that these are hit exactly:
        // with a default at 0.5, a position of 0.50000000003 is 3e-11 away and becomes 0.5.
        if (position < 1e-10)
            position = 0.0;
        else if (position > 0.9999999999)
            position = 1.0;
        else if (const double defaultPosition = ParamValueToPosition(info, info.GetDefault());
                 std::fabs(position - defaultPosition) < 1e-10)
            position = defaultPosition;
        pParam->SetValue(ParamPositionToValue(info, position));
    }
    OnEndGesture();
    // A corner added around the samples names no sample.
    if (m_pClosestItemParam && closest < pData->GetModel().GetSamples().rows())
        SetInGesture(*m_pClosestItemParam, static_cast<double>(closest));
}

ICustomAction* CPCSynthesizeActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    auto* pAction = new CPCSynthesizeAction(attributes);
    pAction->SetMessageLog(GetMessageLog());
    return pAction;
}

CPCProjectAction::CPCProjectAction(const Containers::IConstNamedAttributes& attributes)
    : m_PropertyId(attributes.GetValue("property_id")),
      m_ParamIds(attributes.GetValue("param_ids")),
      m_XParamId(attributes.GetValue("x_param_id")),
      m_YParamId(attributes.GetValue("y_param_id"))
{
}

// Unlike synthesizing, this needs x and y as writable params, because they are the output. Missing
// entries of "param_ids" do not fail the link; Execute stops at them.
bool CPCProjectAction::Link(IAppModelConnect& model)
{
    Core::IMessageLog* pLog = GetMessageLog();
    m_pProperty = LinkObject<const DataModel::Objects::IConstCaptureCustomProperty>(model, m_PropertyId.GetString(),
                                                                                    "property", pLog);
    m_pXParam = LinkObject<ICaptureParam>(model, m_XParamId.GetString(), "param", pLog);
    m_pYParam = LinkObject<ICaptureParam>(model, m_YParamId.GetString(), "param", pLog);
    m_Params.clear();
    for (const CCharString& id : SplitText(m_ParamIds.GetString(), ';'))
        m_Params.push_back(LinkObject<ICaptureParam>(model, id.GetString(), "parameter", pLog));
    return m_pProperty && m_pXParam && m_pYParam;
}

void CPCProjectAction::Unlink()
{
    m_pProperty = nullptr;
    m_pXParam = nullptr;
    m_pYParam = nullptr;
}

void CPCProjectAction::Execute()
{
    if (!m_pProperty || !m_pXParam || !m_pYParam)
        return;
    const CPCADataPropertyValue* pData = FindPCAData(*m_pProperty);
    // Absent data counts as zero variables, so one test covers it along with an analysis of fewer
    // than two variables, which has no plane.
    const int64_t variables = pData ? pData->GetModel().GetVariablesCount() : 0;
    if (variables < 2 || variables != static_cast<int64_t>(m_Params.size()))
        return;
    // An unresolved entry leaves a variable without a value: no point.
    std::vector<double> positions;
    positions.reserve(m_Params.size());
    for (const IConstCaptureParam* pParam : m_Params)
    {
        if (!pParam)
            return;
        positions.push_back(ParamValueToPosition(pParam->GetInfo(), pParam->GetValue()));
    }
    double x = 0.0;
    double y = 0.0;
    pData->GetProjection().Project(positions, x, y);
    // A point beyond the edge of the plane is moved to the edge, for example 1.3 to 1.
    x = ClampPosition(x);
    y = ClampPosition(y);
    // Both captures are open before either value changes and close after both are set, so x and y
    // change within one overlapping gesture.
    m_pXParam->BeginCapture();
    m_pYParam->BeginCapture();
    m_pXParam->SetValue(ParamPositionToValue(m_pXParam->GetInfo(), x));
    m_pYParam->SetValue(ParamPositionToValue(m_pYParam->GetInfo(), y));
    m_pXParam->EndCapture();
    m_pYParam->EndCapture();
}

ICustomAction* CPCProjectActionFactory::Create(const Containers::IConstNamedAttributes& attributes)
{
    // Like the synthesize factory, this gives the action its log before Link needs it and hands
    // the raw pointer to the caller.
    auto* pAction = new CPCProjectAction(attributes);
    pAction->SetMessageLog(GetMessageLog());
    return pAction;
}

} // namespace Vantry::AppEngine::ModelActions
