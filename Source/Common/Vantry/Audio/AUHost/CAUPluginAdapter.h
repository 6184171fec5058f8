#pragma once

#include "Vantry/Audio/AUHost/CAUAudioProcessor.h"
#include "Vantry/Audio/AUHost/CAUEditorAdapter.h"
#include "Vantry/Audio/AUHost/CAUPresetFile.h"
#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/IAudioPlugin.h"
#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Audio/PluginHost/CHostedStateData.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/ISerializable.h"

#include <AudioUnit/AudioUnit.h>

#include <cstdint>
#include <memory>

namespace Vantry::Audio::AUHost {

// The component description of a hosted Audio Unit; all zero for no unit.
struct AUComponentID
{
    std::uint32_t type = 0;
    std::uint32_t subType = 0;
    std::uint32_t manufacturer = 0;

    bool IsZero() const { return type == 0 && subType == 0 && manufacturer == 0; }
    bool operator==(const AUComponentID& other) const = default;
};

// One factory preset of a hosted Audio Unit, known by the unit's own preset number.
class CAUPreset : public virtual Plugin::IPreset
{
public:
    CAUPreset() = default;
    CAUPreset(std::int32_t number, AudioUnit unit) : m_Number(number), m_Unit(unit) {}
    CAUPreset(const CAUPreset& other) : m_Number(other.m_Number), m_Unit(other.m_Unit), m_Name(other.m_Name) {}
    CAUPreset& operator=(const CAUPreset& other);
    ~CAUPreset() override;

    // The name of the unit's factory preset of this number, read anew on each call; the
    // previous text (empty at first) when the unit lists no such preset.
    const char* GetName() const override;
    // Makes the preset of this number, with its name, the unit's present preset. True when
    // the preset has a unit; the unit's answer is not reported.
    bool Apply() override;
    // As Apply, whatever the context.
    bool Load(const char*) override { return Apply(); }

    std::int32_t GetNumber() const { return m_Number; }

private:
    std::int32_t m_Number = 0;
    AudioUnit m_Unit = nullptr;
    mutable Core::CCharString m_Name;
};

// The state of a hosted Audio Unit while no instance holds it: the named values of the
// adapter's state ("version", "bypassed", "auId.type", "auId.subType", "auId.manufacturer",
// "chunk"), merged and written back as CHostedStateData holds them.
class CAUStateData : public PluginHost::CHostedStateData
{
public:
    // True when all six values were found, otherwise whether the stream is incremental. The
    // identity is not checked here: the instance that reads this state later checks it.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
};

// Whether the unit describes a Cocoa view (kAudioUnitProperty_CocoaUI of a non-zero size that
// it also gives).
bool HasAUCocoaView(AudioUnit unit);

// The product category of a component type: 'aufx' and 'aumf' 0, 'aumu' 1, 'aumi' 2,
// 'augn' 12, 'aupn' 13, any other 14.
int GetAUCategory(std::uint32_t componentType);

// One hosted Audio Unit instance: its processor (which owns and disposes of the instance and
// its parameters), its editor when it has a Cocoa view, its factory presets and its preset
// file, and a product description from the component's name and type.
//
// Its state: "version" (1), "bypassed", "auId.type", "auId.subType", "auId.manufacturer",
// then "chunk", the unit's class-info property list in the binary property-list format (absent
// when the unit gives none). Made, used and destroyed on the thread that owns the skin model.
class CAUPluginAdapter : public virtual Plugin::IAudioPlugin
{
public:
    // Takes the instance over.
    CAUPluginAdapter(AudioUnit unit, const char* pPluginName, const char* pVendorName, const AUComponentID& componentId);
    CAUPluginAdapter(const CAUPluginAdapter&) = delete;
    CAUPluginAdapter& operator=(const CAUPluginAdapter&) = delete;

    // True when every value written was written; a unit without class info writes no "chunk".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Deletes the editor, then the preset file, the presets and the processor (which disposes
    // of the instance).
    ~CAUPluginAdapter() override;
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_ProductInfo; }
    Plugin::IAudioProcessor& GetProcessor() override { return *m_pProcessor; }
    Plugin::IPluginEditor* GetEditor() override { return m_pEditor.get(); }
    Containers::IVector<Plugin::IPreset>& GetPresets() override { return m_Presets; }
    System::IFileLoader& GetPresetFileLoader() override { return *m_pPresetFile; }
    System::IFileSaver& GetPresetFileSaver() override { return *m_pPresetFile; }
    // None.
    Plugin::IPresetsManager* GetPresetPathSync() override { return nullptr; }
    // False for a state of another unit (its bypass value is applied before that is found; nothing
    // else is), and when values are missing from a complete stream.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    const AUComponentID& GetID() const { return m_ID; }
    AudioUnit GetAudioUnit() const { return m_Unit; }
    CAUAudioProcessor& GetAUProcessor() { return *m_pProcessor; }
    std::int32_t GetStateVersion() const { return m_StateVersion; }

private:
    using CPresets = CoreUtilities::TDynamicCollection<CAUPreset, Plugin::IPreset, Containers::IVector<Plugin::IPreset>>;

    DSP::CFilterProductInfo m_ProductInfo;
    AudioUnit m_Unit;
    AUComponentID m_ID;
    std::unique_ptr<CAUAudioProcessor> m_pProcessor;
    std::unique_ptr<CAUEditorAdapter> m_pEditor;
    std::int32_t m_StateVersion = 1;
    CPresets m_Presets;
    std::unique_ptr<CAUPresetFile> m_pPresetFile;
};

} // namespace Vantry::Audio::AUHost
