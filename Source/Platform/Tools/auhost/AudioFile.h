#pragma once

// WAV files through libsndfile: whole files read as non-interleaved float, outputs written
// as 32-bit float WAV through a temporary file that is renamed only once complete.

#include <string>
#include <vector>

namespace AUHost {

struct SAudio
{
    double rate = 0.0;
    // One vector of samples per channel.
    std::vector<std::vector<float>> channels;

    std::size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Reads a mono or stereo file with at least one frame; throws CFailure 2 naming the file.
SAudio ReadAudio(const std::string& path);

// Writes the channels as a float WAV; throws CFailure 2 and leaves no file on failure.
void WriteAudio(const std::string& path, const SAudio& audio);

// Writes the bytes to the path through a temporary file in the same folder; throws
// CFailure 2 and leaves no file on failure.
void WriteFile(const std::string& path, const std::string& bytes);

// Makes the folder when missing and checks that a file can be made in it; throws
// CFailure 2 naming the option and the folder.
void CheckWritableFolder(const std::string& option, const std::string& folder);

} // namespace AUHost
