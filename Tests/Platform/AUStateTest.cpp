// The ClassInfo state: saved and restored bit-exactly; bad dictionaries refused whole.

#include <gtest/gtest.h>

#include "Platform/AUTestUnits.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace AUTest;

namespace {

// Forwards to the shared helper, which already expects noErr. The property list that comes back
// belongs to the caller, so each test that saves a state ends by releasing it.
CFPropertyListRef Save(AudioUnit unit)
{
    return SaveClassInfo(unit);
}

// Hands back the status without expecting success, because the same call serves the tests that
// want a state refused.
OSStatus Restore(AudioUnit unit, CFPropertyListRef state)
{
    return RestoreClassInfo(unit, state);
}

// Reads global scope, element 0. A failed read is recorded but does not stop the test; the caller
// then compares against the initial 0.
AudioUnitParameterValue Parameter(AudioUnit unit, AudioUnitParameterID id)
{
    AudioUnitParameterValue value = 0;
    EXPECT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &value), noErr);
    return value;
}

// Adds the key or replaces its value. The key arrives as a plain C string, so the constant string
// is made by the function rather than by CFSTR, which is meant for literals. The dictionary must
// retain its values, as the ones made in this test do, because the number is released here
// straight after it is stored.
void SetNumber(CFMutableDictionaryRef dict, const char* key, SInt32 value)
{
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(dict, __CFStringMakeConstantString(key), number);
    CFRelease(number);
}

// Replaces the state's parameter data. CFDataCreate copies the bytes, so the vector can go away
// when the function returns.
void SetData(CFMutableDictionaryRef dict, std::vector<UInt8> bytes)
{
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    CFDictionarySetValue(dict, CFSTR(kAUPresetDataKey), data);
    CFRelease(data);
}

// Copies the parameter data out so that a test can edit it without touching the dictionary.
// Nothing is released, since CFDictionaryGetValue only lends the object. The cast is unchecked:
// the entry must be present and must be CFData.
std::vector<UInt8> Bytes(CFDictionaryRef dict)
{
    auto data = static_cast<CFDataRef>(CFDictionaryGetValue(dict, CFSTR(kAUPresetDataKey)));
    const UInt8* p = CFDataGetBytePtr(data);
    return std::vector<UInt8>(p, p + CFDataGetLength(data));
}

// Overwrites four bytes in big-endian order, the byte order of the saved parameter data. The
// vector is not grown, so at + 4 must not exceed its size.
void PutWord(std::vector<UInt8>& bytes, std::size_t at, UInt32 word)
{
    // The shift runs 24, 16, 8, 0. The word 99 at offset 20 therefore becomes the bytes 0, 0, 0,
    // 99 at offsets 20 to 23.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<UInt8>(word >> (24 - 8 * i));
}

} // namespace

// Saves from one instance and restores into a second, fresh one, so the values found there can
// only have come through the state. Along the way it checks the version, the presence of a name
// and the size of the parameter data.
TEST(AUStateTest, SaveAndRestoreGiveBackEveryParameterBitExactly)
{
    CUnit source(GainComponent());
    // The next float above 0.3f differs from it only in the last bit, which a detour through
    // rounded decimal text would lose.
    const float gain = std::nextafter(0.3f, 1.0f);
    // Negative zero compares equal to 0.0f, so a lost sign would slip past a plain float
    // comparison.
    const float mix = -0.0f;
    AudioUnitSetParameter(source, kGain, kAudioUnitScope_Global, 0, gain, 0);
    AudioUnitSetParameter(source, kMix, kAudioUnitScope_Global, 0, mix, 0);
    CFPropertyListRef state = Save(source);
    ASSERT_NE(state, nullptr);
    auto dict = static_cast<CFDictionaryRef>(state);
    // Starts at a value the state must not hold, so the 0 expected below has to come from the
    // dictionary and not from an untouched variable.
    SInt32 version = -1;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(dict, CFSTR(kAUPresetVersionKey))),
                     kCFNumberSInt32Type, &version);
    EXPECT_EQ(version, 0);
    EXPECT_NE(CFDictionaryGetValue(dict, CFSTR(kAUPresetNameKey)), nullptr);
    // One record: global scope, element 0, two parameters.
    EXPECT_EQ(Bytes(dict).size(), 12u + 2 * 8u);

    // The new instance starts with gain 1.0 and mix 0.5, both different from the saved values.
    CUnit target(GainComponent());
    ASSERT_EQ(Restore(target, state), noErr);
    // Compares bit patterns rather than floats; otherwise 0.0f would pass for the saved -0.0f.
    EXPECT_EQ(std::bit_cast<UInt32>(Parameter(target, kGain)), std::bit_cast<UInt32>(gain));
    EXPECT_EQ(std::bit_cast<UInt32>(Parameter(target, kMix)), std::bit_cast<UInt32>(mix));
    CFRelease(state);
}

// Runs a table of spoiled states against one target. Each case starts from a copy of a good state,
// damages one thing and expects both an error and unchanged parameters. The good state is restored
// at the end, which shows that the refusals came from the damage and not from the way the state
// was made.
TEST(AUStateTest, BadDictionariesAreRefusedAndChangeNothing)
{
    CUnit source(GainComponent());
    // Both saved values differ from the target's 1.0 and 0.5, so even a single parameter written
    // by a refused restore would show.
    AudioUnitSetParameter(source, kGain, kAudioUnitScope_Global, 0, 0.125f, 0);
    AudioUnitSetParameter(source, kMix, kAudioUnitScope_Global, 0, 0.75f, 0);
    CFPropertyListRef good = Save(source);

    // One way to damage a state. The spoil function gets the dictionary copy and a separate copy
    // of its parameter data; it may edit either, and the loop below puts the edited bytes back. It
    // is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct SCase
    {
        const char* what;
        OSStatus expected;
        void (*spoil)(CFMutableDictionaryRef dict, std::vector<UInt8>& bytes);
    };
    // The data edits rely on the layout of the 28-byte record: scope at offset 0, element at 4,
    // parameter count at 8, then pairs of id and value at 12/16 and 20/24. Cutting three bytes
    // leaves 25, so the last value is incomplete. A change to this layout means changing the
    // offsets here as well.
    const SCase cases[] = {
        {"another component's subtype", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef d, std::vector<UInt8>&) { SetNumber(d, kAUPresetSubtypeKey, 1234); }},
        {"another manufacturer", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef d, std::vector<UInt8>&) { SetNumber(d, kAUPresetManufacturerKey, 1); }},
        {"version 1", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef d, std::vector<UInt8>&) { SetNumber(d, kAUPresetVersionKey, 1); }},
        {"no version", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef d, std::vector<UInt8>&) { CFDictionaryRemoveValue(d, CFSTR(kAUPresetVersionKey)); }},
        {"truncated data", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef, std::vector<UInt8>& b) { b.resize(b.size() > 3 ? b.size() - 3 : 0); }},
        {"count beyond the data", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef, std::vector<UInt8>& b) { PutWord(b, 8, 0x7FFFFFFF); }},
        {"unknown parameter id", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef, std::vector<UInt8>& b) { PutWord(b, 20, 99); }},
        {"NaN value", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef, std::vector<UInt8>& b) {
             // Spoils the value of the second pair and leaves the first one valid. A restore that
             // wrote each parameter as it read it would already have changed one before meeting
             // the NaN, and the parameter checks below would catch that.
             PutWord(b, 24, std::bit_cast<UInt32>(std::numeric_limits<float>::quiet_NaN()));
         }},
        {"missing element", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef, std::vector<UInt8>& b) { PutWord(b, 4, 3); }},
        {"data of the wrong type", kAudioUnitErr_InvalidPropertyValue,
         [](CFMutableDictionaryRef d, std::vector<UInt8>&) {
             // Stores a string under the data key. The loop notices the different type and leaves
             // it in place.
             CFDictionarySetValue(d, CFSTR(kAUPresetDataKey), CFSTR("data"));
         }},
    };
    // All cases share this instance, so a change left behind by one case would also fail the ones
    // after it.
    CUnit target(GainComponent());
    for (const SCase& c : cases)
    {
        // Builds a separate mutable copy for each case, so the damage never reaches the good state
        // or the next case. The CFType callbacks make the copy retain the entries it shares with
        // the original.
        CFMutableDictionaryRef dict =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        // CFDictionaryGetKeysAndValues takes no capacity and writes one pointer per entry, so
        // these arrays must have room for every key of a saved state. Enlarge them if a state
        // gains keys beyond eight.
        const void* keys[8];
        const void* values[8];
        auto original = static_cast<CFDictionaryRef>(good);
        CFDictionaryGetKeysAndValues(original, keys, values);
        for (CFIndex i = 0; i < CFDictionaryGetCount(original); ++i)
            CFDictionarySetValue(dict, keys[i], values[i]);
        std::vector<UInt8> bytes = Bytes(dict);
        c.spoil(dict, bytes);
        // Writes the edited bytes back only while the entry is still CFData. Without the check,
        // the wrong-type case would have its string replaced by good data and would test nothing.
        if (CFGetTypeID(CFDictionaryGetValue(dict, CFSTR(kAUPresetDataKey))) == CFDataGetTypeID())
            SetData(dict, bytes);
        EXPECT_EQ(Restore(target, dict), c.expected) << c.what;
        EXPECT_EQ(Parameter(target, kGain), 1.0f) << c.what;
        EXPECT_EQ(Parameter(target, kMix), 0.5f) << c.what;
        CFRelease(dict);
    }
    // A state that is no dictionary at all gets paramErr, a different code from the one for a
    // dictionary with bad contents.
    EXPECT_EQ(Restore(target, CFSTR("not a dictionary")), paramErr);
    EXPECT_EQ(Parameter(target, kGain), 1.0f);
    // A restore that passes every check changes them.
    EXPECT_EQ(Restore(target, good), noErr);
    EXPECT_EQ(Parameter(target, kGain), 0.125f);
    CFRelease(good);
}

// Uses the plain gain unit, which offers no presets of its own. Asking for the list and selecting
// a factory number both give kAudioUnitErr_InvalidProperty, while a user preset is still accepted
// and can be read back.
TEST(AUStateTest, FactoryPresetsAreUnsupportedByDefault)
{
    CUnit unit(GainComponent());
    UInt32 size = 0;
    EXPECT_EQ(AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &size,
                                       nullptr),
              kAudioUnitErr_InvalidProperty);
    // A number of zero or above names a factory preset, and this unit has none to match it.
    AUPreset preset{3, CFSTR("Three")};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset,
                                   sizeof(preset)),
              kAudioUnitErr_InvalidProperty);
    // A custom preset (negative number) becomes the present one.
    preset = {-1, CFSTR("Mine")};
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset,
                                   sizeof(preset)),
              noErr);
    AUPreset read{};
    size = sizeof(read);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &read, &size),
              noErr);
    EXPECT_EQ(read.presetNumber, -1);
    EXPECT_TRUE(CFEqual(read.presetName, CFSTR("Mine")));
    // The property hands out a name that the reader owns, so each successful read of the present
    // preset needs this release.
    CFRelease(read.presetName);
}

namespace {

// A gain with two factory presets.
class CTestPresets : public CTestGain
{
public:
    explicit CTestPresets(AudioComponentInstance ci) : CTestGain(ci) {}

    // Returns an array of pointers to the entries of mPresets. The caller releases the array, but
    // the presets themselves stay the unit's and are valid only while the unit lives.
    OSStatus GetPresets(CFArrayRef* outData) const override
    {
        // Without an out pointer the call only asks whether presets are supported. It answers
        // noErr and creates no array that somebody would have to release.
        if (!outData)
            return noErr;
        // AUPreset is a plain struct and not a CF object, so the array gets null callbacks. With
        // the CFType callbacks it would try to retain the structs as objects.
        CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 2, nullptr);
        for (const AUPreset& preset : mPresets)
            CFArrayAppendValue(array, &preset);
        *outData = array;
        return noErr;
    }

    // Applies a preset by writing the gain: number 0 sets 0.0 and number 1 sets 2.0. Numbers from
    // 2 upwards are refused before the gain is written or mPresets is indexed, so a refused preset
    // leaves both the sound and the present preset alone.
    OSStatus NewFactoryPresetSet(const AUPreset& preset) override
    {
        if (preset.presetNumber >= 2)
            return kAudioUnitErr_InvalidProperty;
        Globals0()->SetParameter(kGain, preset.presetNumber == 0 ? 0.0f : 2.0f);
        // Passes the unit's own entry and not the caller's, so the name reported later is the
        // listed one, whatever name the host sent along with the number.
        SetAFactoryPresetAsCurrent(mPresets[preset.presetNumber]);
        return noErr;
    }

private:
    // The position of an entry must equal its preset number, because NewFactoryPresetSet uses the
    // number as the index.
    AUPreset mPresets[2] = {{0, CFSTR("Silent")}, {1, CFSTR("Loud")}};
};

} // namespace

// Follows a host's path: fetch the list, take an entry from it, select it, then confirm the effect
// on the gain and on the present preset.
TEST(AUStateTest, FactoryPresetsAreListedAndSet)
{
    // The subtype must be one of its own. With the gain unit's subtype, Register could return the
    // component already registered for CTestGain, which has no presets.
    CUnit unit(Register<CTestPresets>(kAudioUnitType_Effect, Code("tpre")));
    CFArrayRef presets = nullptr;
    UInt32 size = sizeof(presets);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets,
                                   &size),
              noErr);
    ASSERT_EQ(CFArrayGetCount(presets), 2);
    // Points into the unit's mPresets, not into memory owned by the array.
    const auto* loud = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, 1));
    EXPECT_TRUE(CFEqual(loud->presetName, CFSTR("Loud")));
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, loud,
                                   sizeof(AUPreset)),
              noErr);
    CFRelease(presets);
    EXPECT_EQ(Parameter(unit, kGain), 2.0f);
    AUPreset present{};
    size = sizeof(present);
    ASSERT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &present, &size),
              noErr);
    EXPECT_EQ(present.presetNumber, 1);
    EXPECT_TRUE(CFEqual(present.presetName, CFSTR("Loud")));
    CFRelease(present.presetName);
    // The first number past the end of the two-entry list.
    const AUPreset beyond{2, CFSTR("None")};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &beyond,
                                   sizeof(beyond)),
              kAudioUnitErr_InvalidProperty);
}

namespace {

// A state of the unit's own whose name is the given one (the caller releases it).
CFMutableDictionaryRef NamedState(CFDictionaryRef saved, CFTypeRef name)
{
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // Sized from the dictionary's own count, as the call below fills both vectors without knowing
    // their length.
    std::vector<const void*> keys(static_cast<std::size_t>(CFDictionaryGetCount(saved)));
    std::vector<const void*> values(keys.size());
    CFDictionaryGetKeysAndValues(saved, keys.data(), values.data());
    for (std::size_t i = 0; i < keys.size(); ++i)
        CFDictionarySetValue(dict, keys[i], values[i]);
    // Stored after the copy so that it replaces the saved name. The parameter is a CFTypeRef and
    // not a string, which lets a test put a value of the wrong type here.
    CFDictionarySetValue(dict, CFSTR(kAUPresetNameKey), name);
    return dict;
}

// Reads the present preset and passes ownership of its name on to the caller. The name can be
// null, so a caller that has set none must check before releasing it.
AUPreset PresentPreset(AudioUnit unit)
{
    AUPreset present{};
    UInt32 size = sizeof(present);
    EXPECT_EQ(AudioUnitGetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &present, &size),
              noErr);
    return present;
}

// Copies a name into a std::string for comparison. A null name gives an empty string. The buffer
// holds up to 63 bytes of UTF-8 plus the terminator, so longer names need another way of checking.
std::string PresetText(CFStringRef name)
{
    char text[64] = {};
    if (name)
        CFStringGetCString(name, text, sizeof(text), kCFStringEncodingUTF8);
    return text;
}

} // namespace

// A host thread restores states, each with a new name it releases at once, while another reads
// the present preset and copies its name: every name read is whole and one that was set.
TEST(AUStateTest, ThePresentPresetIsReadWholeWhileAnotherThreadRestoresStates)
{
    CUnit unit(GainComponent());
    CFPropertyListRef saved = Save(unit);
    ASSERT_NE(saved, nullptr);
    constexpr int kRounds = 2000;
    std::atomic<bool> restoring{true};
    // The host thread only counts its failures; the expectation is made on the test's thread after
    // the join.
    std::atomic<int> failures{0};
    std::thread host([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            CFStringRef name = CFStringCreateWithCString(nullptr, ("Take " + std::to_string(i)).c_str(),
                                                         kCFStringEncodingUTF8);
            CFMutableDictionaryRef state = NamedState(static_cast<CFDictionaryRef>(saved), name);
            // The dictionary keeps the name alive from here on. Releasing the state at the end of
            // the round drops that reference too, so the unit must hold one of its own for the
            // reader to get a valid string.
            CFRelease(name);
            if (Restore(unit, state) != noErr)
                ++failures;
            CFRelease(state);
        }
        // Set after the last restore, which lets the reader's loop end.
        restoring = false;
    });
    int reads = 0;
    std::set<std::string> wrong;
    // At least ten reads are made even if the host thread finishes before the reader gets going.
    while (restoring || reads < 10)
    {
        // Before the first restore there is no name.
        const AUPreset present = PresentPreset(unit);
        if (present.presetName)
        {
            const std::string text = PresetText(present.presetName);
            CFRelease(present.presetName);
            int number = -1;
            // sscanf alone would accept trailing rubbish, as in "Take 12xyz". Rebuilding the text
            // from the parsed number and comparing it whole catches that, and the range check
            // rejects numbers that were never set.
            if (std::sscanf(text.c_str(), "Take %d", &number) != 1 || number < 0 || number >= kRounds ||
                text != "Take " + std::to_string(number))
                wrong.insert(text);
        }
        ++reads;
    }
    host.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(wrong.empty()) << (wrong.empty() ? "" : *wrong.begin());
    // With the host thread joined, the present preset must be the last one restored, "Take 1999",
    // under the number -1.
    const AUPreset last = PresentPreset(unit);
    EXPECT_EQ(PresetText(last.presetName), "Take " + std::to_string(kRounds - 1));
    EXPECT_EQ(last.presetNumber, -1);
    CFRelease(last.presetName);
    CFRelease(saved);
}

// A name that is not a string, or longer than the kit takes, is refused by the state and by the
// property alike, and the present preset stays; any negative number is a user preset.
TEST(AUStateTest, BadPresetNamesAreRefusedAndKeepThePresentPreset)
{
    CUnit unit(GainComponent());
    const AUPreset mine{-1, CFSTR("Mine")};
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &mine,
                                   sizeof(mine)),
              noErr);
    // Saved while "Mine" is present, so the state is valid in every respect and the bad name put
    // into it is the only reason for a refusal.
    CFPropertyListRef saved = Save(unit);
    // Exactly the longest accepted name. It is plain ASCII, so its byte count and its CFString
    // length are the same.
    const std::string longest(static_cast<std::size_t>(AUBase::kMaxPresetNameLength), 'n');
    CFStringRef fits = CFStringCreateWithCString(nullptr, longest.c_str(), kCFStringEncodingUTF8);
    CFStringRef tooLong = CFStringCreateWithCString(nullptr, std::string(100000, 'n').c_str(), kCFStringEncodingUTF8);
    const SInt32 numberValue = 3;
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &numberValue);
    // Both kinds of bad name go through the state: a string that is too long and an object that is
    // not a string. The casts give the list a single element type.
    for (CFTypeRef bad : {static_cast<CFTypeRef>(tooLong), static_cast<CFTypeRef>(number)})
    {
        CFMutableDictionaryRef state = NamedState(static_cast<CFDictionaryRef>(saved), bad);
        EXPECT_EQ(Restore(unit, state), kAudioUnitErr_InvalidPropertyValue);
        CFRelease(state);
    }
    // The same long name is now set through the property, which must refuse it with the same error
    // as the state did.
    const AUPreset longPreset{-1, tooLong};
    EXPECT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &longPreset,
                                   sizeof(longPreset)),
              kAudioUnitErr_InvalidPropertyValue);
    // Two refused restores and one refused property set have gone before; the name set at the
    // start must have survived them all.
    AUPreset present = PresentPreset(unit);
    EXPECT_EQ(PresetText(present.presetName), "Mine");
    CFRelease(present.presetName);

    // The limit is inclusive: a name of exactly the maximum length is accepted.
    CFMutableDictionaryRef state = NamedState(static_cast<CFDictionaryRef>(saved), fits);
    EXPECT_EQ(Restore(unit, state), noErr);
    CFRelease(state);
    present = PresentPreset(unit);
    // The length is checked directly, because PresetText can only hold short names.
    EXPECT_EQ(CFStringGetLength(present.presetName), AUBase::kMaxPresetNameLength);
    CFRelease(present.presetName);

    const AUPreset user{-7, CFSTR("Seven")};
    ASSERT_EQ(AudioUnitSetProperty(unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &user,
                                   sizeof(user)),
              noErr);
    present = PresentPreset(unit);
    EXPECT_EQ(present.presetNumber, -7);
    EXPECT_EQ(PresetText(present.presetName), "Seven");
    CFRelease(present.presetName);
    CFRelease(number);
    CFRelease(tooLong);
    CFRelease(fits);
    CFRelease(saved);
}

// The kit restores every value as the host sets it, through the unit's SetParameter, whether or
// not the value differs from the one the unit holds.
TEST(AUStateTest, RestoringSetsEveryValueThroughTheUnitsSetParameter)
{
    CUnit unit(GainComponent());
    CFPropertyListRef saved = Save(unit);
    // Only the gain is moved away from its saved value. The mix still holds 0.5, so an entry for
    // it in the record proves that equal values are set too. The hook is installed afterwards,
    // which keeps this call out of the record.
    AudioUnitSetParameter(unit, kGain, kAudioUnitScope_Global, 0, 0.25f, 0);
    auto* object = Object<CTestGain>(unit);
    // Static because the hook is a plain function pointer: its lambda cannot capture, but it can
    // use a static variable. Statics outlive the test body, hence the clear before use.
    static std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>> sets;
    sets.clear();
    object->onSetParameter = [](AudioUnitParameterID id, AudioUnitParameterValue value) { sets.emplace_back(id, value); };
    ASSERT_EQ(Restore(unit, saved), noErr);
    object->onSetParameter = nullptr;
    // The vectors are compared in order, so the gain must be set before the mix and neither may be
    // set twice.
    const std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>> expected{{kGain, 1.0f}, {kMix, 0.5f}};
    EXPECT_EQ(sets, expected);
    EXPECT_EQ(Parameter(unit, kGain), 1.0f);
    CFRelease(saved);
}
