/*
 * Drives a CAUPluginAdapter over a scripted audio unit and checks what its state, preset files and
 * factory presets do to that unit. MakeAUAdapter puts a script into a shared slot, creates the
 * unit from it and hands the unit to a new adapter. Parameters are then set and read on the unit
 * itself, so an expected value has to have travelled through the adapter. Between Serialize and
 * DeSerialize the tests edit the CMemDataObject to get foreign, partial or unparsable states.
 */
#include <gtest/gtest.h>

#include "AudioAUHost/AUClassInfoTestSupport.h"
#include "AudioAUHost/ScriptedUnit.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Audio/AUHost/CAUPluginAdapter.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vantry::Audio::AUHost::AUComponentID;
using Vantry::Audio::AUHost::CAUPluginAdapter;
using Vantry::Serialization::CMemDataObject;

// Reports itself as incremental, so DeSerialize takes a missing value to mean "unchanged" where a
// complete stream would fail.
class CAUAdapterIncrementalState : public CMemDataObject
{
public:
    bool IsIncremental() const override { return true; }
};

// Two parameters, ids 0 and 1, ranging 0 to 10.
AUHostUnit::SUnitScript AUAdapterScript()
{
    AUHostUnit::SUnitScript script;
    for (AudioUnitParameterID id = 0; id < 2; ++id)
    {
        AUHostUnit::SScriptedParameter p;
        p.id = id;
        p.name = "P" + std::to_string(id);
        p.maxValue = 10.0f;
        script.parameters.push_back(p);
    }
    return script;
}

// Subtype and manufacturer are the same for all adapters made here, so two of them can differ only
// in type.
AUComponentID AUAdapterID(OSType type = kAudioUnitType_Effect)
{
    return {type, AUHostUnit::kScriptedSubtype, AUHostUnit::kScriptedManufacturer};
}

// An adapter over a new instance of the scripted unit registered with the type.
std::unique_ptr<CAUPluginAdapter> MakeAUAdapter(
    const AUHostUnit::SUnitScript& script = AUAdapterScript(), OSType type = kAudioUnitType_Effect)
{
    // AudioComponentInstanceNew has no argument for a script, so it goes through this slot and
    // must be there before the instance is created.
    AUHostUnit::ScriptedUnitNextScript() = script;
    AudioUnit unit = nullptr;
    EXPECT_EQ(AudioComponentInstanceNew(AUHostUnit::RegisterScriptedUnit(type), &unit), noErr);
    // Emptied again, so that an instance made outside this helper does not inherit the script.
    AUHostUnit::ScriptedUnitNextScript() = AUHostUnit::SUnitScript();
    return std::make_unique<CAUPluginAdapter>(unit, "Plug", "Vendor", AUAdapterID(type));
}

// The start value of -1 lies outside the range 0 to 10, so a read that stores nothing cannot pass
// for a real value.
float AUAdapterParam(const CAUPluginAdapter& adapter, AudioUnitParameterID id)
{
    AudioUnitParameterValue value = -1.0f;
    EXPECT_EQ(AudioUnitGetParameter(adapter.GetAudioUnit(), id, kAudioUnitScope_Global, 0, &value), noErr);
    return value;
}

// Goes past the adapter: what Serialize writes afterwards must have been fetched from the unit.
void SetAUAdapterParam(CAUPluginAdapter& adapter, AudioUnitParameterID id, float value)
{
    EXPECT_EQ(AudioUnitSetParameter(adapter.GetAudioUnit(), id, kAudioUnitScope_Global, 0, value, 0), noErr);
}

// Copies the chunk, or returns an empty vector if there is none. ReadData leaves a new[] buffer to
// the caller; after a failed read the pointer is still null and delete[] does nothing.
std::vector<unsigned char> AUStateChunk(CMemDataObject& state)
{
    unsigned char* pData = nullptr;
    std::size_t size = 0;
    std::vector<unsigned char> bytes;
    if (state.ReadData("chunk", pData, size))
        bytes.assign(pData, pData + size);
    delete[] pData;
    return bytes;
}

} // namespace

TEST(AUPluginAdapter, ProductInfoAndCategoryByComponentType)
{
    const struct
    {
        OSType type;
        int category;
    } cases[] = {{kAudioUnitType_Effect, 0}, {kAudioUnitType_MusicEffect, 0}, {kAudioUnitType_MusicDevice, 1},
        {kAudioUnitType_MIDIProcessor, 2}, {kAudioUnitType_Generator, 12}, {kAudioUnitType_Panner, 13},
        {AUHostUnit::Code("xxxx"), 14}};
    // Both effect types share category 0, and a type code outside the known ones ("xxxx") falls
    // through to 14.
    for (const auto& c : cases)
        EXPECT_EQ(Vantry::Audio::AUHost::GetAUCategory(c.type), c.category) << c.type;

    auto adapter = MakeAUAdapter(AUAdapterScript(), kAudioUnitType_MusicDevice);
    EXPECT_STREQ(adapter->GetProductInfo().GetName(), "Plug");
    EXPECT_STREQ(adapter->GetProductInfo().GetManufacturer(), "Vendor");
    EXPECT_EQ(adapter->GetProductInfo().GetCategory(), 1);
    // The default script names no Cocoa view and no presets, hence no editor and an empty list.
    EXPECT_EQ(adapter->GetEditor(), nullptr);
    EXPECT_EQ(adapter->GetPresetPathSync(), nullptr);
    EXPECT_EQ(adapter->GetPresets().GetCount(), 0);
}

TEST(AUPluginAdapter, StateRoundTripRestoresParametersAndBypass)
{
    auto adapter = MakeAUAdapter();
    SetAUAdapterParam(*adapter, 0, 3.0f);
    SetAUAdapterParam(*adapter, 1, 7.0f);
    adapter->GetProcessor().SetBypass(true);
    CMemDataObject state;
    ASSERT_TRUE(adapter->Serialize(state));
    // The stream has only signed 32-bit integers, so the four-character code is cast back before
    // comparing.
    std::int32_t type = 0;
    EXPECT_TRUE(state.ReadInt32("auId.type", type));
    EXPECT_EQ(static_cast<OSType>(type), kAudioUnitType_Effect);

    // A second unit starts with its own defaults, so 3, 7 and the bypass can only come from the
    // stream.
    auto other = MakeAUAdapter();
    EXPECT_TRUE(other->DeSerialize(state));
    EXPECT_EQ(AUAdapterParam(*other, 0), 3.0f);
    EXPECT_EQ(AUAdapterParam(*other, 1), 7.0f);
    EXPECT_TRUE(other->GetProcessor().IsBypassed());
    EXPECT_EQ(other->GetStateVersion(), 1);
}

// Missing class info is no error for Serialize: it leaves out "chunk", still writes "bypassed" and
// returns true.
TEST(AUPluginAdapter, UnitWithoutClassInfoWritesNoChunk)
{
    AUHostUnit::SUnitScript script = AUAdapterScript();
    script.hasClassInfo = false;
    auto adapter = MakeAUAdapter(script);
    CMemDataObject state;
    EXPECT_TRUE(adapter->Serialize(state));
    unsigned char* pData = nullptr;
    std::size_t size = 0;
    EXPECT_FALSE(state.ReadData("chunk", pData, size));
    // Starts as true so that the false below must have been read.
    bool bypassed = true;
    EXPECT_TRUE(state.ReadBool("bypassed", bypassed));
    EXPECT_FALSE(bypassed);
}

TEST(AUPluginAdapter, EmptyOrUnparsableChunkChangesNothing)
{
    for (const std::string& chunk : {std::string(), std::string("not a property list")})
    {
        auto adapter = MakeAUAdapter();
        SetAUAdapterParam(*adapter, 0, 4.0f);
        CMemDataObject state;
        // A full state is written first and only its chunk replaced, so the ids still match and
        // the chunk alone decides the outcome.
        ASSERT_TRUE(adapter->Serialize(state));
        state.WriteData("chunk", chunk.data(), chunk.size());
        // Moved from 4 to 6 after saving: a result of 4 would mean the old chunk was applied, 0
        // that the unit was reset.
        SetAUAdapterParam(*adapter, 0, 6.0f);
        // Both are read; neither reaches the unit.
        EXPECT_TRUE(adapter->DeSerialize(state));
        EXPECT_EQ(AUAdapterParam(*adapter, 0), 6.0f);
    }
}

TEST(AUPluginAdapter, StateOfAnotherUnitIsRefusedButItsBypassApplies)
{
    auto source = MakeAUAdapter();
    SetAUAdapterParam(*source, 0, 9.0f);
    source->GetProcessor().SetBypass(true);
    CMemDataObject state;
    ASSERT_TRUE(source->Serialize(state));
    // One differing id is enough for a refusal. The chunk still holds 9, so the 0 below shows that
    // it was not applied.
    state.WriteInt32("auId.subType", static_cast<std::int32_t>(AUHostUnit::Code("othr")));

    auto adapter = MakeAUAdapter();
    EXPECT_FALSE(adapter->DeSerialize(state));
    EXPECT_EQ(AUAdapterParam(*adapter, 0), 0.0f);
    EXPECT_TRUE(adapter->GetProcessor().IsBypassed());

    // Without ids the state is applied.
    state.Remove("auId.type");
    state.Remove("auId.subType");
    state.Remove("auId.manufacturer");
    auto unchecked = MakeAUAdapter();
    // False here means that values were missing from a complete stream, not that nothing happened:
    // the chunk is applied all the same.
    EXPECT_FALSE(unchecked->DeSerialize(state));
    EXPECT_EQ(AUAdapterParam(*unchecked, 0), 9.0f);
}

TEST(AUPluginAdapter, IncrementalStateWithoutChunkKeepsClassInfo)
{
    auto adapter = MakeAUAdapter();
    SetAUAdapterParam(*adapter, 1, 5.0f);
    CAUAdapterIncrementalState state;
    state.WriteBool("bypassed", true);
    EXPECT_TRUE(adapter->DeSerialize(state));
    EXPECT_EQ(AUAdapterParam(*adapter, 1), 5.0f);
    EXPECT_TRUE(adapter->GetProcessor().IsBypassed());

    CMemDataObject complete;
    complete.WriteBool("bypassed", false);
    // The same content in a complete stream fails for lack of the other values, but the unit keeps
    // its parameter.
    EXPECT_FALSE(adapter->DeSerialize(complete));
    EXPECT_EQ(AUAdapterParam(*adapter, 1), 5.0f);
}

// The presets keep the unit's own numbers: names and the preset applied follow them, not the
// place in the list.
TEST(AUPluginAdapter, FactoryPresetsKeepTheirOwnNumbers)
{
    AUHostUnit::SUnitScript script = AUAdapterScript();
    // The numbers are unsorted and differ from the indices, so mixing the two up shows: index 1
    // must apply preset 2, index 2 preset 9.
    script.presets = {{5, "Five"}, {2, "Two"}, {9, "Nine"}};
    auto adapter = MakeAUAdapter(script);
    auto& presets = adapter->GetPresets();
    ASSERT_EQ(presets.GetCount(), 3);
    EXPECT_STREQ(presets.GetAt(0).GetName(), "Five");
    EXPECT_STREQ(presets.GetAt(1).GetName(), "Two");
    EXPECT_STREQ(presets.GetAt(2).GetName(), "Nine");

    AUHostUnit::CScriptedUnit& unit = *AUHostUnit::ScriptedObject(adapter->GetAudioUnit());
    auto presentNumber = [&unit] {
        const AUPreset present = unit.CopyCurrentPreset();
        // The copy carries a retained name that the caller has to release; it can be null.
        if (present.presetName)
            CFRelease(present.presetName);
        return present.presetNumber;
    };
    EXPECT_TRUE(presets.GetAt(1).Apply());
    EXPECT_EQ(presentNumber(), 2);
    EXPECT_TRUE(presets.GetAt(2).Apply());
    EXPECT_EQ(presentNumber(), 9);
    // Two Apply calls, two changes in the unit: reading names or counts must not apply a preset.
    EXPECT_EQ(unit.presetsApplied, 2);

    // A preset the unit no longer lists keeps its previous name; one without a unit applies nothing.
    Vantry::Audio::AUHost::CAUPreset stray(7, adapter->GetAudioUnit());
    // The unit lists 5, 2 and 9 but not 7, and this preset never had a name to keep.
    EXPECT_STREQ(stray.GetName(), "");
    EXPECT_FALSE(Vantry::Audio::AUHost::CAUPreset().Apply());
}

TEST(AUPluginAdapter, EditorOnlyWithCocoaView)
{
    EXPECT_FALSE(Vantry::Audio::AUHost::HasAUCocoaView(nullptr));
    AUHostUnit::SUnitScript script = AUAdapterScript();
    // No such bundle exists, so both answers must come from what the unit reports, without loading
    // the view.
    script.cocoaBundlePath = "/nonexistent/View.bundle";
    script.cocoaClasses = {"SomeViewFactory"};
    auto adapter = MakeAUAdapter(script);
    EXPECT_TRUE(Vantry::Audio::AUHost::HasAUCocoaView(adapter->GetAudioUnit()));
    EXPECT_NE(adapter->GetEditor(), nullptr);
}

// CAUStateData holds an adapter's state without a unit behind it, so it has to hand back the chunk
// byte for byte.
TEST(AUStateData, MergesTheSixValues)
{
    auto adapter = MakeAUAdapter();
    CMemDataObject state;
    ASSERT_TRUE(adapter->Serialize(state));

    Vantry::Audio::AUHost::CAUStateData data;
    EXPECT_TRUE(data.DeSerialize(state));
    CMemDataObject written;
    EXPECT_TRUE(data.Serialize(written));
    EXPECT_EQ(AUStateChunk(written), AUStateChunk(state));
    // AUStateChunk returns an empty vector for a missing chunk; without this check two missing
    // chunks would compare equal.
    EXPECT_FALSE(AUStateChunk(state).empty());

    // An incremental stream keeps what it lacks; a complete one removes it.
    CAUAdapterIncrementalState partial;
    partial.WriteBool("bypassed", true);
    EXPECT_TRUE(data.DeSerialize(partial));
    std::int32_t type = 0;
    EXPECT_TRUE(CMemDataObject(data.GetValues()).ReadInt32("auId.type", type));
    CMemDataObject complete;
    complete.WriteBool("bypassed", true);
    // Returns false for the missing values, yet the merge has taken place: the type id held until
    // now is gone.
    EXPECT_FALSE(data.DeSerialize(complete));
    EXPECT_FALSE(CMemDataObject(data.GetValues()).ReadInt32("auId.type", type));

    // A state of another unit is kept as it is: the instance checks it.
    state.WriteInt32("auId.subType", 1);
    EXPECT_TRUE(data.DeSerialize(state));
    CMemDataObject kept;
    data.Serialize(kept);
    EXPECT_FALSE(MakeAUAdapter()->DeSerialize(kept));
}

TEST(AUPresetFile, SavedFileLoadsIntoAFreshInstance)
{
    FileSystemTest::CTempFolder folder;
    const std::string path = folder / "Preset.aupreset";
    auto source = MakeAUAdapter();
    SetAUAdapterParam(*source, 0, 2.5f);
    ASSERT_TRUE(source->GetPresetFileSaver().Save(path.c_str()));
    std::ifstream file(path);
    std::string head(5, '\0');
    file.read(head.data(), 5);
    // The preset is written as an XML property list, not in the binary form.
    EXPECT_EQ(head, "<?xml");

    auto target = MakeAUAdapter();
    EXPECT_TRUE(target->GetPresetFileLoader().Load(path.c_str()));
    EXPECT_EQ(AUAdapterParam(*target, 0), 2.5f);
    // Compares the whole class info, beyond the one parameter set above.
    EXPECT_TRUE(AUAdapterClassInfoEqual(source->GetAudioUnit(), target->GetAudioUnit()));
    EXPECT_STREQ(target->GetPresetFileLoader().GetFileFilter(), "*.aupreset");

    AUHostUnit::SUnitScript script = AUAdapterScript();
    script.hasClassInfo = false;
    // Unlike Serialize, saving a preset file fails without class info, since the file would have
    // nothing else to hold.
    EXPECT_FALSE(MakeAUAdapter(script)->GetPresetFileSaver().Save((folder / "None.aupreset").c_str()));
}

TEST(AUPresetFile, BadFilesLeaveTheUnitUnchanged)
{
    FileSystemTest::CTempFolder folder;
    // Only the type differs from the adapter under test, which is enough to make its file a
    // foreign one.
    auto other = MakeAUAdapter(AUAdapterScript(), kAudioUnitType_MusicEffect);
    const std::string otherPath = folder / "Other.aupreset";
    ASSERT_TRUE(other->GetPresetFileSaver().Save(otherPath.c_str()));
    const std::string textPath = folder / "Text.aupreset";
    std::ofstream(textPath) << "not a property list";
    const std::string arrayPath = folder / "Array.aupreset";
    // Parses as a property list, but its root is an array where class info is a dictionary.
    std::ofstream(arrayPath) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array/></plist>\n";
    const std::string bigPath = folder / "Big.aupreset";
    {
        std::ofstream big(bigPath, std::ios::binary);
        // Seeking to the limit and writing one byte makes the file kMaxFileSize + 1 bytes long.
        // The enclosing block closes it before it is loaded.
        big.seekp(Vantry::Audio::AUHost::CAUPresetFile::kMaxFileSize);
        big.put('\0');
    }

    auto adapter = MakeAUAdapter();
    // 8 is not the default, so a load that resets the unit or applies part of a file is noticed.
    SetAUAdapterParam(*adapter, 0, 8.0f);
    for (const std::string& path : {otherPath, textPath, arrayPath, bigPath, folder / "Missing.aupreset", folder.Root()})
    {
        EXPECT_FALSE(adapter->GetPresetFileLoader().Load(path.c_str())) << path;
        EXPECT_EQ(AUAdapterParam(*adapter, 0), 8.0f) << path;
    }
    EXPECT_FALSE(adapter->GetPresetFileLoader().Load(nullptr));
}
