#pragma once

#include <cstdint>

namespace Vantry::AppEngine {
class ISkinModel;
} // namespace Vantry::AppEngine

namespace Vantry::Audio::DSP {
class IProcessInfo;
} // namespace Vantry::Audio::DSP

namespace Vantry::DataModel {
class IConstObjectInfo;
} // namespace Vantry::DataModel

namespace Vantry::Runtime {
class IDynamicObject;
class INamedObjectsFactory;
} // namespace Vantry::Runtime

namespace Vantry::Audio::Plugin {

// The ids under which a custom property value offers its host connections.
inline constexpr const char* kMetadataConnectId = "{0C7CC0AC-17AF-464C-B487-4463DAC47516}";
inline constexpr const char* kPreferencesConnectId = "{E00CA5A9-58FA-4e78-B724-556D1F9F9E2D}";
inline constexpr const char* kSampleRateId = "{574C8AD2-6323-4f69-8F26-2E156B5F914C}";
inline constexpr const char* kAudioInitId = "{8A9E5CCD-CA2F-4624-9AB6-BFC70768FEBE}";
// The id, and the metadata name, of the optional audio-init configuration of a hosted plug-in.
inline constexpr const char* kAudioInitConfigId = "{A0BE585B-1E48-4115-926B-735420DD2024}";
inline constexpr const char* kAudioInitConfigName = "AudioInitConfig";

// The audio settings of the plug-in as a custom property value receives them.
struct SAudioInitRecord
{
    double sampleRate = 0.0;
    int32_t maxBlockSize = 0;
    int32_t connectedInputsCount = 0;
    int32_t connectedOutputsCount = 0;
    int32_t inputBussesCount = 0;
    int32_t outputBussesCount = 0;
};

// Connection to a factory holding the metadata of the object that holds the value.
class IMetadataConnect
{
public:
    virtual void Connect(const Runtime::INamedObjectsFactory* pMetadata) = 0;
    virtual void Disconnect() = 0;
    virtual ~IMetadataConnect() = default;
};

// Connection to a factory that makes proxies of the plug-in model's objects.
class IPreferencesConnect
{
public:
    virtual void Connect(const Runtime::INamedObjectsFactory* pObjects) = 0;
    virtual void Disconnect() = 0;
    virtual ~IPreferencesConnect() = default;
};

class ISampleRate
{
public:
    virtual void SetSampleRate(double sampleRate) = 0;
    virtual double GetSampleRate() const = 0;
    virtual ~ISampleRate() = default;
};

class IAudioInit
{
public:
    virtual void SetAudioInit(const SAudioInitRecord& record) = 0;
    virtual ~IAudioInit() = default;
};

// Turns the host's audio settings into those a hosted processor is set up with.
class IAudioInitConfig
{
public:
    virtual SAudioInitRecord GetInitInfo(const DSP::IProcessInfo& processInfo, const SAudioInitRecord& hostInfo) = 0;
    virtual ~IAudioInitConfig() = default;
};

// Connects a newly made custom property value to its host; every argument but the target
// may be null, and an interface the target does not offer is skipped.
void ExposeHostObjects(Runtime::IDynamicObject& target, const DataModel::IConstObjectInfo* pInfo,
    const Runtime::INamedObjectsFactory* pPreferences, const SAudioInitRecord* pAudio);

// The same with the objects of the model, reached through proxies that call into the
// model's thread; the proxy factory lives for the call only.
void ExposeHostObjectsThroughMTProxy(Runtime::IDynamicObject& target, const DataModel::IConstObjectInfo* pInfo,
    AppEngine::ISkinModel* pModel, const SAudioInitRecord* pAudio);

} // namespace Vantry::Audio::Plugin
