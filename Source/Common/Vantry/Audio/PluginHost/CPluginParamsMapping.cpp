/*
 * Turns edits of a mapping table into live links between hosted plug-in parameters and mapping
 * controls. An edit enters through MapHostedParameter, is made on a copy of the table and goes
 * into the mapping property, whose value event runs RebuildMappedParameters to replace the old
 * listeners with new ones. Hosted capture and value events then reach the controls through these
 * listeners. Because the listeners point into the plug-in, one shared reference to it is held
 * while mapped parameters or learners exist. Link has to come first, since m_Links supplies the
 * property, controls and invoker the rest works with.
 */
#include "Vantry/Audio/PluginHost/CPluginParamsMapping.h"

#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/PluginHost/CParamsMappingTable.h"

#include <memory>
#include <string>

namespace Vantry::Audio::PluginHost {

namespace {

using DataModel::Objects::ICaptureParam;
using DataModel::Objects::ICaptureString;

constexpr const char* kMappedToText = " mapped to ";
constexpr const char* kNoControlText = "Mapping failed: no control available.";

// The control value at the hosted parameter's normalised position.
double ControlValueFor(const ICaptureParam& hosted, const ICaptureParam& control)
{
    // The two parameters may have different ranges, so the value travels as a position. A missing
    // mapper means value and position are the same number: a hosted value of 0.25 without a
    // mapper, sent to a control with a linear mapper over 0 to 10, gives 2.5.
    const auto* pHostedMapper = hosted.GetInfo().GetPositionMapper();
    const auto* pControlMapper = control.GetInfo().GetPositionMapper();
    const double value = hosted.GetValue();
    const double position = pHostedMapper != nullptr ? pHostedMapper->ValueToPosition(value) : value;
    return pControlMapper != nullptr ? pControlMapper->PositionToValue(position) : position;
}

void SetCaptured(ICaptureParam& param, double value)
{
    param.BeginCapture();
    param.SetValue(value);
    param.EndCapture();
}

void SetCaptured(ICaptureString& text, const char* pText)
{
    text.BeginCapture();
    text.SetValue(pText);
    text.EndCapture();
}

const char* NameOf(const ICaptureParam& param)
{
    // A null name becomes an empty string because FollowAssignment builds a std::string from the
    // result, which must not be done from null.
    const char* pName = param.GetInfo().GetName();
    return pName != nullptr ? pName : "";
}

} // namespace

// CMappedParameter

CPluginParamsMapping::CMappedParameter::CMappedParameter(ICaptureParam* pHostedParam, ICaptureParam* pControl,
                                                         System::IThreadInvoker* pInvoker)
    : CParameterListener(pHostedParam, pInvoker), m_pControl(pControl)
{
}

void CPluginParamsMapping::CMappedParameter::Disconnect()
{
    CParameterListener::Disconnect();
    // A hosted parameter dropped in the middle of a capture will deliver no end event here, so the
    // control's open capture is closed by hand. This has to precede clearing m_pControl, which
    // OnEndCapture needs.
    if (m_pControl != nullptr && m_pControl->IsCapturing())
        OnEndCapture();
    m_pControl = nullptr;
}

void CPluginParamsMapping::CMappedParameter::OnBeginCapture()
{
    m_bFollowing = true;
    if (m_pControl != nullptr)
        m_pControl->BeginCapture();
}

void CPluginParamsMapping::CMappedParameter::OnValueChanged()
{
    ICaptureParam* pHosted = GetHostedParam();
    // A value change outside a begin/end pair is ignored, so the control moves only while it is
    // inside the capture opened by OnBeginCapture.
    if (!m_bFollowing || pHosted == nullptr || m_pControl == nullptr)
        return;
    m_pControl->SetValue(ControlValueFor(*pHosted, *m_pControl));
}

void CPluginParamsMapping::CMappedParameter::OnEndCapture()
{
    if (m_pControl != nullptr)
        m_pControl->EndCapture();
    m_bFollowing = false;
}

// CParamLearner

CPluginParamsMapping::CParamLearner::CParamLearner(CPluginParamsMapping* pMapping, int32_t paramIndex,
                                                   ICaptureParam* pHostedParam, System::IThreadInvoker* pInvoker,
                                                   bool armed)
    : CParameterListener(pHostedParam, pInvoker), m_pMapping(pMapping), m_ParamIndex(paramIndex), m_bArmed(armed)
{
}

// MapHostedParameter toggles, so a second event of the same gesture would remove the assignment
// just made. Disarming after success prevents that. After a failure the learner stays armed, and
// the next event tries again and repeats the message.
void CPluginParamsMapping::CParamLearner::Learn()
{
    // A disconnected learner waits for its deletion.
    if (!m_bArmed || GetHostedParam() == nullptr)
        return;
    // The host capture encloses both the table change and the failure message, and is closed on
    // either outcome.
    Core::ICapture* pHostCapture = m_pMapping->m_Links.pHostCapture;
    if (pHostCapture != nullptr)
        pHostCapture->BeginCapture();
    const bool mapped = m_pMapping->MapHostedParameter(m_ParamIndex);
    m_bArmed = !mapped;
    if (!mapped && m_pMapping->m_Links.pMessageString != nullptr)
        SetCaptured(*m_pMapping->m_Links.pMessageString, kNoControlText);
    if (pHostCapture != nullptr)
        pHostCapture->EndCapture();
}

// CPluginParamsMapping

CPluginParamsMapping::CPluginParamsMapping()
    : m_MappingChangedCommand(this, &CPluginParamsMapping::RebuildMappedParameters)
{
}

CPluginParamsMapping::~CPluginParamsMapping()
{
    Unlink();
}

void CPluginParamsMapping::Link(const SLinks& links)
{
    // The old links must still be in place here, because unlinking uses their invoker and takes
    // the listener off their property.
    Unlink();
    m_Links = links;
    if (m_Links.pMappingProperty != nullptr)
        m_Links.pMappingProperty->GetValueChangedEvent().AddListener(&m_MappingChangedCommand);
    RebuildMappedParameters();
}

void CPluginParamsMapping::Unlink()
{
    // Learners and mapped parameters go first, while m_Links still holds the invoker and the
    // property they are cleared with. Resetting m_Links earlier would also leave the command
    // registered on the old property.
    StopLearning();
    ClearMappedParameters();
    if (m_Links.pMappingProperty != nullptr)
        m_Links.pMappingProperty->GetValueChangedEvent().RemoveAllListeners(&m_MappingChangedCommand);
    m_Links = SLinks();
    ReleasePluginWhenIdle();
}

const CParamsMappingTable* CPluginParamsMapping::GetTable() const
{
    if (m_Links.pMappingProperty == nullptr)
        return nullptr;
    // The result is null when the property holds a value of another type. The pointer refers to
    // the property's current value, so it is fetched anew by each method that needs it.
    return static_cast<const CParamsMappingTable*>(
        m_Links.pMappingProperty->GetValue().QueryConstInterface(kTypeCParamsMappingTable.pId));
}

IAudioPluginItem* CPluginParamsMapping::FindPluginItem() const
{
    if (m_Links.pPluginProperty == nullptr)
        return nullptr;
    const auto* pValue = static_cast<const IAudioPluginPropertyValue*>(
        m_Links.pPluginProperty->GetValue().QueryConstInterface(kTypeIAudioPluginPropertyValue.pId));
    if (pValue == nullptr)
        return nullptr;
    // No reference is added here; a caller that keeps pointers into the plug-in does so through
    // HoldPlugin. An item whose plug-in pointer is null counts as no plug-in, so callers can
    // dereference Get() unchecked.
    IAudioPluginItem* pItem = pValue->GetPlugin();
    return pItem != nullptr && pItem->Get() != nullptr ? pItem : nullptr;
}

Containers::IVector<ICaptureParam>* CPluginParamsMapping::FindHostedParams() const
{
    IAudioPluginItem* pItem = FindPluginItem();
    return pItem != nullptr ? &pItem->Get()->GetProcessor().GetParams() : nullptr;
}

void CPluginParamsMapping::HoldPlugin(IAudioPluginItem* pItem)
{
    if (pItem == m_pHeldPlugin)
        return;
    // The new reference is taken before the old one is released, and an unchanged item returns
    // early, so the count never dips in between.
    if (pItem != nullptr)
        pItem->AddRef();
    if (m_pHeldPlugin != nullptr)
        m_pHeldPlugin->Release();
    m_pHeldPlugin = pItem;
}

void CPluginParamsMapping::ReleasePluginWhenIdle()
{
    // Either list alone is reason to keep the plug-in: stopping learn mode must not release it
    // under the mapped parameters, nor the reverse.
    if (m_MappedParameters.empty() && m_Learners.empty())
        HoldPlugin(nullptr);
}

bool CPluginParamsMapping::MapHostedParameter(int32_t index)
{
    DataModel::Objects::ICaptureCustomProperty* pProperty = m_Links.pMappingProperty;
    if (pProperty == nullptr)
        return false;

    const CParamsMappingTable* pCurrent = GetTable();
    pProperty->BeginCapture();
    // The table in the property is read-only, so the edit is made on a copy, or on an empty table
    // when there is none yet. If no control is free, the capture still closes but no value is set.
    std::unique_ptr<CParamsMappingTable> copy(pCurrent != nullptr ? new CParamsMappingTable(*pCurrent)
                                                                  : new CParamsMappingTable());
    const bool result = AssignInTable(*copy, index);
    if (result)
        pProperty->SetValue(*copy);
    pProperty->EndCapture();
    return result;
}

// Example with slot 2, three controls and entries (2,5), (1,0): index 7 finds no match and no free
// entry, so (2,7) is appended as entry 2 and drives control 2. Calling again with 7 unassigns that
// entry and also returns true.
bool CPluginParamsMapping::AssignInTable(CParamsMappingTable& table, int32_t index)
{
    CParamsMappingTable::CEntries& entries = table.GetEntries();
    const int32_t slot = m_Links.slotNumber;
    const size_t controlsCount = m_Links.controls.size();

    if (index == -1)
    {
        for (CParamsMappingTable::PluginParamIndex& entry : entries)
        {
            if (entry.pluginPropIndex == slot)
                entry.Unassign();
        }
        return true;
    }
    // One pass looks for both an existing assignment and the first free entry. It doesn't stop at
    // a match, so duplicates of the same parameter are removed together, and a removal takes
    // precedence over a new assignment.
    bool unassigned = false;
    size_t freeEntry = entries.size();
    for (size_t j = 0; j < entries.size(); ++j)
    {
        CParamsMappingTable::PluginParamIndex& entry = entries[j];
        if (entry.pluginPropIndex == slot)
        {
            if (entry.paramIndex == index)
            {
                entry.Unassign();
                unassigned = true;
            }
        }
        // Only an entry that has a control of this slot can take the assignment.
        else if (freeEntry == entries.size() && j < controlsCount && entry.IsUnassigned())
        {
            freeEntry = j;
        }
    }
    if (unassigned)
        return true;
    if (freeEntry == entries.size())
    {
        // The table grows only while it is shorter than the control list, so the appended entry
        // has a control. Its index equals the old size, which is what freeEntry already holds.
        if (entries.size() >= controlsCount)
            return false;
        entries.emplace_back();
    }
    entries[freeEntry] = CParamsMappingTable::PluginParamIndex(slot, index);
    FollowAssignment(freeEntry, index);
    return true;
}

void CPluginParamsMapping::FollowAssignment(size_t control, int32_t index)
{
    ICaptureParam* pControl = At(m_Links.controls, control);
    Containers::IVector<ICaptureParam>* pParams = FindHostedParams();
    // An index outside the hosted list, or a null control, leaves the assignment in the table but
    // moves nothing and reports nothing.
    if (pControl == nullptr || pParams == nullptr || index < 0 || index >= pParams->GetCount())
        return;
    ICaptureParam& hosted = pParams->GetAt(index);
    // A mapped parameter reacts to later events only, so without this the control would keep its
    // old position until the hosted parameter is next moved.
    SetCaptured(*pControl, ControlValueFor(hosted, *pControl));
    if (m_Links.pMessageString != nullptr)
    {
        const std::string message = std::string(NameOf(hosted)) + kMappedToText + NameOf(*pControl);
        SetCaptured(*m_Links.pMessageString, message.c_str());
    }
}

void CPluginParamsMapping::ClearMappedParameters()
{
    // Arming starts from a clean state here; RebuildMappedParameters then disarms the learners
    // whose parameters it finds mapped.
    for (CParamLearner* pLearner : m_Learners)
        pLearner->SetArmed(true);
    for (CMappedParameter* pMapped : m_MappedParameters)
        CParameterListener::DeleteThroughInvoker(pMapped, m_Links.pInvoker);
    m_MappedParameters.clear();

    if (m_Links.pMappingProperty == nullptr)
        return;
    const CParamsMappingTable* pTable = GetTable();
    // The slot number isn't compared, so an entry assigned to another slot counts as mapped and
    // its name and flag stay as they are. With three assigned entries and eight names, names 3 to
    // 7 return to their default text.
    const auto isUnmapped = [pTable](size_t j)
    {
        if (pTable == nullptr || j >= pTable->GetEntries().size())
            return true;
        const CParamsMappingTable::PluginParamIndex& entry = pTable->GetEntries()[j];
        return entry.pluginPropIndex < 0 || entry.paramIndex < 0;
    };
    for (size_t j = 0; j < m_Links.controlNames.size(); ++j)
    {
        ICaptureString* pName = m_Links.controlNames[j];
        if (pName != nullptr && isUnmapped(j))
            SetCaptured(*pName, pName->GetInfo().GetDefaultText());
    }
    for (size_t j = 0; j < m_Links.controlFlags.size(); ++j)
    {
        ICaptureParam* pFlag = m_Links.controlFlags[j];
        if (pFlag != nullptr && isUnmapped(j))
            SetCaptured(*pFlag, 0.0);
    }
}

void CPluginParamsMapping::RebuildMappedParameters()
{
    ClearMappedParameters();
    const CParamsMappingTable* pTable = GetTable();
    IAudioPluginItem* pItem = FindPluginItem();
    // The old listeners are already gone at this point, so a missing table, slot number or plug-in
    // leaves the controls unlinked. The plug-in stays held if learners still exist.
    if (m_Links.pPluginProperty == nullptr || pTable == nullptr || m_Links.slotNumber == -1 || pItem == nullptr)
    {
        ReleasePluginWhenIdle();
        return;
    }

    Containers::IVector<ICaptureParam>& params = pItem->Get()->GetProcessor().GetParams();
    const int paramsCount = params.GetCount();
    const CParamsMappingTable::CEntries& entries = pTable->GetEntries();
    for (size_t j = 0; j < entries.size() && j < m_Links.controls.size(); ++j)
    {
        const CParamsMappingTable::PluginParamIndex& entry = entries[j];
        ICaptureParam* pControl = m_Links.controls[j];
        // Entries of other slots are skipped, as are parameter indices the loaded plug-in doesn't
        // have, which a stored table can contain after a different plug-in is loaded.
        if (entry.pluginPropIndex != m_Links.slotNumber || entry.paramIndex < 0 || entry.paramIndex >= paramsCount
            || pControl == nullptr)
            continue;
        ICaptureParam& hosted = params.GetAt(entry.paramIndex);
        auto* pMapped = new CMappedParameter(&hosted, pControl, m_Links.pInvoker);
        // The begin event of a capture already under way has passed, so it is replayed by hand;
        // otherwise the value changes of the current gesture would be ignored.
        if (hosted.IsCapturing())
            pMapped->OnBeginCapture();
        m_MappedParameters.push_back(pMapped);
        // A learner's place in m_Learners is its parameter index, so the entry finds it directly.
        // It is disarmed because touching a mapped parameter would otherwise unmap it.
        if (static_cast<size_t>(entry.paramIndex) < m_Learners.size())
            m_Learners[static_cast<size_t>(entry.paramIndex)]->SetArmed(false);
        if (ICaptureString* pName = At(m_Links.controlNames, j))
            SetCaptured(*pName, NameOf(hosted));
        if (ICaptureParam* pFlag = At(m_Links.controlFlags, j))
            SetCaptured(*pFlag, 1.0);
    }
    if (!m_MappedParameters.empty())
        HoldPlugin(pItem);
    else
        ReleasePluginWhenIdle();
}

void CPluginParamsMapping::StartLearning()
{
    if (!m_Learners.empty() || m_Links.pPluginProperty == nullptr || m_Links.pMappingProperty == nullptr
        || m_Links.slotNumber == -1)
        return;
    IAudioPluginItem* pItem = FindPluginItem();
    if (pItem == nullptr)
        return;

    Containers::IVector<ICaptureParam>& params = pItem->Get()->GetProcessor().GetParams();
    const int paramsCount = params.GetCount();
    // With slot 2, four parameters and entries (2,1), (1,3), only parameter 1 is marked, so
    // learners 0, 2 and 3 start armed. A negative count is treated as zero to keep the vector size
    // valid.
    std::vector<bool> mapped(static_cast<size_t>(paramsCount > 0 ? paramsCount : 0), false);
    if (const CParamsMappingTable* pTable = GetTable())
    {
        for (const CParamsMappingTable::PluginParamIndex& entry : pTable->GetEntries())
        {
            if (entry.pluginPropIndex == m_Links.slotNumber && entry.paramIndex >= 0 && entry.paramIndex < paramsCount)
                mapped[static_cast<size_t>(entry.paramIndex)] = true;
        }
    }
    // Learners are made for mapped parameters too, unarmed, which keeps list position and
    // parameter index equal and lets them be armed later when their assignment is removed.
    for (int i = 0; i < paramsCount; ++i)
        m_Learners.push_back(new CParamLearner(this, i, &params.GetAt(i), m_Links.pInvoker, !mapped[static_cast<size_t>(i)]));
    if (!m_Learners.empty())
        HoldPlugin(pItem);
}

void CPluginParamsMapping::StopLearning()
{
    // The learners are handed to the invoker for deletion before the list is emptied, and the
    // plug-in is released afterwards only if no mapped parameter needs it.
    for (CParamLearner* pLearner : m_Learners)
        CParameterListener::DeleteThroughInvoker(pLearner, m_Links.pInvoker);
    m_Learners.clear();
    ReleasePluginWhenIdle();
}

} // namespace Vantry::Audio::PluginHost
