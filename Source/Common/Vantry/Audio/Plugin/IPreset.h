#pragma once

namespace Vantry::Audio::Plugin {

// One entry of the plug-in's preset lists and menus.
class IPreset
{
public:
    // The display name; never null.
    virtual const char* GetName() const = 0;
    // Loads the preset as a preset; false when it could not be loaded.
    virtual bool Apply() = 0;
    virtual ~IPreset() = default;
    // Loads the preset under the context name ("ApplicativeContext"); null means "Preset".
    virtual bool Load(const char* pContextName) = 0;
};

} // namespace Vantry::Audio::Plugin
