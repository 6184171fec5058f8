/*
 * Keeps channel layouts in heap blocks that several CAAudioChannelLayout objects can share.
 * Assigning from a raw AudioChannelLayout makes a new block with a copy of its bytes, while
 * copying an object only adds a reference. The last object to let go of a block frees it. Both
 * constructors that build a layout go through the raw assignment, so allocation happens in one
 * place.
 */
#include "CAAudioChannelLayout.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

struct CAAudioChannelLayout::SBlock
{
    // Starts at 1 for the object that creates the block, so creation does not go through Attach.
    std::atomic<int> references{1};
    UInt32 size = 0;
    AudioChannelLayout* layout = nullptr;
};

namespace {

AudioChannelLayoutTag DefaultTag(UInt32 channels)
{
    switch (channels)
    {
    case 1: return kAudioChannelLayoutTag_Mono;
    case 2: return kAudioChannelLayoutTag_Stereo;
    case 3: return kAudioChannelLayoutTag_MPEG_3_0_A;
    case 4: return kAudioChannelLayoutTag_Quadraphonic;
    case 5: return kAudioChannelLayoutTag_Pentagonal;
    case 6: return kAudioChannelLayoutTag_MPEG_5_1_A;
    case 7: return kAudioChannelLayoutTag_MPEG_6_1_A;
    case 8: return kAudioChannelLayoutTag_MPEG_7_1_A;
    // The low 16 bits of a tag hold its channel count, so 10 channels give the discrete tag with
    // 10 in those bits, and NumberChannels reads 10 back.
    default: return kAudioChannelLayoutTag_DiscreteInOrder | channels;
    }
}

} // namespace

UInt32 CAAudioChannelLayout::CalculateByteSize(UInt32 numberChannelDescriptions)
{
    const UInt32 base = offsetof(AudioChannelLayout, mChannelDescriptions);
    // The struct type itself contains one description, so the size never drops below that. With a
    // 12-byte head and 20-byte descriptions, 0 and 1 both give 32 bytes and 6 gives 132.
    const UInt32 n = numberChannelDescriptions ? numberChannelDescriptions : 1;
    return base + n * static_cast<UInt32>(sizeof(AudioChannelDescription));
}

UInt32 CAAudioChannelLayout::NumberChannels(const AudioChannelLayout& layout)
{
    if (layout.mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelDescriptions)
        return layout.mNumberChannelDescriptions;
    // Each set bit stands for one channel: a bitmap of 0x3F counts as 6.
    if (layout.mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelBitmap)
        return static_cast<UInt32>(std::popcount(layout.mChannelBitmap));
    return AudioChannelLayoutTag_GetNumberOfChannels(layout.mChannelLayoutTag);
}

CAAudioChannelLayout::CAAudioChannelLayout(UInt32 numberChannels)
{
    AudioChannelLayout layout{};
    layout.mChannelLayoutTag = DefaultTag(numberChannels);
    *this = &layout;
}

CAAudioChannelLayout::CAAudioChannelLayout(const AudioChannelLayout* layout)
{
    *this = layout;
}

CAAudioChannelLayout::CAAudioChannelLayout(const CAAudioChannelLayout& other)
{
    Attach(other.mLayout);
}

CAAudioChannelLayout& CAAudioChannelLayout::operator=(const CAAudioChannelLayout& other)
{
    if (this != &other)
        Attach(other.mLayout);
    return *this;
}

CAAudioChannelLayout& CAAudioChannelLayout::operator=(const AudioChannelLayout* layout)
{
    Clear();
    if (!layout)
        return *this;
    auto* block = new SBlock;
    block->size = CalculateByteSize(layout->mNumberChannelDescriptions);
    block->layout = static_cast<AudioChannelLayout*>(std::calloc(1, block->size));
    if (!block->layout)
    {
        delete block;
        throw std::bad_alloc();
    }
    // Reads the full computed size, so the source must have room for one description even when its
    // count is 0.
    std::memcpy(block->layout, layout, block->size);
    mLayout = block;
    return *this;
}

CAAudioChannelLayout::~CAAudioChannelLayout()
{
    Clear();
}

void CAAudioChannelLayout::Attach(SBlock* block)
{
    // The new reference is taken before the old one is dropped. If both are the same block, its
    // count cannot reach zero in between.
    if (block)
        block->references.fetch_add(1, std::memory_order_relaxed);
    Clear();
    mLayout = block;
}

void CAAudioChannelLayout::Clear()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last owner. The
    // acquire-release order makes other owners' earlier use of the block finish before it is
    // freed.
    if (mLayout && mLayout->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        std::free(mLayout->layout);
        delete mLayout;
    }
    mLayout = nullptr;
}

const AudioChannelLayout* CAAudioChannelLayout::Layout() const
{
    return mLayout ? mLayout->layout : nullptr;
}

AudioChannelLayoutTag CAAudioChannelLayout::Tag() const
{
    return mLayout ? mLayout->layout->mChannelLayoutTag : kAudioChannelLayoutTag_Unknown;
}

UInt32 CAAudioChannelLayout::NumberChannels() const
{
    return mLayout ? NumberChannels(*mLayout->layout) : 0;
}

UInt32 CAAudioChannelLayout::Size() const
{
    return mLayout ? mLayout->size : 0;
}
