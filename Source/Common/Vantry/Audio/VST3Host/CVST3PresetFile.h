#pragma once

#include "Vantry/Audio/PluginHost/CHostedPresetFile.h"

#include <VST3/VST3Interfaces.h>

namespace Vantry::Audio::VST3Host {

// The ".vstpreset" files of a hosted VST3 plug-in: its component's state and its controller's
// state under the plug-in's class id. Holds the component and the controller without owning
// them; the adapter detaches them before it releases them, after which Load and Save fail.
// Saving goes to a temporary file beside the target, renamed over it once complete: a failed
// save leaves the previous file as it was. Used on the thread that runs the plug-in menu.
class CVST3PresetFile : public PluginHost::CHostedPresetFile
{
public:
    // The controller may be null.
    CVST3PresetFile(Steinberg::Vst::IComponent* pComponent, Steinberg::Vst::IEditController* pController,
        const Steinberg::FUID& classId);
    CVST3PresetFile(const CVST3PresetFile&) = delete;
    CVST3PresetFile& operator=(const CVST3PresetFile&) = delete;
    ~CVST3PresetFile() override;

    // Nothing reaches the plug-in unless the whole file is well formed and of its class.
    bool Load(const char* pPath) override;
    bool Save(const char* pPath) override;

    void Detach();

private:
    Steinberg::Vst::IComponent* m_pComponent;
    Steinberg::Vst::IEditController* m_pController;
    Steinberg::FUID m_ClassId;
};

} // namespace Vantry::Audio::VST3Host
