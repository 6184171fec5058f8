// The stored reference to a hosted VST 2 plug-in: stored paths and root folders, loading and
// relocating, DeSerialize's results, the loader and factories, and what stored data may load.
// The test plug-in's bundles are copied into temporary roots.

#include "AudioVSTHost/VSTAdapterTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Audio/PluginHost/StoredPluginPaths.h"
#include "Vantry/Audio/VSTHost/CVSTPluginAdapter.h"
#include "Vantry/Audio/VSTHost/CVSTPluginPropertyValue.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/INamedObjectsFactory.h"
#include "Vantry/Runtime/TObjectFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace VSTPluginPropertyValueTest {

namespace VH = Vantry::Audio::VSTHost;
using Vantry::Core::CCharString;
using VSTAdapterTest::kNoEntryBundle;
using VSTAdapterTest::kPlainBundle;
using VSTAdapterTest::kPlainSharedObject;
using VSTAdapterTest::kShellBundle;
using Vantry::Serialization::CMemDataObject;

constexpr std::int32_t kVSTValuePlainID = 0x56547332;
const std::string kVSTValueLimiter = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";

// Preferences that give a string under one of the names; every name asked is recorded.
class CVSTValuePreferences : public Vantry::Runtime::INamedObjectsFactory
{
public:
    // The given names are the ones this factory answers to; the text is returned joined with the
    // name that was asked, so a test can see from "T|vst_plugins_paths_x64" which preference was
    // used.
    CVSTValuePreferences(std::vector<std::string> given, std::string text)
        : m_Given(std::move(given)), m_Text(std::move(text))
    {
    }
    void* Create(const char* pName, const char* pInterfaceId, void*) const override
    {
        // The name is noted before anything is checked, so asked also holds requests that were
        // answered with null, and its order is the order of the lookups.
        asked.emplace_back(pName);
        if (std::strcmp(pInterfaceId, Vantry::Runtime::kTypeIConstCaptureString.pId) != 0)
            return nullptr;
        for (const std::string& name : m_Given)
        {
            if (name == pName)
                return static_cast<Vantry::DataModel::Objects::IConstCaptureString*>(
                    new Vantry::DataModel::Objects::CCaptureString((m_Text + "|" + name).c_str()));
        }
        return nullptr;
    }
    // The factory keeps no hold on the objects it made, so Release does nothing and answers false.
    bool Release(void*, const char*) const override { return false; }
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }

    // Create is const in the interface, so the record of names has to be mutable.
    mutable std::vector<std::string> asked;

private:
    std::vector<std::string> m_Given;
    std::string m_Text;
};

// Preferences whose one object holds the text.
class CVSTValueRootText : public Vantry::Runtime::INamedObjectsFactory
{
public:
    explicit CVSTValueRootText(std::string text) : m_Text(std::move(text)) {}
    void* Create(const char* pName, const char*, void*) const override
    {
        if (std::strcmp(pName, "vst_plugins_paths") != 0)
            return nullptr;
        // The cast to the interface comes before the conversion to void*. The receiver turns the
        // void* back into that interface, and with the address of the whole object it could end up
        // at the wrong base part.
        return static_cast<Vantry::DataModel::Objects::IConstCaptureString*>(
            new Vantry::DataModel::Objects::CCaptureString(m_Text.c_str()));
    }
    bool Release(void*, const char*) const override { return false; }
    Vantry::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }

private:
    std::string m_Text;
};

std::string VSTValueCopy(const std::string& from, const std::string& to)
{
    // std::filesystem::copy does not create missing parent folders, so they are made first. The
    // recursive option copies a bundle folder with its content and does no harm for a single file.
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    return to;
}

std::string VSTValueString(CMemDataObject& stream, const char* pName)
{
    char* pText = nullptr;
    // ReadString hands out an array that the caller must free with delete[]. A name that is not in
    // the stream gives "(absent)", which keeps it apart from a stored empty text.
    if (!stream.ReadString(pName, pText))
        return "(absent)";
    std::string text(pText != nullptr ? pText : "");
    delete[] pText;
    return text;
}

float VSTValueParam(const VH::CVSTPluginPropertyValue& value)
{
    VH::CVSTPluginAdapter* pAdapter = value.GetAdapter();
    // VST 2 parameters lie between 0 and 1, so -1 cannot be mistaken for a value and makes the
    // comparison fail when there is no plug-in.
    return pAdapter != nullptr ? pAdapter->GetEffect()->getParameter(pAdapter->GetEffect(), 0) : -1.0f;
}

void VSTValueSetParam(const VH::CVSTPluginPropertyValue& value, float parameter)
{
    VH::CVSTPluginAdapter* pAdapter = value.GetAdapter();
    // The assertion leaves just this helper: the calling test goes on, with the failure recorded.
    ASSERT_NE(pAdapter, nullptr);
    pAdapter->GetEffect()->setParameter(pAdapter->GetEffect(), 0, parameter);
}

// A complete stream naming a plug-in, as a saved value holds it.
CMemDataObject VSTValueStream(const std::string& path, std::int32_t id, bool withSavedState = false)
{
    CMemDataObject stream;
    stream.WriteString("type", "vst");
    stream.WriteString("path", path.c_str());
    stream.WriteInt32("pluginID", id);
    // Just the flag is written here. A test that passes true adds the state object itself, so that
    // it can choose its name and content.
    stream.WriteBool("savedState", withSavedState);
    stream.WriteString("pluginName", "Stored");
    return stream;
}

class VSTPluginPropertyValue : public ::testing::Test
{
protected:
    // The order of these members matters: root is made inside temp, and the environment variable
    // takes its text from root. They are destroyed in reverse, so the variable is restored before
    // the folder goes.
    FileSystemTest::CTempFolder temp;
    std::string root = temp.MakeFolder("R");
    // The override points the default folders at the test's own root, which keeps the searches
    // away from plug-ins installed on the machine.
    FileSystemTest::CScopedEnvironment vstPath{"VANTRY_VST_PLUGIN_PATH", root.c_str()};

    // A value whose roots are the given text, through a preference.
    static std::unique_ptr<VH::CVSTPluginPropertyValue> MakeValue(const std::string& roots)
    {
        auto pValue = std::make_unique<VH::CVSTPluginPropertyValue>();
        // The preferences end with this function, while the value goes on to be used, so the value
        // has to take the text out of them during Connect.
        CVSTValueRootText preferences(roots);
        pValue->Connect(&preferences);
        return pValue;
    }
};

TEST_F(VSTPluginPropertyValue, StoredPathsAndTheirReadingBack)
{
    const std::string foo = VSTValueCopy(kPlainBundle, root + "/Foo.vst");
    const std::string sub = VSTValueCopy(kPlainBundle, root + "/Sub/Foo.vst");
    const std::string outside = VSTValueCopy(kPlainBundle, temp / "Out/Bar.vst");
    const std::string a = temp.MakeFolder("A");
    const std::string b = temp.MakeFolder("B");
    const std::string bx = VSTValueCopy(kPlainBundle, b + "/X.vst");
    // Each case gives the root folders, the bundle's path and the text to be stored. Inside a root
    // the path becomes relative and loses its extension, so R/Sub/Foo.vst is stored as "Sub/Foo";
    // outside the roots it stays absolute and loses just the extension.
    struct
    {
        std::string roots;
        std::string path;
        std::string stored;
    } cases[] = {
        {root, foo, "Foo"},
        {root, sub, "Sub/Foo"},
        {root, outside, temp / "Out/Bar"},
        {a + ";" + b, bx, "X"},
    };
    for (const auto& test : cases)
    {
        auto pValue = MakeValue(test.roots);
        // Approval stands for the user's choice. The bundle under "Out" needs it, because reading
        // stored data back would otherwise refuse a path outside the roots.
        Vantry::Audio::PluginHost::CApprovedPluginPaths::Approve(test.path.c_str());
        ASSERT_TRUE(pValue->LoadPlugin(test.path.c_str(), 0)) << test.path;
        CMemDataObject stream;
        EXPECT_TRUE(pValue->Serialize(stream));
        EXPECT_EQ(VSTValueString(stream, "path"), test.stored) << test.path;
        // A second value with the same roots must turn the short form into the full path again,
        // extension included; checking the first value would prove nothing, since it already knows
        // the path.
        auto pRead = MakeValue(test.roots);
        EXPECT_TRUE(pRead->DeSerialize(stream));
        EXPECT_EQ(std::string(pRead->GetPath().GetString()), test.path);
        EXPECT_NE(pRead->GetAdapter(), nullptr) << test.path;
    }
    // A bundle of the first root is preferred.
    const std::string ax = VSTValueCopy(kPlainBundle, a + "/X.vst");
    // The copy in A was made after the loop, because the last case there had to find "X" in B, the
    // second root. Now both roots hold X.vst and the order of the list decides.
    auto pRead = MakeValue(a + ";" + b);
    CMemDataObject stream = VSTValueStream("X", kVSTValuePlainID);
    pRead->DeSerialize(stream);
    EXPECT_EQ(std::string(pRead->GetPath().GetString()), ax);
}

TEST_F(VSTPluginPropertyValue, TheLinuxFileIsStoredWithoutItsExtensionAndFoundAfterTheBundle)
{
    const std::string so = VSTValueCopy(kPlainSharedObject, root + "/foo.so");
    auto pValue = MakeValue(root);
    // The stored "foo" has no extension, and at this point root holds no foo.vst, so the search
    // has to go on to foo.so.
    CMemDataObject stream = VSTValueStream("foo", kVSTValuePlainID);
    pValue->DeSerialize(stream);
    EXPECT_EQ(std::string(pValue->GetPath().GetString()), so);
    ASSERT_NE(pValue->GetAdapter(), nullptr);
    CMemDataObject written;
    pValue->Serialize(written);
    EXPECT_EQ(VSTValueString(written, "path"), "foo");
    // With the bundle beside the flat file, the same stored text "foo" fits both. The .vst form is
    // tried first, so the stream written for foo.so now leads to the bundle.
    const std::string bundle = VSTValueCopy(kPlainBundle, root + "/foo.vst");
    auto pOther = MakeValue(root);
    pOther->DeSerialize(written);
    EXPECT_EQ(std::string(pOther->GetPath().GetString()), bundle);
}

TEST_F(VSTPluginPropertyValue, RootFoldersFollowThePreferenceOnEverySaveAndLoad)
{
    const std::string a = temp.MakeFolder("A");
    // The doubled and the trailing semicolon leave empty entries, which must be skipped: the text
    // names two folders, not four.
    auto pValue = MakeValue(a + ";;" + root + ";");
    // Saving and loading both renew the list of roots. If either added to the old list instead of
    // replacing it, the count would grow with the rounds and not stay at 2.
    for (int i = 0; i < 100; ++i)
    {
        CMemDataObject stream;
        pValue->Serialize(stream);
        pValue->DeSerialize(stream);
    }
    EXPECT_EQ(pValue->GetRootFolders().GetCount(), 2);

    // The given names include "vst_plugins_path", one letter short of the real one, to show that
    // it is not consulted. The plain name is asked first and fails, the x64 name is asked next and
    // answers, and the lookup ends there.
    CVSTValuePreferences preferences({"vst_plugins_path", "vst_plugins_paths_x64"}, "T");
    VH::CVSTPluginPropertyValue value;
    value.Connect(&preferences);
    value.RebuildRootFolders();
    EXPECT_EQ(preferences.asked, (std::vector<std::string>{"vst_plugins_paths", "vst_plugins_paths_x64"}));
    ASSERT_EQ(value.GetRootFolders().GetCount(), 1);
    EXPECT_STREQ(value.GetRootFolders()[0].GetString(), "T|vst_plugins_paths_x64");
    // Connecting the same preferences a second time must not look the names up again, so the
    // number of recorded requests stays at 2.
    value.Connect(&preferences);
    EXPECT_EQ(preferences.asked.size(), 2u);

    // Without a preference: the default folders (here the override).
    VH::CVSTPluginPropertyValue plain;
    plain.RebuildRootFolders();
    ASSERT_EQ(plain.GetRootFolders().GetCount(), 1);
    EXPECT_EQ(std::string(plain.GetRootFolders()[0].GetString()), root);

    // A preference naming no folder: nothing is resolved or searched.
    auto pEmpty = MakeValue(";;");
    CMemDataObject stream = VSTValueStream("Foo", kVSTValuePlainID);
    pEmpty->DeSerialize(stream);
    EXPECT_EQ(pEmpty->GetRootFolders().GetCount(), 0);
    // With no root to join it to, the stored name just gets its extension and remains relative.
    EXPECT_STREQ(pEmpty->GetPath().GetString(), "Foo.vst");
}

TEST_F(VSTPluginPropertyValue, DefaultFoldersWithoutTheOverride)
{
    const std::string home = temp.MakeFolder("home");
    temp.MakeFolder("home/.vst");
    const std::string v1 = temp.MakeFolder("v1");
    const std::string v2 = temp.MakeFolder("v2");
    // The fixture has set the override, which would hide all other sources, so it is taken away
    // for this test.
    FileSystemTest::CScopedEnvironment noOverride("VANTRY_VST_PLUGIN_PATH", nullptr);
    FileSystemTest::CScopedEnvironment homeVariable("HOME", home.c_str());
    // VST_PATH separates its folders with colons while the result joins them with semicolons. The
    // middle entry does not exist and must be dropped without disturbing the order of the other
    // two.
    FileSystemTest::CScopedEnvironment vstVariable("VST_PATH", (v1 + ":" + (temp / "missing") + ":" + v2).c_str());
    const std::string folders(VH::GetDefaultVSTPluginsFolder().GetString());
    // Calling rfind with position 0 tests just the start of the text. Further folders may follow
    // on a machine that has them, so the whole text is not compared.
    EXPECT_EQ(folders.rfind(v1 + ";" + v2 + ";" + home + "/.vst", 0), 0u) << folders;
    EXPECT_EQ(folders.find("missing"), std::string::npos);
    EXPECT_EQ(folders.find(".lxvst"), std::string::npos);
    EXPECT_STREQ(VH::GetVSTPluginFileExtension(), "vst");
}

TEST_F(VSTPluginPropertyValue, AMovedPluginIsFoundByTheCheckerAndThenFromTheCache)
{
    // The four candidates isolate one condition each: a similar name with the right plug-in, a
    // similar name whose bundle has no entry point, the right plug-in under a name too different,
    // and a loadable file with a foreign extension. Just the first may be accepted.
    VSTValueCopy(kPlainBundle, root + "/Deep/FooBar 2.vst");
    VSTValueCopy(kNoEntryBundle, root + "/FooBar 3.vst");
    VSTValueCopy(kPlainBundle, root + "/Foo.vst");
    VSTValueCopy(kPlainSharedObject, root + "/FooBar 4.vst3");

    VH::CVSTPluginFileChecker checker((temp / "gone/FooBar.vst").c_str(), kVSTValuePlainID);
    EXPECT_EQ(checker.GetThreshold(), 3);
    EXPECT_TRUE(checker.Check((root + "/Deep").c_str(), "FooBar 2.vst"));
    EXPECT_FALSE(checker.Check(root.c_str(), "Foo.vst"));
    EXPECT_FALSE(checker.Check(root.c_str(), "FooBar 3.vst"));
    EXPECT_FALSE(checker.Check(root.c_str(), "FooBar 4.vst3"));

    const std::string missing = temp / "gone/FooBar";
    auto pValue = MakeValue(root);
    // The stream names a path that no longer exists, without extension, as a saved value would.
    // The ID has to match as well, since a similar name alone does not prove that it is the same
    // plug-in.
    CMemDataObject stream = VSTValueStream(missing, kVSTValuePlainID);
    const int searches = VH::GetVSTRelocationSearchCount();
    pValue->DeSerialize(stream);
    EXPECT_EQ(std::string(pValue->GetPath().GetString()), root + "/Deep/FooBar 2.vst");
    EXPECT_NE(pValue->GetAdapter(), nullptr);
    EXPECT_GT(VH::GetVSTRelocationSearchCount(), searches);

    // The same missing path is read by a fresh value. The unchanged search counter proves that the
    // answer came from the shared cache, as the result alone would look the same after a new
    // search.
    const int searchesBefore = VH::GetVSTRelocationSearchCount();
    auto pAgain = MakeValue(root);
    pAgain->DeSerialize(stream);
    EXPECT_EQ(VH::GetVSTRelocationSearchCount(), searchesBefore);
    EXPECT_EQ(std::string(pAgain->GetPath().GetString()), root + "/Deep/FooBar 2.vst");

    // The cache is bounded, and 64 other entries push the earlier one out. The next reading must
    // search again and still arrive at the same bundle.
    for (int i = 0; i < 64; ++i)
        VH::CVSTRelocationCache::GetInstance().Insert(CCharString(("/other/" + std::to_string(i)).c_str()),
                                                      CCharString("/x"));
    auto pLater = MakeValue(root);
    pLater->DeSerialize(stream);
    EXPECT_GT(VH::GetVSTRelocationSearchCount(), searchesBefore);
    EXPECT_EQ(std::string(pLater->GetPath().GetString()), root + "/Deep/FooBar 2.vst");
}

TEST_F(VSTPluginPropertyValue, DeSerializeResults)
{
    const std::string foo = VSTValueCopy(kPlainBundle, root + "/Foo.vst");
    {
        // "savedState" false: no state, true with "path".
        auto pValue = MakeValue(root);
        CMemDataObject stream = VSTValueStream("Foo", kVSTValuePlainID);
        EXPECT_TRUE(pValue->DeSerialize(stream));
        // The stream carries the name "Stored", but once the plug-in is loaded its own product
        // name takes over.
        EXPECT_EQ(pValue->GetPluginName(), CCharString(pValue->GetAdapter()->GetProductInfo().GetName()));
    }
    {
        // A malformed map in a complete stream gives the default map.
        auto pValue = MakeValue(root);
        Vantry::Audio::DSP::CProcessorIOMap map;
        // One output is set first because the default is -1; without it, a reading that left the
        // old map in place would look the same as one that reset it.
        map.SetOutputsCount(1);
        pValue->SetIOMap(map);
        CMemDataObject stream = VSTValueStream("Foo", kVSTValuePlainID);
        stream.WriteString("ioMap", "not a map");
        EXPECT_TRUE(pValue->DeSerialize(stream));
        EXPECT_EQ(pValue->GetIOMap().GetOutputsCount(), -1);
    }
    {
        // "savedState" absent in a complete stream: false.
        auto pValue = MakeValue(root);
        CMemDataObject stream = VSTValueStream("Foo", kVSTValuePlainID);
        stream.Remove("savedState");
        EXPECT_FALSE(pValue->DeSerialize(stream));
    }
    {
        // A missing plug-in keeps and writes its state under "plugin<id>", sign kept; the
        // plain name "plugin" is read too.
        auto pLoaded = MakeValue(root);
        // This value serves as a source of real state: its adapter is written into the streams
        // below as the object of a plug-in that cannot be found.
        ASSERT_TRUE(pLoaded->LoadPlugin(foo.c_str(), 0));
        VSTValueSetParam(*pLoaded, 0.25f);
        // The ID becomes part of the object's name, and the negative one checks the sign: -5 must
        // give "plugin-5". The stream is read with the plain name "plugin" and written back with
        // the ID, so one round covers both forms.
        for (std::int32_t id : {std::int32_t(kVSTValuePlainID), std::int32_t(-5)})
        {
            auto pValue = MakeValue(root);
            CMemDataObject stream = VSTValueStream("Gone", id, true);
            stream.WriteObject("plugin", *pLoaded->GetAdapter());
            // The result is true although no plug-in could be loaded: the stored data was
            // complete, and keeping the state, path and name counts as success, so that saving
            // again loses nothing.
            EXPECT_TRUE(pValue->DeSerialize(stream));
            EXPECT_EQ(pValue->GetAdapter(), nullptr);
            ASSERT_NE(pValue->GetSavedState(), nullptr);
            CMemDataObject written;
            pValue->Serialize(written);
            bool savedState = false;
            EXPECT_TRUE(written.ReadBool("savedState", savedState));
            EXPECT_TRUE(savedState);
            EXPECT_TRUE(written.Exists(("plugin" + std::to_string(id)).c_str())) << id;
            EXPECT_EQ(VSTValueString(written, "path"), "Gone");
            EXPECT_EQ(VSTValueString(written, "pluginName"), "Stored");
        }
    }
    {
        // State of another plug-in: false in a complete stream, plug-in kept.
        auto pValue = MakeValue(root);
        CMemDataObject other;
        other.WriteInt32("version", 2);
        other.WriteBool("bypassed", false);
        // The state claims ID 1234, which is not that of the plug-in in Foo.vst. It is stored
        // under the expected name, "plugin1448375090" in decimal, so it is found and then refused
        // for its content.
        other.WriteInt32("uniqueID", 1234);
        CMemDataObject stream = VSTValueStream("Foo", kVSTValuePlainID, true);
        stream.WriteObject(("plugin" + std::to_string(kVSTValuePlainID)).c_str(), other);
        EXPECT_FALSE(pValue->DeSerialize(stream));
        EXPECT_NE(pValue->GetAdapter(), nullptr);
    }
    {
        // An incremental stream with only a changed map reloads the plug-in, keeping its state.
        auto pValue = MakeValue(root);
        ASSERT_TRUE(pValue->LoadPlugin(foo.c_str(), 0));
        Vantry::Audio::Plugin::SAudioInitRecord info;
        info.sampleRate = 48000.0;
        info.maxBlockSize = 256;
        info.connectedInputsCount = -1;
        info.connectedOutputsCount = -1;
        pValue->SetAudioInit(info);
        // 0.75 is set by hand on the running instance, so it can reach the new one just by the old
        // state being saved before the reload and applied after it.
        VSTValueSetParam(*pValue, 0.75f);
        // A mark on the old instance: a new instance may be given the old one's address.
        constexpr int32_t kOldInstanceMark = 12345;
        pValue->GetAdapter()->GetEffect()->initialDelay = kOldInstanceMark;
        Vantry::Audio::DSP::CProcessorIOMap map;
        map.SetOutputsCount(1);
        // An incremental stream holds what has changed and nothing else. The missing path, ID and
        // saved state therefore mean "as before" here, whereas the same gap in a complete stream
        // made the result false above.
        VSTAdapterTest::CVSTIncrementalState stream;
        stream.WriteObject("ioMap", map);
        EXPECT_TRUE(pValue->DeSerialize(stream));
        ASSERT_NE(pValue->GetAdapter(), nullptr);
        EXPECT_NE(pValue->GetAdapter()->GetEffect()->initialDelay, kOldInstanceMark);
        EXPECT_EQ(pValue->GetIOMap().GetOutputsCount(), 1);
        EXPECT_FLOAT_EQ(VSTValueParam(*pValue), 0.75f);
    }
}

TEST_F(VSTPluginPropertyValue, LoadingRelocatingComparingAndCopying)
{
    const std::string foo = VSTValueCopy(kPlainBundle, root + "/Foo.vst");
    const std::string shell = VSTValueCopy(kShellBundle, root + "/Shell.vst");
    auto pValue = MakeValue(root);
    ASSERT_TRUE(pValue->LoadPlugin(foo.c_str(), 0));
    VSTValueSetParam(*pValue, 0.5f);
    // Failing to load the same plug-in keeps its last state; loading it again applies it.
    EXPECT_FALSE(pValue->LoadPlugin((temp / "none.vst").c_str(), kVSTValuePlainID));
    ASSERT_NE(pValue->GetSavedState(), nullptr);
    EXPECT_TRUE(pValue->LoadPlugin(foo.c_str(), kVSTValuePlainID));
    // The state is dropped once it has been applied; from then on the plug-in itself holds the
    // current values, and an old copy could overwrite them later.
    EXPECT_EQ(pValue->GetSavedState(), nullptr);
    EXPECT_FLOAT_EQ(VSTValueParam(*pValue), 0.5f);
    // Relocating to another plug-in: false, the path kept.
    EXPECT_FALSE(pValue->RelocatePlugin(shell.c_str()));
    EXPECT_EQ(std::string(pValue->GetPath().GetString()), foo);
    // Copies share the plug-in and the preference, not the saved state.
    std::unique_ptr<VH::CVSTPluginPropertyValue> pCopy(
        dynamic_cast<VH::CVSTPluginPropertyValue*>(pValue->Clone()));
    // Comparing the pointers shows that the clone refers to the same running plug-in and has not
    // loaded a second instance.
    EXPECT_EQ(pCopy->GetPlugin(), pValue->GetPlugin());
    EXPECT_TRUE(pCopy->Equals(*pValue));
    EXPECT_EQ(pCopy->GetTypeId(), std::string("{37B3E375-2258-4189-8507-350088B68F4C}"));
    pCopy->RebuildRootFolders();
    EXPECT_EQ(pCopy->GetRootFolders().GetCount(), 1);
    // Setting a null plug-in with the same path and ID leaves the value with a saved state in
    // place of a live instance, which is the situation the next clone needs.
    pValue->SetPlugin(nullptr, foo.c_str(), kVSTValuePlainID);
    std::unique_ptr<VH::CVSTPluginPropertyValue> pStateCopy(
        dynamic_cast<VH::CVSTPluginPropertyValue*>(pValue->Clone()));
    ASSERT_NE(pStateCopy->GetSavedState(), nullptr);
    // The clone must have a state of its own: with one shared object, a change or a deletion
    // through one value would reach the other.
    EXPECT_NE(pStateCopy->GetSavedState(), pValue->GetSavedState());
    // Same ID, another path: not equal.
    VH::CVSTPluginPropertyValue first;
    VH::CVSTPluginPropertyValue second;
    // Both values have no plug-in, the same ID and even the same file name, so just the folder can
    // make them differ.
    first.SetPlugin(nullptr, "/a/X.vst", 7);
    second.SetPlugin(nullptr, "/b/X.vst", 7);
    EXPECT_FALSE(first.Equals(second));
    // Loading another plug-in drops the saved state.
    EXPECT_TRUE(pValue->LoadPlugin(shell.c_str(), 1001));
    // The shell's plug-in has another ID, 1001, so the state held for the first plug-in no longer
    // applies and must not be offered to it.
    EXPECT_EQ(pValue->GetSavedState(), nullptr);
    EXPECT_EQ(pValue->GetUniqueID(), 1001);
}

TEST_F(VSTPluginPropertyValue, TheLoaderAndTheFactories)
{
    // The bundle lies outside the root folder and has not been approved beforehand; a path given
    // to the loader is a direct choice, unlike one that comes out of stored data.
    const std::string foo = VSTValueCopy(kPlainBundle, temp / "Chosen/Foo.vst");
    struct CVSTValueReceiver : Vantry::Core::TIArgCommand<Vantry::DataModel::Objects::IDynamicPropertyValue*>
    {
        void Execute(Vantry::DataModel::Objects::IDynamicPropertyValue* pValue) override { pSeen = pValue; }
        Vantry::DataModel::Objects::IDynamicPropertyValue* pSeen = nullptr;
    } receiver;
    VH::CVSTPluginPropertyLoader loader;
    // Load passes ownership to its caller, hence the unique_ptr. The receiver is shown the same
    // object and must not delete it.
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> pValue(loader.Load(foo.c_str(), &receiver));
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(receiver.pSeen, pValue.get());
    auto* pVST = static_cast<VH::CVSTPluginPropertyValue*>(pValue->QueryInterface(VH::kTypeCVSTPluginPropertyValue.pId));
    ASSERT_NE(pVST, nullptr);
    EXPECT_NE(pVST->GetAdapter(), nullptr);
    EXPECT_EQ(loader.Load((temp / "none.vst").c_str(), nullptr), nullptr);

    namespace RT = Vantry::Runtime;
    namespace DO = Vantry::DataModel::Objects;
    const char* pValueId = VH::kTypeCVSTPluginPropertyValue.pId;
    const char* pLoaderClassId = VH::kTypeCVSTPluginPropertyLoader.pId;
    const char* pDynamicId = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";
    const char* pPluginValueId = "{1CB9A905-C305-400d-8779-1D74B17255AB}";
    const char* pLoaderId = "{B65A11D7-5588-436B-9418-4E0C965068B1}";
    EXPECT_TRUE(RT::IsClassRegisteredForInterface(pValueId, pDynamicId));
    // The class is registered for two interfaces, but the object factory used further down is tied
    // to one of them, so asking that factory for this second interface gives null.
    EXPECT_TRUE(RT::IsClassRegisteredForInterface(pValueId, pPluginValueId));
    EXPECT_TRUE(RT::IsClassRegisteredForInterface(pLoaderClassId, pLoaderId));
    std::unique_ptr<DO::IDynamicPropertyValue> pMade(RT::CreateObjectByClassId<DO::IDynamicPropertyValue>(pValueId));
    ASSERT_NE(pMade, nullptr);
    EXPECT_STREQ(pMade->GetTypeId(), pValueId);

    auto& valueFactory = RT::TObjectFactory<VH::CVSTPluginPropertyValue, DO::IDynamicPropertyValue>::GetInstance();
    EXPECT_EQ(valueFactory.Create(pValueId, pPluginValueId), nullptr);
    EXPECT_EQ(valueFactory.Create(pLoaderClassId, pDynamicId), nullptr);
    void* pObject = valueFactory.Create(pValueId, pDynamicId);
    ASSERT_NE(pObject, nullptr);
    // Destroying under the wrong interface must be refused and leave the object alive, or the
    // proper call on the next line would delete it twice.
    EXPECT_FALSE(valueFactory.Destroy(pPluginValueId, pObject));
    EXPECT_TRUE(valueFactory.Destroy(pDynamicId, pObject));
    auto& loaderFactory = RT::TObjectFactory<VH::CVSTPluginPropertyLoader, DO::IDynamicPropertyValueLoader>::GetInstance();
    EXPECT_EQ(loaderFactory.Create(pLoaderClassId, pDynamicId), nullptr);
    void* pLoader = loaderFactory.Create(pLoaderClassId, pLoaderId);
    ASSERT_NE(pLoader, nullptr);
    EXPECT_TRUE(loaderFactory.Destroy(pLoaderId, pLoader));
}

TEST_F(VSTPluginPropertyValue, StoredDataLoadsOnlyInsideTheRootsOrWhatTheUserChose)
{
    VSTValueCopy(kPlainBundle, root + "/Foo.vst");
    // As root is a folder inside temp, "../x" leads exactly to this bundle. It is a working
    // plug-in, so when nothing loads it is the path that was refused and not the file that was
    // unusable.
    const std::string escaped = VSTValueCopy(kPlainBundle, temp / "x.vst");
    const std::string outside = VSTValueCopy(kPlainBundle, temp / "Away/Bar.vst");
    VSTValueCopy(kPlainSharedObject, root + "/plain");
    // The name ends in .vst but it is a single file, where a folder is expected; the content would
    // load, so the refusal rests on the layout.
    VSTValueCopy(kPlainSharedObject, root + "/NotABundle.vst");
    std::filesystem::create_directories(root + "/Folder.vst");
    struct
    {
        std::string stored;
        bool loads;
        std::string writtenBack;
    } cases[] = {
        {"../x", false, "../x"},
        {temp / "Away/Bar", false, temp / "Away/Bar"},
        {"plain", false, "plain"},
        {"Folder", true, "Folder"}, // an empty package: allowed, but does not load
        {"NotABundle", false, "NotABundle"},
        {std::string(10000, 'a'), false, std::string(10000, 'a')},
        {"\xff\xfe/\x80", false, "\xff\xfe/\x80"},
        {"Foo", true, "Foo"},
    };
    for (const auto& test : cases)
    {
        auto pValue = MakeValue(root);
        CMemDataObject stream = VSTValueStream(test.stored, kVSTValuePlainID);
        pValue->DeSerialize(stream);
        const bool loaded = pValue->GetAdapter() != nullptr;
        // The flag in the table says that the path is permitted. For the empty package this does
        // not mean that a plug-in appears, so this comparison is left out and just its written
        // path and ID are checked.
        if (test.stored != "Folder")
        {
            EXPECT_EQ(loaded, test.loads) << test.stored.substr(0, 40);
        }
        CMemDataObject written;
        pValue->Serialize(written);
        // A refused path must come back unchanged, even when it has 10000 characters or is not
        // valid UTF-8, so that saving a document does not damage a reference that cannot be loaded
        // here. The message shows at most 40 characters of it.
        EXPECT_EQ(VSTValueString(written, "path"), test.writtenBack) << test.stored.substr(0, 40);
        EXPECT_EQ(pValue->GetUniqueID(), kVSTValuePlainID);
    }
    {
        // A refused path stays refused when a later stream changes only the unique ID.
        auto pValue = MakeValue(root);
        CMemDataObject stream = VSTValueStream("../x", kVSTValuePlainID);
        pValue->DeSerialize(stream);
        // The second stream has no path, so the value falls back on the one it holds. That path
        // came from stored data and was refused, and being already in the value must not turn it
        // into one the user chose.
        VSTAdapterTest::CVSTIncrementalState idOnly;
        idOnly.WriteInt32("pluginID", 77);
        pValue->DeSerialize(idOnly);
        EXPECT_EQ(pValue->GetAdapter(), nullptr);
        EXPECT_STREQ(pValue->GetPath().GetString(), "../x.vst");
    }
    // The path is given here without its extension: what exists is Folder.vst, while "Folder" has
    // neither of the two permitted endings.
    EXPECT_FALSE(Vantry::Audio::PluginHost::MayLoadStoredPluginPath(MakeValue(root)->GetRootFolders(), (root + "/Folder").c_str(), ".vst", ".so"));

    {
        // A path taken from the relocation cache is checked again.
        const std::string missing = temp / "gone2/Foo.vst";
        // The entry leads from a missing path to a real bundle outside the roots. This has to run
        // before that bundle is approved below, or the relocation would be permitted and the check
        // would show nothing.
        VH::CVSTRelocationCache::GetInstance().Insert(CCharString(missing.c_str()), CCharString(outside.c_str()));
        auto pValue = MakeValue(root);
        CMemDataObject stream = VSTValueStream(temp / "gone2/Foo", kVSTValuePlainID);
        pValue->DeSerialize(stream);
        EXPECT_EQ(pValue->GetAdapter(), nullptr);
        EXPECT_EQ(std::string(pValue->GetPath().GetString()), missing);
    }
    // Once the user chose the bundle outside the roots, stored data may load it.
    Vantry::Audio::PluginHost::CApprovedPluginPaths::Approve(outside.c_str());
    auto pValue = MakeValue(root);
    // The approval was given for the full path with .vst and the stream holds it without, so the
    // extension has to be added before the two are compared.
    CMemDataObject stream = VSTValueStream(temp / "Away/Bar", kVSTValuePlainID);
    pValue->DeSerialize(stream);
    EXPECT_NE(pValue->GetAdapter(), nullptr);
    (void)escaped;
}

class VSTPluginPropertyValueThirdParty : public VSTPluginPropertyValue
{
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so the tests of this
        // fixture need no check of their own.
        if (access(kVSTValueLimiter.c_str(), R_OK) != 0)
            GTEST_SKIP() << "lsp-plugins-vst is not installed: third-party VST 2 tests skipped";
    }
};

TEST_F(VSTPluginPropertyValueThirdParty, TheLimiterIsStoredRestoredAndFoundAfterARename)
{
    const std::string link = root + "/limiter-stereo.so";
    // A link inside the root takes the place of a copy, so the test can rename it later without
    // touching the installed file.
    std::filesystem::create_symlink(kVSTValueLimiter, link);
    auto pValue = MakeValue(root);
    Vantry::Audio::PluginHost::CApprovedPluginPaths::Approve(link.c_str());
    ASSERT_TRUE(pValue->LoadPlugin(link.c_str(), 0));
    AEffect* pEffect = pValue->GetAdapter()->GetEffect();
    // The new value is picked from the other half of the range, so it differs clearly from the
    // current one: 0.4 becomes 0.75 and 0.6 becomes 0.25.
    const float changed = pEffect->getParameter(pEffect, 1) < 0.5f ? 0.75f : 0.25f;
    pEffect->setParameter(pEffect, 1, changed);
    // The value is read back because a plug-in may adjust what it is given; the restored instance
    // is compared with what was really held.
    const float stored = pEffect->getParameter(pEffect, 1);
    CMemDataObject stream;
    pValue->Serialize(stream);
    EXPECT_EQ(VSTValueString(stream, "path"), "limiter-stereo");
    const std::int32_t id = pValue->GetUniqueID();

    auto pRead = MakeValue(root);
    EXPECT_TRUE(pRead->DeSerialize(stream));
    ASSERT_NE(pRead->GetAdapter(), nullptr);
    EXPECT_EQ(pRead->GetUniqueID(), id);
    AEffect* pReadEffect = pRead->GetAdapter()->GetEffect();
    EXPECT_FLOAT_EQ(pReadEffect->getParameter(pReadEffect, 1), stored);

    // The stream still says "limiter-stereo", which no longer exists, so the similar name in the
    // root has to be found. Saving afterwards must write the new name, or each later load would
    // have to search again.
    std::filesystem::rename(link, root + "/limiter-stereo 2.so");
    auto pMoved = MakeValue(root);
    EXPECT_TRUE(pMoved->DeSerialize(stream));
    ASSERT_NE(pMoved->GetAdapter(), nullptr);
    CMemDataObject written;
    pMoved->Serialize(written);
    EXPECT_EQ(VSTValueString(written, "path"), "limiter-stereo 2");
}

} // namespace VSTPluginPropertyValueTest
