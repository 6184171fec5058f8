/*
 * Supplies the common behaviour of a DSP filter: it stores the processing setup, feeds blocks of
 * sound or silence to the filter's hooks and answers for absent outputs with shared empty
 * containers. Prepare comes first and resets the run state. After that Process and ProcessSilence
 * share m_SilentSamples and m_bInputSeen, which tell whether the tail has run out and a silent
 * block can be skipped. Parameter changes go through OnParamsChanged both when defaults are
 * applied and when a block is skipped.
 */
#include "Vantry/Audio/DSP/CBaseCoreDSPFilter.h"

#include "Vantry/Audio/DSP/AudioStreamOperations.h"
#include "Vantry/Audio/DSP/CEmptyStreams.h"
#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/DSP/CParamsValues.h"
#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/Containers/TCollection.h"

#include <limits>

namespace Vantry::Audio::DSP {

namespace {

// The empty text vector of filters without output strings.
class CEmptyTextVector : public virtual Containers::IConstValueVector<const char*>
{
public:
    int GetCount() const override { return 0; }
    const char* GetAt(int) const override { return ""; }
};

using CEmptyDirtyFlags = CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty, IDirtyFlags>;

// The process-wide empty output containers: made on first use, never changed.
struct SEmptyOutputs
{
    CParamsValues outputParams;
    CParamsValues handOverParams;
    CEmptyTextVector strings;
    Containers::TCollection<Math::IFunction> curves;
    Containers::TCollection<Math::IBinaryFunction> surfaces;
    Containers::TCollection<DataModel::Objects::IDynamicPropertyValue> customProperties;
    CEmptyDirtyFlags stringFlags;
    CEmptyDirtyFlags curveFlags;
    CEmptyDirtyFlags surfaceFlags;
    CEmptyDirtyFlags customPropertyFlags;
};

SEmptyOutputs& EmptyOutputs()
{
    // A local static is constructed once, even if several threads arrive here together.
    static SEmptyOutputs s_Outputs;
    return s_Outputs;
}

template <class C, class I>
void CopyInfos(TFilterInfoCollection<C, I>& collection, const Containers::IConstVector<I>& infos)
{
    auto& vector = collection.GetVector();
    // The collection takes the source's count first, so that every index written below exists and
    // surplus old entries are gone.
    vector.SetSize(infos.GetCount(), true);
    for (int i = 0; i < infos.GetCount(); ++i)
        vector[i].CopyFrom(infos.GetAt(i));
}

int ClampChannels(int requested, int available)
{
    // A negative or excessive request means all channels: with 2 available, -1 and 6 both give 2,
    // while 0 stays 0.
    if (requested < 0 || requested > available)
        return available;
    return requested;
}

bool HasMIDIEvents(const ProcessBlock& block)
{
    return block.pMIDIInput && block.pMIDIInput->GetCount() > 0;
}

} // namespace

CBaseCoreDSPFilter::CBaseCoreDSPFilter()
{
    // Builds the shared containers now, so that the output getters later find them ready.
    EmptyOutputs();
}

// The run state is copied along with the setup, so the copy goes on counting silence from where
// the source stands. The info collections start empty and are filled entry by entry in the body.
CBaseCoreDSPFilter::CBaseCoreDSPFilter(const CBaseCoreDSPFilter& other)
    : m_SampleRate(other.m_SampleRate)
    , m_TailSamples(other.m_TailSamples)
    , m_LatencySamples(other.m_LatencySamples)
    , m_bBypass(other.m_bBypass)
    , m_InputChannels(other.m_InputChannels)
    , m_OutputChannels(other.m_OutputChannels)
    , m_SilentSamples(other.m_SilentSamples)
    , m_bInputSeen(other.m_bInputSeen)
    , m_IOConfigurationIndex(other.m_IOConfigurationIndex)
    , m_MaxBlockSize(other.m_MaxBlockSize)
{
    EmptyOutputs();
    CopyInfos(m_InputParamInfos, other.m_InputParamInfos);
    CopyInfos(m_InputStringInfos, other.m_InputStringInfos);
    CopyInfos(m_InputCurveInfos, other.m_InputCurveInfos);
    CopyInfos(m_InputSurfaceInfos, other.m_InputSurfaceInfos);
    CopyInfos(m_InputCustomPropertyInfos, other.m_InputCustomPropertyInfos);
    CopyInfos(m_OutputParamInfos, other.m_OutputParamInfos);
    CopyInfos(m_HandOverParamInfos, other.m_HandOverParamInfos);
    CopyInfos(m_OutputStringInfos, other.m_OutputStringInfos);
    CopyInfos(m_OutputCurveInfos, other.m_OutputCurveInfos);
    CopyInfos(m_OutputSurfaceInfos, other.m_OutputSurfaceInfos);
    CopyInfos(m_OutputCustomPropertyInfos, other.m_OutputCustomPropertyInfos);
}

CBaseCoreDSPFilter::~CBaseCoreDSPFilter() = default;

void CBaseCoreDSPFilter::Prepare(const ProcessingSetup& setup, double sampleRate)
{
    // The old values are saved before anything is overwritten, because the comparison below
    // decides what OnPrepare is told.
    const double oldSampleRate = m_SampleRate;
    const int oldIndex = m_IOConfigurationIndex;
    const int oldInputs = m_InputChannels;
    const int oldOutputs = m_OutputChannels;
    const int oldMaxBlockSize = m_MaxBlockSize;

    // The index must be stored first: GetIOConfiguration looks the configuration up by this
    // member, and the channel limits come from the result.
    m_IOConfigurationIndex = setup.ioConfigurationIndex;
    const IIOConfiguration& configuration = GetIOConfiguration();
    m_InputChannels = ClampChannels(setup.inputChannels, configuration.GetInputInfos().GetCount());
    m_OutputChannels = ClampChannels(setup.outputChannels, configuration.GetOutputInfos().GetCount());
    m_SampleRate = sampleRate;
    m_MaxBlockSize = setup.maxBlockSize;

    // Written as a negated equality, so a NaN sample rate counts as a change.
    const bool changed = !(oldSampleRate == m_SampleRate && oldIndex == m_IOConfigurationIndex
        && oldInputs == m_InputChannels && oldOutputs == m_OutputChannels && oldMaxBlockSize == m_MaxBlockSize);
    OnPrepare(setup, changed);

    // Defaults arrive after OnPrepare, when the new rate and channel counts are in place, and
    // before ResetState, which thus runs with the default parameters applied.
    if (setup.applyDefaults) {
        CFilterProperties defaults;
        defaults.ResetToFilterDefaults(*this);
        OnParamsChanged(defaults);
    }
    m_SilentSamples = 0;
    // Until a block with input arrives there is no tail to play out, so silence may be skipped
    // from the start.
    m_bInputSeen = false;
    ResetState();
}

void CBaseCoreDSPFilter::OnParamsChanged(const IConstFilterProperties& properties)
{
    // Only plain parameter values are passed on here; a change of another kind alone does not
    // reach OnParamValuesChanged.
    if (HasPropertyChangesOfKind(properties, kFilterParams))
        OnParamValuesChanged(properties.GetParams());
}

const IIOConfiguration& CBaseCoreDSPFilter::GetIOConfiguration() const
{
    return DSP::GetIOConfiguration(GetProcessInfo(), m_IOConfigurationIndex);
}

void CBaseCoreDSPFilter::Process(const ProcessBlock& block)
{
    m_SilentSamples = 0;
    // A block of zero samples does not count as input.
    m_bInputSeen = m_bInputSeen || block.sampleCount > 0;
    // Missing streams skip only the audio hook; ProcessWithSync still gets the block.
    if (block.pInputs && block.pOutputs)
        OnProcessStreams(*block.pInputs, *block.pOutputs, block.sampleCount, block.pVariations);
    ProcessWithSync(block);
}

bool CBaseCoreDSPFilter::ProcessSilence(const ProcessBlock& block)
{
    // A filter without outputs gets an empty, non-null vector and is still fed silence.
    if (!block.pOutputs)
        return false;
    const int tail = GetTailSamples();
    // Skipping needs a known tail (not negative) that has run out, or no input so far. With a tail
    // of 1000 and blocks of 512, the counter stands at 0, 512 and 1024 before the first three
    // silent blocks: two are processed and the third is skipped. Waiting MIDI events keep a filter
    // that receives MIDI running.
    const bool skip = tail >= 0 && (m_SilentSamples >= tail || !m_bInputSeen) && !MustProcessSilence()
        && !(ReceivesMIDI() && HasMIDIEvents(block));
    const int64_t samples = block.sampleCount > 0 ? block.sampleCount : 0;
    // Tested by subtraction, since the sum itself would overflow a signed integer. On overflow the
    // counter simply keeps its value, which is already huge.
    const bool overflows = m_SilentSamples > std::numeric_limits<int64_t>::max() - samples;
    if (skip) {
        // A skipped block must still move the parameters on: the current values go in before
        // OnSamplesSkipped and the pending ones after it, so the next block starts from the latest
        // values.
        if (block.pVariations)
            OnParamsChanged(block.pVariations->GetCurrent());
        OnSamplesSkipped(block.sampleCount);
        ClearAudioStreams(*block.pOutputs);
        if (!overflows)
            m_SilentSamples += samples;
        if (block.pVariations)
            OnParamsChanged(block.pVariations->GetPending());
        return false;
    }
    // The skip decision above used the count before this block, so the block that completes the
    // tail is still processed.
    if (!overflows)
        m_SilentSamples += samples;
    // The inputs are replaced by silent streams, as many as the configuration lists, which can be
    // more than m_InputChannels.
    CEmptyStreams silence(GetIOConfiguration().GetInputInfos().GetCount(), block.sampleCount);
    OnProcessStreams(silence, *block.pOutputs, block.sampleCount, block.pVariations);
    // The block is const, so a copy carries the silent inputs to ProcessWithSync. They live on
    // this stack frame and must not be kept beyond the call.
    ProcessBlock silentBlock = block;
    silentBlock.pInputs = &silence;
    ProcessWithSync(silentBlock);
    return true;
}

void CBaseCoreDSPFilter::ComputeOutputs()
{
    // The order matters to the hooks: OnOutputsComputed runs when OnComputeOutputs has finished.
    OnComputeOutputs();
    OnOutputsComputed();
}

const Containers::IValueVector<double>& CBaseCoreDSPFilter::GetOutputParamValues() const
{
    return EmptyOutputs().outputParams;
}

const Containers::IValueVector<double>& CBaseCoreDSPFilter::GetHandOverParamValues() const
{
    return EmptyOutputs().handOverParams;
}

const Containers::IConstValueVector<const char*>& CBaseCoreDSPFilter::GetOutputStringValues() const
{
    return EmptyOutputs().strings;
}

// The reference is writable, but the object behind it is shared across the process, so nothing
// specific to one filter may be stored in it.
IDirtyFlags& CBaseCoreDSPFilter::GetOutputStringDirtyFlags()
{
    return EmptyOutputs().stringFlags;
}

const Containers::IConstVector<Math::IFunction>& CBaseCoreDSPFilter::GetOutputCurveValues() const
{
    return EmptyOutputs().curves;
}

IDirtyFlags& CBaseCoreDSPFilter::GetOutputCurveDirtyFlags()
{
    return EmptyOutputs().curveFlags;
}

const Containers::IConstVector<Math::IBinaryFunction>& CBaseCoreDSPFilter::GetOutputSurfaceValues() const
{
    return EmptyOutputs().surfaces;
}

IDirtyFlags& CBaseCoreDSPFilter::GetOutputSurfaceDirtyFlags()
{
    return EmptyOutputs().surfaceFlags;
}

const Containers::IConstVector<DataModel::Objects::IDynamicPropertyValue>&
CBaseCoreDSPFilter::GetOutputCustomPropertyValues() const
{
    return EmptyOutputs().customProperties;
}

IDirtyFlags& CBaseCoreDSPFilter::GetOutputCustomPropertyDirtyFlags()
{
    return EmptyOutputs().customPropertyFlags;
}

// Replaces the former infos completely, count included.
void CBaseCoreDSPFilter::SetInputParamInfos(const IConstParamInfos& infos)
{
    CopyInfos(m_InputParamInfos, infos);
}

void CBaseCoreDSPFilter::SetOutputCurveInfos(const IConstCurveInfos& infos)
{
    CopyInfos(m_OutputCurveInfos, infos);
}

} // namespace Vantry::Audio::DSP
