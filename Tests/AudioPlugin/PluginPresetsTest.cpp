// The preset banks, the current preset, preset files and program changes over real folders.

#include "MIDIEventTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "PluginInternalsTestSupport.h"
#include "Support/FileSizeLimit.h"

#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace PluginInternalsTest;
using MIDIEventTest::Event;
namespace fs = std::filesystem;

namespace {

// Writes the instance's state as XML text under the root "Preset". The tests use it both as the
// content of preset files and as a snapshot: equal texts before and after a call mean that the
// call left the state alone.
std::string StateText(CAudioPluginInternalsBase& internals)
{
    Vantry::Serialization::CXmlDataObject document("Preset");
    internals.WriteState(document);
    char* pText = nullptr;
    EXPECT_TRUE(document.SaveToString(pText));
    // SaveToString hands over an array that the caller has to free, so it goes into a unique_ptr
    // for arrays before it is copied into the returned string.
    const std::unique_ptr<char[]> text(pText);
    return text.get();
}

// The name comes back as an array owned by the caller; the unique_ptr frees it once the string is
// built. Path below works in the same way.
std::string Name(const CAudioPluginInternalsBase& internals)
{
    const std::unique_ptr<char[]> name(internals.GetCurrentPresetName());
    return name.get();
}

std::string Path(const CAudioPluginInternalsBase& internals)
{
    const std::unique_ptr<char[]> path(internals.GetCurrentPresetFilePath());
    return path.get();
}

void WriteText(const fs::path& path, const std::string& text)
{
    // Creates missing parent folders first, as opening a stream does not. The stream is a
    // temporary, so the file is flushed and closed when the statement ends and can be scanned or
    // loaded straight away.
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// An instance over an emptied user presets folder, with a preset text whose input controller
// settings do not follow the global ones.
class PluginPresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The instance comes first because its settings supply the folder to empty. Tests that add
        // files afterwards make them known with UpdateUserPresets or through a program change.
        pInstance = std::make_unique<SInstance>();
        user = pInstance->settings.GetFilePaths().GetUserPresetsPath();
        fs::remove_all(user);
        fs::create_directories(user);
        // The flag is false while the preset text is taken and true again afterwards. A flag that
        // turns false in a test therefore shows that a preset file was really read.
        Internals().GetInputCCFollowsGlobal().SetValue(false);
        preset = StateText(Internals());
        Internals().GetInputCCFollowsGlobal().SetValue(true);
    }
    void TearDown() override
    {
        // Destroys the instance before its folder is removed, and before the members of a derived
        // fixture, such as a driven clock, are destroyed.
        pInstance.reset();
        fs::remove_all(user);
    }

    CTestInternals& Internals() { return *pInstance->pInternals; }
    // Writes the file and nothing more; the instance's banks do not change until the next scan.
    void AddPreset(const std::string& relative) { WriteText(user / relative, preset); }

    std::unique_ptr<SInstance> pInstance;
    fs::path user;
    std::string preset;
};

// The same over the driven clock, for program changes received as MIDI.
class PluginProgramChangeTest : public PluginPresetsTest
{
protected:
    // Bank select (MSB, LSB) and program on channel 1, then the program-change timer's tick.
    void ReceiveProgram(int msb, int lsb, int program)
    {
        SMIDICCMessage out;
        // In MIDI, controller 0 carries the high part of the bank number and controller 32 the low
        // part. Both have to arrive before the program change, which is then combined with the
        // bank they select.
        Internals().ReceiveMIDIEvent(Event(0xB0, 0, msb), out);
        Internals().ReceiveMIDIEvent(Event(0xB0, 32, lsb), out);
        Internals().ReceiveMIDIEvent(Event(0xC0, program), out);
        // Receiving the program change does not load the preset by itself; the load happens when
        // the loop's timer fires, so the clock moves by 50 ms before the caller checks the result.
        AdvanceLoop(Internals(), 50);
    }

    // Constructed with the fixture, before SetUp creates the instance, so the instance's loop is
    // on this clock from the start. TearDown destroys the instance before the clock goes.
    DarwinDrivenClockScope clock;
};

// The module's paths with the factory presets in the folder the test names.
class CTestFactoryPaths : public CAudioPluginDllFilePaths
{
public:
    explicit CTestFactoryPaths(const Vantry::Audio::DSP::IPackageInfo* pPackage) : CAudioPluginDllFilePaths(pPackage)
    {
        // The folder is read during construction, so Folder() has to be set before an instance
        // using these paths is created.
        m_Paths[eFactoryPresets] = Folder().c_str();
    }
    static fs::path& Folder()
    {
        static fs::path s_Folder;
        return s_Folder;
    }
};

using CFactoryInstance = TInstance<TAudioPluginConfig<CTestFactoryPaths>>;

} // namespace

// Scans real folders with a first index of 3 and checks the order of the presets, their indices
// and the index at which each bank starts. Sub-folders come first in name order, each a bank of
// its own, and files at the top level form a last bank if there are any.
TEST(PluginPresetsScan, OrderAndBankStarts)
{
    struct SCase
    {
        std::vector<std::string> files;
        std::vector<std::string> emptyFolders;
        std::vector<std::string> order;
        std::vector<int> starts;
    };
    // In the first case A has 2 files and B has 3, so the banks start at 3, 3 + 2 = 5 and 5 + 3 =
    // 8, and "x.PRESET" is left out because the extension is matched by case. In the second, the
    // empty B keeps its place and shares start 5 with C. In the third, "Pad" precedes "Pad 2"
    // because names are compared without the extension; with it, the space would sort before the
    // dot.
    const SCase cases[] = {
        {{"A/a1.preset", "A/a2.preset", "B/b1.preset", "B/b2.preset", "B/b3.preset", "top.preset", "B/x.PRESET"},
            {},
            {"A/a1", "A/a2", "B/b1", "B/b2", "B/b3", "top"},
            {3, 5, 8}},
        {{"A/a1.preset", "A/a2.preset", "C/c1.preset"}, {"B"}, {"A/a1", "A/a2", "C/c1"}, {3, 5, 5}},
        {{"Pad 2.preset", "Pad.preset"}, {}, {"Pad", "Pad 2"}, {3}},
    };
    for (const SCase& c : cases)
    {
        const TestSupport::CTemporaryFolder temporaryFolder("scan");
        const fs::path root = temporaryFolder.Path();
        for (const std::string& file : c.files)
            WriteText(root / file, "<Preset/>");
        for (const std::string& folder : c.emptyFolders)
            fs::create_directories(root / folder);
        CAudioPluginInternalsBase::CPresetList list;
        CAudioPluginInternalsBase::CPresetFolder folder("User Presets");
        std::vector<int> starts;
        EXPECT_EQ(static_cast<int>(c.order.size()),
            CAudioPluginInternalsBase::ScanPresetFolder(root.c_str(), folder, list, nullptr, 3, &starts));
        std::vector<std::string> order;
        for (int i = 0; i < list.GetCount(); ++i)
        {
            const CXMLPresetFile& file = list.GetVector()[i];
            // Indices continue from the first index given to the scan, so list position 0 has
            // index 3.
            EXPECT_EQ(3 + i, file.GetIndex());
            order.push_back(fs::relative(file.GetPath(), root).replace_extension().string());
        }
        EXPECT_EQ(c.order, order);
        EXPECT_EQ(c.starts, starts);
        fs::remove_all(root);
    }
}

TEST(PluginPresetsScan, MissingFolderGivesAnEmptyBank)
{
    CAudioPluginInternalsBase::CPresetList list;
    CAudioPluginInternalsBase::CPresetFolder folder;
    std::vector<int> starts;
    // A folder that does not exist counts as empty: the scan returns 0 and adds no bank start, not
    // even for the top level.
    EXPECT_EQ(0, CAudioPluginInternalsBase::ScanPresetFolder("/nonexistent/presets", folder, list, nullptr, 0, &starts));
    EXPECT_TRUE(starts.empty());
}

TEST_F(PluginPresetsTest, ALinkLoopEndsTheScan)
{
    AddPreset("A/One.preset");
    // The link inside A points back to the presets folder, so following it without end would find
    // A/One again and again. The scan has to finish and count the preset once.
    fs::create_directory_symlink(user, user / "A" / "Loop");
    Internals().UpdateUserPresets();
    EXPECT_EQ(1, Internals().GetUserPresets().GetCount());
}

TEST_F(PluginPresetsTest, LoadPresetFileMakesItCurrent)
{
    AddPreset("A/One.preset");
    AddPreset("A/Two.preset");
    Internals().UpdateUserPresets();
    EXPECT_TRUE(Internals().LoadPresetFile((user / "A/Two.preset").c_str(), nullptr));
    EXPECT_FALSE(Internals().GetInputCCFollowsGlobal().GetValue());
    EXPECT_EQ("Two", Name(Internals()));
    EXPECT_EQ((user / "A/Two.preset").string(), Path(Internals()));
    // Two is the second preset in the list, hence index 1. Banks are numbered differently: the
    // first sub-folder, A, is bank 1.
    EXPECT_EQ(1, Internals().GetCurrentPresetIndex());
    EXPECT_EQ(1, Internals().GetCurrentPresetBank());
}

TEST_F(PluginPresetsTest, BadPresetFilesChangeNothing)
{
    WriteText(user / "NotXml.preset", "not xml at all");
    WriteText(user / "WrongRoot.preset", "<Other version=\"4\"/>");
    // Well-formed XML with the right root, so the failure comes later than for the two files
    // above, when the state itself is read.
    WriteText(user / "BadState.preset", "<Preset version=\"four\"/>");
    {
        // The inner scope closes the stream, so its text is on disk before the file is resized.
        std::ofstream huge(user / "Huge.preset");
        huge << "<Preset/>";
    }
    // One byte over 64 MiB. Resizing extends the file without writing that much data from the
    // test.
    fs::resize_file(user / "Huge.preset", 64ull * 1024 * 1024 + 1);
    Internals().UpdateUserPresets();
    // Moves the state away from its initial values, so that a failed load which reset the instance
    // would show in the comparison as well.
    Internals().GetProgramChangeChannel().SetValue(3);
    const std::string before = StateText(Internals());
    for (const char* pName : {"Missing.preset", "NotXml.preset", "WrongRoot.preset", "BadState.preset", "Huge.preset"})
    {
        SCOPED_TRACE(pName);
        EXPECT_FALSE(Internals().LoadPresetFile((user / pName).c_str(), nullptr));
        EXPECT_EQ(before, StateText(Internals()));
        EXPECT_EQ("Default Settings", Name(Internals()));
        EXPECT_EQ("", Path(Internals()));
        // Index -1 goes with "Default Settings": no preset of the list is current.
        EXPECT_EQ(-1, Internals().GetCurrentPresetIndex());
    }
}

TEST_F(PluginPresetsTest, SavingMakesTheFileCurrentOnlyWhenWritten)
{
    AddPreset("A/One.preset");
    Internals().UpdateUserPresets();
    EXPECT_TRUE(Internals().SavePresetFile((user / "My.preset").c_str(), nullptr));
    EXPECT_EQ("My", Name(Internals()));
    // The list already holds the new file without a call to UpdateUserPresets, so saving rescans
    // the folder. My lies at the top level and comes after A/One, at index 1.
    EXPECT_EQ(1, Internals().GetCurrentPresetIndex());
    EXPECT_EQ(2, Internals().GetUserPresets().GetCount());

    // A save that cannot be written keeps the current preset.
    EXPECT_FALSE(Internals().SavePresetFile("/nonexistent/folder/Other.preset", nullptr));
    EXPECT_EQ("My", Name(Internals()));
    EXPECT_EQ((user / "My.preset").string(), Path(Internals()));
}

// A preset named up to the file system's limit saves and reads back; one byte more is refused
// and changes nothing.
TEST_F(PluginPresetsTest, APresetNamedUpToTheSystemsLimitSavesAndReadsBack)
{
    // 255 bytes less the 7 of ".preset" leave 248 letters. The second save uses 249, which makes a
    // file name of 256 bytes.
    const std::string name(255 - std::string(".preset").size(), 'p');
    ASSERT_TRUE(Internals().SavePresetFile((user / (name + ".preset")).c_str(), nullptr));
    Internals().UpdateUserPresets();
    ASSERT_TRUE(Internals().LoadPresetFile((user / (name + ".preset")).c_str(), nullptr));
    EXPECT_EQ(name, Name(Internals()));
    EXPECT_FALSE(Internals().SavePresetFile((user / (name + "p.preset")).c_str(), nullptr));
    EXPECT_EQ(name, Name(Internals()));
    // A single entry in the folder shows that neither the refused save nor the successful one left
    // another file behind.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(user), fs::directory_iterator()));
}

TEST_F(PluginPresetsTest, SaveThatFailsHalfWayKeepsThePreviousPreset)
{
    const fs::path path = user / "My.preset";
    // The two saves differ in this flag: false in the file that has to survive, true in the one
    // that fails. Reading false at the end proves that the old content is intact.
    Internals().GetInputCCFollowsGlobal().SetValue(false);
    ASSERT_TRUE(Internals().SavePresetFile(path.c_str(), nullptr));
    // The file must be larger than the 32-byte limit used below, otherwise the second save would
    // fit and succeed.
    ASSERT_GT(fs::file_size(path), 32u);

    // The disk fills up during the next save.
    Internals().GetInputCCFollowsGlobal().SetValue(true);
    {
        // Limits file sizes for this scope, so the write breaks off part of the way through. The
        // limit is lifted before the folder is listed and the preset is read back.
        const TestSupport::CFileSizeLimit full(32);
        EXPECT_FALSE(Internals().SavePresetFile(path.c_str(), nullptr));
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(user))
        names.push_back(entry.path().filename().string());
    // The preset is the sole entry, so the failed save has removed whatever it had begun to write.
    EXPECT_EQ(std::vector<std::string>{"My.preset"}, names);
    EXPECT_TRUE(Internals().LoadPresetFile(path.c_str(), nullptr));
    EXPECT_FALSE(Internals().GetInputCCFollowsGlobal().GetValue());
}

TEST_F(PluginPresetsTest, DefaultPresetGivesTheInitialState)
{
    // No default preset: every input back to its default.
    Internals().GetProgramChangeChannel().SetValue(7);
    pInstance->Connect();
    pInstance->inputs.GetVector()[0].SetValue(1.0);
    EXPECT_TRUE(Internals().LoadDefaultPreset());
    EXPECT_EQ(0.0, pInstance->inputs.GetVector()[0].GetValue());

    // A "Default" in a sub-folder is not the default preset.
    AddPreset("Sub/Default.preset");
    Internals().UpdateUserPresets();
    EXPECT_TRUE(Internals().LoadDefaultPreset());
    EXPECT_TRUE(Internals().GetInputCCFollowsGlobal().GetValue());

    // The saved default is read with the context "Init": the current preset stays.
    Internals().GetProgramChangeChannel().SetValue(9);
    EXPECT_TRUE(Internals().SaveDefaultPreset());
    EXPECT_TRUE(fs::exists(user / "Default.preset"));
    // Changes the channel after the save, so the 9 expected below can come from nowhere but the
    // file.
    Internals().GetProgramChangeChannel().SetValue(-1);
    Internals().SetCurrentPresetFilePath("");
    EXPECT_TRUE(Internals().LoadDefaultPreset());
    EXPECT_EQ(9, Internals().GetProgramChangeChannel().GetValue());
    EXPECT_EQ("", Path(Internals()));

    EXPECT_TRUE(Internals().DeleteDefaultPreset());
    EXPECT_FALSE(fs::exists(user / "Default.preset"));
    // With the file deleted, loading the default still succeeds but no longer brings back the 9.
    Internals().GetProgramChangeChannel().SetValue(-1);
    EXPECT_TRUE(Internals().LoadDefaultPreset());
    EXPECT_EQ(-1, Internals().GetProgramChangeChannel().GetValue());
}

TEST_F(PluginPresetsTest, LoadPresetAtWrapsAround)
{
    // With an empty list no index can be loaded: the call returns false, yet the index becomes 0
    // and the name stays that of the default settings.
    EXPECT_FALSE(Internals().LoadPresetAt(5));
    EXPECT_EQ(0, Internals().GetCurrentPresetIndex());
    EXPECT_EQ("Default Settings", Name(Internals()));

    AddPreset("A/One.preset");
    AddPreset("B/Two.preset");
    Internals().UpdateUserPresets();
    // Steps back from index 0 and wraps to the last preset, index 1, in B. The bank held by the
    // MIDI control moves along with the current preset's bank.
    Internals().SelectPreviousPreset();
    EXPECT_EQ("Two", Name(Internals()));
    EXPECT_EQ(1, Internals().GetCurrentPresetIndex());
    EXPECT_EQ(2, Internals().GetCurrentPresetBank());
    EXPECT_EQ(2, Internals().GetMIDIControl().GetBank());
    // Steps forward from the last index, 1, and wraps to 0.
    Internals().SelectNextPreset();
    EXPECT_EQ("One", Name(Internals()));
    EXPECT_EQ(0, Internals().GetCurrentPresetIndex());
}

TEST_F(PluginPresetsTest, ProgramChangesRescanTheUserBanks)
{
    AddPreset("A/a1.preset");
    AddPreset("A/a2.preset");
    fs::create_directories(user / "B");
    AddPreset("C/c1.preset");
    Internals().UpdateUserPresets();
    // Bank 2 (B) is empty; bank 3 is C; a file added before the program change is found.
    Internals().LoadProgram(2, 0);
    EXPECT_EQ("", Path(Internals()));
    Internals().LoadProgram(3, 0);
    EXPECT_EQ("c1", Name(Internals()));
    AddPreset("B/b1.preset");
    // No UpdateUserPresets comes between adding b1 and this call, so LoadProgram itself has to
    // scan the folder.
    Internals().LoadProgram(2, 0);
    EXPECT_EQ("b1", Name(Internals()));
    // There is no bank 5, so the preset loaded before stays current.
    Internals().LoadProgram(5, 0);
    EXPECT_EQ("b1", Name(Internals()));
}

TEST_F(PluginPresetsTest, RescansKeepHandedOutBanksAlive)
{
    AddPreset("A/a1.preset");
    Internals().UpdateUserPresets();
    // A second scan of an unchanged folder has to give the same number of banks, so scans replace
    // the banks instead of adding to them.
    const int banks = Internals().GetUserBankCount();
    Internals().UpdateUserPresets();
    EXPECT_EQ(banks, Internals().GetUserBankCount());

    std::atomic<bool> stop{false};
    // Walks the lists and folders through plain references while the main thread rescans 1000
    // times. A rescan that destroyed or changed a list already handed out would break this thread.
    std::thread reader([&] {
        size_t total = 0;
        while (!stop.load())
        {
            // The list is fetched once for each pass, so its count and its items belong to the
            // same scan. Fetching it again for each item could use the count of one scan as the
            // limit for another.
            Vantry::Containers::IVector<IPreset>& list = Internals().GetUserPresets();
            for (int i = 0; i < list.GetCount(); ++i)
                total += std::strlen(list.GetAt(i).GetName());
            const Vantry::Containers::IFolder<int>& folder = Internals().GetUserPresetsFolder();
            for (int i = 0; i < folder.GetSubFolders().GetCount(); ++i)
                total += folder.GetSubFolders().GetAt(i).GetItems().GetCount();
        }
        EXPECT_GT(total, 0u);
    });
    for (int i = 0; i < 1000; ++i)
    {
        // Even steps add a file and odd steps remove the one just added, as in b0 at step 0 and
        // again at step 1, so each rescan finds a changed folder. A/a1 stays throughout, which
        // keeps the reader's total above zero.
        if (i % 2 == 0)
            AddPreset("B/b" + std::to_string(i) + ".preset");
        else
            fs::remove(user / "B" / ("b" + std::to_string(i - 1) + ".preset"));
        Internals().UpdateUserPresets();
    }
    stop.store(true);
    reader.join();
}

TEST_F(PluginPresetsTest, ResetAtInitialisationReturnsToTheInitialState)
{
    pInstance->Connect();
    Internals().GetProgramChangeChannel().SetValue(9);
    EXPECT_TRUE(Internals().SaveDefaultPreset());
    // Moves the channel away from the saved 9, so the value after Initialize shows that the
    // default preset was read.
    Internals().GetProgramChangeChannel().SetValue(-1);
    CProcessingSetup setup;
    setup.maxBlockSize = 64;
    // Asks Initialize to return to the initial state, which here means the saved default preset.
    setup.applyDefaults = true;
    Internals().Initialize(setup, 48000.0);
    EXPECT_EQ(9, Internals().GetProgramChangeChannel().GetValue());
}

TEST_F(PluginProgramChangeTest, BankSelectAndProgramLoadFromTheUserBanks)
{
    AddPreset("A/a1.preset");
    AddPreset("A/a2.preset");
    AddPreset("B/b1.preset");
    AddPreset("B/b2.preset");
    Internals().UpdateUserPresets();
    pInstance->Connect();
    // Channel value 0 matches the channel bits of the messages that ReceiveProgram sends, 0xB0 and
    // 0xC0.
    Internals().GetProgramChangeChannel().SetValue(0);

    // Bank 2 is the second sub-folder, B, and program 0 its first preset; below, bank 1 with
    // program 1 gives the second preset of A.
    ReceiveProgram(0, 2, 0);
    EXPECT_EQ("b1", Name(Internals()));
    EXPECT_EQ((user / "B/b1.preset").string(), Path(Internals()));
    EXPECT_EQ(2, Internals().GetCurrentPresetBank());

    ReceiveProgram(0, 1, 1);
    EXPECT_EQ("a2", Name(Internals()));

    // A bank beyond the starts loads nothing.
    ReceiveProgram(0, 3, 0);
    EXPECT_EQ("a2", Name(Internals()));
    EXPECT_EQ((user / "A/a2.preset").string(), Path(Internals()));
}

TEST(PluginPresetsDefault, FactoryAndUserDefaults)
{
    // Each preset file sets the program-change channel to its number in the case's files.
    struct SCase
    {
        const char* name;
        std::vector<std::string> factory;
        std::vector<std::string> user;
        int channel; // of the default preset loaded
        int mode;    // defaultPresetMode 2 resolved
    };
    // The channel column tells which file was read. In the fourth case B is written first and gets
    // 1; it also comes after A in bank order, so 1 is expected. The numbers run on into the user
    // files, so the top-level user Default gets 2 and wins. The mode is 1 when the deciding
    // factory Default lies under "Factory Presets", and a user Default does not alter it.
    const SCase cases[] = {
        {"a factory Default under Factory...", {"Factory Presets/Default.preset"}, {}, 1, 1},
        {"a factory Default elsewhere", {"Other/Default.preset"}, {}, 1, 0},
        {"a top-level factory Default", {"Default.preset"}, {}, 1, 0},
        {"the later factory Default in bank order", {"B/Default.preset", "A/Default.preset"}, {}, 1, 0},
        {"the later one decides the mode", {"Factory Presets/Default.preset", "Zed/Default.preset"}, {}, 2, 0},
        {"a user sub-folder Default is not the default", {"Factory Presets/Default.preset"}, {"Sub/Default.preset"},
            1, 1},
        {"a user top-level Default wins", {"Factory Presets/Default.preset"}, {"Default.preset"}, 2, 1},
        {"no Default", {"Factory Presets/Other.preset"}, {}, -1, 0},
    };
    const TestSupport::CTemporaryFolder factoryFolder("factory");
    const fs::path factory = factoryFolder.Path();
    CTestFactoryPaths::Folder() = factory;
    // The paths object is a temporary, so its path is copied into an fs::path within the same
    // statement.
    const fs::path user = CAudioPluginDllFilePaths(nullptr).GetUserPresetsPath();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(factory);
        fs::remove_all(user);
        fs::create_directories(user);
        {
            // A separate instance produces the file contents and is gone before the tested one is
            // created.
            SInstance writer;
            int channel = 0;
            for (const std::string& file : c.factory)
            {
                writer.pInternals->GetProgramChangeChannel().SetValue(++channel);
                WriteText(factory / file, StateText(*writer.pInternals));
            }
            for (const std::string& file : c.user)
            {
                writer.pInternals->GetProgramChangeChannel().SetValue(++channel);
                WriteText(user / file, StateText(*writer.pInternals));
            }
        }
        // Created once the files are in place, since no rescan is asked for afterwards and the
        // mode is read straight away.
        CFactoryInstance instance;
        CTestInternals& internals = *instance.pInternals;
        EXPECT_EQ(c.mode, internals.GetDefaultPresetMode());
        // Stands for "nothing loaded": in the case without any Default the channel is still -1
        // after the load.
        internals.GetProgramChangeChannel().SetValue(-1);
        EXPECT_TRUE(internals.LoadDefaultPreset());
        EXPECT_EQ(c.channel, internals.GetProgramChangeChannel().GetValue());
    }
    fs::remove_all(factory);
    fs::remove_all(user);
    // The folder is static and outlives the test, so it is cleared once the directory it names is
    // gone.
    CTestFactoryPaths::Folder().clear();
}
