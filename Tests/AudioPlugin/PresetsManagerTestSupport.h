/*
 * Lets code that needs a presets manager run in a test with no presets at all. Both preset lists
 * are one shared empty list and both folders one shared folder, the current preset is reported as
 * absent, and saving, loading and deleting answer false. The stub's own methods do not raise the
 * changed event, so a notification has to come from the test.
 */
#pragma once

#include "Vantry/Audio/Plugin/IPresetsManager.h"
#include "Vantry/Containers/Folder.h"
#include "Vantry/Core/CEventProvider.h"

#include <cstdlib>

namespace AudioPluginTestSupport {

// A presets manager without presets that does nothing; a test overrides what it uses.
class CPresetsManagerStub : public Vantry::Audio::Plugin::IPresetsManager
{
public:
    using IPreset = Vantry::Audio::Plugin::IPreset;

    Vantry::Containers::IVector<IPreset>& GetFactoryPresets() override { return m_None; }
    const Vantry::Containers::IFolder<int>& GetFactoryPresetsFolder() const override { return m_Folder; }
    Vantry::Containers::IVector<IPreset>& GetUserPresets() override { return m_None; }
    const Vantry::Containers::IFolder<int>& GetUserPresetsFolder() const override { return m_Folder; }
    void UpdateUserPresets() override {}
    char* GetCurrentPresetName() const override { return nullptr; }
    char* GetCurrentPresetFilePath() const override { return nullptr; }
    // Index -1 agrees with the null name and path above: no preset is current.
    int GetCurrentPresetIndex() const override { return -1; }
    void SelectPreviousPreset() override {}
    void SelectNextPreset() override {}
    Vantry::Core::IEventProvider& GetPresetChangedEvent() override { return changed; }
    void SetCurrentPresetFilePath(const char*) override {}
    bool SavePresetFile(const char*, const char*) override { return false; }
    bool LoadPresetFile(const char*, const char*) override { return false; }
    bool SaveDefaultPreset() override { return false; }
    bool LoadDefaultPreset() override { return false; }
    bool DeleteDefaultPreset() override { return false; }

    Vantry::Core::CEventProvider changed;

private:
    class CNone : public Vantry::Containers::IVector<IPreset>
    {
    public:
        int GetCount() const override { return 0; }
        // With a count of 0 there is no preset to return a reference to, so a caller that skips
        // GetCount ends the test process.
        const IPreset& GetAt(int) const override { std::abort(); }
        IPreset& GetAt(int) override { std::abort(); }
    } m_None;
    Vantry::Containers::Folder<int, int> m_Folder;
};

} // namespace AudioPluginTestSupport
