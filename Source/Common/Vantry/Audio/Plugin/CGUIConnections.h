/*
 * Declares a record that gathers the pointers a plug-in's GUI side needs and shows them through a
 * read interface. Whoever fills the record assigns the public members directly, while readers
 * holding the interface see only the getters. The getters return what the members hold at that
 * moment, without checks. The format name is the exception: it lives in a private buffer and is
 * set through SetFormatName.
 */
#pragma once

#include "Vantry/Audio/Plugin/IPluginGUIConnections.h"

namespace Vantry::Audio::Plugin {

// The connections record that the internals fill and hand to the plug-in model and the
// GUI object. The entries are plain members, none owned; the empty record holds nulls, an
// empty format name and the options' defaults.
class CGUIConnections : public virtual IPluginGUIConnections
{
public:
    // Size of the buffer in bytes, terminator included.
    static constexpr int kFormatNameSize = 256;

    CGUIConnections();
    // The new record points to the same objects as the other one, so they must outlive both.
    CGUIConnections(const CGUIConnections& other);
    CGUIConnections& operator=(const CGUIConnections& other);
    ~CGUIConnections() override;

    // Reads every entry of the other record once; null empties this one.
    void CopyFrom(const IPluginGUIConnections* pOther);
    // Keeps the first 255 characters; null gives "".
    void SetFormatName(const char* pName);

    // The getters pass on the member as it is, so a caller gets null for an entry that was not
    // filled.
    const DSP::IConstFilterProductInfo* GetProductInfo() const override { return pProductInfo; }
    const DSP::IPackageInfo* GetPackageInfo() const override { return pPackageInfo; }
    const DSP::IProcessInfo* GetProcessInfo() const override { return pProcessInfo; }
    // Points into this record: the text is valid while the record lives and changes with the next
    // SetFormatName or CopyFrom. It is never null.
    const char* GetFormatName() const override { return m_FormatName; }
    // Hands out the value object and not a number, so a reader can come back to the same object
    // later. A const record still gives write access here, since only the pointer is const.
    Core::TIValue<int>* GetConnectedInputsCount() const override { return pConnectedInputsCount; }
    Core::TIValue<int>* GetConnectedOutputsCount() const override { return pConnectedOutputsCount; }
    Core::TIValue<int>* GetInputBussesCount() const override { return pInputBussesCount; }
    Core::TIValue<int>* GetOutputBussesCount() const override { return pOutputBussesCount; }
    IPluginParams* GetInputParams() const override { return pInputParams; }
    const IInputStringFactories* GetInputStrings() const override { return pInputStrings; }
    const IInputCurveFactories* GetInputCurves() const override { return pInputCurves; }
    const IInputSurfaceFactories* GetInputSurfaces() const override { return pInputSurfaces; }
    const IInputCustomPropertyFactories* GetInputCustomProperties() const override
    {
        return pInputCustomProperties;
    }
    IPluginParams* GetOutputParams() const override { return pOutputParams; }
    const IPrivateOutputParams* GetPrivateOutputParams() const override { return pPrivateOutputParams; }
    const IOutputStringFactories* GetOutputStrings() const override { return pOutputStrings; }
    const IOutputCurveFactories* GetOutputCurves() const override { return pOutputCurves; }
    const IOutputSurfaceFactories* GetOutputSurfaces() const override { return pOutputSurfaces; }
    const IOutputCustomPropertyFactories* GetOutputCustomProperties() const override
    {
        return pOutputCustomProperties;
    }
    IAudioPluginModel* GetPluginModel() const override { return pPluginModel; }
    Serialization::ISerializable* GetSerializableInternals() const override { return pSerializableInternals; }
    Serialization::CIncrementalHistoryManager* GetHistoryManager() const override { return pHistoryManager; }
    IMIDIController* GetMIDIController() const override { return pMIDIController; }
    IAudioPluginDefaultSettings* GetDefaultSettings() const override { return pDefaultSettings; }
    Core::TIValue<bool>* GetInputCCFollowsGlobal() const override { return pInputCCFollowsGlobal; }
    Core::TIValue<bool>* GetOutputCCFollowsGlobal() const override { return pOutputCCFollowsGlobal; }
    Core::TIValue<int>* GetProgramChangeChannel() const override { return pProgramChangeChannel; }
    IPresetsManager* GetPresetsManager() const override { return pPresetsManager; }
    const IAudioPluginDataPath* GetFilePaths() const override { return pFilePaths; }
    Core::TIValue<double>* GetSampleRate() const override { return pSampleRate; }
    Core::TIValue<double>* GetMaxBlockSize() const override { return pMaxBlockSize; }
    // Refers to the record's own member, so the reference must not outlive the record.
    const CAudioPluginOptions& GetOptions() const override { return options; }
    Core::ICommand* GetGUIIdleCommand() const override { return pGUIIdleCommand; }
    CAudioCustomPropInitFactory* GetCustomPropInitFactory() const override { return pCustomPropInitFactory; }
    ICustomPropertyFactory* GetCustomPropertyFactory() const override { return pCustomPropertyFactory; }

    // Public so that the entries can be filled one at a time and in any order. Nothing is
    // announced when an entry changes: a reader that fetched a pointer earlier keeps the old one.
    // Each new entry needs its null initializer, since CopyFrom relies on a default record being
    // empty.
    const DSP::IConstFilterProductInfo* pProductInfo = nullptr;
    const DSP::IPackageInfo* pPackageInfo = nullptr;
    const DSP::IProcessInfo* pProcessInfo = nullptr;
    Core::TIValue<int>* pConnectedInputsCount = nullptr;
    Core::TIValue<int>* pConnectedOutputsCount = nullptr;
    Core::TIValue<int>* pInputBussesCount = nullptr;
    Core::TIValue<int>* pOutputBussesCount = nullptr;
    IPluginParams* pInputParams = nullptr;
    const IInputStringFactories* pInputStrings = nullptr;
    const IInputCurveFactories* pInputCurves = nullptr;
    const IInputSurfaceFactories* pInputSurfaces = nullptr;
    const IInputCustomPropertyFactories* pInputCustomProperties = nullptr;
    IPluginParams* pOutputParams = nullptr;
    const IPrivateOutputParams* pPrivateOutputParams = nullptr;
    const IOutputStringFactories* pOutputStrings = nullptr;
    const IOutputCurveFactories* pOutputCurves = nullptr;
    const IOutputSurfaceFactories* pOutputSurfaces = nullptr;
    const IOutputCustomPropertyFactories* pOutputCustomProperties = nullptr;
    IAudioPluginModel* pPluginModel = nullptr;
    Serialization::ISerializable* pSerializableInternals = nullptr;
    Serialization::CIncrementalHistoryManager* pHistoryManager = nullptr;
    IMIDIController* pMIDIController = nullptr;
    IAudioPluginDefaultSettings* pDefaultSettings = nullptr;
    Core::TIValue<bool>* pInputCCFollowsGlobal = nullptr;
    Core::TIValue<bool>* pOutputCCFollowsGlobal = nullptr;
    Core::TIValue<int>* pProgramChangeChannel = nullptr;
    IPresetsManager* pPresetsManager = nullptr;
    const IAudioPluginDataPath* pFilePaths = nullptr;
    Core::TIValue<double>* pSampleRate = nullptr;
    Core::TIValue<double>* pMaxBlockSize = nullptr;
    // Held by value, unlike the pointers around it, so GetOptions has a valid object to return
    // even in an empty record.
    CAudioPluginOptions options;
    Core::ICommand* pGUIIdleCommand = nullptr;
    CAudioCustomPropInitFactory* pCustomPropInitFactory = nullptr;
    ICustomPropertyFactory* pCustomPropertyFactory = nullptr;

private:
    // Private because SetFormatName keeps it terminated within its size; the zero fill makes the
    // name "" from the start.
    char m_FormatName[kFormatNameSize] = {};
};

} // namespace Vantry::Audio::Plugin
