// The two entry points: the factory's record and its lookup tables, opens that fail with the
// mapped status and leave nothing behind, and the Component Manager entry with its pool.

#include <gtest/gtest.h>

#include "AUPlugin/AUPluginTestSupport.h"
#include "Support/AllocationCounter.h"

#include <AudioUnit/MusicDevice.h>
#include <objc/message.h>
#include <objc/runtime.h>

#include <cstdlib>

using namespace AUPluginTest;
using TestSupport::ThreadIds;
using TestSupport::ThreadsBesides;

namespace {

// objc_msgSend has to be cast to the exact signature of the method called, as arguments and result
// are passed by that type.
id Send(id object, const char* selector)
{
    return reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(object, sel_registerName(selector));
}

// Has its own cast because the result is an integer and not an object.
unsigned long RetainCount(id object)
{
    return reinterpret_cast<unsigned long (*)(id, SEL)>(objc_msgSend)(object, sel_registerName("retainCount"));
}

// An object the filter hook autoreleases while an instance is opened.
id s_Autoreleased = nullptr;

// alloc gives a count of 1, retain makes it 2, and autorelease leaves one release pending in the
// current pool. Once that pool drains the count is 1. Without the extra retain the drain would
// free the object and the test could not read its count.
Vantry::Audio::DSP::IFilter* CreateFilterAutoreleasing()
{
    s_Autoreleased = Send(Send(reinterpret_cast<id>(objc_getClass("NSObject")), "alloc"), "init");
    Send(s_Autoreleased, "retain");
    Send(s_Autoreleased, "autorelease");
    return CreateTestFilter();
}

ComponentParameters Parameters(SInt16 selector, long first = 0)
{
    ComponentParameters parameters{};
    parameters.what = selector;
    parameters.params[0] = first;
    return parameters;
}

} // namespace

TEST(AUPlugEntryTest, ANullDescriptionGivesNoRecordAndAllocatesNothing)
{
    // The counter is cleared before counting starts, and counting stops before the first EXPECT,
    // so that the test framework's own allocations stay out of the result.
    TestSupport::g_nAllocations = 0;
    TestSupport::t_bCountingThisThread = true;
    AudioComponentPlugInInterface* pRecord = AudioUnitPlugFactoryEntry(nullptr);
    TestSupport::t_bCountingThisThread = false;
    EXPECT_EQ(pRecord, nullptr);
    EXPECT_EQ(TestSupport::g_nAllocations.load(), 0);
}

TEST(AUPlugEntryTest, TheComponentTypeChoosesTheLookupTable)
{
    struct SCase
    {
        OSType type;
        bool midi;
        bool music;
    };
    // A plain effect gets no MIDI selectors, music effects and MIDI processors get events and
    // SysEx, and only the music device also gets notes. Lookup answers null for a selector outside
    // the table.
    const SCase cases[] = {
        {kAudioUnitType_Effect, false, false},
        {kAudioUnitType_MusicEffect, true, false},
        {kAudioUnitType_MIDIProcessor, true, false},
        {kAudioUnitType_MusicDevice, true, true},
    };
    for (const SCase& c : cases)
    {
        const AudioComponentDescription desc = AUTest::Description(c.type, AUTest::Code("MrMu"));
        AudioComponentPlugInInterface* pRecord = AudioUnitPlugFactoryEntry(&desc);
        ASSERT_NE(pRecord, nullptr);
        EXPECT_NE(pRecord->Lookup(kAudioUnitSetParameterSelect), nullptr) << c.type;
        EXPECT_EQ(pRecord->Lookup(kMusicDeviceMIDIEventSelect) != nullptr, c.midi) << c.type;
        EXPECT_EQ(pRecord->Lookup(kMusicDeviceSysExSelect) != nullptr, c.midi) << c.type;
        EXPECT_EQ(pRecord->Lookup(kMusicDeviceStartNoteSelect) != nullptr, c.music) << c.type;
        EXPECT_EQ(pRecord->reserved, nullptr);
        // Nothing was constructed: the record is plain memory.
        std::free(pRecord);
    }
}

TEST(AUPlugEntryTest, WithoutAFilterTheOpenFailsBeforeAnythingIsBuilt)
{
    CTestHooks hooks;
    Product().nullFilter = true;
    // The GUI exists by the time the missing filter is noticed, so the failed open has to destroy
    // it: guiDestroyed must be exactly 1.
    Product().withGUI = true;
    // Snapshot of the threads before the open; a thread left over from the failed open would show
    // up in the comparison.
    const std::set<int> before = ThreadIds();
    AudioComponentInstance unit = nullptr;
    EXPECT_EQ(AudioComponentInstanceNew(PlugComponent(), &unit), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(unit, nullptr);
    EXPECT_EQ(Product().guiDestroyed.load(), 1);
    EXPECT_TRUE(ThreadsBesides(before).empty());
}

TEST(AUPlugEntryTest, AnAllocationFailureInTheConstructorGivesMinus108)
{
    CTestHooks hooks;
    // The exception must not cross the C entry point. It is turned into memFullErr, which is -108,
    // and the instance stays null.
    Product().filterThrowsBadAlloc = true;
    AudioComponentInstance unit = nullptr;
    EXPECT_EQ(AudioComponentInstanceNew(PlugComponent(), &unit), memFullErr);
    EXPECT_EQ(unit, nullptr);
}

TEST(AUPlugEntryTest, TheComponentManagerEntryWithoutAnInstanceGivesMinus50)
{
    // Reading a parameter needs an instance; with null storage the entry answers paramErr, -50.
    ComponentParameters parameters = Parameters(kAudioUnitGetParameterSelect);
    EXPECT_EQ(CAUPlugEntry(&parameters, nullptr), paramErr);
}

TEST(AUPlugEntryTest, TheComponentManagerEntryOpensAndClosesInsideAPool)
{
    CTestHooks hooks;
    // Starts from the table that CTestHooks installed and replaces a single entry, so the other
    // hooks stay as they were.
    SProductHooks table = VantryExt::AUPlugin::GetProductHooks();
    table.createFilter = &CreateFilterAutoreleasing;
    VantryExt::AUPlugin::SetProductHooks(&table);

    // RegisterComponentEntry registers the function for this process, so the open below goes
    // through CAUPlugEntry and not through the factory.
    ComponentDescription desc{kAudioUnitType_MusicEffect, AUTest::Code("MrCm"), AUTest::kManufacturer, 0, 0};
    ::Component component = RegisterComponentEntry(&desc, CFSTR("Test Morlin CM"),
        reinterpret_cast<ComponentRoutineUPP>(&CAUPlugEntry));
    ASSERT_NE(component, nullptr);
    ComponentInstance instance = nullptr;
    ASSERT_EQ(OpenAComponent(component, &instance), noErr);
    ASSERT_NE(s_Autoreleased, nullptr);
    // The entry's pool was drained when the open returned.
    EXPECT_EQ(RetainCount(s_Autoreleased), 1u);
    // Gives back the count that the hook's extra retain had kept.
    Send(s_Autoreleased, "release");
    s_Autoreleased = nullptr;

    // Starting at -1 shows that the 0 was written by the call.
    Float32 value = -1.0f;
    EXPECT_EQ(AudioUnitGetParameter(instance, 0, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(CloseComponent(instance), noErr);
}
