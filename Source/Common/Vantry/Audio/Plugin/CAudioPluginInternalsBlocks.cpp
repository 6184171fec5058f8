// The block steps of the plug-in internals. The audio thread runs them for every block; the
// output pump, a timer of the instance loop, runs them in its stead while no block comes. Both
// hold the processing lock meanwhile (the pump only ever tries it). Code here may read and
// write the internals' members, take the processing lock and, around a DSP call, the DSP
// lock; on the audio thread it only tries the parameter and hand-over locks (the pump and the
// initialisation may wait for them). It may not allocate or free memory, touch files, log,
// wait for the GUI or call what does: set-up, state, presets and timers belong in the other
// CAudioPluginInternals*.cpp files.

#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"

#include "Vantry/Audio/Plugin/CAudioPluginInternalsParts.h"
#include "Vantry/Core/CAutoLock.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Vantry::Audio::Plugin {

using InternalsParts::HasInputObjects;
using InternalsParts::kOutputPumpPeriodMs;

namespace {

// Ticks without a block before the pump takes over: 1.5 s.
constexpr int kIdleTicksBeforePump = 1500 / kOutputPumpPeriodMs;

// The factories' changed holders go into the pending set; true when any did.
template <class TFactories, class TItems>
bool CollectItems(TFactories& factories, TItems& items, Containers::IVector<Core::IDirty>& flags)
{
    bool changed = false;
    const int count = std::min(factories.GetCount(), std::min(items.GetCount(), flags.GetCount()));
    for (int i = 0; i < count; ++i)
    {
        auto& factory = factories.GetFactory(i);
        if (!factory.IsChanged())
            continue;
        // Storing references the holder before the replaced one is released.
        items.SetAt(i, factory.GetCurrentItem());
        flags.GetAt(i).SetDirty();
        // The factory lock is the parameter lock, held by the caller.
        factory.ClearChanged();
        changed = true;
    }
    return changed;
}

void FlagAll(Containers::IVector<Core::IDirty>& flags)
{
    for (int i = 0; i < flags.GetCount(); ++i)
        flags.GetAt(i).SetDirty();
}

// With the hand-over lock held: refers each dirty output's factory to the DSP's object.
template <class TFactories, class TValues>
void ReferDirtyOutputs(TFactories& factories, const TValues& values, DSP::IDirtyFlags& dirty)
{
    const int count = std::min(factories.GetCount(), std::min(values.GetCount(), dirty.GetCount()));
    for (int i = 0; i < count; ++i)
    {
        Core::IDirty& flag = dirty.GetAt(i);
        if (!flag.IsDirty())
            continue;
        flag.ClearDirty();
        factories.GetFactory(i).Refer(values.GetAt(i));
    }
}

template <class TFactories>
void NotifyChangedOutputs(TFactories& factories)
{
    for (int i = 0; i < factories.GetCount(); ++i)
        factories.GetFactory(i).NotifyIfChanged();
}

} // namespace

void CAudioPluginInternalsBase::OnOutputRefreshRateChanged()
{
    // Any thread, while blocks run: the clocks' owner applies the rate (GetOutputClock).
    m_RequestedRefreshRate.store(m_StaticSettings.GetDefaultSettings().GetOutputRefreshRate(),
        std::memory_order_relaxed);
    m_bRefreshRateRequested.store(true, std::memory_order_release);
}

void CAudioPluginInternalsBase::ApplyRequestedRefreshRate()
{
    if (m_bRefreshRateRequested.load(std::memory_order_relaxed) &&
        m_bRefreshRateRequested.exchange(false, std::memory_order_acquire))
        SetOutputRefreshRate(m_RequestedRefreshRate.load(std::memory_order_relaxed));
}

DSP::IOutputDataSync& CAudioPluginInternalsBase::GetOutputClock()
{
    ApplyRequestedRefreshRate();
    DSP::IOutputDataSync* pOwn = m_pDSP != nullptr ? m_pDSP->GetOutputDataSync() : nullptr;
    return pOwn != nullptr ? *pOwn : m_OutputClock;
}

void CAudioPluginInternalsBase::SetOutputRefreshRate(double rate)
{
    m_OutputClock.SetRefreshRate(rate);
    LockDSP();
    if (m_pDSP != nullptr)
        if (DSP::IOutputDataSync* pSync = m_pDSP->GetOutputDataSync())
            pSync->SetRefreshRate(rate);
    UnlockDSP();
}

void CAudioPluginInternalsBase::CountDown(int frames)
{
    IPluginParams* pParams = m_Connections.pInputParams;
    std::vector<int32_t>& countdowns = m_MIDIControl.GetGestureCountdowns();
    const int count = static_cast<int>(countdowns.size());
    for (int i = 0; i < count; ++i)
    {
        int32_t& countdown = countdowns[static_cast<size_t>(i)];
        if (countdown <= 0)
            continue;
        countdown -= frames;
        if (countdown <= 0 && pParams != nullptr && i < pParams->GetCount())
            pParams->GetAt(i).EndCapture();
    }
}

void CAudioPluginInternalsBase::CountDownGestures(int frames)
{
    CountDown(frames);
}

void CAudioPluginInternalsBase::BeginBlock()
{
    m_bAudioProcessed.store(true, std::memory_order_release);
    m_ProcessingLock.Lock();
    m_ProcessingLock.SetValue(true);
}

DSP::CFilterPropertiesVariations* CAudioPluginInternalsBase::CollectChanges(const double* const* hostValues)
{
    if (m_pDSP == nullptr)
        return nullptr;
    DSP::CFilterProperties& pending = m_Variations.GetPendingSet();
    bool changed = false;

    // Params: the host's value when given, else the param object's.
    IPluginParams* pParams = m_Connections.pInputParams;
    Containers::IValueVector<double>& values = pending.GetParams();
    Containers::IVector<Core::IDirty>& paramFlags = pending.GetChangeFlags(DSP::kFilterParams);
    const int params = std::min(m_pDSP->GetInputParamInfos().GetCount(), std::min(values.GetCount(), paramFlags.GetCount()));
    if (pParams != nullptr)
    {
        const int available = std::min(params, pParams->GetCount() - 1);
        for (int i = 0; i < available; ++i)
        {
            const double* pHost = hostValues != nullptr ? hostValues[i + 1] : nullptr;
            const double value = pHost != nullptr ? *pHost : pParams->GetAt(i + 1).GetValue();
            // An unordered comparison (NaN) is no difference.
            const double held = values.GetAt(i);
            if (value < held || value > held)
            {
                values.SetAt(i, value);
                paramFlags.GetAt(i).SetDirty();
                changed = true;
            }
        }
    }

    // Input objects: the changed factories' holders, under the (re-entrant) parameter lock.
    if (HasInputObjects(*m_pDSP))
    {
        Core::CAutoLock lock(m_ParameterLock);
        changed |= CollectItems(m_InputStrings, pending.GetStrings(), pending.GetChangeFlags(DSP::kFilterStrings));
        changed |= CollectItems(m_InputCurves, pending.GetCurves(), pending.GetChangeFlags(DSP::kFilterCurves));
        changed |= CollectItems(m_InputSurfaces, pending.GetSurfaces(), pending.GetChangeFlags(DSP::kFilterSurfaces));
        changed |= CollectItems(m_InputCustomProperties, pending.GetCustomProperties(),
            pending.GetChangeFlags(DSP::kFilterCustomProperties));
    }

    if (!m_bFullCollectionDone)
    {
        for (int kind = 0; kind < DSP::kFilterPropertyKindsCount; ++kind)
            FlagAll(pending.GetChangeFlags(kind));
        return &m_Variations;
    }
    return changed ? &m_Variations : nullptr;
}

DSP::CFilterPropertiesVariations* CAudioPluginInternalsBase::CollectBlockChanges(int frames,
    const double* const* hostValues)
{
    DSP::CFilterPropertiesVariations* pResult = nullptr;
    if (m_ParameterLock.TryLock())
    {
        pResult = CollectChanges(hostValues);
        if (pResult != nullptr)
        {
            if (m_bBlockProcessed)
            {
                pResult->GetCurrentSet().ClearChangeFlags();
                pResult->ComputeVariations(frames, &m_MaxSlopes);
            }
            else
            {
                pResult->ApplyChanges(false);
            }
        }
        m_ParameterLock.Unlock();
    }
    if (frames > 0)
        m_bBlockProcessed = true;
    return pResult;
}

void CAudioPluginInternalsBase::LockDSP()
{
    if (m_bUseDSPLock)
        m_DSPLock.Lock();
}

void CAudioPluginInternalsBase::UnlockDSP()
{
    if (m_bUseDSPLock)
        m_DSPLock.Unlock();
}

void CAudioPluginInternalsBase::EndBlock(int frames)
{
    if (m_pDSP == nullptr || m_pDSP->GetOutputDataSync() == nullptr)
        m_OutputClock.AddSamples(frames);
    CountDown(frames);
}

void CAudioPluginInternalsBase::ReleaseBlock()
{
    m_ProcessingLock.Unlock();
    m_bAudioProcessed.store(true, std::memory_order_release);
}

void CAudioPluginInternalsBase::CollectAndApply()
{
    DSP::CFilterPropertiesVariations* pChanges = CollectChanges(nullptr);
    if (pChanges != nullptr)
    {
        m_bFullCollectionDone = true;
        LockDSP();
        m_pDSP->OnParamsChanged(pChanges->GetPending());
        UnlockDSP();
    }
    m_Variations.ApplyChanges(true);
}

void CAudioPluginInternalsBase::ComputeOutputValues()
{
    if (m_pDSP == nullptr)
        return;
    LockDSP();
    m_pDSP->ComputeOutputs();
    UnlockDSP();
}

bool CAudioPluginInternalsBase::HasOutputObjects() const
{
    return m_OutputStrings.GetCount() > 0 || m_OutputCurves.GetCount() > 0 || m_OutputSurfaces.GetCount() > 0 ||
        m_OutputCustomProperties.GetCount() > 0;
}

bool CAudioPluginInternalsBase::HandOverOutputs(bool blocking)
{
    if (m_pDSP == nullptr)
        return true;
    const Containers::IValueVector<double>& privateValues = m_pDSP->GetHandOverParamValues();
    const int privateCount = std::min(m_PrivateOutputParams.GetCount(), privateValues.GetCount());
    for (int i = 0; i < privateCount; ++i)
        m_PrivateOutputParams.GetVector()[i].SetValue(privateValues.GetAt(i));

    if (!HasOutputObjects())
        return true;
    if (blocking)
        m_HandOverLock.Lock();
    else if (!m_HandOverLock.TryLock())
        return false;

    LockDSP();
    m_pDSP->UpdateOutputs();
    ReferDirtyOutputs(m_OutputStrings, m_pDSP->GetOutputStringValues(), m_pDSP->GetOutputStringDirtyFlags());
    ReferDirtyOutputs(m_OutputCurves, m_pDSP->GetOutputCurveValues(), m_pDSP->GetOutputCurveDirtyFlags());
    ReferDirtyOutputs(m_OutputSurfaces, m_pDSP->GetOutputSurfaceValues(), m_pDSP->GetOutputSurfaceDirtyFlags());
    ReferDirtyOutputs(m_OutputCustomProperties, m_pDSP->GetOutputCustomPropertyValues(),
        m_pDSP->GetOutputCustomPropertyDirtyFlags());
    UnlockDSP();
    m_HandOverLock.Unlock();

    NotifyChangedOutputs(m_OutputStrings);
    NotifyChangedOutputs(m_OutputCurves);
    NotifyChangedOutputs(m_OutputSurfaces);
    NotifyChangedOutputs(m_OutputCustomProperties);
    return true;
}

void CAudioPluginInternalsBase::UpdateOutputsWhenDue()
{
    DSP::IOutputDataSync& clock = GetOutputClock();
    if (!clock.IsDue())
    {
        if (m_bHandOverPending)
            m_bHandOverPending = !HandOverOutputs(false);
        return;
    }
    clock.Reset();
    CollectAndApply();
    ComputeOutputValues();
    if (Core::ICommand* pOutputsUpdated = m_pOutputsUpdatedCommand.load(std::memory_order_acquire))
        pOutputsUpdated->Execute();
    m_bHandOverPending = !HandOverOutputs(false);
    if (m_bHandOverPending)
        m_bHandOverPending = !HandOverOutputs(false);
}

void CAudioPluginInternalsBase::OnOutputPump()
{
    if (m_pOutputsUpdatedCommand == nullptr || !m_bInitialised.load(std::memory_order_acquire) || m_bReadingState)
        return;
    if (m_bAudioProcessed.exchange(false, std::memory_order_acq_rel))
    {
        m_IdleTickCount = 0;
        if (m_ProcessingLock.GetValue())
            return;
    }
    else if (m_ProcessingLock.GetValue())
    {
        ++m_IdleTickCount;
        if (m_IdleTickCount >= kIdleTicksBeforePump && m_ProcessingLock.TryLock())
        {
            m_ProcessingLock.SetValue(false);
            m_IdleTickCount = 0;
            m_ProcessingLock.Unlock();
        }
        if (m_ProcessingLock.GetValue())
            return;
    }
    else
    {
        m_IdleTickCount = 0;
    }

    if (!m_ProcessingLock.TryLock())
        return;
    if (m_ProcessingLock.GetValue())
    {
        m_ProcessingLock.Unlock();
        return;
    }
    const int samples = static_cast<int>(std::trunc(m_SampleRate.GetValue() * 0.05));
    if (m_pDSP == nullptr || m_pDSP->GetOutputDataSync() == nullptr)
        m_OutputClock.AddSamples(samples);
    CountDown(samples);
    UpdateOutputsWhenDue();
    m_ProcessingLock.Unlock();
}

} // namespace Vantry::Audio::Plugin
