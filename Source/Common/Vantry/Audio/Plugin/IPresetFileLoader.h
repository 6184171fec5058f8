#pragma once

namespace Vantry::Audio::Plugin {

// Loads a preset file into the plug-in: the file is read as an XML data object with the
// root "Preset" whose context holds "ApplicativeContext" = the context name, or "Preset"
// when it is null. The index is the preset's position in the preset lists, -1 when the
// caller has none. False, keeping what the plug-in held, when the file cannot be loaded or
// its state cannot be read.
class IPresetFileLoader
{
public:
    virtual bool LoadPresetFile(const char* pPath, const char* pContextName, int index) = 0;
    virtual ~IPresetFileLoader() = default;
};

} // namespace Vantry::Audio::Plugin
