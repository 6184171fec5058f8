/*
 * Sets the contract between an audio filter and the code that drives it. The driver passes a
 * ProcessingSetup and a sample rate to Prepare, reports property changes through OnParamsChanged,
 * and sends audio, MIDI and transport state as a ProcessBlock to Process or ProcessSilence. Audio
 * and MIDI results go to the targets named in the block. Parameters, strings, curves, surfaces and
 * custom properties come back through getters that pair a list of infos with a list of values, and
 * the clock from GetOutputDataSync tells when outputs are due to be published.
 */
#pragma once

#include "Vantry/Audio/DSP/IAudioStream.h"
#include "Vantry/Containers/IConstValueVector.h"
#include "Vantry/Containers/IValueVector.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/IDirty.h"
#include "Vantry/DataModel/Objects/IConstCurveInfo.h"
#include "Vantry/DataModel/Objects/IConstCustomPropertyInfo.h"
#include "Vantry/DataModel/Objects/IConstParamInfo.h"
#include "Vantry/DataModel/Objects/IConstStringInfo.h"
#include "Vantry/DataModel/Objects/IConstSurfaceInfo.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/IFunction.h"

namespace Vantry::Audio::MIDI {
// Used below only in pointers, references and template arguments, so a forward declaration is
// enough; code that calls into these types must include their headers.
class IConstMIDIEvent;
class IMIDITarget;
} // namespace Vantry::Audio::MIDI

namespace Vantry::Runtime {
class IDynamicObject;
}

namespace Vantry::Serialization {
class ISerializable;
}

namespace Vantry::Audio::DSP {

class IConstFilterProductInfo;
class IConstFilterProperties;
class IConstFilterPropertiesVariations;
// IProcessInfo derives virtually from IIOConfiguration. These declarations don't show that, so
// converting one to the other needs IIOConfiguration.h.
class IIOConfiguration;
class IOutputDataSync;
class IProcessInfo;
class ITransportInfo;

// The preparation of a filter for a format.
struct ProcessingSetup
{
    bool applyDefaults = false;
    int maxBlockSize = 0;
    // Sizes the property variations of the plug-in core; not read by the filter.
    int variationsCount = 1;
    // -1: the process info's own configuration.
    int ioConfigurationIndex = -1;
    // -1: as many as the configuration has.
    int inputChannels = -1;
    int outputChannels = -1;
};

// One processing block.
struct ProcessBlock
{
    // The block frees none of its pointers, and a default-made one holds null in each. Whoever
    // fills it keeps the objects alive for the whole call.
    Containers::IVector<IAudioStream>* pInputs = nullptr;
    // On a non-const stream, GetData () picks the overload that clears the silent flag. Code that
    // only reads samples must go through a const reference, or a silent stream stops being marked
    // as silent.
    Containers::IVector<IAudioStream>* pOutputs = nullptr;
    int sampleCount = 0;
    const IConstFilterPropertiesVariations* pVariations = nullptr;
    const Containers::IConstVector<MIDI::IConstMIDIEvent>* pMIDIInput = nullptr;
    MIDI::IMIDITarget* pMIDIOutput = nullptr;
    const ITransportInfo* pTransportInfo = nullptr;
};

using IConstParamInfos = Containers::IConstVector<DataModel::Objects::IConstParamInfo>;
using IConstStringInfos = Containers::IConstVector<DataModel::Objects::IConstStringInfo>;
using IConstCurveInfos = Containers::IConstVector<DataModel::Objects::IConstCurveInfo>;
using IConstSurfaceInfos = Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>;
using IConstCustomPropertyInfos = Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>;
using IDirtyFlags = Containers::IVector<Core::IDirty>;

// A processing filter as the plug-in core and the bypass manager drive it.
class IFilter
{
public:
    virtual IFilter* Clone() const = 0;
    virtual const IConstFilterProductInfo& GetProductInfo() const = 0;
    virtual void Prepare(const ProcessingSetup& setup, double sampleRate) = 0;
    virtual void Unprepare() = 0;
    virtual const IConstParamInfos& GetInputParamInfos() const = 0;
    virtual const IConstStringInfos& GetInputStringInfos() const = 0;
    virtual const IConstCurveInfos& GetInputCurveInfos() const = 0;
    virtual const IConstSurfaceInfos& GetInputSurfaceInfos() const = 0;
    virtual const IConstCustomPropertyInfos& GetInputCustomPropertyInfos() const = 0;
    virtual void OnParamsChanged(const IConstFilterProperties& properties) = 0;
    virtual const IProcessInfo& GetProcessInfo() const = 0;
    virtual const IIOConfiguration& GetIOConfiguration() const = 0;
    // Negative: endless tail.
    virtual int GetTailSamples() const = 0;
    // The rate is an argument, so latency can be asked for a rate other than the one given to
    // Prepare.
    virtual int GetLatencySamples(double sampleRate) const = 0;
    virtual void Process(const ProcessBlock& block) = 0;
    // True when the filter ran on the silent block.
    virtual bool ProcessSilence(const ProcessBlock& block) = 0;
    virtual void Reset() = 0;
    virtual bool HandlesBypass() const = 0;
    virtual void SetBypass(bool bypass) = 0;
    virtual bool AddsOutputWhenBypassed() const = 0;
    // A pointer, so the type allows null here, unlike the info lists, which are references and
    // must exist even when empty.
    virtual Serialization::ISerializable* GetInternalState() = 0;
    virtual IOutputDataSync* GetOutputDataSync() = 0;
    virtual void ComputeOutputs() = 0;
    virtual void UpdateOutputs() = 0;
    virtual const IConstParamInfos& GetOutputParamInfos() const = 0;
    // Parameter and hand-over values have no dirty flags, unlike the strings, curves, surfaces and
    // custom properties below.
    virtual const Containers::IValueVector<double>& GetOutputParamValues() const = 0;
    virtual const IConstParamInfos& GetHandOverParamInfos() const = 0;
    virtual const Containers::IValueVector<double>& GetHandOverParamValues() const = 0;
    virtual const IConstStringInfos& GetOutputStringInfos() const = 0;
    virtual const Containers::IConstValueVector<const char*>& GetOutputStringValues() const = 0;
    // Returned by non-const reference so that the caller can change the flags, while the string
    // values themselves are read-only.
    virtual IDirtyFlags& GetOutputStringDirtyFlags() = 0;
    virtual const IConstCurveInfos& GetOutputCurveInfos() const = 0;
    virtual const Containers::IConstVector<Math::IFunction>& GetOutputCurveValues() const = 0;
    virtual IDirtyFlags& GetOutputCurveDirtyFlags() = 0;
    virtual const IConstSurfaceInfos& GetOutputSurfaceInfos() const = 0;
    virtual const Containers::IConstVector<Math::IBinaryFunction>& GetOutputSurfaceValues() const = 0;
    virtual IDirtyFlags& GetOutputSurfaceDirtyFlags() = 0;
    virtual const IConstCustomPropertyInfos& GetOutputCustomPropertyInfos() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IDynamicPropertyValue>&
    GetOutputCustomPropertyValues() const = 0;
    virtual IDirtyFlags& GetOutputCustomPropertyDirtyFlags() = 0;
    virtual Runtime::IDynamicObject* GetOptionalObject() = 0;
    virtual int GetOptionalIndex() const = 0;
    // Virtual, so that a filter held as an IFilter pointer, such as a clone, is destroyed as its
    // real type.
    virtual ~IFilter() = default;
};

} // namespace Vantry::Audio::DSP
