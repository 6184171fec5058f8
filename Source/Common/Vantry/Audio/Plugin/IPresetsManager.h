#pragma once

#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Containers/Folder.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Core/IEventProvider.h"

namespace Vantry::Audio::Plugin {

// The presets of one instance as the editor and the format adapter see them: the factory
// and user banks, each a list and a folder tree of list positions, and the current preset.
class IPresetsManager
{
public:
    virtual Containers::IVector<IPreset>& GetFactoryPresets() = 0;
    virtual const Containers::IFolder<int>& GetFactoryPresetsFolder() const = 0;
    virtual Containers::IVector<IPreset>& GetUserPresets() = 0;
    virtual const Containers::IFolder<int>& GetUserPresetsFolder() const = 0;
    // Rescans the user bank.
    virtual void UpdateUserPresets() = 0;
    // New copies the caller frees with delete[].
    virtual char* GetCurrentPresetName() const = 0;
    virtual char* GetCurrentPresetFilePath() const = 0;
    // -1 when none.
    virtual int GetCurrentPresetIndex() const = 0;
    virtual void SelectPreviousPreset() = 0;
    virtual void SelectNextPreset() = 0;
    virtual Core::IEventProvider& GetPresetChangedEvent() = 0;
    virtual void SetCurrentPresetFilePath(const char* pPath) = 0;
    virtual bool SavePresetFile(const char* pPath, const char* pContextName) = 0;
    virtual bool LoadPresetFile(const char* pPath, const char* pContextName) = 0;
    virtual bool SaveDefaultPreset() = 0;
    virtual bool LoadDefaultPreset() = 0;
    virtual bool DeleteDefaultPreset() = 0;
    virtual ~IPresetsManager() = default;
};

} // namespace Vantry::Audio::Plugin
