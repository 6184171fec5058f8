#pragma once

#include "Vantry/Audio/DSP/IAudioData.h"

#include <cstdio>

namespace Vantry::Audio::DSP {

// Writes the data as a WAVE file of 32-bit float samples, interleaved by frame: a 44-byte
// header ("RIFF", "fmt " of 16 bytes, "data") and the samples, no other chunk. True when
// the file was written completely. Refused before any file is made (false): no streams,
// more than 16383 channels, a rate that is not finite or below 1 or whose byte rate does not
// fit in 32 bits, a stream shorter than the length (unless of stride 0) or of negative
// stride. A length of 0 writes the header alone and answers false.
bool SaveAudioDataAsWAV(const char* path, const IAudioData& data);

// The same file into an empty file open for writing, left open; refused data writes nothing.
bool WriteAudioDataAsWAV(std::FILE* file, const IAudioData& data);

} // namespace Vantry::Audio::DSP
