/*
 * Gives a derived filter ready answers for much of the IFilter interface, so that it overrides
 * only the hooks it needs. The public description getters return the member collections as const
 * interfaces, while protected accessors hand out many of the same collections for writing; what a
 * derived class fills in is therefore visible to callers at once. OnPrepare leads to Setup and
 * Reset to ResetState, which are the places for allocation and for clearing state. Tail, latency
 * and the bypass flag are plain stored values that the filter or its host sets and others read
 * back. Since there is no lock, changes to them must not run alongside a block.
 */
#pragma once

#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Core/TNCDynamicVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Objects/CCurveInfo.h"
#include "Vantry/DataModel/Objects/CCustomPropertyInfo.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/CSurfaceInfo.h"

#include <cstdint>

namespace Vantry::Audio::DSP {

// Descriptions owned by a filter, refilled by copying (the descriptions do not assign).
template <class C, class I>
using TFilterInfoCollection = CoreUtilities::TDynamicCollection<C, I, Containers::IConstVector<I>,
    Core::TNCDynamicVector<C, Core::CStepGrowthStrategy>>;

// The abstract base of every filter: format, the descriptions of its objects, preparation and
// the two block paths, with silent blocks skipped once the tail has passed; empty containers
// for every kind of output a derived filter does not produce. It holds no lock.
class CBaseCoreDSPFilter : public virtual IFilter
{
public:
    CBaseCoreDSPFilter();
    // A filter is duplicated through the protected copy constructor only; assigning over a live
    // one is ruled out.
    CBaseCoreDSPFilter& operator=(const CBaseCoreDSPFilter&) = delete;

    void Prepare(const ProcessingSetup& setup, double sampleRate) override;
    // Nothing is released here. A filter that allocates in Setup and wants to give the memory back
    // between runs overrides this.
    void Unprepare() override {}
    // The reference is to the member itself, so it lives as long as the filter and shows later
    // changes made through GetInputParams or SetInputParamInfos.
    const IConstParamInfos& GetInputParamInfos() const override { return m_InputParamInfos; }
    const IConstStringInfos& GetInputStringInfos() const override { return m_InputStringInfos; }
    const IConstCurveInfos& GetInputCurveInfos() const override { return m_InputCurveInfos; }
    const IConstSurfaceInfos& GetInputSurfaceInfos() const override { return m_InputSurfaceInfos; }
    const IConstCustomPropertyInfos& GetInputCustomPropertyInfos() const override
    {
        return m_InputCustomPropertyInfos;
    }
    void OnParamsChanged(const IConstFilterProperties& properties) override;
    const IIOConfiguration& GetIOConfiguration() const override;
    int GetTailSamples() const override { return m_TailSamples; }
    // The sample rate argument is ignored and the stored count returned. A latency that is fixed
    // in time differs per rate, for example 5 ms is 240 samples at 48000 Hz but 480 at 96000 Hz,
    // so such a filter must store a new count for each rate or override this.
    int GetLatencySamples(double) const override { return m_LatencySamples; }
    void Process(const ProcessBlock& block) override;
    bool ProcessSilence(const ProcessBlock& block) override;
    // Touches nothing but what ResetState clears; the count of silent samples is private and keeps
    // its value.
    void Reset() override { ResetState(); }
    // With false, CFilterBypassManagerBase does the fade between filter and dry signal. A filter
    // that answers true receives its blocks unaltered and has to do the switch itself from the
    // flag given to SetBypass.
    bool HandlesBypass() const override { return false; }
    // Only stores the flag for IsBypassed. An override that does not call this version leaves
    // IsBypassed at its old value.
    void SetBypass(bool bypass) override { m_bBypass = bypass; }
    // With false, the bypass manager drops whatever the filter renders once it is fully bypassed.
    // True makes the manager add that output on top of the dry signal, during the ramp as well.
    bool AddsOutputWhenBypassed() const override { return false; }
    // Null stands for a filter without internal state, so a caller has to test the pointer before
    // using it.
    Serialization::ISerializable* GetInternalState() override { return nullptr; }
    IOutputDataSync* GetOutputDataSync() override { return nullptr; }
    void ComputeOutputs() override;
    void UpdateOutputs() override {}
    const IConstParamInfos& GetOutputParamInfos() const override { return m_OutputParamInfos; }
    const Containers::IValueVector<double>& GetOutputParamValues() const override;
    const IConstParamInfos& GetHandOverParamInfos() const override { return m_HandOverParamInfos; }
    const Containers::IValueVector<double>& GetHandOverParamValues() const override;
    const IConstStringInfos& GetOutputStringInfos() const override { return m_OutputStringInfos; }
    const Containers::IConstValueVector<const char*>& GetOutputStringValues() const override;
    IDirtyFlags& GetOutputStringDirtyFlags() override;
    const IConstCurveInfos& GetOutputCurveInfos() const override { return m_OutputCurveInfos; }
    const Containers::IConstVector<Math::IFunction>& GetOutputCurveValues() const override;
    IDirtyFlags& GetOutputCurveDirtyFlags() override;
    const IConstSurfaceInfos& GetOutputSurfaceInfos() const override { return m_OutputSurfaceInfos; }
    const Containers::IConstVector<Math::IBinaryFunction>& GetOutputSurfaceValues() const override;
    IDirtyFlags& GetOutputSurfaceDirtyFlags() override;
    const IConstCustomPropertyInfos& GetOutputCustomPropertyInfos() const override
    {
        return m_OutputCustomPropertyInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IDynamicPropertyValue>&
    GetOutputCustomPropertyValues() const override;
    IDirtyFlags& GetOutputCustomPropertyDirtyFlags() override;
    Runtime::IDynamicObject* GetOptionalObject() override { return nullptr; }
    // Goes with the null optional object: -1 can not be an index into a collection.
    int GetOptionalIndex() const override { return -1; }
    ~CBaseCoreDSPFilter() override;

    // This hook and the three after it are empty, so an override has no base work to call.
    virtual void OnParamValuesChanged(const Containers::IConstValueVector<double>&) {}
    virtual void OnSamplesSkipped(int) {}
    virtual void OnComputeOutputs() {}
    virtual void OnOutputsComputed() {}
    // Virtual so that a derived filter can choose the configuration itself; the stored index
    // starts at -1, before one is chosen.
    virtual int GetIOConfigurationIndex() const { return m_IOConfigurationIndex; }
    // Forwards to Setup.
    virtual void OnPrepare(const ProcessingSetup& setup, bool changed) { Setup(setup, changed); }
    // (Re)allocates for the new format; changed tells whether the format really changed.
    virtual void Setup(const ProcessingSetup&, bool) {}
    // Reset ends here. Override this to clear delay lines, envelopes and other history that must
    // not leak into the next signal.
    virtual void ResetState() {}
    // The derived filter's block work.
    virtual void ProcessWithSync(const ProcessBlock&) {}
    // True keeps silent blocks from being skipped.
    virtual bool MustProcessSilence() const { return false; }
    // True keeps silent blocks that carry MIDI events from being skipped.
    virtual bool ReceivesMIDI() const { return false; }
    virtual void OnProcessStreams(const Containers::IVector<IAudioStream>&, Containers::IVector<IAudioStream>&, int,
        const IConstFilterPropertiesVariations*)
    {
    }

    double GetSampleRate() const { return m_SampleRate; }
    int GetMaxBlockSize() const { return m_MaxBlockSize; }
    int GetInputChannelsCount() const { return m_InputChannels; }
    int GetOutputChannelsCount() const { return m_OutputChannels; }
    bool IsBypassed() const { return m_bBypass; }
    int64_t GetSilentSamplesCount() const { return m_SilentSamples; }

protected:
    // Copies the format, the state of the silence skip and every description, for Clone.
    CBaseCoreDSPFilter(const CBaseCoreDSPFilter& other);

    // Resize collection 1 (or 9) to the given descriptions and copy each one.
    void SetInputParamInfos(const IConstParamInfos& infos);
    void SetOutputCurveInfos(const IConstCurveInfos& infos);

    // The count is in samples, so a tail that is fixed in time has to be set again when the sample
    // rate changes.
    void SetTailSamples(int samples) { m_TailSamples = samples; }
    // The bypass manager asks for the latency on each block it crossfades or delays, so a new
    // value changes the length of its dry delay from the next block on.
    void SetLatencySamples(int samples) { m_LatencySamples = samples; }

    TFilterInfoCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo>& GetInputParams()
    {
        return m_InputParamInfos;
    }
    TFilterInfoCollection<DataModel::Objects::CStringInfo, DataModel::Objects::IConstStringInfo>& GetInputStrings()
    {
        return m_InputStringInfos;
    }
    TFilterInfoCollection<DataModel::Objects::CCurveInfo, DataModel::Objects::IConstCurveInfo>& GetInputCurves()
    {
        return m_InputCurveInfos;
    }
    TFilterInfoCollection<DataModel::Objects::CSurfaceInfo, DataModel::Objects::IConstSurfaceInfo>& GetInputSurfaces()
    {
        return m_InputSurfaceInfos;
    }
    TFilterInfoCollection<DataModel::Objects::CCustomPropertyInfo, DataModel::Objects::IConstCustomPropertyInfo>&
    GetInputCustomProperties()
    {
        return m_InputCustomPropertyInfos;
    }
    // Derived classes get no such accessor for hand-over params, output strings, output surfaces
    // or output custom properties; a filter that has those overrides the public getters.
    TFilterInfoCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo>& GetOutputParams()
    {
        return m_OutputParamInfos;
    }
    TFilterInfoCollection<DataModel::Objects::CCurveInfo, DataModel::Objects::IConstCurveInfo>& GetOutputCurves()
    {
        return m_OutputCurveInfos;
    }

private:
    // Stays 0.0 until a format is set, so a derived filter must not divide by GetSampleRate before
    // that.
    double m_SampleRate = 0.0;
    int m_TailSamples = 0;
    int m_LatencySamples = 0;
    bool m_bBypass = false;
    int m_InputChannels = 0;
    int m_OutputChannels = 0;
    TFilterInfoCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo> m_InputParamInfos;
    TFilterInfoCollection<DataModel::Objects::CStringInfo, DataModel::Objects::IConstStringInfo> m_InputStringInfos;
    TFilterInfoCollection<DataModel::Objects::CCurveInfo, DataModel::Objects::IConstCurveInfo> m_InputCurveInfos;
    TFilterInfoCollection<DataModel::Objects::CSurfaceInfo, DataModel::Objects::IConstSurfaceInfo> m_InputSurfaceInfos;
    TFilterInfoCollection<DataModel::Objects::CCustomPropertyInfo, DataModel::Objects::IConstCustomPropertyInfo>
        m_InputCustomPropertyInfos;
    TFilterInfoCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo> m_OutputParamInfos;
    TFilterInfoCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo> m_HandOverParamInfos;
    TFilterInfoCollection<DataModel::Objects::CStringInfo, DataModel::Objects::IConstStringInfo> m_OutputStringInfos;
    TFilterInfoCollection<DataModel::Objects::CCurveInfo, DataModel::Objects::IConstCurveInfo> m_OutputCurveInfos;
    TFilterInfoCollection<DataModel::Objects::CSurfaceInfo, DataModel::Objects::IConstSurfaceInfo> m_OutputSurfaceInfos;
    TFilterInfoCollection<DataModel::Objects::CCustomPropertyInfo, DataModel::Objects::IConstCustomPropertyInfo>
        m_OutputCustomPropertyInfos;
    // 64 bits wide because a long silence outgrows an int: at 48000 Hz, 2^31 samples are reached
    // after about 12.4 hours.
    int64_t m_SilentSamples = 0;
    bool m_bInputSeen = false;
    int m_IOConfigurationIndex = -1;
    int m_MaxBlockSize = 0;
};

} // namespace Vantry::Audio::DSP
