// The stored reference to a hosted VST3 plug-in: stored paths, loading and relocating, the
// results of DeSerialize, the loader and factories, and what stored data may load. Copies of
// the test module are placed in a temporary VST3 folder.

#include "AudioVST3Host/VST3ModuleTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Audio/PluginHost/StoredPluginPaths.h"
#include "Vantry/Audio/VST3Host/CVST3PluginAdapter.h"
#include "Vantry/Audio/VST3Host/CVST3PluginPropertyValue.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/TObjectFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace VST3PluginPropertyValueTest {

namespace V3 = Vantry::Audio::VST3Host;
using Vantry::Serialization::CMemDataObject;

// The class id as stored data holds it: the four 32-bit words of the id as 32 hexadecimal digits,
// without braces or separators.
constexpr const char* kVST3ValueAnalyserText = "56A4E1D07B3C4F129E0A5B6C11223344";
constexpr const char* kVST3ValueSingleText = "56A4E1D27B3C4F129E0A5B6C11223344";

// Places the test module at the path given and returns that path. The macOS layout is used because
// its library need not carry the bundle's name, so a copy works under any name without a rename.
std::string VST3ValueCopy(const std::string& to)
{
    // The copy does not create missing parent folders, and paths such as Sub/Foo.vst3 need one.
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy(VST3ModuleTest::TestVST3Path(VST3ModuleTest::ELayout::MacOS), to,
        std::filesystem::copy_options::recursive);
    return to;
}

// Reads a text for comparison. An entry that is missing gives "(absent)", which keeps it apart
// from one that is present but empty.
std::string VST3ValueString(CMemDataObject& stream, const char* pName)
{
    char* pText = nullptr;
    if (!stream.ReadString(pName, pText))
        return "(absent)";
    std::string text(pText != nullptr ? pText : "");
    // ReadString hands over an array that the caller must free, so it is copied into the string
    // first.
    delete[] pText;
    return text;
}

Steinberg::FUID VST3ValueAnalyser()
{
    return Steinberg::FUID(kTestVST3AnalyserClass);
}

// A complete stream naming a plug-in, as a saved value holds it.
CMemDataObject VST3ValueStream(const std::string& path, const char* pId, bool withSavedState = false)
{
    // withSavedState sets only the flag; a caller passing true adds the state object itself. The
    // name "Stored" differs from the module's own "Test Analyser", so a test can tell which of the
    // two a value reports.
    CMemDataObject stream;
    stream.WriteString("type", "vst3");
    stream.WriteString("path", path.c_str());
    stream.WriteString("pluginID", pId);
    stream.WriteBool("savedState", withSavedState);
    stream.WriteString("pluginName", "Stored");
    return stream;
}

// A stored VST3 state of the component state given.
V3::CVST3StateData VST3ValueState(const std::string& chunk, bool bypassed)
{
    CMemDataObject values;
    values.WriteInt32("version", 1);
    values.WriteBool("bypassed", bypassed);
    values.WriteData("chunk", chunk.data(), chunk.size());
    V3::CVST3StateData state;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(state.DeSerialize(values));
    return state;
}

class VST3PluginPropertyValue : public ::testing::Test
{
protected:
    // The order of these members matters: the folder must exist before its path is put into the
    // environment variable. Destruction runs backwards, so the variable's scope ends before the
    // folder goes.
    FileSystemTest::CTempFolder temp;
    std::string root = temp.MakeFolder("VST3");
    FileSystemTest::CScopedEnvironment vst3Path{"VANTRY_VST3_PLUGIN_PATH", root.c_str()};
};

TEST_F(VST3PluginPropertyValue, StoredPathsAndTheirReadingBack)
{
    EXPECT_STREQ(V3::DefaultVST3Folder().GetString(), root.c_str());
    EXPECT_STREQ(V3::VST3FileExtension(), "vst3");
    const std::string foo = VST3ValueCopy(root + "/Foo.vst3");
    const std::string sub = VST3ValueCopy(root + "/Sub/Foo.vst3");
    const std::string outside = VST3ValueCopy(temp / "Out/Bar.vst3");
    // A module inside the VST3 folder is stored relative to it, and one outside with its full
    // path, both without the extension: root/Sub/Foo.vst3 becomes "Sub/Foo". The two modules named
    // Foo show that the subfolder is kept.
    const struct
    {
        std::string path;
        std::string stored;
    } cases[] = {{foo, "Foo"}, {sub, "Sub/Foo"}, {outside, temp / "Out/Bar"}};
    for (const auto& c : cases)
    {
        V3::CVST3PluginPropertyValue value;
        ASSERT_TRUE(value.LoadPlugin(c.path.c_str(), VST3ValueAnalyser())) << c.path;
        CMemDataObject stream;
        EXPECT_TRUE(value.Serialize(stream));
        EXPECT_EQ(VST3ValueString(stream, "path"), c.stored);
        EXPECT_EQ(VST3ValueString(stream, "pluginID"), kVST3ValueAnalyserText);
        EXPECT_EQ(VST3ValueString(stream, "type"), "vst3");
        // A fresh value has nothing but the stream to go by. It must restore the folder and the
        // extension, and it may load even the module outside the folder, because LoadPlugin has
        // already chosen that path in this process.
        V3::CVST3PluginPropertyValue read;
        EXPECT_TRUE(read.DeSerialize(stream));
        EXPECT_EQ(std::string(read.GetPath().GetString()), c.path);
        EXPECT_NE(read.GetAdapter(), nullptr) << c.path;
    }
}

TEST_F(VST3PluginPropertyValue, DefaultFoldersWithoutTheOverride)
{
    const std::string home = temp.MakeFolder("home");
    // Hides the fixture's variable for this test, so that the folders come from HOME and the
    // system instead.
    FileSystemTest::CScopedEnvironment noOverride("VANTRY_VST3_PLUGIN_PATH", nullptr);
    FileSystemTest::CScopedEnvironment homeVariable("HOME", home.c_str());
    // Only folders that exist: no ~/.vst3 yet.
    std::string folders(V3::DefaultVST3Folder().GetString());
    EXPECT_EQ(folders.find(home), std::string::npos) << folders;
    temp.MakeFolder("home/.vst3");
    folders = V3::DefaultVST3Folder().GetString();
    // Searching backwards from position 0 can match only at the start, so this requires the user's
    // folder to come first in the text.
    EXPECT_EQ(folders.rfind(home + "/.vst3", 0), 0u) << folders;
    // Whether these folders exist depends on the machine, so the expected answer is worked out at
    // run time.
    for (const char* pSystem : {"/usr/local/lib/vst3", "/usr/lib/vst3"})
        EXPECT_EQ(folders.find(pSystem) != std::string::npos, std::filesystem::is_directory(pSystem)) << pSystem;
}

TEST_F(VST3PluginPropertyValue, StoredDataOutsideTheFolderLoadsOnlyWhenChosen)
{
    const std::string path = VST3ValueCopy(temp / "Elsewhere/Never chosen.vst3");
    // The path matches the copy made above apart from the extension. The module is there and could
    // be loaded; what is missing is a choice of it in this process.
    CMemDataObject stream = VST3ValueStream(temp / "Elsewhere/Never chosen", kVST3ValueAnalyserText, true);
    stream.WriteObject((std::string("plugin") + kVST3ValueAnalyserText).c_str(), VST3ValueState("kept", false));

    V3::CVST3PluginPropertyValue value;
    // Declining to load does not count as a failed read: the result is true, and the path and
    // state are held for later.
    EXPECT_TRUE(value.DeSerialize(stream));
    EXPECT_EQ(value.GetAdapter(), nullptr);
    EXPECT_EQ(std::string(value.GetPath().GetString()), path);
    ASSERT_NE(value.GetSavedState(), nullptr);
    // Written back unchanged, the state under the class id's key.
    CMemDataObject written;
    value.Serialize(written);
    // Saving a document on a machine where the plug-in was not loaded must not lose anything, so
    // the path, name and state are written from what was read.
    EXPECT_EQ(VST3ValueString(written, "path"), temp / "Elsewhere/Never chosen");
    EXPECT_EQ(VST3ValueString(written, "pluginName"), "Stored");
    bool savedState = false;
    EXPECT_TRUE(written.ReadBool("savedState", savedState));
    EXPECT_TRUE(savedState);
    V3::CVST3StateData copy;
    EXPECT_TRUE(written.ReadObject((std::string("plugin") + kVST3ValueAnalyserText).c_str(), copy));

    // Chosen by the user in this process: it loads, with the state kept.
    Vantry::Audio::PluginHost::CApprovedPluginPaths::Approve(path.c_str());
    V3::CVST3PluginPropertyValue chosen;
    EXPECT_TRUE(chosen.DeSerialize(stream));
    EXPECT_NE(chosen.GetAdapter(), nullptr);
    // Once the plug-in is loaded, the state has gone to it and the value no longer holds a copy to
    // write back.
    EXPECT_EQ(chosen.GetSavedState(), nullptr);
}

TEST_F(VST3PluginPropertyValue, AMovedModuleIsFoundByTheCheckerAndThenFromTheCache)
{
    // Both copies hold the wanted class, so the name has to decide between them. "FooBar 2" has
    // two characters more than the stored "FooBar" and is accepted; "Foo" has three fewer and is
    // refused.
    const std::string moved = VST3ValueCopy(root + "/Deep/FooBar 2.vst3");
    VST3ValueCopy(root + "/Foo.vst3");

    V3::CVST3PluginFileChecker checker((temp / "gone/FooBar.vst3").c_str(), VST3ValueAnalyser());
    EXPECT_EQ(checker.GetThreshold(), 3);
    EXPECT_TRUE(checker.Check((root + "/Deep").c_str(), "FooBar 2.vst3"));
    EXPECT_FALSE(checker.Check(root.c_str(), "Foo.vst3"));
    // The name that passed above fails here because the module lacks the class: name and class
    // must both fit.
    V3::CVST3PluginFileChecker otherClass((temp / "gone/FooBar.vst3").c_str(), Steinberg::FUID(1, 2, 3, 4));
    EXPECT_FALSE(otherClass.Check((root + "/Deep").c_str(), "FooBar 2.vst3"));

    CMemDataObject stream = VST3ValueStream(temp / "gone/FooBar", kVST3ValueAnalyserText);
    // The counter is shared by all values, so only its change is compared. It is read after the
    // direct checker calls, which keeps them out of the comparison.
    const int searches = V3::GetVST3RelocationSearchCount();
    V3::CVST3PluginPropertyValue value;
    value.DeSerialize(stream);
    EXPECT_EQ(std::string(value.GetPath().GetString()), moved);
    EXPECT_NE(value.GetAdapter(), nullptr);
    EXPECT_GT(V3::GetVST3RelocationSearchCount(), searches);

    const int searchesBefore = V3::GetVST3RelocationSearchCount();
    // A second value reading the same stream reaches the moved module without another search, so
    // the result is remembered outside the value that found it.
    V3::CVST3PluginPropertyValue again;
    again.DeSerialize(stream);
    EXPECT_EQ(V3::GetVST3RelocationSearchCount(), searchesBefore);
    EXPECT_EQ(std::string(again.GetPath().GetString()), moved);
}

TEST_F(VST3PluginPropertyValue, DeSerializeResults)
{
    const std::string foo = VST3ValueCopy(root + "/Foo.vst3");
    {
        // "savedState" false: no state object read, true with "path" and "pluginID".
        V3::CVST3PluginPropertyValue value;
        CMemDataObject stream = VST3ValueStream("Foo", kVST3ValueAnalyserText);
        EXPECT_TRUE(value.DeSerialize(stream));
        EXPECT_NE(value.GetAdapter(), nullptr);
        // The name comes from the loaded class and replaces the "Stored" of the stream.
        EXPECT_STREQ(value.GetPluginName().GetString(), "Test Analyser");
    }
    {
        // A class id that is not 32 hexadecimal digits: loading fails.
        V3::CVST3PluginPropertyValue value;
        // One digit short: 31 instead of 32. The module exists under this path, so the id alone
        // prevents loading.
        CMemDataObject stream = VST3ValueStream("Foo", "56A4E1D07B3C4F129E0A5B6C1122334");
        value.DeSerialize(stream);
        EXPECT_EQ(value.GetAdapter(), nullptr);
        EXPECT_FALSE(value.GetClassId().isValid());
    }
    {
        // The state under the plain name "plugin" is read too.
        V3::CVST3PluginPropertyValue value;
        CMemDataObject stream = VST3ValueStream("Foo", kVST3ValueAnalyserText, true);
        // The usual key adds the class id to "plugin". The bypass checked below can come only from
        // this object, which shows that the shorter key was used.
        stream.WriteObject("plugin", VST3ValueState("abc", true));
        EXPECT_TRUE(value.DeSerialize(stream));
        ASSERT_NE(value.GetAdapter(), nullptr);
        EXPECT_TRUE(value.GetAdapter()->GetProcessor().IsBypassed());
    }
    {
        // A complete stream without "savedState" is not whole.
        V3::CVST3PluginPropertyValue value;
        // Path and id are enough to name the plug-in, yet the result is false because a complete
        // stream must also say whether a state follows.
        CMemDataObject stream;
        stream.WriteString("path", "Foo");
        stream.WriteString("pluginID", kVST3ValueAnalyserText);
        EXPECT_FALSE(value.DeSerialize(stream));
    }
}

TEST_F(VST3PluginPropertyValue, AChangedIOMapAloneReloadsTheLoadedPluginWithItsState)
{
    // An incremental stream carries only what has changed, so the missing path and id mean that
    // the loaded plug-in stays the same.
    class CVST3ValueIncremental : public CMemDataObject
    {
    public:
        bool IsIncremental() const override { return true; }
    };
    const std::string foo = VST3ValueCopy(root + "/Foo.vst3");
    // The helper opens the same copy that the value loads, so its record shows the calls made to
    // that copy.
    VST3ModuleTest::CTestVST3Module module(VST3ModuleTest::ELayout::MacOS, foo);
    V3::CVST3PluginPropertyValue value;
    ASSERT_TRUE(value.LoadPlugin(foo.c_str(), VST3ValueAnalyser()));
    Vantry::Audio::Plugin::SAudioInitRecord info;
    info.sampleRate = 48000.0;
    info.maxBlockSize = 256;
    info.connectedInputsCount = -1;
    info.connectedOutputsCount = -1;
    value.SetAudioInit(info);
    // A setting that a new instance would not have by itself, so finding it after the reload shows
    // that the state was carried over.
    value.GetAdapter()->GetProcessor().SetBypass(true);
    // Removes the calls of the first load, so the terminate and createInstance found below belong
    // to DeSerialize.
    module.ClearCalls();
    Vantry::Audio::DSP::CProcessorIOMap map;
    map.SetOutputsCount(1);
    CVST3ValueIncremental stream;
    stream.WriteObject("ioMap", map);
    EXPECT_TRUE(value.DeSerialize(stream));
    ASSERT_NE(value.GetAdapter(), nullptr);
    // The instance was released and a new one made.
    EXPECT_TRUE(VST3ModuleTest::HasCall(module.Calls(), "Test Analyser.terminate"));
    EXPECT_TRUE(VST3ModuleTest::HasCall(module.Calls(), "factory.createInstance Test Analyser IComponent"));
    EXPECT_EQ(value.GetIOMap().GetOutputsCount(), 1);
    EXPECT_TRUE(value.GetAdapter()->GetProcessor().IsBypassed());
}

TEST_F(VST3PluginPropertyValue, LoadingRelocatingComparingAndCopying)
{
    const std::string foo = VST3ValueCopy(root + "/Foo.vst3");
    const std::string bar = VST3ValueCopy(root + "/Bar.vst3");
    V3::CVST3PluginPropertyValue first;
    V3::CVST3PluginPropertyValue second;
    ASSERT_TRUE(first.LoadPlugin(foo.c_str(), VST3ValueAnalyser()));
    ASSERT_TRUE(second.LoadPlugin(bar.c_str(), VST3ValueAnalyser()));
    // Both refer to the same class, so the path is what makes them unequal.
    EXPECT_FALSE(first.Equals(second));
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pCopy(first.Clone());
    EXPECT_TRUE(first.Equals(*pCopy));

    // A relocation that fails leaves the value as it was, which the unchanged path shows.
    EXPECT_FALSE(first.RelocatePlugin((temp / "none.vst3").c_str()));
    EXPECT_EQ(std::string(first.GetPath().GetString()), foo);
    EXPECT_TRUE(first.RelocatePlugin(bar.c_str()));
    EXPECT_EQ(std::string(first.GetPath().GetString()), bar);
    EXPECT_FALSE(first.LoadPlugin(foo.c_str(), Steinberg::FUID(1, 2, 3, 4)));
    // A failed LoadPlugin, unlike a failed relocation, does replace the reference. The value
    // pointed to Bar before, so "Foo" can only be the file name of the new path, used where no
    // class gives a name.
    EXPECT_STREQ(first.GetPluginName().GetString(), "Foo");
}

TEST_F(VST3PluginPropertyValue, TheLoaderAndTheFactories)
{
    // Outside the VST3 folder, and still loaded: handing a file to the loader counts as choosing
    // it.
    const std::string foo = VST3ValueCopy(temp / "Chosen/Foo.vst3");
    struct CVST3ValueReceiver : Vantry::Core::TIArgCommand<Vantry::DataModel::Objects::IDynamicPropertyValue*>
    {
        void Execute(Vantry::DataModel::Objects::IDynamicPropertyValue* pValue) override { pSeen = pValue; }
        Vantry::DataModel::Objects::IDynamicPropertyValue* pSeen = nullptr;
    } receiver;
    V3::CVST3PluginPropertyLoader loader;
    // The command receives the same pointer that is returned, and ownership stays with the caller,
    // so the receiver must not delete it. No class id is passed; the loader settles on the
    // analyser, the first class in the module's listing.
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pValue(loader.Load(foo.c_str(), &receiver));
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(receiver.pSeen, pValue.get());
    // QueryInterface returns an untyped pointer. The cast is right only because the id asked for
    // is that of this very class.
    auto* pVST3 =
        static_cast<V3::CVST3PluginPropertyValue*>(pValue->QueryInterface(V3::kTypeCVST3PluginPropertyValue.pId));
    ASSERT_NE(pVST3, nullptr);
    ASSERT_NE(pVST3->GetAdapter(), nullptr);
    EXPECT_TRUE(pVST3->GetClassId() == VST3ValueAnalyser());
    EXPECT_EQ(loader.Load((temp / "none.vst3").c_str(), nullptr), nullptr);

    namespace RT = Vantry::Runtime;
    namespace DO = Vantry::DataModel::Objects;
    const char* pValueId = V3::kTypeCVST3PluginPropertyValue.pId;
    const char* pLoaderClassId = V3::kTypeCVST3PluginPropertyLoader.pId;
    const char* pDynamicId = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";
    const char* pPluginValueId = "{1CB9A905-C305-400d-8779-1D74B17255AB}";
    const char* pLoaderId = "{B65A11D7-5588-436B-9418-4E0C965068B1}";
    EXPECT_TRUE(RT::IsClassRegisteredForInterface(pValueId, pDynamicId));
    EXPECT_TRUE(RT::IsClassRegisteredForInterface(pValueId, pPluginValueId));
    EXPECT_TRUE(RT::IsClassRegisteredForInterface(pLoaderClassId, pLoaderId));
    auto& valueFactory = RT::TObjectFactory<V3::CVST3PluginPropertyValue, DO::IDynamicPropertyValue>::GetInstance();
    // Registration and creation differ: the class is registered for this interface, but this
    // factory makes objects only as IDynamicPropertyValue.
    EXPECT_EQ(valueFactory.Create(pValueId, pPluginValueId), nullptr);
    void* pObject = valueFactory.Create(pValueId, pDynamicId);
    ASSERT_NE(pObject, nullptr);
    // An untyped pointer has to go back to the factory with the interface id it was created for,
    // since the pointer itself does not tell its type.
    EXPECT_TRUE(valueFactory.Destroy(pDynamicId, pObject));
    auto& loaderFactory = RT::TObjectFactory<V3::CVST3PluginPropertyLoader, DO::IDynamicPropertyValueLoader>::GetInstance();
    EXPECT_EQ(loaderFactory.Create(pLoaderClassId, pDynamicId), nullptr);
    void* pLoader = loaderFactory.Create(pLoaderClassId, pLoaderId);
    ASSERT_NE(pLoader, nullptr);
    EXPECT_TRUE(loaderFactory.Destroy(pLoaderId, pLoader));
}

} // namespace VST3PluginPropertyValueTest
