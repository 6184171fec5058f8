#include "Vantry/Audio/VST3Host/CVST3PresetFile.h"

#include <VST3/VST3PresetFile.h>
#include <VST3/VST3Streams.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace Vantry::Audio::VST3Host {

namespace {

// Writes all bytes to the descriptor; false on any failed write.
bool WriteAll(int fd, const char* pData, std::int64_t size)
{
    std::int64_t done = 0;
    while (done < size)
    {
        const ssize_t n = write(fd, pData + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Puts the bytes in place of the file at the path through a new file beside it; the temporary
// file is removed when anything fails.
bool ReplaceFile(const char* pPath, const char* pData, std::int64_t size)
{
    static std::atomic<unsigned> s_Sequence{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        char suffix[64];
        std::snprintf(suffix, sizeof(suffix), ".%ld-%u.tmp", static_cast<long>(getpid()), s_Sequence.fetch_add(1));
        temporary = std::string(pPath) + suffix;
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, pData, size);
    const bool synced = written && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !synced || !closed || rename(temporary.c_str(), pPath) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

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
        saved = ReplaceFile(pPath, pStream->getData(), pStream->getSize());
    pStream->release();
    return saved;
}

void CVST3PresetFile::Detach()
{
    m_pComponent = nullptr;
    m_pController = nullptr;
}

} // namespace Vantry::Audio::VST3Host
