// Components, handles and the kit's Open and Close: lookup tables, handle checks, the
// exception mapping and the Component Manager binding.

#include <gtest/gtest.h>

#include "Platform/AUTestUnits.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

using namespace AUTest;

namespace {

// Where and what a CThrowing instance throws.
struct SThrowPlan
{
    // The two places differ in what has to be cleaned up: after kConstructor no complete object
    // exists, after kPostConstructor one does.
    enum EWhere
    {
        kNowhere,
        kConstructor,
        kPostConstructor
    };
    // The plan is static because the kit creates the instance and passes only the component
    // instance to the constructor. Tests set it before opening a unit.
    static inline EWhere where = kNowhere;
    static inline int kind = 0;
    static inline int destroyed = 0;

    // Each kind throws a different C++ type, since handlers match by type: a thrown SInt16 is not
    // converted to fit a handler for int, so it needs a case of its own.
    [[noreturn]] static void Throw()
    {
        switch (kind)
        {
        case 0: throw CAXException("test", -12345);
        case 1: throw std::bad_alloc();
        case 2: throw -10877;
        case 3: throw static_cast<SInt16>(-7);
        default: throw std::runtime_error("other");
        }
    }
};

class CThrowing : public AUEffectBase
{
public:
    explicit CThrowing(AudioComponentInstance ci) : AUEffectBase(ci)
    {
        if (SThrowPlan::where == SThrowPlan::kConstructor)
            SThrowPlan::Throw();
    }
    // Does not run when the constructor itself throws, because C++ then destroys only the base
    // part. The counter therefore tells the two failure places apart.
    ~CThrowing() override { ++SThrowPlan::destroyed; }

    void PostConstructor() override
    {
        // The base step is finished first, so the exception meets an object whose base is fully
        // set up.
        AUEffectBase::PostConstructor();
        if (SThrowPlan::where == SThrowPlan::kPostConstructor)
            SThrowPlan::Throw();
    }
};

// Opens a gain unit from inside its constructor.
class CNestedOpen : public AUEffectBase
{
public:
    explicit CNestedOpen(AudioComponentInstance ci) : AUEffectBase(ci)
    {
        AudioUnit inner = nullptr;
        // Runs while the outer open is still in progress on the same thread, so the kit's open
        // lock has to allow being entered again.
        innerStatus = AudioComponentInstanceNew(GainComponent(), &inner);
        if (inner)
            AudioComponentInstanceDispose(inner);
    }
    // Starts as a value other than noErr, so a constructor that never ran cannot look like a
    // successful inner open.
    static inline OSStatus innerStatus = 1;
};

class AUComponentTest : public ::testing::Test
{
protected:
    // The plan outlives each test, and leaving it set would make later opens of CThrowing fail.
    // kind may keep its value, since it is read only once a throw has been decided.
    void TearDown() override
    {
        SThrowPlan::where = SThrowPlan::kNowhere;
        SThrowPlan::destroyed = 0;
    }
};

AudioComponent ThrowingComponent()
{
    return Register<CThrowing>(kAudioUnitType_Effect, Code("tthr"));
}

} // namespace

TEST_F(AUComponentTest, LookupTablesFollowTheComponentType)
{
    struct SCase
    {
        OSType type;
        bool midi;
        bool instrument;
    };
    const SCase cases[] = {{kAudioUnitType_Effect, false, false},
                           {kAudioUnitType_MusicEffect, true, false},
                           {kAudioUnitType_MIDIProcessor, true, false},
                           {kAudioUnitType_MusicDevice, true, true}};
    const SInt16 common[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 15, 16, 17, 18};
    for (const SCase& c : cases)
    {
        // The same class serves all four types, so differences in the table can come only from the
        // type in the description.
        const AudioComponentDescription desc = Description(c.type, Code("look"));
        AudioComponentPlugInInterface* plugIn = AUComponentFactory<CTestGain>::Factory(&desc);
        ASSERT_NE(plugIn, nullptr);
        for (SInt16 selector : common)
            EXPECT_NE(plugIn->Lookup(selector), nullptr) << selector;
        // Gaps between the known selectors and the first values past each group must give null,
        // not a neighbouring entry.
        for (SInt16 selector : {0, 8, 12, 13, 19, 0x107})
            EXPECT_EQ(plugIn->Lookup(selector), nullptr) << selector;
        // The MIDI selectors exist for three of the types, while the four instrument selectors
        // below exist only for the music device.
        for (SInt16 selector : {0x101, 0x102})
            EXPECT_EQ(plugIn->Lookup(selector) != nullptr, c.midi) << selector;
        for (SInt16 selector : {0x103, 0x104, 0x105, 0x106})
            EXPECT_EQ(plugIn->Lookup(selector) != nullptr, c.instrument) << selector;
        EXPECT_EQ(plugIn->reserved, nullptr);
        // The factory was called directly and nothing was opened, so no close releases the block
        // and the test frees it itself.
        std::free(plugIn);
    }
    EXPECT_EQ(AUComponentFactory<CTestGain>::Factory(nullptr), nullptr);
}

TEST_F(AUComponentTest, UnknownSelectorAndBadHandles)
{
    CUnit gain(GainComponent());
    ASSERT_EQ(gain.status, noErr);
    // The effect type has no MIDI entry in its lookup table, so a valid handle gives unimpErr,
    // whereas a bad handle gives paramErr.
    EXPECT_EQ(MusicDeviceMIDIEvent(gain, 0x90, 60, 100, 0), unimpErr);
    EXPECT_EQ(AudioUnitInitialize(nullptr), paramErr);
    EXPECT_EQ(AudioUnitReset(nullptr, kAudioUnitScope_Global, 0), paramErr);

    // A disposed handle keeps its non-null value, so a null check alone would not refuse it.
    // Closing it a second time must be refused as well.
    AudioUnit disposed = nullptr;
    ASSERT_EQ(AudioComponentInstanceNew(GainComponent(), &disposed), noErr);
    ASSERT_EQ(AudioComponentInstanceDispose(disposed), noErr);
    AudioUnitParameterValue value = 0;
    EXPECT_EQ(AudioUnitGetParameter(disposed, kGain, kAudioUnitScope_Global, 0, &value), paramErr);
    EXPECT_EQ(AudioUnitInitialize(disposed), paramErr);
    EXPECT_EQ(AudioComponentInstanceDispose(disposed), paramErr);
}

TEST_F(AUComponentTest, RegistryFindsByDescriptionWithWildcards)
{
    // Both are requested first, so they are in the registry before the searches below, whichever
    // tests ran earlier.
    AudioComponent gain = GainComponent();
    AudioComponent twoBus = TwoBusComponent();
    AudioComponentDescription want = Description(kAudioUnitType_Effect, Code("tgan"));
    EXPECT_EQ(AudioComponentFindNext(nullptr, &want), gain);
    // Searching continues after the given component, and nothing further matches the full
    // description.
    EXPECT_EQ(AudioComponentFindNext(gain, &want), nullptr);

    // Zero fields match anything, so this asks for effects of the manufacturer with any subtype.
    // The count is a lower bound because other tests register effects too.
    want = {kAudioUnitType_Effect, 0, kManufacturer, 0, 0};
    EXPECT_GE(AudioComponentCount(&want), 2u);
    bool sawGain = false, sawTwoBus = false;
    for (AudioComponent c = AudioComponentFindNext(nullptr, &want); c; c = AudioComponentFindNext(c, &want))
    {
        sawGain |= c == gain;
        sawTwoBus |= c == twoBus;
    }
    EXPECT_TRUE(sawGain && sawTwoBus);

    AudioComponentDescription desc{};
    ASSERT_EQ(AudioComponentGetDescription(gain, &desc), noErr);
    EXPECT_EQ(desc.componentSubType, Code("tgan"));
    UInt32 version = 0;
    ASSERT_EQ(AudioComponentGetVersion(gain, &version), noErr);
    EXPECT_EQ(version, 0x00010203u);
    CFStringRef name = nullptr;
    ASSERT_EQ(AudioComponentCopyName(gain, &name), noErr);
    EXPECT_STREQ(CFStringGetCStringPtr(name, kCFStringEncodingUTF8), "Vantry Test Unit");
    // The name came from a Copy function, so by the Core Foundation rule the caller has to release
    // it.
    CFRelease(name);
    EXPECT_EQ(AudioComponentGetDescription(nullptr, &desc), paramErr);
}

TEST_F(AUComponentTest, OpenMapsExceptionsToStatuses)
{
    struct SCase
    {
        SThrowPlan::EWhere where;
        int kind;
        OSStatus expected;
        int destroyed;
    };
    // Both places go through the same five kinds and expect the same statuses; only the destroyed
    // count differs, 0 against 1. Kind 2 throws the number -10877, which comes back unchanged,
    // while kind 4 carries no status and becomes -1.
    const SCase cases[] = {
        {SThrowPlan::kConstructor, 0, -12345, 0},     {SThrowPlan::kConstructor, 1, memFullErr, 0},
        {SThrowPlan::kConstructor, 2, -10877, 0},     {SThrowPlan::kConstructor, 3, -7, 0},
        {SThrowPlan::kConstructor, 4, -1, 0},         {SThrowPlan::kPostConstructor, 0, -12345, 1},
        {SThrowPlan::kPostConstructor, 1, memFullErr, 1}, {SThrowPlan::kPostConstructor, 2, -10877, 1},
        {SThrowPlan::kPostConstructor, 3, -7, 1},     {SThrowPlan::kPostConstructor, 4, -1, 1},
    };
    for (const SCase& c : cases)
    {
        SThrowPlan::where = c.where;
        SThrowPlan::kind = c.kind;
        // The counter adds up over instances, so it is cleared for each case.
        SThrowPlan::destroyed = 0;
        AudioUnit unit = nullptr;
        EXPECT_EQ(AudioComponentInstanceNew(ThrowingComponent(), &unit), c.expected) << c.where << "/" << c.kind;
        EXPECT_EQ(unit, nullptr);
        // A constructed object is destroyed exactly once before its block is freed.
        EXPECT_EQ(SThrowPlan::destroyed, c.destroyed) << c.where << "/" << c.kind;
    }
}

TEST_F(AUComponentTest, FailedOpenReleasesTheOpenLock)
{
    SThrowPlan::where = SThrowPlan::kPostConstructor;
    AudioUnit unit = nullptr;
    ASSERT_NE(AudioComponentInstanceNew(ThrowingComponent(), &unit), noErr);
    SThrowPlan::where = SThrowPlan::kNowhere;
    // The instance type set up for an open must be back at its usual value even though the open
    // ended in an exception.
    EXPECT_EQ(ComponentBase::NewInstanceType(), ComponentBase::kAudioComponentInstance);

    // Another thread would block on a lock left held.
    OSStatus status = -1;
    // The nested open test shows that one thread can enter the lock repeatedly, so a retry on this
    // thread would prove nothing. If the lock were still held, this test would hang rather than
    // report a failure.
    std::thread opener([&] {
        AudioUnit other = nullptr;
        status = AudioComponentInstanceNew(ThrowingComponent(), &other);
        if (other)
            AudioComponentInstanceDispose(other);
    });
    // Joining also guarantees that the thread's write to status is complete before it is read.
    opener.join();
    EXPECT_EQ(status, noErr);
}

TEST_F(AUComponentTest, OpenInsideAConstructorDoesNotDeadlock)
{
    // The inner open happens in the constructor of this unit, so both statuses are settled once
    // this line returns.
    CUnit outer(Register<CNestedOpen>(kAudioUnitType_Effect, Code("tnst")));
    EXPECT_EQ(outer.status, noErr);
    EXPECT_EQ(CNestedOpen::innerStatus, noErr);
}

TEST_F(AUComponentTest, ComponentManagerOpensCallsAndCloses)
{
    const AudioComponentDescription desc = Description(kAudioUnitType_Effect, Code("tcmg"));
    // The entry point is registered as a plain routine pointer, which is why it needs the cast to
    // the Component Manager's type.
    Component component =
        RegisterComponentEntry(&desc, CFSTR("CM Gain"), reinterpret_cast<ComponentRoutineUPP>(
                                                            &ComponentEntryPoint<CTestGain>::Entry));
    ASSERT_NE(component, nullptr);
    ComponentInstance ci = nullptr;
    ASSERT_EQ(OpenAComponent(component, &ci), noErr);
    // The instance storage holds the pointer to the C++ object, which lets the test compare the
    // object's own view with what the calls return.
    auto* object = reinterpret_cast<CTestGain*>(GetComponentInstanceStorage(ci));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->InstanceType(), ComponentBase::kComponentMgrInstance);
    EXPECT_EQ(GetComponentVersion(ci), object->Version());

    // The audio unit calls reach the kit through the entry.
    EXPECT_EQ(AudioUnitSetParameter(ci, kGain, kAudioUnitScope_Global, 0, 0.25f, 0), noErr);
    AudioUnitParameterValue value = 0;
    EXPECT_EQ(AudioUnitGetParameter(ci, kGain, kAudioUnitScope_Global, 0, &value), noErr);
    EXPECT_EQ(value, 0.25f);
    EXPECT_EQ(AudioUnitInitialize(ci), noErr);
    EXPECT_EQ(CloseComponent(ci), noErr);
    // The closed instance is refused, not answered from the object it once had.
    EXPECT_EQ(GetComponentVersion(ci), paramErr);

    // Without an instance every call but open is refused.
    ComponentParameters params{};
    params.what = kAudioUnitInitializeSelect;
    // Dispatch is called directly with a null object, as would happen for a call that comes before
    // open.
    EXPECT_EQ(ComponentEntryPoint<CTestGain>::Dispatch(&params, nullptr), paramErr);
}

TEST_F(AUComponentTest, ComponentManagerPostConstructorFailureDeletesTheObject)
{
    const AudioComponentDescription desc = Description(kAudioUnitType_Effect, Code("tcmt"));
    Component component = RegisterComponentEntry(
        &desc, nullptr, reinterpret_cast<ComponentRoutineUPP>(&ComponentEntryPoint<CThrowing>::Entry));
    SThrowPlan::where = SThrowPlan::kPostConstructor;
    SThrowPlan::kind = 2;
    ComponentInstance ci = nullptr;
    // The object was complete when PostConstructor threw, so it has to be deleted once and no
    // instance handed out. The thrown status reaches the caller unchanged.
    EXPECT_EQ(OpenAComponent(component, &ci), -10877);
    EXPECT_EQ(ci, nullptr);
    EXPECT_EQ(SThrowPlan::destroyed, 1);
    SThrowPlan::where = SThrowPlan::kNowhere;
    // The same component has to open normally after the failure. Closing it destroys a second
    // object, which takes the counter from 1 to 2.
    ASSERT_EQ(OpenAComponent(component, &ci), noErr);
    EXPECT_EQ(CloseComponent(ci), noErr);
    EXPECT_EQ(SThrowPlan::destroyed, 2);
}

TEST_F(AUComponentTest, ComponentManagerDispatchesMIDIToTheMIDIBase)
{
    ComponentParameters params{};
    params.what = kMusicDeviceMIDIEventSelect;
    // The MIDI base has its own dispatch, so it needs its own check for a null object.
    EXPECT_EQ(AUMIDIEffectBase::ComponentEntryDispatch(&params, nullptr), paramErr);

    const AudioComponentDescription desc = Description(kAudioUnitType_MusicEffect, Code("tcmm"));
    Component component = RegisterComponentEntry(
        &desc, nullptr, reinterpret_cast<ComponentRoutineUPP>(&ComponentEntryPoint<CTestMIDIEffect>::Entry));
    ComponentInstance ci = nullptr;
    ASSERT_EQ(OpenAComponent(component, &ci), noErr);
    // The status byte 0x83 is split before the unit sees it: the high half gives the message 0x80,
    // the low half channel 3. The last argument, 9, arrives as the offset.
    ASSERT_EQ(MusicDeviceMIDIEvent(ci, 0x83, 64, 0, 9), noErr);
    auto* object = reinterpret_cast<CTestMIDIEffect*>(GetComponentInstanceStorage(ci));
    ASSERT_EQ(object->messages.size(), 1u);
    EXPECT_EQ(object->messages[0].status, 0x80);
    EXPECT_EQ(object->messages[0].channel, 3);
    EXPECT_EQ(object->messages[0].offset, 9u);
    // An instance opened through the Component Manager can also be closed through the newer
    // component call.
    EXPECT_EQ(AudioComponentInstanceDispose(ci), noErr);
}
