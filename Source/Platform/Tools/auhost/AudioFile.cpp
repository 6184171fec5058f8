#include "AudioFile.h"

#include "Options.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace AUHost {

namespace {

[[noreturn]] void Bad(const std::string& message)
{
    throw CFailure(kExitBadInput, message);
}

// A temporary name beside the final one, unique in this process.
std::string TemporaryBeside(const std::string& path)
{
    static unsigned counter = 0;
    return path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

void Commit(const std::string& temporary, const std::string& path)
{
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        Bad("cannot write " + path + ": " + why);
    }
}

} // namespace

SAudio ReadAudio(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        Bad("track file " + path + ": " + (std::filesystem::exists(path, error) ? "not a regular file" : "no such file"));
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        Bad("track file " + path + ": not readable as audio (" + sf_strerror(nullptr) + ")");
    struct SClose
    {
        SNDFILE* file;
        ~SClose() { sf_close(file); }
    } close{file};
    if (info.channels < 1 || info.channels > 2)
        Bad("track file " + path + ": " + std::to_string(info.channels) + " channels (mono or stereo only)");
    if (info.frames <= 0)
        Bad("track file " + path + ": no frames");
    if (info.samplerate <= 0)
        Bad("track file " + path + ": no sample rate");
    const auto frames = static_cast<std::size_t>(info.frames);
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> interleaved(frames * channels);
    const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
    if (read != info.frames)
        Bad("track file " + path + ": read " + std::to_string(read) + " of " + std::to_string(info.frames) +
            " frames (" + sf_strerror(file) + ")");
    SAudio audio;
    audio.rate = info.samplerate;
    audio.channels.assign(channels, std::vector<float>(frames));
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < channels; ++c)
            audio.channels[c][f] = interleaved[f * channels + c];
    return audio;
}

void WriteAudio(const std::string& path, const SAudio& audio)
{
    const std::size_t channels = audio.channels.size();
    const std::size_t frames = audio.Frames();
    std::vector<float> interleaved(frames * channels);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < channels; ++c)
            interleaved[f * channels + c] = audio.channels[c][f];
    SF_INFO info{};
    info.samplerate = static_cast<int>(audio.rate);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const std::string temporary = TemporaryBeside(path);
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file)
        Bad("cannot write " + path + ": " + sf_strerror(nullptr));
    const sf_count_t written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    const std::string why = sf_strerror(file);
    if (sf_close(file) != 0 || written != static_cast<sf_count_t>(frames))
    {
        std::remove(temporary.c_str());
        Bad("cannot write " + path + ": " + why);
    }
    Commit(temporary, path);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    const std::string temporary = TemporaryBeside(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out || !out.flush())
        {
            out.close();
            std::remove(temporary.c_str());
            Bad("cannot write " + path);
        }
    }
    Commit(temporary, path);
}

void CheckWritableFolder(const std::string& option, const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error))
        Bad(option + ": the folder " + folder + " cannot be made");
    const std::string probe = TemporaryBeside(folder + "/.auhost-probe");
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (!file)
        Bad(option + ": the folder " + folder + " cannot be written (" + std::strerror(errno) + ")");
    std::fclose(file);
    std::remove(probe.c_str());
}

} // namespace AUHost
