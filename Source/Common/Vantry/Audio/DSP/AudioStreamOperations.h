#pragma once

#include "Vantry/Audio/DSP/IAudioStream.h"
#include "Vantry/Containers/IVector.h"

// Copy, add, clear, compare, silence tests and cross-fade of streams and stream vectors. They
// allocate nothing and report nothing: streams without data are skipped or read as zeros.
// Sample counts are trusted: every stream read or written holds at least n samples.
namespace Vantry::Audio::DSP {

using IConstAudioStreams = Containers::IConstVector<IAudioStream>;
using IAudioStreams = Containers::IVector<IAudioStream>;

// Silence threshold of the render path and the hosts.
inline constexpr float kSilenceThreshold = 1e-10f;

void CopyAudioStream(const IAudioStream& source, IAudioStream& destination, int n);
// Destinations beyond the sources receive the last source.
void CopyAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int n);
// Destinations beyond the sources are cleared with ClearAudioStream.
void CopyAudioStreamsClearRest(const IConstAudioStreams& sources, IAudioStreams& destinations, int n);
// Adds sources into destinations; destinations beyond the sources receive the last source.
void AddAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int n);
// n equal to the length: marks the stream silent; else zeroes its first n samples.
void ClearAudioStream(IAudioStream& stream, int n);
void ClearWholeAudioStream(IAudioStream& stream);
void ClearAudioStreams(IAudioStreams& streams);
// A sample is audible when its magnitude exceeds the threshold (NaN is not).
bool AreStreamsSilent(const IConstAudioStreams& streams, float threshold);
// Index just after the last audible sample, the largest over the streams.
int GetLastAudibleSample(const IConstAudioStreams& streams, float threshold);
// length < 0: the larger of the two lengths.
bool CompareAudioStreams(const IAudioStream& a, const IAudioStream& b, int length);
// out = a + (b - a) × position per sample, position advancing by step within [0, 1]; every
// channel starts at the position given, the last channel's end position is written back.
// channelLimit < 0: all output channels. Answers whether the position lies strictly inside (0, 1).
bool CrossFadeAudioStreams(const IConstAudioStreams& a, const IConstAudioStreams& b, IAudioStreams& out, int n,
    float& position, int channelLimit, float step);

} // namespace Vantry::Audio::DSP
