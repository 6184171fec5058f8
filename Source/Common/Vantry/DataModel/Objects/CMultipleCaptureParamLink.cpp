/*
 * Reduces the source values to one number and writes it to the targets. A source change is first
 * tested against the trigger range; then CombineSources runs the combination function over an
 * iterator of the sources, applies the transfer function, and clamps and reverses the result as
 * the modes ask. The setters for the combination, curve and modes store their state first and then
 * request a full update, which is an UpdateTargets call with null.
 */
#include "Vantry/DataModel/Objects/CMultipleCaptureParamLink.h"

#include "Vantry/DataModel/Objects/ParamLinkMapping.h"
#include "Vantry/Math/FunctionsLibrary.h"

namespace Vantry::DataModel::Objects {

// Hands out the sources in list order, or in normalised mode each source's position in its
// own range.
class CMultipleCaptureParamLink::CSourcesIterator : public virtual MuxValueIterator
{
public:
    using Sources = std::list<SSource>;

    CSourcesIterator(const Sources& sources, bool normalized) : m_sources(sources), m_bNormalized(normalized) {}

    bool IsEnd() const override { return m_current == m_sources.end(); }
    void Close() override { m_current = m_sources.end(); }
    void Begin() override { m_current = m_sources.begin(); }
    void Next() override
    {
        if (m_current != m_sources.end())
            ++m_current;
    }
    // Must not be called at the end, as it dereferences the current entry. In normalised mode the
    // returned pointer refers to one shared slot that the next call overwrites, so a combination
    // function has to read the number before it fetches another.
    const Core::TIConstValue<double>* GetValue() const override
    {
        const IConstCaptureParam* pSource = m_current->pSource;
        if (!m_bNormalized)
            return pSource;
        m_position.value = NormalizeParamValue(pSource->GetValue(), pSource->GetInfo());
        return &m_position;
    }

private:
    // A number read as a value; it never changes, so its event never fires.
    struct SPosition : public virtual Core::TIConstValue<double>
    {
        double GetValue() const override { return value; }
        Core::IEventProvider& GetValueChangedEvent() const override { return event; }

        double value = 0.0;
        mutable Core::CEventProvider event;
    };

    const Sources& m_sources;
    // Starts at the end, so nothing is handed out until Begin is called.
    Sources::const_iterator m_current = m_sources.end();
    bool m_bNormalized;
    mutable SPosition m_position;
};

CMultipleCaptureParamLink::CMultipleCaptureParamLink()
{
    SetParamLinkFormula(m_Function, nullptr, false);
}

CMultipleCaptureParamLink::~CMultipleCaptureParamLink() = default;

void CMultipleCaptureParamLink::UpdateTargets(const IConstCaptureParam* pChanged)
{
    // Only the changed source is tested; the other sources are combined even when their values lie
    // outside the range.
    if (pChanged != nullptr && !IsInTriggerRange(*pChanged))
        return;
    if (GetSources().empty() || m_MuxFunction == nullptr)
        return;
    // Computed once before the writes, so every target gets a result from the same source values,
    // even if a target is also a source.
    const double combined = CombineSources();
    const bool triggerBounded = m_bTriggerMinOn || m_bTriggerMaxOn;
    for (ICaptureParam* pTarget : GetTargets())
    {
        // A source change skips the source itself. A full update skips targets already inside the
        // range, but only if a bound is on: with both off IsInTriggerRange is true for every
        // param, and nothing would be written.
        if (pChanged != nullptr ? IsSame(pTarget, pChanged) : triggerBounded && IsInTriggerRange(*pTarget))
            continue;
        if (m_bNormalized)
        {
            const IConstParamInfo& info = pTarget->GetInfo();
            pTarget->SetValue(Math::FunctionsLibrary::Denormalize(combined, info.GetMin(), info.GetMax()));
        }
        else
        {
            pTarget->SetValue(combined);
        }
    }
}

void CMultipleCaptureParamLink::SetMuxFunction(MuxFunction function)
{
    m_MuxFunction = function;
    UpdateIfWritable();
}

void CMultipleCaptureParamLink::SetResponseCurve(int kind)
{
    SetParamLinkResponseCurve(m_Function, kind);
    UpdateIfWritable();
}

void CMultipleCaptureParamLink::SetFormula(const Math::IFunction* pFunction, bool owned)
{
    SetParamLinkFormula(m_Function, pFunction, owned);
    if (!IsTriggerOnModify())
        UpdateTargets(nullptr);
}

void CMultipleCaptureParamLink::SetNormalized(bool normalized)
{
    if (normalized == m_bNormalized)
        return;
    m_bNormalized = normalized;
    UpdateIfWritable();
}

void CMultipleCaptureParamLink::SetReverse(bool reverse)
{
    if (reverse == m_bReverse)
        return;
    m_bReverse = reverse;
    UpdateIfWritable();
    // Raised after the update, so listeners find the targets already written if the link was
    // allowed to write.
    m_ReverseChangedEvent.Notify();
}

bool CMultipleCaptureParamLink::IsReverse() const
{
    return m_bReverse;
}

Core::IEventProvider& CMultipleCaptureParamLink::GetReverseChangedEvent() const
{
    return m_ReverseChangedEvent;
}

void CMultipleCaptureParamLink::SetTriggerMin(double min)
{
    // Compared with positions in normalised mode and with raw values otherwise, so switching the
    // mode changes what a stored bound means.
    m_triggerMin = min;
}

void CMultipleCaptureParamLink::SetTriggerMax(double max)
{
    m_triggerMax = max;
}

void CMultipleCaptureParamLink::EnableTriggerMin(bool enable)
{
    m_bTriggerMinOn = enable;
}

void CMultipleCaptureParamLink::EnableTriggerMax(bool enable)
{
    m_bTriggerMaxOn = enable;
}

double CMultipleCaptureParamLink::CombineSources() const
{
    CSourcesIterator sources(GetSources(), m_bNormalized);
    double y = m_Function.Get()->GetValue(m_MuxFunction(sources));
    if (m_bNormalized)
    {
        // The transfer function may leave 0 to 1, so the clamp comes after it and before the
        // reversal: 1.3 becomes 1, reversed 0.
        if (y > 1.0)
            y = 1.0;
        if (y < 0.0)
            y = 0.0;
    }
    if (m_bReverse)
        y = 1.0 - y;
    return y;
}

bool CMultipleCaptureParamLink::IsInTriggerRange(const IConstCaptureParam& param) const
{
    double value = param.GetValue();
    if (m_bNormalized)
        value = NormalizeParamValue(value, param.GetInfo());
    // Both bounds are inclusive and a disabled one always passes. With only a minimum of 0.2
    // enabled, 0.2 and 0.9 are in range and 0.1 is not.
    return (!m_bTriggerMinOn || value >= m_triggerMin) && (!m_bTriggerMaxOn || value <= m_triggerMax);
}

void CMultipleCaptureParamLink::UpdateIfWritable()
{
    if (IsEnabledAndWritable())
        UpdateTargets(nullptr);
}

} // namespace Vantry::DataModel::Objects
