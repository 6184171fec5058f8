// The plug-in property value base: its interface table, the shared plug-in holder, the
// processor set-up from the host's settings and the routing, the metadata's configuration
// object and the common equality.

#include "AudioPluginHost/PluginHostTestSupport.h"

#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace PluginHostTest;
using PluginHost::CAudioPluginPropertyValue;
using PluginHost::IAudioPluginPropertyValue;

TEST(AudioPluginPropertyValue, AnswersItsInterfaceTable)
{
    // Declared before the value, because the plug-in counts its destruction here and the value may
    // release it as late as its own destructor.
    std::atomic<int> destroyed{0};
    CTestPluginValue value;
    auto* pPlugin = new CCountingPlugin(destroyed);
    // Each pointer is cast to its interface before it becomes void*, since base classes of one
    // object can lie at different addresses. The caller of QueryInterface casts the void* back to
    // that same interface, so the exact address matters.
    void* const self = static_cast<void*>(&value);
    void* const family = static_cast<void*>(static_cast<CAudioPluginPropertyValue*>(&value));
    void* const reference = static_cast<void*>(static_cast<IAudioPluginPropertyValue*>(&value));
    void* const init = static_cast<void*>(static_cast<Plugin::IAudioInit*>(&value));
    void* const preferences = static_cast<void*>(static_cast<Plugin::IPreferencesConnect*>(&value));
    void* const ioMap = const_cast<DSP::CProcessorIOMap*>(&value.GetIOMap());
    void* const plugin = static_cast<void*>(static_cast<Plugin::IAudioPlugin*>(pPlugin));
    struct SCase
    {
        const char* pId;
        void* pUnloaded;
        void* pLoaded;
    };
    // Only the plug-in's own interface depends on loading: null before Attach, the plug-in's
    // address after it. Null and unknown ids answer null. The last row is the second row's id in
    // lower case, which shows that ids are compared case-sensitively.
    const SCase cases[] = {
        {kTestValueClassId, self, self},
        {"{5E522DDD-C426-466f-ACBD-6CBAA35C2FE6}", family, family},
        {"{1CB9A905-C305-400d-8779-1D74B17255AB}", reference, reference},
        {"{8A9E5CCD-CA2F-4624-9AB6-BFC70768FEBE}", init, init},
        {"{E00CA5A9-58FA-4e78-B724-556D1F9F9E2D}", preferences, preferences},
        {"{E900AD5C-B0A3-480f-A963-328411029EE6}", nullptr, plugin},
        {"{9CBE95AB-0FFA-4D53-BDC3-E36467C9CCC0}", ioMap, ioMap},
        {nullptr, nullptr, nullptr},
        {"{37B3E375-2258-4189-8507-350088B68F4C}", nullptr, nullptr},
        {"{5e522ddd-c426-466f-acbd-6cbaa35c2fe6}", nullptr, nullptr},
    };
    for (bool loaded : {false, true})
    {
        // The unloaded pass has to come first, as the plug-in attached here stays for the rest of
        // the test.
        if (loaded)
            value.Attach(pPlugin);
        for (const SCase& c : cases)
        {
            const std::string id = c.pId ? c.pId : "(null)";
            void* const expected = loaded ? c.pLoaded : c.pUnloaded;
            EXPECT_EQ(value.QueryInterface(c.pId), expected) << id << (loaded ? " loaded" : " unloaded");
            EXPECT_EQ(value.QueryConstInterface(c.pId), expected) << id << (loaded ? " loaded" : " unloaded");
        }
        // The metadata connection is a member of its own that forwards to the value.
        void* const metadata = value.QueryInterface(Plugin::kMetadataConnectId);
        EXPECT_NE(metadata, nullptr);
        EXPECT_EQ(value.QueryConstInterface(Plugin::kMetadataConnectId), metadata);
        for (const SCase& c : cases)
            EXPECT_NE(metadata, c.pLoaded);
    }
    // The answer is a void*, so the cast must name the very interface the id stands for. The count
    // below shows that the call arrived at the value.
    static_cast<Plugin::IPreferencesConnect*>(value.QueryInterface(Plugin::kPreferencesConnectId))->Connect(nullptr);
    EXPECT_EQ(value.preferenceConnects, 1);
    EXPECT_EQ(value.GetPlugin()->GetValue(), pPlugin);
}

// Follows the holder's reference count: 1 after Attach, 2 with the clone, 3 with the AddRef, 2
// when the original goes, 1 when the clone goes, and 0 at the final Release. Only that last step
// destroys the plug-in.
TEST(AudioPluginPropertyValue, ClonesShareThePluginUntilTheLastRelease)
{
    std::atomic<int> destroyed{0};
    auto pOriginal = std::make_unique<CTestPluginValue>();
    auto* pPlugin = new CCountingPlugin(destroyed);
    pOriginal->Attach(pPlugin);
    PluginHost::IAudioPluginItem* pItem = pOriginal->GetPlugin();
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->GetRefCount(), 1);

    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pClone(pOriginal->Clone());
    auto* pCloneValue = static_cast<IAudioPluginPropertyValue*>(
        pClone->QueryInterface(PluginHost::kTypeIAudioPluginPropertyValue.pId));
    ASSERT_NE(pCloneValue, nullptr);
    EXPECT_EQ(pCloneValue->GetPlugin(), pItem);
    EXPECT_EQ(pItem->GetRefCount(), 2);

    // A user keeping the plug-in beyond one call takes a reference of its own.
    pItem->AddRef();
    pOriginal.reset();
    EXPECT_EQ(destroyed.load(), 0);
    // The clone must still reach a working plug-in although the value it was cloned from is gone.
    EXPECT_STREQ(pCloneValue->GetPlugin()->GetValue()->GetProductInfo().GetName(), "Counting");
    pClone.reset();
    EXPECT_EQ(destroyed.load(), 0);
    // Release returns the references left. At 0 the plug-in has been destroyed within the call, so
    // pItem is not used after it.
    EXPECT_EQ(pItem->Release(), 0);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(AudioPluginPropertyValue, AttachingAnotherPluginReleasesTheOne)
{
    std::atomic<int> destroyed{0};
    CTestPluginValue value;
    value.Attach(new CCountingPlugin(destroyed));
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pClone(value.Clone());
    // Attach gives this value another holder and leaves the clone's alone, so the two now hold
    // different plug-ins.
    value.Attach(new CCountingPlugin(destroyed));
    EXPECT_EQ(destroyed.load(), 0); // the clone still holds the first
    pClone.reset();
    EXPECT_EQ(destroyed.load(), 1);
    // Attaching null unloads the value: it releases the second plug-in, and both the holder and
    // the plug-in's interface are null afterwards.
    value.Attach(nullptr);
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_EQ(value.GetPlugin(), nullptr);
    EXPECT_EQ(value.QueryInterface(Plugin::kTypeIAudioPlugin.pId), nullptr);
}

TEST(AudioPluginPropertyValue, TheLastReleaseMayBeMadeOnAnotherThread)
{
    std::atomic<int> destroyed{0};
    auto* pOriginal = new CTestPluginValue();
    pOriginal->Attach(new CCountingPlugin(destroyed));
    Vantry::DataModel::Objects::IDynamicPropertyValue* pClone = pOriginal->Clone();
    // The original goes first, so that the clone's deletion on the other thread is the last
    // release and the plug-in's destructor runs there. The join comes before the counter is read.
    delete pOriginal;
    std::thread releaser([pClone] { delete pClone; });
    releaser.join();
    EXPECT_EQ(destroyed.load(), 1);
}

// The value with a plug-in whose processor has 2 inputs and 2 outputs and two alternatives.
struct CPluginSetupFixture : public ::testing::Test
{
    CPluginSetupFixture()
    {
        // The value takes over the plug-in. pPlugin is only a borrowed pointer for reading the
        // recorder and lasts as long as something holds the plug-in.
        pPlugin = new CCountingPlugin(destroyed, 2, 2, {{1, 1}, {2, 2}});
        value.Attach(pPlugin);
    }

    const std::vector<SSetupCall>& Setups() { return pPlugin->GetRecorder().setups; }

    // Declared before the value, so it is still alive when the value's destructor releases the
    // plug-in and that is counted.
    std::atomic<int> destroyed{0};
    CConfigMetadata metadata; // outlives the value's configuration object
    CTestPluginValue value;
    CCountingPlugin* pPlugin = nullptr;
};

TEST_F(CPluginSetupFixture, AttachedPluginWaitsForAKnownRate)
{
    // The fixture attached the plug-in while no sample rate was known, so the set-up is put off
    // until SetAudioInit brings one.
    EXPECT_TRUE(Setups().empty());
    value.SetAudioInit(InitInfo(48000.0, 256));
    ASSERT_EQ(Setups().size(), 1u);
    // This is the plug-in's first set-up, yet applyDefaults is false: the flag is not set when
    // SetAudioInit makes the set-up, only when Attach does, as the next test shows.
    EXPECT_FALSE(Setups()[0].setup.applyDefaults);
    EXPECT_EQ(Setups()[0].sampleRate, 48000.0);
    EXPECT_EQ(Setups()[0].setup.maxBlockSize, 256);
    EXPECT_EQ(Setups()[0].setup.variationsCount, 2);

    // The same settings again: nothing; a new rate: once more, not as a first set-up.
    value.SetAudioInit(InitInfo(48000.0, 256));
    EXPECT_EQ(Setups().size(), 1u);
    value.SetAudioInit(InitInfo(44100.0, 256));
    ASSERT_EQ(Setups().size(), 2u);
    EXPECT_FALSE(Setups()[1].setup.applyDefaults);
    EXPECT_EQ(Setups()[1].sampleRate, 44100.0);
}

TEST_F(CPluginSetupFixture, PluginAttachedAfterTheRateIsSetUpAsFirstSetup)
{
    CTestPluginValue other;
    // The opposite order to the fixture's: with the rate already known, Attach makes the set-up
    // itself and sets applyDefaults. A separate value is used because the fixture's already has
    // its plug-in.
    other.SetAudioInit(InitInfo(96000.0, 64));
    auto* pOther = new CCountingPlugin(destroyed);
    other.Attach(pOther);
    ASSERT_EQ(pOther->GetRecorder().setups.size(), 1u);
    EXPECT_TRUE(pOther->GetRecorder().setups[0].setup.applyDefaults);
    EXPECT_EQ(pOther->GetRecorder().setups[0].sampleRate, 96000.0);
    EXPECT_EQ(pOther->GetRecorder().setups[0].setup.maxBlockSize, 64);
}

// A rate that is not finite and positive counts as unknown: no set-up, neither from the
// host's settings nor when a plug-in is attached.
TEST_F(CPluginSetupFixture, NoSetupWithoutAFiniteRate)
{
    const double rates[] = {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double rate : rates)
    {
        // Each rate is tried in both orders: here on the plug-in attached before, below on one
        // attached after the rate.
        value.SetAudioInit(InitInfo(rate));
        EXPECT_TRUE(Setups().empty()) << rate;
        CTestPluginValue other;
        other.SetAudioInit(InitInfo(rate));
        auto* pOther = new CCountingPlugin(destroyed);
        other.Attach(pOther);
        EXPECT_TRUE(pOther->GetRecorder().setups.empty()) << rate;
    }
    // The rejected rates leave nothing pending: the first usable one makes exactly one set-up.
    value.SetAudioInit(InitInfo(48000.0));
    EXPECT_EQ(Setups().size(), 1u);
}

TEST_F(CPluginSetupFixture, ChannelLimitsFromTheHostTheRoutingAndTheProcessor)
{
    struct SCase
    {
        const char* what;
        int processorInputs;
        int processorOutputs;
        int connectedInputs;
        int connectedOutputs;
        int mapInputs;  // -1 leaves the count automatic
        int mapOutputs; // -1 leaves the count automatic
        int inputs;     // the limits Setup receives
        int outputs;
    };
    // For each direction a map count of 0 or more replaces the connected count, and the result is
    // capped at the processor's own count. Six connected outputs on a processor with 2 give 2, and
    // a map count of 0 is a real limit of 0. With no limit from either side Setup receives -1, not
    // the processor's count, and connected counts such as -7 also become -1.
    const SCase cases[] = {
        {"no limits", 2, 2, -1, -1, -1, -1, -1, -1},
        {"map inputs", 2, 2, -1, -1, 2, -1, 2, -1},
        {"map inputs above the processor's", 1, 2, -1, -1, 2, -1, 1, -1},
        {"connected outputs above the processor's", 2, 2, -1, 6, -1, -1, -1, 2},
        {"connected counts within", 4, 4, 3, 1, -1, -1, 3, 1},
        {"map counts replace connected ones", 4, 4, 1, 1, 3, 0, 3, 0},
        {"negative counts mean no limit", 2, 2, -7, -2, -1, -1, -1, -1},
    };
    for (const SCase& c : cases)
    {
        CTestPluginValue target;
        auto* pTarget = new CCountingPlugin(destroyed, c.processorInputs, c.processorOutputs, {{1, 1}, {2, 2}, {4, 4}});
        target.Attach(pTarget);
        DSP::CProcessorIOMap map;
        map.SetInputsCount(c.mapInputs);
        map.SetOutputsCount(c.mapOutputs);
        target.SetIOMap(map);
        // The rate comes last, so attaching and setting the map cause no set-up of their own and
        // exactly one is recorded, with all limits in it.
        target.SetAudioInit(InitInfo(48000.0, 128, c.connectedInputs, c.connectedOutputs, 1, 1));
        const auto& setups = pTarget->GetRecorder().setups;
        ASSERT_EQ(setups.size(), 1u) << c.what;
        const DSP::ProcessingSetup& setup = setups[0].setup;
        EXPECT_EQ(setup.inputChannels, c.inputs) << c.what;
        EXPECT_EQ(setup.outputChannels, c.outputs) << c.what;
        // The expected index comes from the same search run on the expected limits, so this checks
        // that the search was given the capped limits. The next test pins actual index values.
        EXPECT_EQ(setup.ioConfigurationIndex,
                  DSP::FindIOConfigurationIndex(pTarget->GetProcessor().GetProcessInfo(), c.inputs, c.outputs, 1, 1))
            << c.what;
        // Three alternatives are declared here and two in the fixture, and the count is 2 in both,
        // so it does not follow the number of alternatives.
        EXPECT_EQ(setup.variationsCount, 2) << c.what;
        EXPECT_EQ(setup.maxBlockSize, 128) << c.what;
    }
}

TEST_F(CPluginSetupFixture, ConfigurationIndexFollowsTheLimitsAndBusCounts)
{
    // The fixture's alternatives are {1, 1} and {2, 2}, so limits of 1 and 1 select index 0, and 2
    // and 2 below select index 1.
    value.SetAudioInit(InitInfo(48000.0, 512, 1, 1, 1, 1));
    ASSERT_EQ(Setups().size(), 1u);
    EXPECT_EQ(Setups()[0].setup.ioConfigurationIndex, 0);
    value.SetAudioInit(InitInfo(48000.0, 512, 2, 2, 1, 1));
    ASSERT_EQ(Setups().size(), 2u);
    EXPECT_EQ(Setups()[1].setup.ioConfigurationIndex, 1);
}

TEST_F(CPluginSetupFixture, BlockSizesArePassedThrough)
{
    // Unlike the rate, the block size is not checked: 0 and -3 arrive as they are. Each differs
    // from the one before, so three sizes make three set-ups.
    for (int block : {0, -3, 4096})
    {
        value.SetAudioInit(InitInfo(48000.0, block));
        ASSERT_FALSE(Setups().empty());
        EXPECT_EQ(Setups().back().setup.maxBlockSize, block);
    }
    EXPECT_EQ(Setups().size(), 3u);
}

TEST_F(CPluginSetupFixture, AnEqualMapChangesNothingAnotherSetsUpOnce)
{
    value.SetAudioInit(InitInfo(48000.0));
    ASSERT_EQ(Setups().size(), 1u);
    // A copy with the same content, so it is the comparison of the maps, not of their addresses,
    // that prevents a second set-up.
    DSP::CProcessorIOMap map(value.GetIOMap());
    value.SetIOMap(map);
    EXPECT_EQ(Setups().size(), 1u);
    map.SetOutputsCount(1);
    // The rate is known by now, so a different map sets the plug-in up at once, without another
    // SetAudioInit. Its single output is below the processor's 2 and passes uncapped.
    value.SetIOMap(map);
    ASSERT_EQ(Setups().size(), 2u);
    EXPECT_FALSE(Setups()[1].setup.applyDefaults);
    EXPECT_EQ(Setups()[1].setup.outputChannels, 1);
    EXPECT_TRUE(value.GetIOMap().Equals(map));
    value.SetIOMap(map);
    EXPECT_EQ(Setups().size(), 2u);

    // Unloaded, the map is kept for later.
    CTestPluginValue unloaded;
    unloaded.SetIOMap(map);
    EXPECT_TRUE(unloaded.GetIOMap().Equals(map));
}

TEST_F(CPluginSetupFixture, MetadataConfigurationShapesTheSetup)
{
    // The connection is a separate object inside the value, so it is reached by its id and not by
    // a cast of the value.
    auto* pConnect = static_cast<Plugin::IMetadataConnect*>(value.QueryInterface(Plugin::kMetadataConnectId));
    ASSERT_NE(pConnect, nullptr);
    pConnect->Connect(&metadata);
    EXPECT_TRUE(Setups().empty()); // connecting sets nothing up
    value.SetAudioInit(InitInfo(48000.0, 512));
    ASSERT_EQ(Setups().size(), 1u);
    // The configuration object turns the host's 512 into 100. The set-up uses this effective size,
    // while the host's own settings are kept unchanged beside it.
    EXPECT_EQ(Setups()[0].setup.maxBlockSize, 100);
    EXPECT_EQ(value.GetEffectiveInitInfo().maxBlockSize, 100);
    EXPECT_EQ(value.GetHostInitInfo().maxBlockSize, 512);

    // A second connect releases the first object; the same host settings now make another
    // effective block size, so they set up again.
    pConnect->Connect(&metadata);
    EXPECT_EQ(metadata.destroyed.load(), 1);
    EXPECT_EQ(Setups().size(), 1u);
    // The host's settings are the same as before, but the new object makes 101 of them. Whether to
    // set up again is decided on the effective settings, so 100 against 101 counts as a change.
    value.SetAudioInit(InitInfo(48000.0, 512));
    ASSERT_EQ(Setups().size(), 2u);
    EXPECT_EQ(Setups()[1].setup.maxBlockSize, 101);

    // Without a configuration the host's settings are used unchanged.
    pConnect->Disconnect();
    EXPECT_EQ(metadata.destroyed.load(), 2);
    // The effective size goes from 101 back to 512, which again differs from the last set-up.
    value.SetAudioInit(InitInfo(48000.0, 512));
    ASSERT_EQ(Setups().size(), 3u);
    EXPECT_EQ(Setups()[2].setup.maxBlockSize, 512);

    // A factory without the object leaves the value without configuration.
    CPluginHostNothingFactory nothing;
    pConnect->Connect(&nothing);
    // The rate has to change here: with 48000 and 512 the effective settings would equal the last
    // set-up, and no fourth one would be made.
    value.SetAudioInit(InitInfo(44100.0, 512));
    ASSERT_EQ(Setups().size(), 4u);
    EXPECT_EQ(Setups()[3].setup.maxBlockSize, 512);
}

TEST_F(CPluginSetupFixture, ClonesShareTheConfiguration)
{
    value.ConnectMetadata(&metadata);
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pClone(value.Clone());
    // Disconnecting gives up only the original's share. The configuration object lives on until
    // the clone goes too.
    value.DisconnectMetadata();
    EXPECT_EQ(metadata.destroyed.load(), 0);
    pClone.reset();
    EXPECT_EQ(metadata.destroyed.load(), 1);
}

TEST(AudioPluginPropertyValue, EqualityOfTheFamily)
{
    std::atomic<int> destroyed{0};
    CTestPluginValue loaded;
    loaded.Attach(new CCountingPlugin(destroyed));
    // Both clones share the loaded value's plug-in holder. The second then gets a map of its own,
    // which leaves the original's map as it was.
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pClone(loaded.Clone());
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pRouted(loaded.Clone());
    DSP::CProcessorIOMap map;
    map.SetInputsCount(1);
    static_cast<CTestPluginValue*>(pRouted->QueryInterface(kTestValueClassId))->SetIOMap(map);
    CTestPluginValue reloaded;
    // A plug-in of the same class, but another instance in another holder: equality asks for the
    // same holder, not for the same kind of plug-in.
    reloaded.Attach(new CCountingPlugin(destroyed));
    CTestPluginValue unloadedA;
    CTestPluginValue unloadedB;
    const Vantry::DataModel::Objects::CEmptyDynamicPropertyValue empty;
    struct SCase
    {
        const char* what;
        const Vantry::DataModel::Objects::IDynamicPropertyValue& a;
        const Vantry::DataModel::Objects::IDynamicPropertyValue& b;
        bool equal;
    };
    // Two values are equal when they are of the same class, share a holder or have none, and have
    // equal maps. Each unequal row breaks one of these conditions or more.
    const SCase cases[] = {
        {"clone and original", loaded, *pClone, true},
        {"unloaded values with equal maps", unloadedA, unloadedB, true},
        {"same holder, other map", loaded, *pRouted, false},
        {"another instance of the same plug-in", loaded, reloaded, false},
        {"loaded and unloaded", loaded, unloadedA, false},
        {"a value of another class", loaded, empty, false},
        {"an unloaded value and a value of another class", unloadedA, empty, false},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(c.a.Equals(c.b), c.equal) << c.what;
        // The reverse comparison would call the empty value's own Equals, which is not what this
        // test is about, so it is left out for those rows.
        if (&c.b != &empty)
        {
            EXPECT_EQ(c.b.Equals(c.a), c.equal) << c.what << " (reversed)";
        }
    }
}

} // namespace
