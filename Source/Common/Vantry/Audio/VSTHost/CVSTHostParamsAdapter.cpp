/*
 * Presents a VST 2 effect's parameters as model params whose values stay in the effect. A set goes
 * to setParameter and is then announced through the host callback, which looks the parameter up by
 * index and raises its event, so edits made here and edits reported by the plug-in share one path.
 * Gestures take the same route, with an atomic flag that both sides write. The collection binds
 * each param to the effect and its index before reading its texts, since values and texts are both
 * asked from the bound effect.
 */
#include "Vantry/Audio/VSTHost/CVSTHostParamsAdapter.h"

#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/DataModel/Objects/ParamValueText.h"

#include <algorithm>

namespace Vantry::Audio::VSTHost {

namespace {

using DataModel::Objects::eParamTypeReal;

// Room of a parameter text; the plug-in's text is cut at the last byte.
constexpr int kParamTextRoom = 256;

// Asks the plug-in for one of a parameter's texts.
Core::CCharString ReadParamText(AEffect* pEffect, std::int32_t opcode, std::int32_t index)
{
    // The zero fill makes an opcode the plug-in leaves unanswered read as an empty text.
    char text[kParamTextRoom] = {};
    pEffect->dispatcher(pEffect, opcode, index, 0, text, 0.0f);
    text[kParamTextRoom - 1] = '\0';
    return Core::CCharString(text);
}

} // namespace

CVSTHostParamAdapter::CVSTParamInfoAdapter::CVSTParamInfoAdapter(const CVSTHostParamAdapter& owner)
    : m_Owner(owner)
    , m_Mapper(eParamTypeReal, 0.0, 1.0)
{
}

CVSTHostParamAdapter::CVSTParamInfoAdapter::~CVSTParamInfoAdapter() = default;

unsigned int CVSTHostParamAdapter::CVSTParamInfoAdapter::GetType() const
{
    return eParamTypeReal;
}

Core::CCharString CVSTHostParamAdapter::CVSTParamInfoAdapter::ValueToText(double value) const
{
    AEffect* pEffect = m_Owner.GetEffect();
    if (pEffect == nullptr)
        return Core::CCharString();
    // The plug-in can only show its current value.
    if (static_cast<float>(value) == static_cast<float>(m_Owner.GetValue()))
    {
        // The test above narrows both sides because getParameter answers a float: the double 0.1
        // differs from the float 0.1 widened to double, yet both stand for the same parameter
        // value.
        Core::CCharString display = ReadParamText(pEffect, effGetParamDisplay, m_Owner.GetIndex());
        if (!display.IsEmpty())
            return display;
    }
    return DataModel::Objects::FormatValueByType(eParamTypeReal, value);
}

bool CVSTHostParamAdapter::CVSTParamInfoAdapter::TextToValue(const char* pText, double& value) const
{
    return DataModel::Objects::ParseValueText(pText, value, eParamTypeReal);
}

DataModel::Objects::IParamValueToText* CVSTHostParamAdapter::CVSTParamInfoAdapter::Clone() const
{
    // The clone refers to the same owner, so the parameter has to outlive it.
    return new CVSTParamInfoAdapter(m_Owner);
}

void CVSTHostParamAdapter::CVSTParamInfoAdapter::RefreshTexts()
{
    AEffect* pEffect = m_Owner.GetEffect();
    if (pEffect == nullptr)
        return;
    m_Name = ReadParamText(pEffect, effGetParamName, m_Owner.GetIndex());
    m_Unit = ReadParamText(pEffect, effGetParamLabel, m_Owner.GetIndex());
}

CVSTHostParamAdapter::CVSTHostParamAdapter()
    : m_Info(*this)
{
}

CVSTHostParamAdapter::~CVSTHostParamAdapter() = default;

void CVSTHostParamAdapter::Bind(AEffect* pEffect, audioMasterCallback hostCallback, std::int32_t index)
{
    m_pEffect = pEffect;
    m_HostCallback = hostCallback;
    m_Index = index;
}

double CVSTHostParamAdapter::GetValue() const
{
    if (m_pEffect == nullptr)
        return 0.0;
    return static_cast<double>(m_pEffect->getParameter(m_pEffect, m_Index));
}

void CVSTHostParamAdapter::SetValue(double value)
{
    if (m_pEffect == nullptr)
        return;
    // Narrowed before the comparison, so setting 0.1 twice sends nothing the second time.
    const float v = static_cast<float>(value);
    if (m_pEffect->getParameter(m_pEffect, m_Index) == v)
        return;
    // Set before the announcement, so a listener that calls GetValue reads the new value.
    m_pEffect->setParameter(m_pEffect, m_Index, v);
    if (m_HostCallback != nullptr)
        m_HostCallback(m_pEffect, audioMasterAutomate, m_Index, 0, nullptr, v);
}

void CVSTHostParamAdapter::BeginCapture()
{
    // Only the caller that turns the flag from false to true goes on; the begin event itself is
    // raised in OnBeginEdit, when the host callback routes the opcode back.
    if (m_Capturing.exchange(true, std::memory_order_acq_rel))
        return;
    if (m_HostCallback != nullptr)
        m_HostCallback(m_pEffect, audioMasterBeginEdit, m_Index, 0, nullptr, 0.0f);
}

void CVSTHostParamAdapter::EndCapture()
{
    if (!m_Capturing.exchange(false, std::memory_order_acq_rel))
        return;
    if (m_HostCallback != nullptr)
        m_HostCallback(m_pEffect, audioMasterEndEdit, m_Index, 0, nullptr, 0.0f);
}

void CVSTHostParamAdapter::OnBeginEdit()
{
    // Stored without a test, as the plug-in may start the gesture itself; a BeginCapture during
    // that gesture then sends nothing.
    m_Capturing.store(true, std::memory_order_release);
    m_Events.CaptureBegan();
}

void CVSTHostParamAdapter::OnEndEdit()
{
    m_Capturing.store(false, std::memory_order_release);
    m_Events.CaptureEnded();
}

CVSTHostParamsAdapter::CVSTHostParamsAdapter(AEffect* pEffect, audioMasterCallback hostCallback)
{
    const int count = pEffect ? std::max(pEffect->numParams, 0) : 0;
    // All elements exist before the loop hands out references to the events inside them.
    GetVector().SetSize(count, true);
    for (int i = 0; i < count; ++i)
    {
        CVSTHostParamAdapter& param = GetVector()[i];
        param.Bind(pEffect, hostCallback, i);
        AddParamEvents(param.GetEvents());
        // Needs Bind first: without an effect RefreshTexts returns early and the name stays empty.
        param.GetDescription().RefreshTexts();
    }
}

CVSTHostParamsAdapter::~CVSTHostParamsAdapter() = default;

} // namespace Vantry::Audio::VSTHost
