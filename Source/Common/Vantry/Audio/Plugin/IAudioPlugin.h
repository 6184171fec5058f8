#pragma once

#include "Vantry/Containers/IVector.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/ISerializable.h"

namespace Vantry::Audio::DSP {
class IConstFilterProductInfo;
} // namespace Vantry::Audio::DSP

namespace Vantry::System {
class IFileLoader;
class IFileSaver;
} // namespace Vantry::System

namespace Vantry::Audio::Plugin {

class IAudioProcessor;
class IPluginEditor;
class IPreset;
class IPresetsManager;

inline constexpr Runtime::STypeIdentity kTypeIAudioPlugin{"IAudioPlugin", "{E900AD5C-B0A3-480f-A963-328411029EE6}"};

// One loaded instance of a hosted plug-in, whatever its format. Serialize and DeSerialize write
// and read the plug-in's own state. Processor, editor and presets belong to the plug-in and
// live as long as it; destroying it releases the plug-in and unloads what was loaded for it.
class IAudioPlugin : public virtual Serialization::ISerializable
{
public:
    ~IAudioPlugin() override = default;
    // Name, manufacturer, version and category of the hosted plug-in.
    virtual const DSP::IConstFilterProductInfo& GetProductInfo() const = 0;
    virtual IAudioProcessor& GetProcessor() = 0;
    // Null when the plug-in has no editor.
    virtual IPluginEditor* GetEditor() = 0;
    // The plug-in's programs or factory presets in its own order.
    virtual Containers::IVector<IPreset>& GetPresets() = 0;
    // Reads and writes the format's preset files.
    virtual System::IFileLoader& GetPresetFileLoader() = 0;
    virtual System::IFileSaver& GetPresetFileSaver() = 0;
    // The plug-in's presets manager, or null.
    virtual IPresetsManager* GetPresetPathSync() = 0;
};

} // namespace Vantry::Audio::Plugin

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Audio::Plugin::kTypeIAudioPlugin, Vantry::Audio::Plugin::IAudioPlugin);
