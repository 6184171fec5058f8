// Elements, bus counts, stream formats and the checks on what a host hands in.

#include <gtest/gtest.h>

#include "Platform/AUTestUnits.h"

#include <cmath>
#include <limits>

using namespace AUTest;

// Element indices count from 0: with two output buses, index 1 exists and index 2 gives null.
// After the count goes to 3, index 2 exists and 3 becomes the first missing index.
TEST(AUElementsTest, SetBusCountMakesElementsAndNullBeyond)
{
    CUnit unit(TwoBusComponent());
    ASSERT_EQ(unit.status, noErr);
    auto* au = Object<CTestTwoBus>(unit);
    EXPECT_EQ(au->Outputs().GetNumberOfElements(), 2u);
    EXPECT_NE(au->GetElement(kAudioUnitScope_Output, 1), nullptr);
    EXPECT_EQ(au->GetElement(kAudioUnitScope_Output, 2), nullptr);
    // This calls the C++ object directly and succeeds, while the same kind of change made through
    // AudioUnitSetProperty further down is refused. Writability is a rule of the property
    // interface, not of SetBusCount itself.
    ASSERT_EQ(au->SetBusCount(kAudioUnitScope_Output, 3), noErr);
    EXPECT_NE(dynamic_cast<AUOutputElement*>(au->GetElement(kAudioUnitScope_Output, 2)), nullptr);
    EXPECT_EQ(au->GetElement(kAudioUnitScope_Output, 3), nullptr);
    EXPECT_EQ(au->SetBusCount(kAudioUnitScope_Global, 2), kAudioUnitErr_InvalidScope);

    // Reading through the C interface must show the count set on the object, so 3 and not the
    // initial 2. The size argument goes in as the capacity of the buffer, so it has to be set
    // before the call.
    UInt32 count = 0;
    UInt32 size = sizeof(count);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &count, &size),
              noErr);
    EXPECT_EQ(count, 3u);
    // The bus count is not writable by default.
    count = 4;
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Output, 0, &count,
                                   sizeof(count)),
              kAudioUnitErr_PropertyNotWritable);
}

// Float samples take 4 bytes. Interleaved, one frame holds all six channels, so 6 * 4 = 24 bytes.
// Non-interleaved, each channel has its own buffer and the byte fields describe one of them, so
// they drop to 4 whatever the channel count. A linear PCM packet is one frame, which keeps the
// packet and frame sizes equal.
TEST(AUElementsTest, ChannelCountChangeRecomputesByteCounts)
{
    AudioStreamBasicDescription format = AUBase::CanonicalFormat(44100.0, 2);
    AUBase::ChangeNumberChannels(format, 6, true);
    EXPECT_EQ(format.mBytesPerFrame, 24u);
    EXPECT_EQ(format.mBytesPerPacket, 24u);
    EXPECT_EQ(format.mFramesPerPacket, 1u);
    EXPECT_FALSE(format.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
    AUBase::ChangeNumberChannels(format, 6, false);
    EXPECT_EQ(format.mBytesPerFrame, 4u);
    EXPECT_EQ(format.mBytesPerPacket, 4u);
    EXPECT_TRUE(format.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
    EXPECT_TRUE(AUBase::IsValidFormat(format));
}

// Each case takes a new valid float format, spoils one aspect of it and expects the same status.
// The stored format is copied first and compared at the end, so a refused call that still wrote
// something would be noticed.
TEST(AUElementsTest, FormatsOtherThanFloatPCMAreRefused)
{
    CUnit unit(GainComponent());
    const AudioStreamBasicDescription before = Object<CTestGain>(unit)->GetStreamFormat(kAudioUnitScope_Input, 0);
    struct SCase
    {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // only on the format passed in.
        void (*change)(AudioStreamBasicDescription&);
    };
    const SCase cases[] = {
        {"not linear PCM", [](AudioStreamBasicDescription& f) { f.mFormatID = 0x61616320; }},
        {"16-bit integers",
         [](AudioStreamBasicDescription& f) {
             // The fields are changed together to stay consistent: two interleaved channels of 2
             // bytes make 4 bytes per frame. The refusal then comes from the sample type and not
             // from a byte count that fails to match.
             f.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
             f.mBitsPerChannel = 16;
             f.mBytesPerFrame = f.mBytesPerPacket = 4;
         }},
        {"rate 0", [](AudioStreamBasicDescription& f) { f.mSampleRate = 0.0; }},
        {"rate -1", [](AudioStreamBasicDescription& f) { f.mSampleRate = -1.0; }},
        {"rate NaN", [](AudioStreamBasicDescription& f) { f.mSampleRate = std::numeric_limits<double>::quiet_NaN(); }},
        {"rate 1e12", [](AudioStreamBasicDescription& f) { f.mSampleRate = 1e12; }},
        {"0 channels", [](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 0; }},
        {"65 channels", [](AudioStreamBasicDescription& f) { AUBase::ChangeNumberChannels(f, 65, true); }},
        {"wrong bytes per frame", [](AudioStreamBasicDescription& f) { f.mBytesPerFrame = 3; }},
    };
    for (const SCase& c : cases)
    {
        // Built anew on each pass, so the damage of one case does not carry over into the next.
        AudioStreamBasicDescription format = FloatFormat(2, true);
        c.change(format);
        EXPECT_EQ(SetFormat(unit, kAudioUnitScope_Input, format), kAudioUnitErr_FormatNotSupported) << c.what;
    }
    // The rate can also be set on its own, without a full format. An infinite rate must meet the
    // same refusal there as a bad rate inside a format.
    Float64 rate = std::numeric_limits<double>::infinity();
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Input, 0, &rate, sizeof(rate)),
              kAudioUnitErr_FormatNotSupported);
    const AudioStreamBasicDescription after = Object<CTestGain>(unit)->GetStreamFormat(kAudioUnitScope_Input, 0);
    // Comparing bytes is valid here because the structure is one 8-byte double followed by eight
    // 4-byte integers, 40 bytes with no padding between them.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);

    // These two succeed and change the format, so they come after the comparison. Together with
    // the table they fix the limits: 64 channels pass and 65 do not, and a rate of 1e7 passes
    // while 1e12 does not.
    EXPECT_EQ(SetFormat(unit, kAudioUnitScope_Input, FloatFormat(2, true)), noErr);
    EXPECT_EQ(SetFormat(unit, kAudioUnitScope_Input, FloatFormat(64, false, 1e7)), noErr);
}

// The same 96000 Hz request is made twice, refused while the unit is initialised and accepted once
// it is uninitialised. Anyone changing a format must therefore uninitialise first.
TEST(AUElementsTest, FormatsAreWritableOnlyWhileUninitialised)
{
    CUnit unit(GainComponent());
    ASSERT_EQ(AudioUnitInitialize(unit), noErr);
    EXPECT_EQ(SetFormat(unit, kAudioUnitScope_Output, FloatFormat(2, false, 96000.0)),
              kAudioUnitErr_PropertyNotWritable);
    // Setting the format it has is no change.
    EXPECT_EQ(SetFormat(unit, kAudioUnitScope_Output, FloatFormat(2, false, 44100.0)), noErr);
    ASSERT_EQ(AudioUnitUninitialize(unit), noErr);
    EXPECT_EQ(SetFormat(unit, kAudioUnitScope_Output, FloatFormat(2, false, 96000.0)), noErr);
    // The rate is read back through its own property, which shows that the stream format and the
    // sample rate property answer from the same state.
    Float64 rate = 0;
    UInt32 size = sizeof(rate);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_SampleRate, kAudioUnitScope_Output, 0, &rate, &size),
              noErr);
    EXPECT_EQ(rate, 96000.0);
}

// Each row makes one bad call and names the exact status expected. The good reads after the loop
// then check that the format, the slice size and the gain still have their default values.
TEST(AUElementsTest, BadPropertyCallsAreRefusedWithoutChange)
{
    CUnit unit(GainComponent());
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof(format);
    UInt32 frames = 512;
    UInt32 small = 2;
    struct SCase
    {
        const char* what;
        OSStatus expected;
        // The unit is handed in as an argument because a captureless lambda cannot reach the one
        // in the test body.
        OSStatus (*call)(AudioUnit unit);
    };
    const SCase cases[] = {
        {"unknown property", kAudioUnitErr_InvalidProperty,
         [](AudioUnit u) {
             UInt32 v = 0, s = sizeof(v);
             return AudioUnitGetProperty(u, 9999, kAudioUnitScope_Global, 0, &v, &s);
         }},
        {"format in the global scope", kAudioUnitErr_InvalidScope,
         [](AudioUnit u) {
             AudioStreamBasicDescription f{};
             UInt32 s = sizeof(f);
             return AudioUnitGetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0, &f, &s);
         }},
        {"unknown scope", kAudioUnitErr_InvalidScope,
         [](AudioUnit u) {
             UInt32 v = 0, s = sizeof(v);
             return AudioUnitGetProperty(u, kAudioUnitProperty_ElementCount, 77, 0, &v, &s);
         }},
        {"missing element", kAudioUnitErr_InvalidElement,
         [](AudioUnit u) {
             // The format is a valid one, so element 5 is the only thing wrong with the call.
             AudioStreamBasicDescription f = FloatFormat(2, true);
             return AudioUnitSetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 5, &f, sizeof(f));
         }},
        {"get size too small", paramErr,
         [](AudioUnit u) {
             AudioStreamBasicDescription f{};
             // One byte short of the structure. The size is checked against the whole value, so a
             // truncated format is not handed out.
             UInt32 s = sizeof(f) - 1;
             return AudioUnitGetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, &s);
         }},
        {"null out-value", paramErr,
         [](AudioUnit u) {
             UInt32 s = sizeof(AudioStreamBasicDescription);
             return AudioUnitGetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, nullptr, &s);
         }},
        {"null size", paramErr,
         [](AudioUnit u) {
             AudioStreamBasicDescription f{};
             return AudioUnitGetProperty(u, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, nullptr);
         }},
        {"null parameter out-value", paramErr,
         [](AudioUnit u) { return AudioUnitGetParameter(u, kGain, kAudioUnitScope_Global, 0, nullptr); }},
        {"set size too small", paramErr,
         [](AudioUnit u) {
             // The value would be acceptable, but only 2 of its 4 bytes are announced. Too small a
             // size gives paramErr, whereas too large a size, as in the next case with 8 bytes,
             // gives kAudioUnitErr_InvalidPropertyValue.
             UInt32 v = 4;
             return AudioUnitSetProperty(u, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &v,
                                         2);
         }},
        {"fixed size wrong", kAudioUnitErr_InvalidPropertyValue,
         [](AudioUnit u) {
             UInt64 v = 4;
             return AudioUnitSetProperty(u, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &v,
                                         sizeof(v));
         }},
        {"zero frames per slice", kAudioUnitErr_InvalidPropertyValue,
         [](AudioUnit u) {
             // Here the size is right and the value itself is refused, with the same status as a
             // wrong fixed size.
             UInt32 v = 0;
             return AudioUnitSetProperty(u, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &v,
                                         sizeof(v));
         }},
        {"not writable", kAudioUnitErr_PropertyNotWritable,
         [](AudioUnit u) {
             Float64 v = 1.0;
             return AudioUnitSetProperty(u, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &v, sizeof(v));
         }},
        {"unknown parameter", kAudioUnitErr_InvalidParameter,
         [](AudioUnit u) { return AudioUnitSetParameter(u, 7, kAudioUnitScope_Global, 0, 1.0f, 0); }},
        {"parameter of a missing element", kAudioUnitErr_InvalidElement,
         [](AudioUnit u) { return AudioUnitSetParameter(u, kGain, kAudioUnitScope_Global, 3, 1.0f, 0); }},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.call(unit), c.expected) << c.what;

    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, &size),
              noErr);
    EXPECT_EQ(format.mChannelsPerFrame, 2u);
    EXPECT_EQ(format.mSampleRate, 44100.0);
    size = sizeof(frames);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames,
                                   &size),
              noErr);
    EXPECT_EQ(frames, AUBase::kDefaultMaxFramesPerSlice);
    // Starts at 0 so that the expected 1.0 can come only from the call.
    AudioUnitParameterValue gain = 0;
    ASSERT_EQ(AudioUnitGetParameter(unit, kGain, kAudioUnitScope_Global, 0, &gain), noErr);
    EXPECT_EQ(gain, 1.0f);
    (void)small;
}

TEST(AUElementsTest, ParameterInfoAndListAndElementNames)
{
    CUnit unit(GainComponent());
    UInt32 size = 0;
    Boolean writable = true;
    // The usual two steps for a property of variable length: ask for the size, then fetch that
    // many bytes. Two parameter IDs of 4 bytes each give 8, and the same variable then serves as
    // the capacity for the read.
    ASSERT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                       &writable),
              noErr);
    EXPECT_EQ(size, 2 * sizeof(AudioUnitParameterID));
    EXPECT_FALSE(writable);
    AudioUnitParameterID ids[2] = {};
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &size),
              noErr);
    EXPECT_EQ(ids[1], kMix);

    AudioUnitParameterInfo info{};
    size = sizeof(info);
    // For this property the element argument carries the parameter ID, not an element index. That
    // is why kMix stands in its place, and why 9 below gives an invalid-parameter status and not
    // an invalid-element one.
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, kMix, &info, &size),
              noErr);
    EXPECT_STREQ(info.name, "Mix");
    EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 9, &info, &size),
              kAudioUnitErr_InvalidParameter);

    // The property value is the string reference itself, so the call takes the address of the
    // pointer and the size of a pointer, not the characters and their length.
    CFStringRef name = CFSTR("Main");
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, &name, sizeof(name)),
              noErr);
    CFStringRef read = nullptr;
    size = sizeof(read);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_ElementName, kAudioUnitScope_Input, 0, &read, &size),
              noErr);
    EXPECT_TRUE(CFEqual(read, name));
    // The reference read back belongs to the caller and must be released here. The CFSTR constant
    // passed in must not be.
    CFRelease(read);
}

TEST(AUElementsTest, ChannelLayoutsOfTheKit)
{
    CAAudioChannelLayout stereo(2);
    EXPECT_EQ(stereo.Tag(), static_cast<AudioChannelLayoutTag>(kAudioChannelLayoutTag_Stereo));
    EXPECT_EQ(stereo.NumberChannels(), 2u);
    // A layout described by its tag needs no channel descriptions, so its size is that of zero
    // descriptions.
    EXPECT_EQ(stereo.Size(), CAAudioChannelLayout::CalculateByteSize(0));
    CAAudioChannelLayout copy = stereo;
    EXPECT_EQ(copy.Layout(), stereo.Layout()); // shared, reference-counted
    // Clearing drops only this object's hold on the shared layout. The copy must keep it alive and
    // still report two channels.
    stereo.Clear();
    EXPECT_FALSE(stereo.IsValid());
    EXPECT_EQ(copy.NumberChannels(), 2u);
    EXPECT_EQ(CAAudioChannelLayout(6).NumberChannels(), 6u);
    EXPECT_EQ(CAAudioChannelLayout(13).NumberChannels(), 13u);
    // The low 16 bits of a layout tag hold its channel count, so the number is available without a
    // table of layouts.
    EXPECT_EQ(AudioChannelLayoutTag_GetNumberOfChannels(kAudioChannelLayoutTag_MPEG_7_1_A), 8u);

    // The base element offers no layouts.
    CUnit unit(GainComponent());
    UInt32 size = 0;
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Output, 0, &size,
                                       nullptr),
              kAudioUnitErr_InvalidProperty);
}
