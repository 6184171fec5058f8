/*
 * Gives hosting tests plug-ins, values and configurations whose treatment by the host can be read
 * afterwards. A CCountingPlugin contains a CRecordingProcessor, so set-ups made through the
 * plug-in land in a list that a test reads through GetRecorder while the plug-in lives; its
 * destruction lands in a counter that must outlive it. CTestPluginValue is the value to which such
 * a plug-in is attached, and InitInfo builds the settings handed over. CConfigMetadata makes
 * CBlockSizeConfig objects, each with its own block size, so a recorded set-up can show which
 * configuration shaped it.
 */
#pragma once

// Fakes of the hosting tests: a hosted plug-in that records its destruction, a processor that
// records its set-ups, a concrete plug-in property value over the common base, and a metadata
// factory that makes an "AudioInitConfig" object.

#include "Vantry/Audio/DSP/CIOConfiguration.h"
#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/HostConnections.h"
#include "Vantry/Audio/Plugin/IAudioPlugin.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Audio/PluginHost/CAudioPluginPropertyValue.h"
#include "Vantry/Runtime/INamedObjectsFactory.h"
#include "Vantry/System/IFileLoader.h"
#include "Vantry/System/IFileSaver.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace PluginHostTest {

namespace Plugin = Vantry::Audio::Plugin;
namespace PluginHost = Vantry::Audio::PluginHost;
namespace DSP = Vantry::Audio::DSP;

// A collection without elements.
template <class I>
class TNoElements : public virtual Vantry::Containers::IVector<I>
{
public:
    // With a count of 0 no index is valid, so both GetAt overloads end the program instead of
    // inventing an element to return.
    int GetCount() const override { return 0; }
    const I& GetAt(int) const override { std::abort(); }
    I& GetAt(int) override { std::abort(); }
};

struct SSetupCall
{
    // Held by value, so the entry stays readable after the caller's setup object is gone.
    DSP::ProcessingSetup setup;
    double sampleRate = 0.0;
};

struct SChannels
{
    int inputs;
    int outputs;
};

// Records every Setup; its own configuration has the given channels, and it offers the
// alternatives given.
class CRecordingProcessor : public Plugin::IAudioProcessor
{
public:
    // The alternatives become configurations named "alt", in the order of the list. With inputs 2,
    // outputs 2 and {{1, 1}, {1, 2}}, the processor itself is 2 in and 2 out and offers two more;
    // an empty list offers none.
    CRecordingProcessor(int inputs, int outputs, std::initializer_list<SChannels> alternatives = {})
        : m_ProcessInfo(inputs, outputs)
    {
        auto& vector = m_ProcessInfo.GetConfigurations().GetVector();
        // Sized before the loop, which assigns by index and does not append.
        vector.SetSize(static_cast<int>(alternatives.size()), true);
        int i = 0;
        for (const SChannels& alternative : alternatives)
            vector[i++] = DSP::CIOConfiguration(alternative.inputs, alternative.outputs, "alt");
    }

    const DSP::IProcessInfo& GetProcessInfo() const override { return m_ProcessInfo; }
    // The process info is itself an I/O configuration, so the current one is always the channel
    // pair given to the constructor, even when alternatives are offered.
    const DSP::IIOConfiguration& GetCurrentIOConfiguration() const override { return m_ProcessInfo; }
    int GetTailSamples() const override { return -1; }
    int GetLatencySamples() const override { return 0; }
    // Adds one entry per call and never clears the list, so its size is the number of set-ups and
    // its order is theirs.
    void Setup(const DSP::ProcessingSetup& setup, double sampleRate) override { setups.push_back({setup, sampleRate}); }
    void Start() override {}
    void Process(const DSP::ProcessBlock&) override {}
    void Flush() override {}
    void Stop() override {}
    void SetBypass(bool bypass) override { m_Bypassed = bypass; }
    bool IsBypassed() const override { return m_Bypassed; }
    // There is no event, so a change made by SetBypass can be seen only by asking IsBypassed.
    Vantry::Core::IEventProvider* GetBypassEvent() override { return nullptr; }
    Vantry::Containers::IVector<Vantry::DataModel::Objects::ICaptureParam>& GetParams() override { return m_Params; }
    const Vantry::Containers::IConstVector<Vantry::DataModel::Objects::IConstCaptureParam>&
    GetConstParams() const override
    {
        return m_ConstParams;
    }
    // Ignored, as the parameter lists are empty and no index could be valid.
    void SetParamValue(int, double) override {}

    std::vector<SSetupCall> setups;

private:
    DSP::CProcessInfo m_ProcessInfo;
    bool m_Bypassed = false;
    TNoElements<Vantry::DataModel::Objects::ICaptureParam> m_Params;
    TNoElements<Vantry::DataModel::Objects::IConstCaptureParam> m_ConstParams;
};

class CNoPresetFile : public Vantry::System::IFileLoader, public Vantry::System::IFileSaver
{
public:
    const char* GetFileFilter() const override { return "*.test"; }
    const char* GetDefaultFolder() const override { return nullptr; }
    // Loading and saving both report failure without touching the disk, whatever path is given.
    bool Load(const char*) override { return false; }
    bool Save(const char*) override { return false; }
};

// A hosted plug-in that counts its destructions in a counter the test keeps.
class CCountingPlugin : public Plugin::IAudioPlugin
{
public:
    // Keeps a reference to the counter, so the counter must live longer than the plug-in.
    CCountingPlugin(std::atomic<int>& destroyed, int inputs = 2, int outputs = 2,
                    std::initializer_list<SChannels> alternatives = {})
        : m_Destroyed(destroyed), m_Processor(inputs, outputs, alternatives), m_Info("Maker", "Counting")
    {
    }
    // The increment is atomic, so the count also holds when plug-ins are destroyed on different
    // threads.
    ~CCountingPlugin() override { m_Destroyed.fetch_add(1); }

    // Writes nothing and still reports success; reading back below likewise changes nothing.
    bool Serialize(Vantry::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(Vantry::Serialization::IReadDataStream&) override { return true; }
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_Info; }
    Plugin::IAudioProcessor& GetProcessor() override { return m_Processor; }
    Plugin::IPluginEditor* GetEditor() override { return nullptr; }
    Vantry::Containers::IVector<Plugin::IPreset>& GetPresets() override { return m_Presets; }
    // One object stands behind both the loader and the saver.
    Vantry::System::IFileLoader& GetPresetFileLoader() override { return m_PresetFile; }
    Vantry::System::IFileSaver& GetPresetFileSaver() override { return m_PresetFile; }
    Plugin::IPresetsManager* GetPresetPathSync() override { return nullptr; }

    // The same object as GetProcessor returns, but with its concrete type, which gives access to
    // the recorded set-ups. The reference is valid only as long as the plug-in.
    CRecordingProcessor& GetRecorder() { return m_Processor; }

private:
    std::atomic<int>& m_Destroyed;
    CRecordingProcessor m_Processor;
    DSP::CFilterProductInfo m_Info;
    TNoElements<Plugin::IPreset> m_Presets;
    CNoPresetFile m_PresetFile;
};

// Serves both as the type id and as the interface id that leads to the concrete class. It is
// compared by its text, not by its address.
inline constexpr const char* kTestValueClassId = "{6B0C1E52-7A43-4D1F-9E58-2C7F30A1B9D4}";

// The smallest concrete plug-in property value: its own class id, a stored name and the
// preference connection it counts.
class CTestPluginValue : public PluginHost::CAudioPluginPropertyValue
{
public:
    CTestPluginValue() = default;
    // Copies preferenceConnects too, so a clone starts from the count of its source and not from
    // 0.
    CTestPluginValue(const CTestPluginValue& other) = default;

    void* QueryInterface(const char* pInterfaceId) override
    {
        // The result is a CTestPluginValue pointer in a void pointer, so the caller must cast it
        // back to exactly that type. A null id skips strcmp, which must not be given one, and goes
        // to the base class.
        if (pInterfaceId != nullptr && std::strcmp(pInterfaceId, kTestValueClassId) == 0)
            return this;
        return CAudioPluginPropertyValue::QueryInterface(pInterfaceId);
    }
    const void* QueryConstInterface(const char* pInterfaceId) const override
    {
        // Must know the same id as the version above, or a const value would not be recognised as
        // this type.
        if (pInterfaceId != nullptr && std::strcmp(pInterfaceId, kTestValueClassId) == 0)
            return this;
        return CAudioPluginPropertyValue::QueryConstInterface(pInterfaceId);
    }
    // The copy is allocated with new and handed out as a raw pointer, so whoever receives it has
    // to see to its deletion.
    IDynamicPropertyValue* Clone() const override { return new CTestPluginValue(*this); }
    Vantry::Core::CCharString GetPluginName() const override { return Vantry::Core::CCharString("Test"); }
    const char* GetTypeId() const override { return kTestValueClassId; }
    bool Serialize(Vantry::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(Vantry::Serialization::IReadDataStream&) override { return true; }
    // Only counts the call: the factory is not used, a null one counts as well, and the base class
    // is not called.
    void Connect(const Vantry::Runtime::INamedObjectsFactory*) override { ++preferenceConnects; }
    void Disconnect() override {}

    // Attaches a newly loaded plug-in (owned).
    void Attach(Plugin::IAudioPlugin* pPlugin) { AttachPlugin(pPlugin); }
    using CAudioPluginPropertyValue::GetEffectiveInitInfo;
    using CAudioPluginPropertyValue::GetHostInitInfo;

    int preferenceConnects = 0;
};

// The audio settings of a test: rate, block size, connected counts and bus counts.
inline Plugin::SAudioInitRecord InitInfo(double rate, int block = 512, int inputs = -1, int outputs = -1,
                                         int inputBusses = 0, int outputBusses = 0)
{
    // InitInfo(48000.0) gives a block size of 512, both connected counts -1 and both bus counts 0,
    // so a test needs to name only the settings it is about.
    Plugin::SAudioInitRecord info;
    info.sampleRate = rate;
    info.maxBlockSize = block;
    info.connectedInputsCount = inputs;
    info.connectedOutputsCount = outputs;
    info.inputBussesCount = inputBusses;
    info.outputBussesCount = outputBusses;
    return info;
}

// A configuration that sets every processor up with a block size of its own; counts its
// destructions.
class CBlockSizeConfig : public Plugin::IAudioInitConfig
{
public:
    CBlockSizeConfig(int blockSize, std::atomic<int>& destroyed) : m_BlockSize(blockSize), m_Destroyed(destroyed) {}
    ~CBlockSizeConfig() override { m_Destroyed.fetch_add(1); }
    // Starts from the host's record and replaces the block size alone. Host settings of 48000 and
    // 512 with a configuration of 100 become 48000 and 100. The processor's own info has no
    // influence.
    Plugin::SAudioInitRecord GetInitInfo(const DSP::IProcessInfo&, const Plugin::SAudioInitRecord& hostInfo) override
    {
        Plugin::SAudioInitRecord info = hostInfo;
        info.maxBlockSize = m_BlockSize;
        return info;
    }

private:
    int m_BlockSize;
    std::atomic<int>& m_Destroyed;
};

// The metadata of a description: makes a CBlockSizeConfig named "AudioInitConfig" (block
// sizes 100, 101, ... in order), nothing else.
class CConfigMetadata : public Vantry::Runtime::INamedObjectsFactory
{
public:
    void* Create(const char* pName, const char* pInterfaceId, void*) const override
    {
        // Both the name and the interface id must match; any other request gives null and uses up
        // no block size. Neither string may be null, because strcmp reads both.
        if (std::strcmp(pName, Plugin::kAudioInitConfigName) != 0 ||
            std::strcmp(pInterfaceId, Plugin::kAudioInitConfigId) != 0)
            return nullptr;
        // The cast comes before the conversion to void, so that the address is that of the
        // interface the id stands for. The new object refers to this factory's counter, so the
        // factory must outlive it.
        return static_cast<Plugin::IAudioInitConfig*>(new CBlockSizeConfig(100 + m_Made++, destroyed));
    }
    // Deletes nothing, so the counter rises only when the receiver of an object destroys it.
    bool Release(void*, const char*) const override { return false; }
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }

    // Mutable because Create is const and still passes it on as a counter to be changed.
    mutable std::atomic<int> destroyed{0};

private:
    // Advances only when an object is made: the first gets 100 + 0, the second 100 + 1.
    mutable int m_Made = 0;
};

// Metadata that makes nothing.
class CPluginHostNothingFactory : public Vantry::Runtime::INamedObjectsFactory
{
public:
    // Gives null even for the "AudioInitConfig" name that CConfigMetadata answers, and reads none
    // of its arguments.
    void* Create(const char*, const char*, void*) const override { return nullptr; }
    bool Release(void*, const char*) const override { return false; }
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }
};

} // namespace PluginHostTest
