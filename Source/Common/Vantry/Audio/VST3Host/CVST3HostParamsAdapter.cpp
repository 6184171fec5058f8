/*
 * Presents the parameters of a VST3 edit controller as model params and mirrors their normalised
 * values in an array of atomics. Model writes go through SetValue, which stores the value, sets it
 * in the controller and raises the event; edits from the plug-in enter by OnPerformEdit, which
 * stores and notifies without setting the controller. Each store into the array is followed by a
 * step of the generation counter. The collection owns the one reference on the controller and the
 * params borrow the pointer, so they are detached before it is released.
 */
#include "Vantry/Audio/VST3Host/CVST3HostParamsAdapter.h"

#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/DataModel/Objects/ParamValueText.h"

#include <VST3/VST3Strings.h>

#include <string>

namespace Vantry::Audio::VST3Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Parameter texts are String128 values, taken up to their terminator or their 128 units.
constexpr int32 kParamTextUnits = 128;

} // namespace

// CVST3PositionMapper

double CVST3HostParamAdapter::CVST3PositionMapper::ValueToPosition(double value) const
{
    IEditController* pController = m_Param.m_pController;
    return pController != nullptr ? pController->plainParamToNormalized(m_Param.m_ParameterInfo.id, value) : 0.0;
}

double CVST3HostParamAdapter::CVST3PositionMapper::PositionToValue(double position) const
{
    IEditController* pController = m_Param.m_pController;
    return pController != nullptr ? pController->normalizedParamToPlain(m_Param.m_ParameterInfo.id, position) : 0.0;
}

DataModel::Objects::IParamPositionMapper* CVST3HostParamAdapter::CVST3PositionMapper::Clone() const
{
    // The copy refers to the same param, so it follows a later Detach and must not outlive that
    // param.
    return new CVST3PositionMapper(m_Param);
}

// CVST3ParamInfoAdapter

unsigned int CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetType() const
{
    // A VST3 step count is one less than the number of states: 1 means two states, 0 means
    // continuous.
    const int32 steps = m_Param.m_ParameterInfo.stepCount;
    if (steps == 1)
        return DataModel::Objects::eParamTypeBoolean;
    if (steps >= 2)
        return DataModel::Objects::eParamTypeInteger;
    return DataModel::Objects::eParamTypeReal;
}

double CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetMin() const
{
    IEditController* pController = m_Param.m_pController;
    return pController != nullptr ? pController->normalizedParamToPlain(m_Param.m_ParameterInfo.id, 0.0) : 0.0;
}

double CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetDefault() const
{
    IEditController* pController = m_Param.m_pController;
    return pController != nullptr ? pController->normalizedParamToPlain(m_Param.m_ParameterInfo.id,
                                                                        m_Param.m_ParameterInfo.defaultNormalizedValue)
                                  : 0.0;
}

double CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetMax() const
{
    IEditController* pController = m_Param.m_pController;
    return pController != nullptr ? pController->normalizedParamToPlain(m_Param.m_ParameterInfo.id, 1.0) : 0.0;
}

Core::CCharString CVST3HostParamAdapter::CVST3ParamInfoAdapter::ValueToText(double value) const
{
    IEditController* pController = m_Param.m_pController;
    if (pController == nullptr)
        return Core::CCharString();
    const ParamID id = m_Param.m_ParameterInfo.id;
    // The controller formats normalised values, so the plain value is converted first. The
    // fallback text below takes the plain value as it is.
    String128 text{};
    if (pController->getParamStringByValue(id, pController->plainParamToNormalized(id, value), text) == kResultOk)
        return Core::CCharString(StringConvert::toUTF8(text, kParamTextUnits).c_str());
    return DataModel::Objects::FormatValueByType(static_cast<int>(GetType()), value);
}

bool CVST3HostParamAdapter::CVST3ParamInfoAdapter::TextToValue(const char* pText, double& value) const
{
    IEditController* pController = m_Param.m_pController;
    if (pController == nullptr)
        return false;
    const ParamID id = m_Param.m_ParameterInfo.id;
    // The controller takes a pointer to non-const text, hence the local copy. A null text is read
    // as an empty one, and value stays untouched on failure.
    std::u16string text = StringConvert::toUTF16(pText != nullptr ? pText : "");
    ParamValue normalized = 0.0;
    if (pController->getParamValueByString(id, text.data(), normalized) != kResultOk)
        return false;
    value = pController->normalizedParamToPlain(id, normalized);
    return true;
}

DataModel::Objects::IParamValueToText* CVST3HostParamAdapter::CVST3ParamInfoAdapter::Clone() const
{
    return new CVST3ParamInfoAdapter(m_Param);
}

// CVST3HostParamAdapter

CVST3HostParamAdapter::CVST3HostParamAdapter() : m_Info(*this) {}

void CVST3HostParamAdapter::Assign(IEditController* pController, int32 index, const ParameterInfo* pInfo,
                                   std::atomic<double>* pValue, std::atomic<std::uint64_t>* pGeneration)
{
    m_Index = index;
    m_pValue = pValue;
    m_pGeneration = pGeneration;
    // The index and the value pointers are set even without an info, but with no controller
    // GetValue gives 0.0 and SetValue returns early.
    if (pInfo == nullptr)
        return;
    m_ParameterInfo = *pInfo;
    m_pController = pController;
    m_Info.m_Name = StringConvert::toUTF8(pInfo->title, kParamTextUnits).c_str();
    m_Info.m_Comment = m_Info.m_Name;
    m_Info.m_Unit = StringConvert::toUTF8(pInfo->units, kParamTextUnits).c_str();
}

void CVST3HostParamAdapter::Detach()
{
    // No release: the pointer is borrowed from the collection. The description and the texts stay
    // readable.
    m_pController = nullptr;
    m_pValue = nullptr;
    m_pGeneration = nullptr;
}

double CVST3HostParamAdapter::GetValue() const
{
    if (m_pController == nullptr)
        return 0.0;
    const ParamID id = m_ParameterInfo.id;
    return m_pController->normalizedParamToPlain(id, m_pController->getParamNormalized(id));
}

// Callers must have checked m_pController; it is used here without a test.
void CVST3HostParamAdapter::StoreAndSet(double normalized)
{
    if (m_pValue != nullptr)
        m_pValue->store(normalized, std::memory_order_relaxed);
    // Stepped after the value is stored, with release order, so a reader that loads the new count
    // with acquire order also sees the value.
    if (m_pGeneration != nullptr)
        m_pGeneration->fetch_add(1, std::memory_order_release);
    // If the plug-in answers the set with performEdit, NotifyValueChanged finds the guard already
    // raised and stays silent.
    m_NotificationGuard.fetch_add(1);
    m_pController->setParamNormalized(m_ParameterInfo.id, normalized);
    m_NotificationGuard.fetch_sub(1);
}

void CVST3HostParamAdapter::SetValue(double value)
{
    if (m_pController == nullptr)
        return;
    const ParamID id = m_ParameterInfo.id;
    const double normalized = m_pController->plainParamToNormalized(id, value);
    // Compared in normalised form: two plain values that the controller maps to the same
    // normalised value count as no change.
    if (normalized == m_pController->getParamNormalized(id))
        return;
    StoreAndSet(normalized);
    // StoreAndSet has lowered its guard again by now; called before that, this would raise no
    // event.
    NotifyValueChanged();
}

void CVST3HostParamAdapter::SetValueFromProcessor(double value)
{
    if (m_pController == nullptr)
        return;
    StoreAndSet(m_pController->plainParamToNormalized(m_ParameterInfo.id, value));
}

void CVST3HostParamAdapter::NotifyValueChanged()
{
    // The first caller takes the guard from 0 to 1 and raises the event; one nested in StoreAndSet
    // takes it from 1 to 2 and does not. Both must lower it again, or later changes would go
    // unreported.
    if (m_NotificationGuard.fetch_add(1) + 1 == 1)
        m_Events.ValueChanged();
    m_NotificationGuard.fetch_sub(1);
}

void CVST3HostParamAdapter::BeginCapture()
{
    // The exchange returns the old state, so of two begins in a row one raises the event. Captures
    // do not nest: the first EndCapture ends them.
    if (m_Capturing.exchange(1) == 0)
        m_Events.CaptureBegan();
}

void CVST3HostParamAdapter::EndCapture()
{
    if (m_Capturing.exchange(0) == 1)
        m_Events.CaptureEnded();
}

// CVST3HostParamsAdapter

CVST3HostParamsAdapter::CVST3HostParamsAdapter(IEditController* pController) : m_pController(pController)
{
    if (m_pController == nullptr)
        return;
    // Balanced by the release in Disconnect.
    m_pController->addRef();
    Build();
}

CVST3HostParamsAdapter::~CVST3HostParamsAdapter()
{
    Disconnect();
}

void CVST3HostParamsAdapter::Build()
{
    const int32 count = m_pController->getParameterCount();
    m_ParamCount = count > 0 ? count : 0;
    // The values start at 0.0 and the ids at kNoParamId; a parameter whose info cannot be read
    // keeps both and enters neither map.
    m_Values = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(m_ParamCount));
    m_Ids.assign(static_cast<size_t>(m_ParamCount), kNoParamId);
    int32 lastAutomatable = -1;
    for (int32 i = 0; i < m_ParamCount; ++i)
    {
        ParameterInfo info{};
        if (m_pController->getParameterInfo(i, info) != kResultOk)
            continue;
        if ((info.flags & ParameterInfo::kCanAutomate) != 0)
        {
            // If two parameters report the same id, the later index replaces the earlier one.
            m_AutomatableIndexes[info.id] = i;
            lastAutomatable = i;
        }
        m_AllIndexes[info.id] = i;
        m_Ids[static_cast<size_t>(i)] = info.id;
        m_Values[static_cast<size_t>(i)].store(m_pController->getParamNormalized(info.id), std::memory_order_relaxed);
    }

    // With five parameters of which 0 and 3 are automatable, lastAutomatable is 3 and params 0 to
    // 3 are exposed; parameter 4 has just its value and id. With none automatable, -1 + 1 exposes
    // nothing. Starting at 0 without gaps keeps param indexes equal to the controller's, which
    // FindAutomatableIndex relies on.
    const int32 exposed = lastAutomatable + 1;
    GetVector().SetSize(exposed, true);
    for (int32 k = 0; k < exposed; ++k)
    {
        // A parameter whose description cannot be read has no id of its own: it gets no
        // controller rather than acting on whatever parameter a zero id names.
        ParameterInfo info{};
        const bool read = m_pController->getParameterInfo(k, info) == kResultOk;
        // The params keep pointers into m_Values, so the array must not be reallocated while they
        // are attached.
        GetVector()[k].Assign(m_pController, k, read ? &info : nullptr, &m_Values[static_cast<size_t>(k)],
                              &m_ValuesGeneration);
        AddParamEvents(GetVector()[k].m_Events);
    }
}

ParamID CVST3HostParamsAdapter::GetParamId(int32 index) const
{
    return index >= 0 && index < m_ParamCount ? m_Ids[static_cast<size_t>(index)] : kNoParamId;
}

double CVST3HostParamsAdapter::GetParamValue(int32 index) const
{
    return index >= 0 && index < m_ParamCount ? m_Values[static_cast<size_t>(index)].load(std::memory_order_relaxed)
                                              : 0.0;
}

void CVST3HostParamsAdapter::SetParamValue(int32 index, double normalized)
{
    if (index >= 0 && index < m_ParamCount)
    {
        // The controller is not told, so the param's GetValue, which asks the controller, does not
        // change through this call.
        m_Values[static_cast<size_t>(index)].store(normalized, std::memory_order_relaxed);
        m_ValuesGeneration.fetch_add(1, std::memory_order_release);
    }
}

int32 CVST3HostParamsAdapter::FindAutomatableIndex(ParamID id) const
{
    const auto found = m_AutomatableIndexes.find(id);
    return found != m_AutomatableIndexes.end() ? found->second : -1;
}

void CVST3HostParamsAdapter::OnPerformEdit(ParamID id, double normalized)
{
    // The value is stored even when the event is held back. If the host sets 0.5 and the plug-in
    // reports 0.51 from inside that set, the array ends up with 0.51, as StoreAndSet stored 0.5
    // before calling the controller.
    const auto all = m_AllIndexes.find(id);
    if (all != m_AllIndexes.end())
    {
        m_Values[static_cast<size_t>(all->second)].store(normalized, std::memory_order_relaxed);
        m_ValuesGeneration.fetch_add(1, std::memory_order_release);
    }
    // A parameter that is not automatable gets its value stored but raises no event, even if it is
    // exposed.
    const int32 index = FindAutomatableIndex(id);
    if (index >= 0)
        GetVector()[index].NotifyValueChanged();
}

void CVST3HostParamsAdapter::DetachParams()
{
    for (CVST3HostParamAdapter& param : GetVector())
        param.Detach();
}

void CVST3HostParamsAdapter::Disconnect()
{
    // The params drop their pointers before the release, which may destroy the controller. A
    // repeated call finds m_pController null and releases nothing.
    DetachParams();
    if (m_pController != nullptr)
    {
        m_pController->release();
        m_pController = nullptr;
    }
}

} // namespace Vantry::Audio::VST3Host
