/*
 * Builds a model's links from markup attributes. A start handler creates a link, gives it to the
 * model through AddPausable, queues connect commands that name its ends by id, and then sets its
 * options. Kinds with one source and one target go through StartOneWayLink, kinds with lists of
 * ends through SetUpMultiLink, and the two-ended param connection queues its own pair.
 * ReadLinkMapping and PublishLinkMode add the value mapping and the switchable diff mode. A false
 * result reports a bad attribute, but a link already given to the model is not taken back.
 */
#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/Formula/CFunctionFormulaBuilder.h"
#include "Vantry/AppEngine/ISkinModel.h"
#include "Vantry/AppEngine/SwitchParams.h"
#include "Vantry/Containers/IConstNamedAttributes.h"
#include "Vantry/Core/CCharStringTokenizer.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/DataModel/Objects/CCaptureCurveLink.h"
#include "Vantry/DataModel/Objects/CCaptureCustomPropertyLink.h"
#include "Vantry/DataModel/Objects/CCaptureParamConnection.h"
#include "Vantry/DataModel/Objects/CCaptureParamLink.h"
#include "Vantry/DataModel/Objects/CCaptureParamTimeLink.h"
#include "Vantry/DataModel/Objects/CCaptureParamToStringLink.h"
#include "Vantry/DataModel/Objects/CCaptureStringLink.h"
#include "Vantry/DataModel/Objects/CCaptureSurfaceLink.h"
#include "Vantry/DataModel/Objects/CMultipleCaptureCurveLink.h"
#include "Vantry/DataModel/Objects/CMultipleCaptureParamLink.h"
#include "Vantry/DataModel/Objects/CMultipleCaptureStringLink.h"
#include "Vantry/DataModel/TBaseCaptureObjectLink.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"
#include "Vantry/DataModel/TMultipleCaptureObjectLink.h"
#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TFunctionsOperation.h"

#include <cstring>
#include <string>

namespace Vantry::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;

namespace {

// The source command, then the target command, of a one-way link.
template <class S, class D>
void QueueLinkEnds(CSkinModelFactory& factory, DataModel::TBaseCaptureObjectLink<S, D>* pLink, const char* pFrom,
                   const char* pTo)
{
    using Base = DataModel::TBaseCaptureObjectLink<S, D>;
    // The source is connected as const S and the target as plain D, so the link gets read-only
    // access to the end it copies from.
    factory.AddConnectCommand<Base, const S>(pLink, &Base::SetSource, pFrom);
    factory.AddConnectCommand<Base, D>(pLink, &Base::SetTarget, pTo);
}

// One source command per piece of the "from" list, then one target command per piece of
// "to"; a removed end leaves the link's lists.
template <class S, class D>
void QueueMultiLinkEnds(CSkinModelFactory& factory, DataModel::TMultipleCaptureObjectLink<S, D>* pLink,
                        const Core::CCharString& from, const Core::CCharString& to)
{
    using Base = DataModel::TMultipleCaptureObjectLink<S, D>;
    // With from "a;b" and to "c" this queues three commands on the same link: AddSource for a,
    // AddSource for b, then AddTarget for c.
    Core::CCharStringTokenizer sources(from, ';');
    for (sources.First(); !sources.IsEnd(); sources.Next())
        factory.AddConnectCommand<Base, const S>(pLink, &Base::AddSource, sources.GetToken().GetString(),
                                                 &Base::RemoveSource);
    Core::CCharStringTokenizer targets(to, ';');
    for (targets.First(); !targets.IsEnd(); targets.Next())
        factory.AddConnectCommand<Base, D>(pLink, &Base::AddTarget, targets.GetToken().GetString(),
                                           &Base::RemoveTarget);
}

// "trigger_condition" and "capture_enabled".
template <class Link>
void ReadTriggerAndCapture(const IConstNamedAttributes& attributes, Link& link)
{
    // The defaults differ: the modify trigger stays off unless the attribute equals "modify",
    // while forwarding stays on unless its attribute reads as false.
    link.SetTriggerOnModify(AttributeEquals(attributes, "trigger_condition", "modify"));
    link.SetCaptureForwarding(!IsAttributeFalse(attributes, "capture_enabled"));
}

// A bool param over a link's diff mode, with its own event and capture.
template <class Link>
using TModeParam = DataModel::TCaptureValueWrapper<Link, DataModel::Objects::IConstParamInfo, CParamInfo, bool, bool>;

} // namespace

// The result is never null: a name that FindMuxFunction does not find falls back to MuxMean, so
// the caller can pass it straight to SetMuxFunction.
DataModel::Objects::MuxFunction ParseMuxFunctionName(const IConstNamedAttributes& attributes)
{
    DataModel::Objects::MuxFunction function = DataModel::Objects::FindMuxFunction(attributes.GetValue("mux_function"));
    return function ? function : &DataModel::Objects::MuxMean;
}

// Returns a new object that the caller must delete, or null when the attribute is missing or is
// not exactly one of the four signs. It reads the same attribute as ParseMuxFunctionName but has
// no fallback, so callers must test the result.
Math::TNFunctionsAggregate<Math::IFunction>* ParseCurveOperationName(const IConstNamedAttributes& attributes)
{
    const char* pName = attributes.GetValue("mux_function");
    if (!pName)
        return nullptr;
    if (std::strcmp(pName, "+") == 0)
        return new Math::TFunctionsOperation<&Math::FunctionsLibrary::Sum>;
    if (std::strcmp(pName, "-") == 0)
        return new Math::TFunctionsOperation<&Math::FunctionsLibrary::Difference>;
    if (std::strcmp(pName, "/") == 0)
        return new Math::TFunctionsOperation<&Math::FunctionsLibrary::Division>;
    if (std::strcmp(pName, "*") == 0)
        return new Math::TFunctionsOperation<&Math::FunctionsLibrary::Product>;
    return nullptr;
}

// Creates the link only after both ends have been read. On false, pLink is null and the model has
// received nothing; on true, pLink is set, belongs to the model's pausables and has its ends
// queued, so the caller may go on to set options. The make argument lets a link type with
// constructor arguments use the same path.
template <class Link, class Make>
bool CSkinModelFactory::StartOneWayLink(const IConstNamedAttributes& attributes, Link*& pLink, Make make)
{
    pLink = nullptr;
    Core::CCharString from;
    Core::CCharString to;
    if (!ReadLinkEnds(attributes, from, to))
        return false;
    pLink = make();
    m_pModel->AddPausable(pLink, 1);
    QueueLinkEnds(*this, pLink, from.GetString(), to.GetString());
    ReadTriggerAndCapture(attributes, *pLink);
    return true;
}

// Serves the link kinds that have no options beyond the shared ones, so after StartOneWayLink only
// the enabled state is left to read.
template <class Link>
bool CSkinModelFactory::OnPlainLinkStart(const IConstNamedAttributes& attributes)
{
    Link* pLink = nullptr;
    if (!StartOneWayLink(attributes, pLink))
        return false;
    return ReadEnabledAttribute(*pLink, attributes, nullptr);
}

// Unlike StartOneWayLink, this works on a link that its caller has already created and given to
// the model. If the ends cannot be read, that link keeps its trigger and capture settings but gets
// no connect commands, and its enabled attribute is not read.
template <class Link>
bool CSkinModelFactory::SetUpMultiLink(const IConstNamedAttributes& attributes, Link& link)
{
    ReadTriggerAndCapture(attributes, link);
    Core::CCharString from;
    Core::CCharString to;
    if (!ReadLinkEnds(attributes, from, to))
        return false;
    QueueMultiLinkEnds(*this, &link, from, to);
    return ReadEnabledAttribute(link, attributes, nullptr);
}

// A formula takes precedence: when one is given, response_curve is not looked at, and an invalid
// formula fails instead of falling back to the curve.
template <class Link>
bool CSkinModelFactory::ReadLinkMapping(const IConstNamedAttributes& attributes, Link& link)
{
    const char* pFormula = attributes.GetValue("formula");
    if (!pFormula)
    {
        link.SetResponseCurve(GetResponseCurveAttribute(attributes, "response_curve"));
        return true;
    }
    const char* pVariable = attributes.GetValue("variable");
    // The variable attribute names the formula's argument: with variable="t" the formula is built
    // over t, and without it over x.
    Math::IFunction* pFunction = CreateFunctionFromFormula(pFormula, pVariable ? pVariable : "x");
    if (!pFunction)
    {
        LogMessage(Core::IMessageLog::kError, "Cannot create curve for link, invalid formula.");
        return false;
    }
    link.SetFormula(pFunction, true);
    return true;
}

// Offers the link's diff mode as a bool param. The param reads and writes through the link's own
// getter and setter, so it must not be used after the link is gone. An element that publishes no
// mode id counts as success. Call it after SetDiffMode, because the current mode goes into the
// description.
template <class Link>
bool CSkinModelFactory::PublishLinkMode(const IConstNamedAttributes& attributes, Link& link)
{
    const std::string id = GetPublishedId(attributes, "mode");
    if (id.empty())
        return true;
    auto* pMode = new TModeParam<Link>(&link, &Link::IsDiffMode, &Link::SetDiffMode);
    CParamInfo& info = pMode->GetDescription();
    info.SetName(id.c_str());
    const bool result = ReadPrefixedObjectInfo(info, attributes, "mode");
    // The number is the position in the name list: 0.0 for normal, 1.0 for diff.
    DescribeSwitch(info, nullptr, "normal;diff", link.IsDiffMode() ? 1.0 : 0.0);
    // AddParam must stay on the left of &&. The other way round, a failed info read would skip it
    // and leave pMode with nobody to take it.
    return m_pModel->AddParam(id.c_str(), pMode, m_pReferencedIds, 1) && result;
}

bool CSkinModelFactory::OnParamLinkStart(const IConstNamedAttributes& attributes)
{
    DataModel::Objects::CCaptureParamLink* pLink = nullptr;
    if (!StartOneWayLink(attributes, pLink))
        return false;
    pLink->SetDiffMode(AttributeEquals(attributes, "mode", "diff"));
    // Each result is stored before they are combined, so a bad formula does not keep the reverse,
    // enabled and normalized settings from being applied.
    const bool mapping = ReadLinkMapping(attributes, *pLink);
    const bool reverse = ReadReverseAttribute(*pLink, attributes, nullptr);
    const bool enabled = ReadEnabledAttribute(*pLink, attributes, nullptr);
    pLink->SetNormalized(IsAttributeTrue(attributes, "normalized"));
    bool result = mapping && reverse && enabled;
    // The mode param is published only for a link whose attributes were all read well; a failed
    // link stays in the model without one.
    if (result && attributes.GetValue("id"))
        result = PublishLinkMode(attributes, *pLink);
    return result;
}

bool CSkinModelFactory::OnParamToStringLinkStart(const IConstNamedAttributes& attributes)
{
    DataModel::Objects::CCaptureParamToStringLink* pLink = nullptr;
    if (!StartOneWayLink(attributes, pLink))
        return false;
    // The format is applied even when this read fails, and it has no influence on the result.
    const bool result = ReadEnabledAttribute(*pLink, attributes, nullptr);
    ReadValueFormat(pLink->GetTextObject(), attributes);
    return result;
}

bool CSkinModelFactory::OnParamMultiLinkStart(const IConstNamedAttributes& attributes)
{
    // The link joins the model before its ends are checked, so a multi-link with unreadable ends
    // stays there unconnected. The remaining options are still set, and the failure is reported at
    // the end.
    auto* pLink = new DataModel::Objects::CMultipleCaptureParamLink;
    m_pModel->AddPausable(pLink, 1);
    const bool setUp = SetUpMultiLink(attributes, *pLink);
    const bool mapping = ReadLinkMapping(attributes, *pLink);
    pLink->SetMuxFunction(ParseMuxFunctionName(attributes));
    pLink->SetNormalized(IsAttributeTrue(attributes, "normalized"));
    const bool reverse = ReadReverseAttribute(*pLink, attributes, nullptr);
    // The presence of the attribute switches the bound on, so trigger_min="0" sets a real bound at
    // 0, while leaving it out sets none.
    if (attributes.GetValue("trigger_min"))
    {
        pLink->EnableTriggerMin(true);
        pLink->SetTriggerMin(GetFloatAttribute(attributes, "trigger_min", 0.0f));
    }
    if (attributes.GetValue("trigger_max"))
    {
        pLink->EnableTriggerMax(true);
        pLink->SetTriggerMax(GetFloatAttribute(attributes, "trigger_max", 0.0f));
    }
    return setUp && mapping && reverse;
}

// Neither end is const here, in contrast to the source of a one-way link. Both ids are checked
// before the connection is created, so a failure at that point leaves nothing in the model.
bool CSkinModelFactory::OnParamConnectionStart(const IConstNamedAttributes& attributes)
{
    using DataModel::Objects::CCaptureParamConnection;
    using DataModel::Objects::ICaptureParam;
    Core::CCharString id1;
    Core::CCharString id2;
    if (!ReadConnectionEnds(attributes, id1, id2))
        return false;
    auto* pConnection = new CCaptureParamConnection;
    m_pModel->AddPausable(pConnection, 1);
    AddConnectCommand<CCaptureParamConnection, ICaptureParam>(pConnection, &CCaptureParamConnection::SetFirstParam,
                                                              id1.GetString());
    AddConnectCommand<CCaptureParamConnection, ICaptureParam>(pConnection, &CCaptureParamConnection::SetSecondParam,
                                                              id2.GetString());
    pConnection->SetResponseCurve(GetResponseCurveAttribute(attributes, "response_curve"));
    pConnection->SetDiffMode(AttributeEquals(attributes, "mode", "diff"));
    // The constraint is on unless it is explicitly false, whereas normalized below is off unless
    // it is explicitly true.
    pConnection->SetConstrained(!IsAttributeFalse(attributes, "constraint"));
    const bool reverse = ReadReverseAttribute(*pConnection, attributes, nullptr);
    const bool enabled = ReadEnabledAttribute(*pConnection, attributes, nullptr);
    pConnection->SetNormalized(IsAttributeTrue(attributes, "normalized"));
    bool result = reverse && enabled;
    if (result && attributes.GetValue("id"))
        result = PublishLinkMode(attributes, *pConnection);
    return result;
}

bool CSkinModelFactory::OnCurveLinkStart(const IConstNamedAttributes& attributes)
{
    return OnPlainLinkStart<DataModel::Objects::CCaptureCurveLink>(attributes);
}

bool CSkinModelFactory::OnSurfaceLinkStart(const IConstNamedAttributes& attributes)
{
    return OnPlainLinkStart<DataModel::Objects::CCaptureSurfaceLink>(attributes);
}

bool CSkinModelFactory::OnCurveMultiLinkStart(const IConstNamedAttributes& attributes)
{
    auto* pLink = new DataModel::Objects::CMultipleCaptureCurveLink;
    m_pModel->AddPausable(pLink, 1);
    const bool result = SetUpMultiLink(attributes, *pLink);
    // Without a recognised sign the link keeps the operation it already has.
    if (Math::TNFunctionsAggregate<Math::IFunction>* pOperation = ParseCurveOperationName(attributes))
    {
        pLink->SetOperation(*pOperation);
        // Ownership stays with this handler: the operation is lent to the link by reference for
        // the call and freed here.
        delete pOperation;
    }
    return result;
}

bool CSkinModelFactory::OnStringLinkStart(const IConstNamedAttributes& attributes)
{
    return OnPlainLinkStart<DataModel::Objects::CCaptureStringLink>(attributes);
}

bool CSkinModelFactory::OnStringMultiLinkStart(const IConstNamedAttributes& attributes)
{
    auto* pLink = new DataModel::Objects::CMultipleCaptureStringLink;
    m_pModel->AddPausable(pLink, 1);
    const bool result = SetUpMultiLink(attributes, *pLink);
    const char* pSeparator = attributes.GetValue("separator");
    // A missing attribute is replaced by a literal, so SetSeparator never receives null.
    pLink->SetSeparator(pSeparator ? pSeparator : "");
    return result;
}

bool CSkinModelFactory::OnParamAnimatedLinkStart(const IConstNamedAttributes& attributes)
{
    using DataModel::Objects::CCaptureParamTimeLink;
    CCaptureParamTimeLink* pLink = nullptr;
    System::ITimerProvider* pTimer = m_pModel->GetRefreshTimer();
    // This link type needs the model's refresh timer in its constructor, hence the lambda; it runs
    // only once the ends have been read.
    if (!StartOneWayLink(attributes, pLink, [pTimer] { return new CCaptureParamTimeLink(pTimer); }))
        return false;
    const bool refresh = ReadRefreshTimeAttribute(*pLink, attributes, nullptr);
    // -1 marks a missing attribute, so the link keeps its own duration; a written "-1" has the
    // same effect. Other values, 0 included, are passed on.
    const int duration = GetIntAttribute(attributes, "duration_ms", -1);
    if (duration != -1)
        pLink->SetDuration(duration);
    const bool enabled = ReadEnabledAttribute(*pLink, attributes, nullptr);
    return refresh && enabled;
}

bool CSkinModelFactory::OnPropertyLinkStart(const IConstNamedAttributes& attributes)
{
    return OnPlainLinkStart<DataModel::Objects::CCaptureCustomPropertyLink>(attributes);
}

} // namespace Vantry::AppEngine
