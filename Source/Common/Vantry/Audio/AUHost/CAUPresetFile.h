#pragma once

#include "Vantry/Audio/PluginHost/CHostedPresetFile.h"

#include <AudioUnit/AudioUnit.h>

#include <cstdint>

namespace Vantry::Audio::AUHost {

// The ".aupreset" files of a hosted Audio Unit: the unit's class-info property list, written
// as an XML property list and read in any property-list format. Used on the thread that runs
// the plug-in menu.
class CAUPresetFile : public PluginHost::CHostedPresetFile
{
public:
    // Files larger than this are refused.
    static constexpr std::int64_t kMaxFileSize = 64 * 1024 * 1024;

    // The unit is not owned; it outlives this object.
    explicit CAUPresetFile(AudioUnit unit);
    CAUPresetFile(const CAUPresetFile&) = delete;
    CAUPresetFile& operator=(const CAUPresetFile&) = delete;
    ~CAUPresetFile() override;

    // True when the unit took the file's property list as its class info.
    bool Load(const char* pPath) override;
    // True when the unit gave its class info and the file was written.
    bool Save(const char* pPath) override;

private:
    AudioUnit m_Unit;
};

} // namespace Vantry::Audio::AUHost
