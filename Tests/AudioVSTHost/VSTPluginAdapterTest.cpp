// The VST 2 plug-in adapter over the test plug-in's bundles: loading in each entry form and
// layout, every failure of loading, the identity read from the plug-in, the host callback's
// answers, the programs, and what the plug-in finds once the adapter is gone.

#include "AudioVSTHost/VSTAdapterTestSupport.h"
#include "AudioVSTHost/VSTHostTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace VSTPluginAdapterTest {

using namespace VSTAdapterTest;
using Vantry::Audio::VSTHost::CVSTPreset;
using Vantry::Audio::VSTHost::VSTHostCallback;

// The retain count of the bundle object at the path; -1 when there is none.
CFIndex AdapterTestRetains(const std::string& path)
{
    // The final true tells Core Foundation that the path is a directory; it is passed for flat .so
    // paths as well as for .vst folders.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
        static_cast<CFIndex>(path.size()), true);
    CFBundleRef bundle = url ? CFBundleCreate(nullptr, url) : nullptr;
    if (url != nullptr)
        CFRelease(url);
    // The -1 lets the failure test do its arithmetic on paths without a bundle: "Nowhere.vst"
    // gives -1 before the call and must give -1 + 0 after it.
    if (bundle == nullptr)
        return -1;
    // CFBundleCreate hands back the bundle object already living for that URL with one more
    // retain, so that retain is subtracted. A bundle that nobody else holds therefore gives 0, and
    // the release below leaves the count as it was found.
    const CFIndex retains = CFGetRetainCount(bundle) - 1;
    CFRelease(bundle);
    return retains;
}

TEST(VSTPluginAdapter, EachEntryFormAndLayoutLoads)
{
    // The three paths differ in their layout and entry point, yet identity, parameters and
    // programs must come out the same for each. The path is streamed into the expectations because
    // a bare failure would not tell which bundle it came from.
    for (const std::string& path : {kPlainBundle, kPlainSharedObject, kMainBundle})
    {
        CVSTTestBundle bundle(path);
        auto pAdapter = bundle.Create();
        ASSERT_NE(pAdapter, nullptr) << path;
        AEffect* pEffect = pAdapter->GetEffect();
        // The VST 2 record leaves resvd1 to the host, and the adapter is expected to keep its own
        // address there. The callback receives just the AEffect pointer, so a field of that record
        // is where a host can find its object again.
        EXPECT_EQ(pEffect->resvd1, reinterpret_cast<std::intptr_t>(pAdapter.get())) << path;
        // The recorded calls are kept in order, so front() being effOpen proves that no other
        // opcode reached the plug-in before it was opened.
        EXPECT_EQ(bundle.Calls(pEffect).front(), "effOpen 0 0 0") << path;
        const auto& info = pAdapter->GetProductInfo();
        EXPECT_STREQ(info.GetName(), "Test VST2") << path;
        EXPECT_STREQ(info.GetManufacturer(), "Vantry Tests") << path;
        EXPECT_STREQ(info.GetLegalNotice(), "Vantry Tests") << path;
        EXPECT_STREQ(info.GetComment(), "Test VST2 Gain") << path;
        EXPECT_EQ(info.GetCategory(), 0) << path;
        EXPECT_EQ(pAdapter->GetUniqueID(), 0x56547332) << path;
        EXPECT_EQ(pAdapter->GetProcessor().GetParams().GetCount(), 3) << path;
        EXPECT_EQ(pAdapter->GetPresets().GetCount(), 2) << path;
        EXPECT_EQ(pAdapter->GetEditor(), nullptr) << path;
        EXPECT_EQ(pAdapter->GetPresetPathSync(), nullptr) << path;
        // For the comparison after this one, dynamic_cast<void*> gives the address of the whole
        // object. The loader and saver references may point to different base parts of one object,
        // so comparing their plain addresses could fail even when the object is the same.
        EXPECT_STREQ(pAdapter->GetPresetFileLoader().GetFileFilter(), "*.fxp;*.fxb") << path;
        // One preset-file object is both the loader and the saver.
        EXPECT_EQ(dynamic_cast<void*>(&pAdapter->GetPresetFileLoader()),
            dynamic_cast<void*>(&pAdapter->GetPresetFileSaver()))
            << path;
    }
}

TEST(VSTPluginAdapter, EveryFailureGivesNullAndReleasesTheBundle)
{
    FileSystemTest::CTempFolder folder;
    // This bundle has a well-formed Info.plist that names an existing executable, so a bundle
    // object can be made for it and the failure comes later, when the text file is to be loaded as
    // code.
    folder.MakeFile("Garbage.vst/Contents/Info.plist",
        "<plist><dict><key>CFBundleExecutable</key><string>Garbage</string></dict></plist>");
    folder.MakeFile("Garbage.vst/Contents/MacOS/Garbage", "not a shared object");
    CVSTTestBundle noEntry(kNoEntryBundle);
    CVSTTestBundle nullEntry(kNullEntryBundle);
    const struct
    {
        const char* what;
        std::string path;
        bool loads;
    } cases[] = {
        {"empty path", "", false},
        {"missing bundle", folder / "Nowhere.vst", false},
        {"executable that does not load", folder / "Garbage.vst", false},
        {"no entry point", kNoEntryBundle, true},
        {"entry point answering null", kNullEntryBundle, true},
        {"entry point answering a record without the magic", kWrongMagicBundle, true},
        {"the same as a Linux file", kWrongMagicSharedObject, true},
    };
    // Each case opens the path twice, once through CreateVSTPluginAdapter and once through
    // ListVSTPlugins. For a bundle that loads, starting from n retains, the counts must read n + 1
    // and then n + 2; for the others they must stay at n. A higher number means a failure path
    // forgot its release, a lower one that it released too much.
    for (const auto& c : cases)
    {
        // Every open of a bundle that loads keeps one retain for the life of the process (its
        // module stays loaded); the caller's own retain must come back.
        const CFIndex kept = c.loads ? 1 : 0;
        const CFIndex retains = AdapterTestRetains(c.path);
        EXPECT_EQ(Vantry::Audio::VSTHost::CreateVSTPluginAdapter(c.path.c_str(), 0), nullptr) << c.what;
        EXPECT_EQ(AdapterTestRetains(c.path), retains + kept) << c.what;
        EXPECT_TRUE(Vantry::Audio::VSTHost::ListVSTPlugins(c.path.c_str()).empty()) << c.what;
        EXPECT_EQ(AdapterTestRetains(c.path), retains + 2 * kept) << c.what;
    }
    // A record that is not a plug-in's is sent nothing, not even effClose.
    auto* pDispatches = reinterpret_cast<int32_t (*)()>(Vantry::Audio::PluginHost::GetBundleFunction(
        Vantry::Audio::PluginHost::LoadBundle(kWrongMagicSharedObject.c_str()), "TestVST2WrongMagicDispatches"));
    ASSERT_NE(pDispatches, nullptr);
    // The count is read from the plug-in's own module, which the last case of the table has loaded
    // already, so the 0 covers both the attempt to create an adapter and the attempt to list the
    // plug-ins.
    EXPECT_EQ(pDispatches(), 0);
}

// Files that are no loadable shared object are refused before the system's loader maps them
// (a loadable segment past the end of a truncated copy would fault there), with the reason.
TEST(VSTPluginAdapter, AFileThatCannotBeMappedIsRefusedBeforeLoading)
{
    FileSystemTest::CTempFolder folder;
    // The counter gives each hostile content fresh names, so no bundle object cached for an
    // earlier path can answer for a later one. It is raised where the bundle name is built: the
    // first content becomes flat0.so and Bundled0.vst, the second flat1.so and Bundled1.vst.
    int k = 0;
    for (const SHostileFile& hostile : HostileVSTFiles())
    {
        SCOPED_TRACE(hostile.what);
        const std::string flat = folder.MakeFile("flat" + std::to_string(k) + ".so", hostile.content);
        const std::string name = "Bundled" + std::to_string(k++);
        folder.MakeFile(name + ".vst/Contents/Info.plist",
            "<plist><dict><key>CFBundleExecutable</key><string>" + name + "</string></dict></plist>");
        folder.MakeFile(name + ".vst/Contents/MacOS/" + name, hostile.content);
        // The same bytes are tried both as a flat file and as the executable inside a bundle,
        // since the two layouts reach the loading step in different ways and can fail with
        // different messages.
        for (const std::string& path : {flat, folder / (name + ".vst")})
        {
            EXPECT_EQ(Vantry::Audio::VSTHost::CreateVSTPluginAdapter(path.c_str(), 0), nullptr) << path;
            EXPECT_TRUE(Vantry::Audio::VSTHost::ListVSTPlugins(path.c_str()).empty()) << path;
            CFErrorRef error = nullptr;
            // The first two calls show just that nothing came back; this third one goes to
            // LoadBundle directly because it also hands out the reason for the refusal.
            EXPECT_EQ(Vantry::Audio::PluginHost::LoadBundle(path.c_str(), nullptr, &error), nullptr);
            // This has to be an assertion: CFErrorCopyDescription below must not be given a null
            // error. Both the error and the copied description belong to the test, which releases
            // them once the text is in the buffer.
            ASSERT_NE(error, nullptr);
            CFStringRef description = CFErrorCopyDescription(error);
            char text[512] = {};
            CFStringGetCString(description, text, sizeof(text), kCFStringEncodingUTF8);
            CFRelease(description);
            CFRelease(error);
            // A flat file that is no ELF shared object at all is no bundle.
            const bool bundle = path.find(".vst") != std::string::npos || hostile.content.size() >= 64;
            // For example, a content of 10 bytes as a flat file must report that there is no
            // plug-in bundle, while the same 10 bytes inside a .vst folder must report that the
            // bundle could not be loaded, because there the folder itself is a bundle.
            EXPECT_NE(std::string(text).find(bundle ? "could not be loaded: " : "There is no plug-in bundle"),
                      std::string::npos)
                << text;
        }
    }
}

TEST(VSTPluginAdapter, InsideEffOpenTheHostAnswersItsDefaults)
{
    CVSTTestBundle bundle(kPlainBundle);
    TestVST2Config config = bundle.DefaultConfig();
    // With this switch the plug-in calls the host from within its effOpen, at a time when the
    // adapter is still being built, and keeps the two answers for openAnswers to read later.
    config.askHostAtOpen = 1;
    auto pAdapter = bundle.Create(config);
    ASSERT_NE(pAdapter, nullptr);
    AEffect* pEffect = pAdapter->GetEffect();
    intptr_t rate = 0;
    intptr_t block = 0;
    ASSERT_TRUE(bundle.openAnswers(pEffect, &rate, &block));
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(block, 512);
    // Once ready, the processor answers: not set up yet, then set up.
    EXPECT_EQ(bundle.callHost(pEffect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 1024);
    // The rate has a fraction on purpose: the callback answers with an integer, and 48000.7 must
    // be cut to 48000, where rounding would give 48001.
    pAdapter->GetProcessor().Setup(VSTHostTest::VSTTestSetup(256), 48000.7);
    EXPECT_EQ(bundle.callHost(pEffect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 48000);
    EXPECT_EQ(bundle.callHost(pEffect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 256);
    pAdapter->GetProcessor().Stop();
}

TEST(VSTPluginAdapter, CategoriesFollowThePluginsCategoryAndItsSynthFlag)
{
    // The category set for c = 0 ... 12, without and with effFlagsIsSynth.
    const int expected[13] = {13, 0, 1, 3, 4, 14, 9, 14, 14, 14, 14, 12, 14};
    CVSTTestBundle bundle(kPlainBundle);
    for (int synth = 0; synth < 2; ++synth)
    {
        for (int c = 0; c < 13; ++c)
        {
            // Each round starts from a fresh default configuration, so a synth flag or category
            // set in an earlier round cannot carry over.
            TestVST2Config config = bundle.DefaultConfig();
            config.category = c;
            if (synth != 0)
                config.flags |= effFlagsIsSynth;
            auto pAdapter = bundle.Create(config);
            ASSERT_NE(pAdapter, nullptr);
            // The synth flag wins over the category: c = 6 gives 9 without the flag and 1 with it,
            // and c = 0 gives 13 and then 1.
            EXPECT_EQ(pAdapter->GetProductInfo().GetCategory(), synth != 0 ? 1 : expected[c])
                << "category " << c << ", synth flag " << synth;
        }
    }
}

TEST(VSTPluginAdapter, AnEmptyEffectNameGivesTheFileName)
{
    const struct
    {
        std::string path;
        const char* name;
    } cases[] = {{kPlainBundle, "TestVST2"}, {kPlainSharedObject, "testvst2"}};
    for (const auto& c : cases)
    {
        CVSTTestBundle bundle(c.path);
        TestVST2Config config = bundle.DefaultConfig();
        config.emptyName = 1;
        auto pAdapter = bundle.Create(config);
        ASSERT_NE(pAdapter, nullptr);
        EXPECT_STREQ(pAdapter->GetProductInfo().GetName(), c.name);
        // ListVSTPlugins takes no configuration and asks the plug-in for its name by itself, so
        // the empty name has to be set on the bundle before the call. The listing and the adapter
        // must agree on the substitute, which is the file name without its extension and in its
        // own case.
        bundle.SetConfig(config);
        const auto plugins = Vantry::Audio::VSTHost::ListVSTPlugins(c.path.c_str());
        ASSERT_EQ(plugins.size(), 1u);
        EXPECT_STREQ(plugins[0].name.GetString(), c.name);
    }
}

TEST(VSTPluginAdapter, TextsOfThePluginEndInsideTheirBuffers)
{
    CVSTTestBundle bundle(kPlainBundle);
    TestVST2Config config = bundle.DefaultConfig();
    config.longTexts = 1;
    auto pAdapter = bundle.Create(config);
    ASSERT_NE(pAdapter, nullptr);
    const auto& info = pAdapter->GetProductInfo();
    // The plug-in delivers texts that are too long, and 255 characters with their terminator fill
    // 256 bytes. Comparing the whole string catches both a missing terminator and a text cut too
    // early.
    EXPECT_EQ(std::string(info.GetName()), std::string(255, 'x'));
    EXPECT_EQ(std::string(info.GetManufacturer()), std::string(255, 'x'));
    EXPECT_EQ(std::string(info.GetComment()), std::string(255, 'x'));

    CVSTTestBundle shell(kShellBundle);
    TestVST2Config shellConfig = shell.DefaultConfig();
    shellConfig.longTexts = 1;
    shell.SetConfig(shellConfig);
    const auto plugins = Vantry::Audio::VSTHost::ListVSTPlugins(kShellBundle.c_str());
    ASSERT_EQ(plugins.size(), 2u);
    // Names listed from a shell have a smaller limit: 127 characters, so 128 bytes with the
    // terminator.
    EXPECT_EQ(std::string(plugins[0].name.GetString()), std::string(127, 'x'));
}

TEST(VSTPluginAdapter, TheHostCallbackAnswersTheOpcodesTable)
{
    CVSTTestBundle bundle(kPlainBundle);
    auto pAdapter = bundle.Create();
    ASSERT_NE(pAdapter, nullptr);
    AEffect* pEffect = pAdapter->GetEffect();
    // The entries given as plain numbers, -1 among them, check that an opcode the host does not
    // serve gets 0 and does no harm. All calls pass a null pointer, so audioMasterCanDo must cope
    // with a missing text too.
    const struct
    {
        int32_t opcode;
        intptr_t answer;
    } cases[] = {
        {audioMasterVersion, 2400},
        {audioMasterCurrentId, 0},
        {audioMasterIdle, 0},
        {audioMasterIOChanged, 0},
        {audioMasterSizeWindow, 1},
        {audioMasterGetVendorVersion, 1000},
        {audioMasterCanDo, 0},
        {audioMasterGetLanguage, 1},
        {audioMasterUpdateDisplay, 0},
        {45, 0},
        {47, 0},
        {-1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundle.callHost(pEffect, c.opcode, 0, 0, nullptr, 0.0f), c.answer) << "opcode " << c.opcode;
    // The time is answered as a pointer squeezed into the integer result, so the test compares
    // addresses: the plug-in must be given the processor's own record and not a copy.
    EXPECT_EQ(bundle.callHost(pEffect, audioMasterGetTime, 0, 0, nullptr, 0.0f),
        reinterpret_cast<intptr_t>(pAdapter->GetVSTProcessor().GetTimeInfo()));

    const struct
    {
        int32_t opcode;
        const char* text;
    } strings[] = {{audioMasterGetVendorString, "Quillon Audio"}, {audioMasterGetProductString, "Quillon's VST Host"}};
    for (const auto& s : strings)
    {
        // The buffer is longer than the 64 bytes the host may fill and is set to '#' throughout.
        // Offset 64 is the first byte past that limit, so a changed '#' there reveals an overrun,
        // even one made by padding with zeros.
        char buffer[80];
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(bundle.callHost(pEffect, s.opcode, 0, 0, buffer, 0.0f), 0);
        EXPECT_STREQ(buffer, s.text);
        EXPECT_EQ(buffer[64], '#') << "nothing is written beyond 64 bytes";
    }
    // Without an effect, the defaults.
    EXPECT_EQ(VSTHostCallback(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
    EXPECT_EQ(VSTHostCallback(nullptr, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 512);
    // Without an effect there is no processor to own a time record, so the answer is a null
    // pointer and not some default time.
    EXPECT_EQ(VSTHostCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
}

TEST(VSTPluginAdapter, CanDoAnswersExactTexts)
{
    CVSTTestBundle bundle(kPlainBundle);
    auto pAdapter = bundle.Create();
    ASSERT_NE(pAdapter, nullptr);
    // The near misses show that the comparison is exact: "SizeWindow" differs from an accepted
    // text just in its case and "sendVstEvents " in a trailing space, and both give 0, as do the
    // empty and the null text.
    const struct
    {
        const char* text;
        intptr_t answer;
    } cases[] = {
        {"sendVstEvents", 1}, {"sendVstMidiEvent", 1}, {"receiveVstMidiEvent", 1}, {"receiveVstEvents", 1},
        {"shellCategory", 1}, {"sendVstTimeInfo", 1}, {"sizeWindow", 1}, {"SizeWindow", 0}, {"sendVstEvents ", 0},
        {"receiveVstTimeInfo", 0}, {"", 0}, {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bundle.callHost(pAdapter->GetEffect(), audioMasterCanDo, 0, 0, const_cast<char*>(c.text), 0.0f),
            c.answer)
            << (c.text ? c.text : "(null)");
}

TEST(VSTPluginAdapter, AutomationAndEditsReachOnlyExistingParameters)
{
    CVSTTestBundle bundle(kPlainBundle);
    auto pAdapter = bundle.Create();
    ASSERT_NE(pAdapter, nullptr);
    auto& params = pAdapter->GetVSTProcessor().GetVSTParams();
    ASSERT_EQ(params.GetCount(), 3);
    // The counters are held by pointer so that a growing vector moves just the pointers and each
    // counter stays at its address while it listens to its event.
    std::vector<std::unique_ptr<VSTHostTest::CVSTEventCounter>> changes;
    std::vector<std::unique_ptr<VSTHostTest::CVSTEventCounter>> begins;
    std::vector<std::unique_ptr<VSTHostTest::CVSTEventCounter>> ends;
    for (int i = 0; i < params.GetCount(); ++i)
    {
        changes.push_back(std::make_unique<VSTHostTest::CVSTEventCounter>(params.GetParam(i).GetValueChangedEvent()));
        begins.push_back(std::make_unique<VSTHostTest::CVSTEventCounter>(params.GetParam(i).GetBeginCaptureEvent()));
        ends.push_back(std::make_unique<VSTHostTest::CVSTEventCounter>(params.GetParam(i).GetEndCaptureEvent()));
    }
    AEffect* pEffect = pAdapter->GetEffect();
    // With three parameters the valid indices are 0 to 2, so -1 and 3 lie directly outside both
    // ends. The bad indices come first and must neither fail nor touch a neighbour; afterwards
    // parameter 1 has one event of each kind and the others have none.
    for (int32_t index : {-1, 3, 1})
    {
        EXPECT_EQ(bundle.callHost(pEffect, audioMasterAutomate, index, 0, nullptr, 0.5f), 0);
        EXPECT_EQ(bundle.callHost(pEffect, audioMasterBeginEdit, index, 0, nullptr, 0.0f), 0);
        EXPECT_EQ(bundle.callHost(pEffect, audioMasterEndEdit, index, 0, nullptr, 0.0f), 0);
    }
    for (int i = 0; i < params.GetCount(); ++i)
    {
        EXPECT_EQ(changes[static_cast<size_t>(i)]->Count(), i == 1 ? 1 : 0) << i;
        EXPECT_EQ(begins[static_cast<size_t>(i)]->Count(), i == 1 ? 1 : 0) << i;
        EXPECT_EQ(ends[static_cast<size_t>(i)]->Count(), i == 1 ? 1 : 0) << i;
    }
    // The option is not the value: the plug-in's value stays.
    EXPECT_EQ(params.GetParam(1).GetValue(), 0.5);
}

TEST(VSTPluginAdapter, OnceTheAdapterGoesThePluginFindsNone)
{
    CVSTTestBundle bundle(kPlainBundle);
    TestVST2Config config = bundle.DefaultConfig();
    config.askHostAtClose = 1;
    auto pAdapter = bundle.Create(config);
    ASSERT_NE(pAdapter, nullptr);
    pAdapter->GetProcessor().Setup(VSTHostTest::VSTTestSetup(256), 48000.0);
    pAdapter->GetProcessor().Stop();
    // The rate was set to 48000 because it differs from the default of 44100, so the answer tells
    // whether an adapter was found. This check proves that it is found while the adapter lives.
    EXPECT_EQ(bundle.callHost(pAdapter->GetEffect(), audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 48000);
    // Destroying the adapter sends effClose, during which the plug-in asks the host once more. The
    // bundle was declared first and outlives the adapter, so the recorded answer can still be
    // read.
    pAdapter.reset();
    // effClose asked for the sample rate: the default came back, not the adapter's rate.
    EXPECT_EQ(bundle.closeAnswer(), 44100);
}

TEST(VSTPluginAdapter, PresetsAreThePluginsPrograms)
{
    CVSTTestBundle bundle(kPlainBundle);
    TestVST2Config config = bundle.DefaultConfig();
    config.numPrograms = 3;
    auto pAdapter = bundle.Create(config);
    ASSERT_NE(pAdapter, nullptr);
    AEffect* pEffect = pAdapter->GetEffect();
    auto& presets = pAdapter->GetPresets();
    ASSERT_EQ(presets.GetCount(), 3);
    EXPECT_STREQ(presets.GetAt(2).GetName(), "Program 2");
    // Loading has sent calls of its own; clearing them makes the comparison below exact, so that
    // applying a program is seen to send one effSetProgram and nothing else.
    bundle.ClearCalls(pEffect);
    EXPECT_TRUE(presets.GetAt(2).Apply());
    // The text given to Load does not choose the program: "Preset" is the name of none of them,
    // and the preset's own index 1 is what gets sent.
    EXPECT_TRUE(presets.GetAt(1).Load("Preset"));
    EXPECT_EQ(bundle.Calls(pEffect), (std::vector<std::string>{"effSetProgram 0 2 0", "effSetProgram 0 1 0"}));
    bundle.ClearCalls(pEffect);
    // Programs run from 0 to 2 here, so -1 and 3 are the nearest invalid indices. They must be
    // refused before anything is dispatched, which the empty call list confirms further down.
    for (int32_t index : {-1, 3})
        EXPECT_FALSE(CVSTPreset(index, pEffect).Apply()) << index;
    EXPECT_FALSE(CVSTPreset(0, nullptr).Apply());
    EXPECT_STREQ(CVSTPreset(0, nullptr).GetName(), "");
    EXPECT_TRUE(bundle.Calls(pEffect).empty());

    config.numPrograms = 0;
    // A second adapter is made from the same bundle while the first still lives, so the two
    // instances must keep separate program counts.
    auto pNoPrograms = bundle.Create(config);
    ASSERT_NE(pNoPrograms, nullptr);
    EXPECT_EQ(pNoPrograms->GetPresets().GetCount(), 0);
}

} // namespace VSTPluginAdapterTest
