/*
 * Gathers pointers to the parts of one plug-in instance behind a single interface, so that model
 * loading and object export need no knowledge of the hosted format. The getters are const, but
 * many return pointers to writable objects, so holding a const record still allows values and
 * settings to be changed. The model loader turns its counts and texts into skin constants; the
 * exporter wraps its values, params and factories in timer proxies and registers them in a skin
 * model. The collections are walked by index and the index becomes part of the model id, so their
 * order is part of what skin documents rely on.
 */
#pragma once

#include "Vantry/Audio/Plugin/CAudioPluginOptions.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/TIValue.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TICaptureObject.h"
#include "Vantry/DataModel/TICaptureObjectFactory.h"
#include "Vantry/DataModel/TIConstCaptureObjectFactory.h"

namespace Vantry::Core {
class ICommand;
} // namespace Vantry::Core

namespace Vantry::Serialization {
class ISerializable;
class CIncrementalHistoryManager;
} // namespace Vantry::Serialization

namespace Vantry::Audio::DSP {
class IConstFilterProductInfo;
class IPackageInfo;
class IProcessInfo;
} // namespace Vantry::Audio::DSP

namespace Vantry::Audio::Plugin {

class IAudioPluginModel;
class IMIDIController;
class IAudioPluginDefaultSettings;
class IAudioPluginDataPath;
class IPresetsManager;
class CAudioCustomPropInitFactory;
class ICustomPropertyFactory;

// The params of the format adapter as the internals see them, in plug-in param order.
using IPluginParams = Containers::IVector<DataModel::TICaptureObject<double, DataModel::Objects::IConstParamInfo>>;

// The input factories of one kind, writable.
template <class IConstXInfo>
using TIInputFactories = Containers::IConstVector<
    DataModel::TICaptureObjectFactory<typename DataModel::TCaptureKind<IConstXInfo>::Value, IConstXInfo>>;

// The output factories of one kind, read-only.
template <class IConstXInfo>
using TIOutputFactories = Containers::IConstVector<
    DataModel::TIConstCaptureObjectFactory<typename DataModel::TCaptureKind<IConstXInfo>::Value, IConstXInfo>>;

using IInputStringFactories = TIInputFactories<DataModel::Objects::IConstStringInfo>;
using IInputCurveFactories = TIInputFactories<DataModel::Objects::IConstCurveInfo>;
using IInputSurfaceFactories = TIInputFactories<DataModel::Objects::IConstSurfaceInfo>;
using IInputCustomPropertyFactories = TIInputFactories<DataModel::Objects::IConstCustomPropertyInfo>;
using IOutputStringFactories = TIOutputFactories<DataModel::Objects::IConstStringInfo>;
using IOutputCurveFactories = TIOutputFactories<DataModel::Objects::IConstCurveInfo>;
using IOutputSurfaceFactories = TIOutputFactories<DataModel::Objects::IConstSurfaceInfo>;
using IOutputCustomPropertyFactories = TIOutputFactories<DataModel::Objects::IConstCustomPropertyInfo>;
using IPrivateOutputParams =
    Containers::IConstVector<DataModel::TICaptureObject<double, DataModel::Objects::IConstParamInfo>>;

// Everything the plug-in model and the GUI object see of one instance's internals, in the
// order of the record's entries. An entry that the instance does not have is null.
class IPluginGUIConnections
{
public:
    virtual const DSP::IConstFilterProductInfo* GetProductInfo() const = 0;
    virtual const DSP::IPackageInfo* GetPackageInfo() const = 0;
    // Its input and output infos give the channel count constants and the upper limits of the
    // connected channel and bus params; when null, those limits become INT_MAX.
    virtual const DSP::IProcessInfo* GetProcessInfo() const = 0;
    // Never null; at most 255 characters.
    virtual const char* GetFormatName() const = 0;
    // The current number of connected channels, which is separate from the number of channels
    // described by GetProcessInfo.
    virtual Core::TIValue<int>* GetConnectedInputsCount() const = 0;
    virtual Core::TIValue<int>* GetConnectedOutputsCount() const = 0;
    virtual Core::TIValue<int>* GetInputBussesCount() const = 0;
    virtual Core::TIValue<int>* GetOutputBussesCount() const = 0;
    // The position is the number in "dsp.input%d" and also pairs a param with the MIDI input
    // setting at the same index, so a change of order must be made in both collections.
    virtual IPluginParams* GetInputParams() const = 0;
    // The collection is read-only, although its element type is the writable factory; the exporter
    // casts the const away from an element to build a writable proxy.
    virtual const IInputStringFactories* GetInputStrings() const = 0;
    virtual const IInputCurveFactories* GetInputCurves() const = 0;
    virtual const IInputSurfaceFactories* GetInputSurfaces() const = 0;
    virtual const IInputCustomPropertyFactories* GetInputCustomProperties() const = 0;
    // Paired by index with the MIDI output settings, like the input params with theirs, but
    // exported to the model as read-only params.
    virtual IPluginParams* GetOutputParams() const = 0;
    // Exported under "dsp.private_output%d", with numbering of its own that starts at 0, and
    // without MIDI settings.
    virtual const IPrivateOutputParams* GetPrivateOutputParams() const = 0;
    virtual const IOutputStringFactories* GetOutputStrings() const = 0;
    virtual const IOutputCurveFactories* GetOutputCurves() const = 0;
    virtual const IOutputSurfaceFactories* GetOutputSurfaces() const = 0;
    virtual const IOutputCustomPropertyFactories* GetOutputCustomProperties() const = 0;
    virtual IAudioPluginModel* GetPluginModel() const = 0;
    virtual Serialization::ISerializable* GetSerializableInternals() const = 0;
    virtual Serialization::CIncrementalHistoryManager* GetHistoryManager() const = 0;
    // When null, the export creates neither the last-message objects nor the params of the
    // controller settings.
    virtual IMIDIController* GetMIDIController() const = 0;
    virtual IAudioPluginDefaultSettings* GetDefaultSettings() const = 0;
    virtual Core::TIValue<bool>* GetInputCCFollowsGlobal() const = 0;
    virtual Core::TIValue<bool>* GetOutputCCFollowsGlobal() const = 0;
    virtual Core::TIValue<int>* GetProgramChangeChannel() const = 0;
    virtual IPresetsManager* GetPresetsManager() const = 0;
    // When null, the loader adds no include roots and defines no path constants.
    virtual const IAudioPluginDataPath* GetFilePaths() const = 0;
    // Both this and the maximum block size are double values, unlike the int channel and bus
    // counts.
    virtual Core::TIValue<double>* GetSampleRate() const = 0;
    virtual Core::TIValue<double>* GetMaxBlockSize() const = 0;
    // A reference, so an implementation must have options to return even where its other entries
    // are null.
    virtual const CAudioPluginOptions& GetOptions() const = 0;
    virtual Core::ICommand* GetGUIIdleCommand() const = 0;
    virtual CAudioCustomPropInitFactory* GetCustomPropInitFactory() const = 0;
    // Asked for a new property on an export that admits "dsp.state"; null leaves that id out.
    virtual ICustomPropertyFactory* GetCustomPropertyFactory() const = 0;
    virtual ~IPluginGUIConnections() = default;
};

} // namespace Vantry::Audio::Plugin
