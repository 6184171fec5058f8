#include "Vantry/Audio/VST3Host/CVST3PresetFile.h"

#include "Vantry/System/WriteFileReplacing.h"

#include <VST3/VST3PresetFile.h>
#include <VST3/VST3Streams.h>

#include <cstdio>

namespace Vantry::Audio::VST3Host {

CVST3PresetFile::CVST3PresetFile(Steinberg::Vst::IComponent* pComponent, Steinberg::Vst::IEditController* pController,
    const Steinberg::FUID& classId)
    : CHostedPresetFile("*.vstpreset")
    , m_pComponent(pComponent)
    , m_pController(pController)
    , m_ClassId(classId)
{
}

CVST3PresetFile::~CVST3PresetFile() = default;

bool CVST3PresetFile::Load(const char* pPath)
{
    if (m_pComponent == nullptr || pPath == nullptr)
        return false;
    Steinberg::Vst::FileStream* pStream = Steinberg::Vst::FileStream::open(pPath, "rb");
    if (pStream == nullptr)
        return false;
    const bool loaded = Steinberg::Vst::PresetFile::loadPreset(pStream, m_ClassId, m_pComponent, m_pController);
    pStream->release();
    return loaded;
}

bool CVST3PresetFile::Save(const char* pPath)
{
    if (m_pComponent == nullptr || pPath == nullptr || pPath[0] == '\0')
        return false;
    auto* pStream = new Steinberg::MemoryStream();
    bool saved = Steinberg::Vst::PresetFile::savePreset(pStream, m_ClassId, m_pComponent, m_pController);
    if (saved)
    {
        const char* pData = pStream->getData();
        const auto size = static_cast<std::size_t>(pStream->getSize());
        saved = System::WriteFileReplacing(
            pPath, [pData, size](std::FILE* pFile) { return std::fwrite(pData, 1, size, pFile) == size; });
    }
    pStream->release();
    return saved;
}

void CVST3PresetFile::Detach()
{
    m_pComponent = nullptr;
    m_pController = nullptr;
}

} // namespace Vantry::Audio::VST3Host
