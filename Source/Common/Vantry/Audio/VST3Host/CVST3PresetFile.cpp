/*
 * Loads and saves the preset files of one plug-in by passing a stream, the component, the
 * controller and the class id to the SDK's PresetFile functions. Both operations clear the last
 * error first and fail once Detach has cleared the component. Load sets an error text when the
 * file names another class; Save builds the preset in memory before a file is written.
 */
#include "Vantry/Audio/VST3Host/CVST3PresetFile.h"

#include "Vantry/System/WriteFileReplacing.h"

#include <VST3/VST3PresetFile.h>
#include <VST3/VST3Streams.h>

#include <cstdio>

namespace Vantry::Audio::VST3Host {

namespace {

// The class the .vstpreset file at the path says it is for (its 32 digits after "VST3" and the
// version); empty when the file does not start so.
std::string PresetFileClass(const char* pPath)
{
    char header[40] = {};
    FILE* pFile = std::fopen(pPath, "rb");
    if (pFile == nullptr)
        return {};
    const std::size_t read = std::fread(header, 1, sizeof(header), pFile);
    std::fclose(pFile);
    // 4 bytes of tag, 4 of version and 32 of class id make exactly 40, so a shorter file fails the
    // size test and the id starts at offset 8.
    if (read != sizeof(header) || std::string(header, 4) != "VST3")
        return {};
    return std::string(header + 8, 32);
}

} // namespace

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
    SetLastError(nullptr);
    if (m_pComponent == nullptr || pPath == nullptr)
        return false;
    Steinberg::Vst::FileStream* pStream = Steinberg::Vst::FileStream::open(pPath, "rb");
    if (pStream == nullptr)
        return false;
    const bool loaded = Steinberg::Vst::PresetFile::loadPreset(pStream, m_ClassId, m_pComponent, m_pController);
    pStream->release();
    // The header is read again only after a failed load, to tell a preset of another class from
    // other failures, which set no error text.
    const std::string fileClass = loaded ? std::string() : PresetFileClass(pPath);
    Steinberg::FUID parsed;
    if (parsed.fromString(fileClass.c_str()) && parsed != m_ClassId)
    {
        char own[33] = {};
        m_ClassId.toString(own);
        const std::string text = "The preset file is for the plug-in class " + fileClass +
                                 ", not for the loaded plug-in's class " + own;
        SetLastError(text.c_str());
    }
    return loaded;
}

bool CVST3PresetFile::Save(const char* pPath)
{
    SetLastError(nullptr);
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
    // pData points into the stream's buffer, so the stream is released only after the write.
    pStream->release();
    return saved;
}

void CVST3PresetFile::Detach()
{
    m_pComponent = nullptr;
    m_pController = nullptr;
}

} // namespace Vantry::Audio::VST3Host
