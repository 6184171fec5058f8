/*
 * Checks the property value that keeps an audio unit plug-in by id, name and state, together with
 * its loader and its object factories. The usual path is to load the scripted unit, set a
 * parameter on it, serialize the value, edit the stream and read it into a value again. A value
 * has either a live adapter or, if its unit cannot be created, the saved state that it writes back
 * later. The fixture keeps the script and the environment in place for a whole test, because the
 * values create their units themselves. The last test repeats the round trip with a real
 * component.
 */
#include <gtest/gtest.h>

#include "AudioAUHost/ProductHomeTestSupport.h"
#include "AudioAUHost/AUClassInfoTestSupport.h"
#include "AudioAUHost/ScriptedUnit.h"
#include "AudioUnit/AudioComponentTestHooks.h"
#include "Platform/AUHostTestBundles.h"

#include "Vantry/Audio/AUHost/CAUPluginPropertyValue.h"
#include "Vantry/Audio/Plugin/HostConnections.h"
#include "Vantry/Core/TIArgCommand.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/TObjectFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <memory>
#include <string>
#include <vector>

namespace {

namespace AUV = Vantry::Audio::AUHost;
using AUV::AUComponentID;
using AUV::CAUPluginPropertyValue;
using Vantry::Serialization::CMemDataObject;

class CAUValueIncrementalState : public CMemDataObject
{
public:
    bool IsIncremental() const override { return true; }
};

const AUComponentID kAUValueScriptedID{kAudioUnitType_Effect, AUHostUnit::kScriptedSubtype,
                                       AUHostUnit::kScriptedManufacturer};

// A temporary plug-in path; the registry is scanned again on entry and exit. Instances made
// while a test runs take a script with two parameters (ids 0 and 1, 0 to 10).
class CAUValueTest : public ::testing::Test
{
protected:
    CAUValueTest()
    {
        AUHostUnit::RegisterScriptedUnit();
        AUHostUnit::SUnitScript script;
        for (AudioUnitParameterID id = 0; id < 2; ++id)
        {
            AUHostUnit::SScriptedParameter p;
            p.id = id;
            p.name = "P" + std::to_string(id);
            p.maxValue = 10.0f;
            script.parameters.push_back(p);
        }
        // Stays in the slot for the whole test: DeSerialize, Clone and a recreation make further
        // units, and these need the two parameters as well.
        AUHostUnit::ScriptedUnitNextScript() = script;
    }
    ~CAUValueTest() override { AUHostUnit::ScriptedUnitNextScript() = AUHostUnit::SUnitScript(); }

    // The variable has to be set before the rescan, and bundles must already be on disk, because
    // the scan happens right here.
    void UsePluginPath(const std::string& path)
    {
        pathVariable = std::make_unique<AUHostTest::CScopedEnvironment>("VANTRY_AU_PLUGIN_PATH", path.c_str());
        AudioComponentTestRescanBundles();
    }

    static std::unique_ptr<CAUPluginPropertyValue> LoadedValue()
    {
        auto pValue = std::make_unique<CAUPluginPropertyValue>();
        EXPECT_TRUE(pValue->LoadPlugin(kAUValueScriptedID, "Chosen"));
        return pValue;
    }

    static AudioUnit UnitOf(const CAUPluginPropertyValue& value)
    {
        // Null for a value whose plug-in is not loaded.
        return value.GetAdapter() != nullptr ? value.GetAdapter()->GetAudioUnit() : nullptr;
    }

    static float Param(const CAUPluginPropertyValue& value, AudioUnitParameterID id = 0)
    {
        AudioUnitParameterValue result = -1.0f;
        EXPECT_EQ(AudioUnitGetParameter(UnitOf(value), id, kAudioUnitScope_Global, 0, &result), noErr);
        return result;
    }

    static void SetParam(const CAUPluginPropertyValue& value, float parameter, AudioUnitParameterID id = 0)
    {
        EXPECT_EQ(AudioUnitSetParameter(UnitOf(value), id, kAudioUnitScope_Global, 0, parameter, 0), noErr);
    }

    // Puts the value into the state in which a changed channel map can no longer be taken over
    // without a new instance.
    static void SetUpAudio(CAUPluginPropertyValue& value)
    {
        Vantry::Audio::Plugin::SAudioInitRecord info;
        info.sampleRate = 48000.0;
        info.maxBlockSize = 256;
        info.connectedInputsCount = -1;
        info.connectedOutputsCount = -1;
        value.SetAudioInit(info);
    }

    // Has to remain the first member: members are destroyed in reverse order, so the environment
    // variables and the temporary folder are gone before this last rescan.
    struct SRescanOnExit
    {
        ~SRescanOnExit() { AudioComponentTestRescanBundles(); }
    } rescanOnExit;
    AUHostTest::CTempFolder root;
    // Initialized before the constructor body runs, so the variable is already set when the
    // scripted unit is registered.
    AUHostTest::CScopedEnvironment homeVariable{"VANTRY_HOME", AUHostTest::ProductHome().c_str()};
    std::unique_ptr<AUHostTest::CScopedEnvironment> pathVariable;
};

} // namespace

TEST(AUPluginPropertyValue, StateKeyIsInUnsignedDecimals)
{
    // The key order is type, manufacturer, subtype, while the struct has the subtype second:
    // {aufx, 2, 1} ends in "_1_2".
    EXPECT_STREQ(CAUPluginPropertyValue::MakeStateKey({kAudioUnitType_Effect, 2, 1}).GetString(),
        "plugin1635083896_1_2");
    // Codes with the top bit set must not turn negative: as signed numbers these would print as -1
    // and -2147483648.
    EXPECT_STREQ(CAUPluginPropertyValue::MakeStateKey({0xFFFFFFFFu, 0x80000000u, 0}).GetString(),
        "plugin4294967295_0_2147483648");
}

TEST_F(CAUValueTest, StreamRoundTripRestoresTheState)
{
    auto pSource = LoadedValue();
    // The name comes from the component, not from the "Chosen" passed to LoadPlugin.
    EXPECT_STREQ(pSource->GetPluginName().GetString(), "Scripted Unit");
    SetParam(*pSource, 4.0f);
    CMemDataObject stream;
    ASSERT_TRUE(pSource->Serialize(stream));
    char* pType = nullptr;
    ASSERT_TRUE(stream.ReadString("type", pType));
    EXPECT_STREQ(pType, "au");
    delete[] pType;

    // Starts without a plug-in; DeSerialize has to create the instance from the id in the stream
    // before it can apply the state.
    CAUPluginPropertyValue target;
    EXPECT_TRUE(target.DeSerialize(stream));
    ASSERT_NE(target.GetAdapter(), nullptr);
    EXPECT_EQ(target.GetPluginID(), kAUValueScriptedID);
    EXPECT_EQ(Param(target), 4.0f);
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pClone(target.Clone());
    EXPECT_TRUE(target.Equals(*pClone));
    // Same id and same parameter values do not make two values equal, whereas a clone is equal to
    // its origin.
    EXPECT_FALSE(target.Equals(*pSource));

    // The state object under the plain name "plugin" is read the same way.
    stream.Remove(CAUPluginPropertyValue::MakeStateKey(kAUValueScriptedID).GetString());
    // The derived key has just been removed, so the 4 can only be found under the plain name.
    stream.WriteObject("plugin", *pSource->GetAdapter());
    CAUPluginPropertyValue fromPlain;
    EXPECT_TRUE(fromPlain.DeSerialize(stream));
    EXPECT_EQ(Param(fromPlain), 4.0f);
}

TEST_F(CAUValueTest, SavedStateFalseLeavesTheLoadedStateAlone)
{
    auto pSource = LoadedValue();
    SetParam(*pSource, 7.0f);
    CMemDataObject stream;
    ASSERT_TRUE(pSource->Serialize(stream));
    // The state object with the 7 is still in the stream; the flag alone keeps it from being
    // applied.
    stream.WriteBool("savedState", false);

    auto pTarget = LoadedValue();
    SetParam(*pTarget, 3.0f);
    EXPECT_TRUE(pTarget->DeSerialize(stream));
    EXPECT_EQ(Param(*pTarget), 3.0f);

    // Without "savedState" a complete stream fails.
    stream.Remove("savedState");
    // The flag is required in a complete stream, so its absence is an error and not taken as
    // false.
    EXPECT_FALSE(pTarget->DeSerialize(stream));
}

TEST_F(CAUValueTest, ANewMapWhileAudioIsSetUpRecreatesTheInstanceWithItsState)
{
    auto pValue = LoadedValue();
    SetUpAudio(*pValue);
    SetParam(*pValue, 6.0f);
    // Kept only to compare addresses. The adapter may be destroyed by DeSerialize, so it must not
    // be dereferenced after that.
    const auto* pBefore = pValue->GetAdapter();
    CMemDataObject stream;
    ASSERT_TRUE(pValue->Serialize(stream));
    Vantry::Audio::DSP::CProcessorIOMap map;
    map.SetOutputsCount(1);
    stream.WriteObject("ioMap", map);
    // Rules out the stream as the source of the 6 below: the value must carry the state over from
    // the old instance to the new one.
    stream.WriteBool("savedState", false);
    EXPECT_TRUE(pValue->DeSerialize(stream));
    ASSERT_NE(pValue->GetAdapter(), nullptr);
    EXPECT_NE(pValue->GetAdapter(), pBefore);
    EXPECT_EQ(pValue->GetIOMap().GetOutputsCount(), 1);
    EXPECT_EQ(Param(*pValue), 6.0f);
    // The state carried over is used up by the new instance; none is left as a pending saved
    // state.
    EXPECT_EQ(pValue->GetSavedState(), nullptr);
}

TEST_F(CAUValueTest, AnIdentityThatFailsLeavesTheValueUnloadedWithItsState)
{
    auto pValue = LoadedValue();
    SetParam(*pValue, 2.0f);
    CMemDataObject stream;
    ASSERT_TRUE(pValue->Serialize(stream));
    const AUComponentID gone{kAudioUnitType_Effect, AUHostUnit::Code("gone"), AUHostUnit::kScriptedManufacturer};
    // Type and manufacturer are those of the scripted unit, so changing the subtype is enough to
    // name a unit that is not registered.
    stream.WriteInt32("pluginID.subType", static_cast<std::int32_t>(gone.subType));
    stream.WriteString("pluginName", "Gone");
    // The key is derived from the id, so the state has to move to the key of the new id or it
    // would not be found.
    stream.Remove(CAUPluginPropertyValue::MakeStateKey(kAUValueScriptedID).GetString());
    stream.WriteObject(CAUPluginPropertyValue::MakeStateKey(gone).GetString(), *pValue->GetAdapter());

    // A unit that cannot be created is not a read error: the value ends up unloaded but complete,
    // so that the project can be saved again without loss.
    EXPECT_TRUE(pValue->DeSerialize(stream));
    EXPECT_EQ(pValue->GetAdapter(), nullptr);
    EXPECT_EQ(pValue->GetPluginID(), gone);
    EXPECT_STREQ(pValue->GetPluginName().GetString(), "Gone");
    ASSERT_NE(pValue->GetSavedState(), nullptr);

    // Written again with the read id, name and state.
    CMemDataObject written;
    EXPECT_TRUE(pValue->Serialize(written));
    bool savedState = false;
    EXPECT_TRUE(written.ReadBool("savedState", savedState));
    EXPECT_TRUE(savedState);
    // CAUStateData can take the state without a unit, which an adapter could not.
    AUV::CAUStateData kept;
    EXPECT_TRUE(written.ReadObject(CAUPluginPropertyValue::MakeStateKey(gone).GetString(), kept));

    // Loading the old unit again: the state of the missing unit is dropped.
    EXPECT_TRUE(pValue->LoadPlugin(kAUValueScriptedID, "Back"));
    EXPECT_EQ(pValue->GetSavedState(), nullptr);
    // The saved 2 belonged to the missing unit, so the new instance starts at its default.
    EXPECT_EQ(Param(*pValue), 0.0f);
}

TEST_F(CAUValueTest, TheLoaderTakesTheBundlesFirstComponent)
{
    AUHostTest::SEntry first;
    first.subtype = "scv1";
    first.name = "Maker: First";
    first.factory = "VantryScriptedUnitFactory";
    // Both entries share one factory function; only subtype and name tell which of them the loader
    // took.
    AUHostTest::SEntry second = first;
    second.subtype = "scv2";
    second.name = "Maker: Second";
    const std::string bundle = AUHostTest::MakeBundle(root, "plugins", "Pair",
        AUHostTest::InfoPlist("Pair", {first, second}), AUHostTest::ModuleA());
    // Has no component entries and lies outside the plug-in path.
    const std::string empty =
        AUHostTest::MakeBundle(root, "elsewhere", "Empty", AUHostTest::InfoPlist("Empty", {}), "");
    UsePluginPath(root / "plugins");

    struct CAUValueReceiver : Vantry::Core::TIArgCommand<Vantry::DataModel::Objects::IDynamicPropertyValue*>
    {
        void Execute(Vantry::DataModel::Objects::IDynamicPropertyValue* pValue) override { pSeen = pValue; }
        Vantry::DataModel::Objects::IDynamicPropertyValue* pSeen = nullptr;
    } receiver;
    AUV::CAUPluginPropertyLoader loader;
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pValue(loader.Load(bundle.c_str(), &receiver));
    ASSERT_NE(pValue, nullptr);
    // The command gets the same object that Load returns. The caller owns it through the returned
    // pointer, so the receiver must not delete it.
    EXPECT_EQ(receiver.pSeen, pValue.get());
    auto* pAU = static_cast<CAUPluginPropertyValue*>(pValue->QueryInterface(AUV::kTypeCAUPluginPropertyValue.pId));
    ASSERT_NE(pAU, nullptr);
    EXPECT_EQ(pAU->GetPluginID().subType, AUHostUnit::Code("scv1"));
    // The component name "Maker: First" is split at the colon, and only the part after the
    // manufacturer is kept.
    EXPECT_STREQ(pAU->GetPluginName().GetString(), "First");
    // Without a component there is nothing to choose, and a null command is accepted.
    EXPECT_EQ(loader.Load(empty.c_str(), nullptr), nullptr);
}

TEST(AUPluginPropertyValue, FactoriesAnswerOnlyTheExactIds)
{
    namespace RT = Vantry::Runtime;
    namespace DO = Vantry::DataModel::Objects;
    const char* pValueId = AUV::kTypeCAUPluginPropertyValue.pId;
    const char* pLoaderClassId = AUV::kTypeCAUPluginPropertyLoader.pId;
    const char* pDynamicId = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";
    const char* pPluginValueId = "{1CB9A905-C305-400d-8779-1D74B17255AB}";
    const char* pLoaderId = "{B65A11D7-5588-436B-9418-4E0C965068B1}";
    EXPECT_STREQ(pValueId, "{79935EFF-4C1D-46F0-8D57-A07A821A3345}");
    EXPECT_STREQ(pLoaderClassId, "{6D417F36-D3DA-4B72-A851-31C975FA50C9}");
    EXPECT_TRUE(RT::IsClassRegisteredForInterface(pValueId, pDynamicId));
    EXPECT_TRUE(RT::IsClassRegisteredForInterface(pValueId, pPluginValueId));
    EXPECT_TRUE(RT::IsClassRegisteredForInterface(pLoaderClassId, pLoaderId));
    std::unique_ptr<DO::IDynamicPropertyValue> pMade(RT::CreateObjectByClassId<DO::IDynamicPropertyValue>(pValueId));
    ASSERT_NE(pMade, nullptr);
    EXPECT_STREQ(pMade->GetTypeId(), pValueId);

    // Each factory serves a single pair of class and interface. It refuses the other interface of
    // its own class, although that is registered too, and also a foreign class id.
    auto& valueFactory = RT::TObjectFactory<CAUPluginPropertyValue, DO::IDynamicPropertyValue>::GetInstance();
    EXPECT_EQ(valueFactory.Create(pValueId, pPluginValueId), nullptr);
    EXPECT_EQ(valueFactory.Create(pLoaderClassId, pDynamicId), nullptr);
    void* pObject = valueFactory.Create(pValueId, pDynamicId);
    ASSERT_NE(pObject, nullptr);
    // A refused Destroy leaves the object alive, so the next call with the right id still has
    // something to delete.
    EXPECT_FALSE(valueFactory.Destroy(pPluginValueId, pObject));
    EXPECT_TRUE(valueFactory.Destroy(pDynamicId, pObject));
    auto& loaderFactory = RT::TObjectFactory<AUV::CAUPluginPropertyLoader, DO::IDynamicPropertyValueLoader>::GetInstance();
    EXPECT_EQ(loaderFactory.Create(pLoaderClassId, pDynamicId), nullptr);
    void* pLoader = loaderFactory.Create(pLoaderClassId, pLoaderId);
    ASSERT_NE(pLoader, nullptr);
    EXPECT_TRUE(loaderFactory.Destroy(pLoaderId, pLoader));
}

// The product: listed, its state round trips through a whole value and through ".aupreset".
TEST_F(CAUValueTest, TheProductRoundTripsThroughTheValueAndItsPresetFile)
{
    UsePluginPath(VANTRY_COMPONENTS_DIR);
    AUV::CAUPluginPropertyLoader loader;
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pLoaded(
        loader.Load((std::string(VANTRY_COMPONENTS_DIR) + "/Morlin Multi.component").c_str(), nullptr));
    ASSERT_NE(pLoaded, nullptr);
    auto& source = *static_cast<CAUPluginPropertyValue*>(pLoaded->QueryInterface(AUV::kTypeCAUPluginPropertyValue.pId));
    EXPECT_EQ(source.GetAdapter()->GetProductInfo().GetCategory(), 0);

    UInt32 size = 0;
    ASSERT_EQ(AudioUnitGetPropertyInfo(UnitOf(source), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                  &size, nullptr),
        noErr);
    // The property size is in bytes; dividing by the size of one id gives the number of
    // parameters.
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    ASSERT_GE(ids.size(), 2u);
    ASSERT_EQ(AudioUnitGetProperty(UnitOf(source), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                  ids.data(), &size),
        noErr);
    std::vector<float> expected;
    for (std::size_t i = 0; i < 2; ++i)
    {
        AudioUnitParameterInfo info = {};
        UInt32 infoSize = sizeof(info);
        ASSERT_EQ(AudioUnitGetProperty(UnitOf(source), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global,
                      ids[i], &info, &infoSize),
            noErr);
        // The name belongs to the caller only if the unit sets this flag; releasing it without the
        // flag would free a string the unit still uses.
        if ((info.flags & kAudioUnitParameterFlag_CFNameRelease) != 0 && info.cfNameString != nullptr)
            CFRelease(info.cfNameString);
        // Takes a quarter of the range for the first parameter and half for the second: 2.5 and 5
        // for a range of 0 to 10.
        const float value = info.minValue + (info.maxValue - info.minValue) * 0.25f * static_cast<float>(i + 1);
        SetParam(source, value, ids[i]);
        // Reads the value back instead of keeping the one requested, because a unit may round or
        // limit it.
        expected.push_back(Param(source, ids[i]));
    }

    CMemDataObject project;
    ASSERT_TRUE(source.Serialize(project));
    CAUPluginPropertyValue restored;
    EXPECT_TRUE(restored.DeSerialize(project));
    ASSERT_NE(restored.GetAdapter(), nullptr);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(Param(restored, ids[i]), expected[i]) << i;

    const std::string path = root / "Product.aupreset";
    ASSERT_TRUE(source.GetAdapter()->GetPresetFileSaver().Save(path.c_str()));
    auto pFresh = std::make_unique<CAUPluginPropertyValue>();
    // Only the id is handed over, so the parameter values below must come from the preset file.
    ASSERT_TRUE(pFresh->LoadPlugin(source.GetPluginID(), ""));
    EXPECT_TRUE(pFresh->GetAdapter()->GetPresetFileLoader().Load(path.c_str()));
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(Param(*pFresh, ids[i]), expected[i]) << i;
    // Covers the parameters that were not set above as well.
    EXPECT_TRUE(AUAdapterClassInfoEqual(UnitOf(source), UnitOf(*pFresh)));
}
