#pragma once

// A reference-counted copy of an AudioChannelLayout.

#include <CoreAudio/CoreAudioTypes.h>

#include <atomic>
#include <cstddef>

class CAAudioChannelLayout
{
public:
    CAAudioChannelLayout() = default;
    // The default layout for a channel count: a tag for 1 to 8 channels where one exists,
    // otherwise discrete channels in order.
    explicit CAAudioChannelLayout(UInt32 numberChannels);
    explicit CAAudioChannelLayout(const AudioChannelLayout* layout);
    CAAudioChannelLayout(const CAAudioChannelLayout& other);
    CAAudioChannelLayout& operator=(const CAAudioChannelLayout& other);
    CAAudioChannelLayout& operator=(const AudioChannelLayout* layout);
    ~CAAudioChannelLayout();

    bool IsValid() const { return mLayout != nullptr; }
    void Clear();
    // NULL when empty.
    const AudioChannelLayout* Layout() const;
    AudioChannelLayoutTag Tag() const;
    UInt32 NumberChannels() const;
    // Bytes of the layout with its descriptions; 0 when empty.
    UInt32 Size() const;

    static UInt32 NumberChannels(const AudioChannelLayout& layout);
    static UInt32 CalculateByteSize(UInt32 numberChannelDescriptions);

private:
    struct SBlock;
    void Attach(SBlock* block);
    SBlock* mLayout = nullptr;
};
