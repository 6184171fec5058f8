/*
 * Defines the plain C records that describe audio as it moves between units. A stream description
 * says how samples are laid out, a buffer list points at the samples themselves, a time stamp says
 * when they belong, and a channel layout says which speaker each channel feeds. Several records
 * are read through a flag or tag field that tells which of their other fields count. Two of them
 * end in a one-element array and are allocated longer than their declared size.
 */
#pragma once

// The types audio code passes around: stream formats, buffers, time stamps and channel
// layouts.

#include <CoreServices/MacTypes.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;

enum
{
    kAudioFormatLinearPCM = 0x6C70636D, // 'lpcm'
};

enum
{
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsAlignedHigh = 1u << 4,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagIsNonMixable = 1u << 6,

    kLinearPCMFormatFlagIsFloat = kAudioFormatFlagIsFloat,
    kLinearPCMFormatFlagIsBigEndian = kAudioFormatFlagIsBigEndian,
    kLinearPCMFormatFlagIsSignedInteger = kAudioFormatFlagIsSignedInteger,
    kLinearPCMFormatFlagIsPacked = kAudioFormatFlagIsPacked,
    kLinearPCMFormatFlagIsNonInterleaved = kAudioFormatFlagIsNonInterleaved,

    // Zero leaves the big-endian bit clear, which means little-endian samples. With it the packed
    // float flags come to 1 | 8 = 9, and the canonical ones to 9 | 32 = 41.
    kAudioFormatFlagsNativeEndian = 0,
    kAudioFormatFlagsNativeFloatPacked = kAudioFormatFlagIsFloat | kAudioFormatFlagsNativeEndian |
                                         kAudioFormatFlagIsPacked,
    // The canonical format of audio units: 32-bit float, one buffer per channel.
    kAudioFormatFlagsAudioUnitCanonical = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved,
};

// In non-interleaved formats the byte counts cover one channel only: stereo 32-bit float has
// mBytesPerFrame 4 there, but 8 when interleaved. Linear PCM has one frame per packet, so the
// packet and frame sizes agree.
typedef struct AudioStreamBasicDescription
{
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
} AudioStreamBasicDescription;

typedef struct AudioBuffer
{
    UInt32 mNumberChannels; // interleaved channels in the buffer
    UInt32 mDataByteSize;
    void* mData;
} AudioBuffer;

// A list of buffers; mBuffers has mNumberBuffers entries (the list is allocated with room).
typedef struct AudioBufferList
{
    UInt32 mNumberBuffers;
    // Non-interleaved stereo takes two entries of one channel each; interleaved stereo takes one
    // entry of two channels.
    AudioBuffer mBuffers[1];
} AudioBufferList;

// Bytes of a buffer list with room for n buffers.
static inline size_t AudioBufferListSize(UInt32 n)
{
    // Zero buffers still get room for the one entry the struct declares. With 8-byte pointers, two
    // buffers take 8 + 2 * 16 = 40 bytes; the sample memory behind mData is not included.
    return offsetof(AudioBufferList, mBuffers) + (n ? n : 1) * sizeof(AudioBuffer);
}

typedef UInt32 SMPTETimeType;
enum
{
    // These values are identifiers, not frame rates. The Drop kinds skip certain frame numbers to
    // keep step with the clock; no picture or audio is dropped.
    kSMPTETimeType24 = 0,
    kSMPTETimeType25 = 1,
    kSMPTETimeType30Drop = 2,
    kSMPTETimeType30 = 3,
    kSMPTETimeType2997 = 4,
    kSMPTETimeType2997Drop = 5,
    kSMPTETimeType60 = 6,
    kSMPTETimeType5994 = 7,
    kSMPTETimeType60Drop = 8,
    kSMPTETimeType5994Drop = 9,
    kSMPTETimeType50 = 10,
    kSMPTETimeType2398 = 11,
};

typedef UInt32 SMPTETimeFlags;
enum
{
    kSMPTETimeUnknown = 0,
    kSMPTETimeValid = 1u << 0,
    kSMPTETimeRunning = 1u << 1,
};

typedef struct SMPTETime
{
    SInt16 mSubframes;
    // Subframes per frame: mSubframes 40 with a divisor of 80 is half a frame.
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    SMPTETimeType mType;
    SMPTETimeFlags mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
} SMPTETime;

typedef UInt32 AudioTimeStampFlags;
enum
{
    // Each bit vouches for one field of AudioTimeStamp, and a field whose bit is clear must not be
    // read. Sample and host time together give 1 | 2 = 3.
    kAudioTimeStampNothingValid = 0,
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
    kAudioTimeStampWordClockTimeValid = 1u << 3,
    kAudioTimeStampSMPTETimeValid = 1u << 4,
    kAudioTimeStampSampleHostTimeValid = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid,
};

typedef struct AudioTimeStamp
{
    Float64 mSampleTime;
    // In host clock ticks, not nanoseconds; AudioConvertHostTimeToNanos converts it.
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    AudioTimeStampFlags mFlags;
    UInt32 mReserved;
} AudioTimeStamp;

typedef UInt32 AudioChannelLabel;
typedef UInt32 AudioChannelLayoutTag;
typedef UInt32 AudioChannelBitmap;
typedef UInt32 AudioChannelFlags;

enum
{
    kAudioChannelLabel_Unknown = 0xFFFFFFFF,
    kAudioChannelLabel_Unused = 0,
    kAudioChannelLabel_Left = 1,
    kAudioChannelLabel_Right = 2,
    kAudioChannelLabel_Center = 3,
    kAudioChannelLabel_LFEScreen = 4,
    kAudioChannelLabel_LeftSurround = 5,
    kAudioChannelLabel_RightSurround = 6,
    kAudioChannelLabel_CenterSurround = 9,
    kAudioChannelLabel_RearSurroundLeft = 33,
    kAudioChannelLabel_RearSurroundRight = 34,
    kAudioChannelLabel_Mono = 42,
    // First of a run of numbered labels: discrete channel n is this value plus n.
    kAudioChannelLabel_Discrete_0 = (1u << 16) | 0,
};

// A layout tag holds its channel count in the low 16 bits.
#define AudioChannelLayoutTag_GetNumberOfChannels(layoutTag) ((UInt32)((layoutTag) & 0x0000FFFF))

enum
{
    // This tag and the bitmap tag have 0 in their low bits, so the channel count must come from
    // the descriptions or the bitmap. In MPEG_5_1_A the low bits hold 6.
    kAudioChannelLayoutTag_UseChannelDescriptions = (0u << 16) | 0,
    kAudioChannelLayoutTag_UseChannelBitmap = (1u << 16) | 0,
    kAudioChannelLayoutTag_Mono = (100u << 16) | 1,
    kAudioChannelLayoutTag_Stereo = (101u << 16) | 2,
    kAudioChannelLayoutTag_Quadraphonic = (108u << 16) | 4,
    kAudioChannelLayoutTag_Pentagonal = (109u << 16) | 5,
    kAudioChannelLayoutTag_Hexagonal = (110u << 16) | 6,
    kAudioChannelLayoutTag_Octagonal = (111u << 16) | 8,
    kAudioChannelLayoutTag_MPEG_3_0_A = (113u << 16) | 3,
    kAudioChannelLayoutTag_MPEG_5_1_A = (121u << 16) | 6,
    kAudioChannelLayoutTag_MPEG_6_1_A = (125u << 16) | 7,
    kAudioChannelLayoutTag_MPEG_7_1_A = (126u << 16) | 8,
    // The count is left 0 for the user to fill in: OR in 4 for four discrete channels.
    kAudioChannelLayoutTag_DiscreteInOrder = (147u << 16) | 0,
    kAudioChannelLayoutTag_Unknown = 0xFFFF0000,
};

typedef struct AudioChannelDescription
{
    AudioChannelLabel mChannelLabel;
    AudioChannelFlags mChannelFlags;
    Float32 mCoordinates[3];
} AudioChannelDescription;

// A layout with mNumberChannelDescriptions descriptions (allocated with room).
typedef struct AudioChannelLayout
{
    // Read this first: it decides whether the bitmap, the descriptions or the tag alone defines
    // the layout.
    AudioChannelLayoutTag mChannelLayoutTag;
    AudioChannelBitmap mChannelBitmap;
    UInt32 mNumberChannelDescriptions;
    AudioChannelDescription mChannelDescriptions[1];
} AudioChannelLayout;

#ifdef __cplusplus
}
#endif
