/*
 * Exercises a plug-in's default settings against real files in a temporary folder: the controller
 * assignment worked out from the parameter counts, the XML round trip, the limits on values, file
 * system failures and use from two threads. The fixture makes path objects for a named bundle and
 * then settings over them, always calling SetupParams before Load. Paths made for different
 * bundles share the same user folders, which lets one settings object read what another has saved.
 * Tests that need a particular file write it first and build their settings by hand, so they can
 * set values before Load.
 */
#include "AudioPlugin/MIDICCTestSupport.h"
#include "Support/TemporaryFolder.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginDefaultSettings.h"
#include "Vantry/DataModel/Objects/CLogPositionMapper.h"
#include "Vantry/DataModel/Objects/ParamType.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Vantry::Audio::Plugin;
using Vantry::DataModel::Objects::CLogPositionMapper;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::eParamTypeReal;

namespace {

// The info's own range, 0 to 2000, differs from the mapper's 20 to 1000, so a test can tell which
// of the two the settings take their limits from.
std::vector<CParamInfo> MakeInfos(int count)
{
    std::vector<CParamInfo> infos;
    infos.reserve(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index)
        infos.emplace_back(eParamTypeReal, "p", "", "", nullptr, 0.0, 2000.0, 1.0,
            new CLogPositionMapper(eParamTypeReal, 20.0, 1000.0));
    return infos;
}

// A file that cannot be opened reads as an empty string. Binary mode keeps the bytes unchanged for
// exact comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any settings object loads it. Earlier content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// A bundle layout and a user home inside a temporary folder.
class AudioPluginDefaultSettings : public ::testing::Test
{
protected:
    AudioPluginDefaultSettings()
    {
        m_Root = m_TemporaryFolder.Path();
        ::mkdir((m_Root + "/Library").c_str(), 0700);
        // Only Library is created here; Preferences and Documents are merely named.
        m_Preferences = m_Root + "/Library/Preferences";
        m_Documents = m_Root + "/Documents";
    }
    ~AudioPluginDefaultSettings() override
    {
        // With an error_code a failed removal is ignored instead of throwing filesystem_error out
        // of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    // The bundle name changes only the executable's path, and with it the factory data folder. The
    // user folders are the same for every bundle.
    std::unique_ptr<CAudioPluginDllFilePaths> MakePaths(const char* bundle)
    {
        const std::string executable = m_Root + "/" + bundle + "/Contents/MacOS/M";
        return std::make_unique<CAudioPluginDllFilePaths>(nullptr, executable.c_str(),
            SUserFolders{m_Preferences.c_str(), m_Documents.c_str()});
    }

    std::unique_ptr<CAudioPluginDefaultSettings> MakeSettings(const IAudioPluginDataPath& paths, int inputs = 3,
        int outputs = 2)
    {
        auto settings = std::make_unique<CAudioPluginDefaultSettings>(paths);
        // SetupParams builds the default assignment for the given counts, and Load then lays the
        // stored values over it. With no settings file the defaults remain.
        settings->SetupParams(MakeInfos(inputs), MakeInfos(outputs));
        settings->Load();
        return settings;
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"pluginsettings"};
    std::string m_Root;
    std::string m_Preferences;
    std::string m_Documents;
};

// The channel and controller number expected for the parameter at one index.
struct SAssignment
{
    int index;
    int channel;
    int number;
};

} // namespace

TEST_F(AudioPluginDefaultSettings, DefaultAssignmentFollowsTheParamCount)
{
    struct SCase
    {
        int inputs;
        int outputs;
        std::vector<SAssignment> in;
        std::vector<SAssignment> out;
    };
    // Up to 127 inputs use channel 0 with the index as number. From 128 on, the channel is 1 +
    // index / 128 and the number index % 128, so input 199 gets channel 2, number 71. Outputs
    // count from index + 1: output 127 becomes 128, which is channel 2, number 0. The channel
    // wraps after 16, so output 2047 becomes 2048 and lands on channel 1, number 0.
    const SCase cases[] = {
        {127, 1, {{0, 0, 0}, {126, 0, 126}}, {{0, 1, 1}}},
        {128, 128, {{0, 1, 0}, {127, 1, 127}}, {{0, 1, 1}, {126, 1, 127}, {127, 2, 0}}},
        {200, 2, {{0, 1, 0}, {127, 1, 127}, {128, 2, 0}, {199, 2, 71}}, {{1, 1, 2}}},
        {1, 2048, {{0, 0, 0}}, {{2046, 16, 127}, {2047, 1, 0}}},
    };
    const auto paths = MakePaths("X.component");
    for (const SCase& c : cases)
    {
        const auto settings = MakeSettings(*paths, c.inputs, c.outputs);
        CMIDICCSettings in;
        CMIDICCSettings out;
        settings->GetInputCCSettings(in);
        settings->GetOutputCCSettings(out);
        ASSERT_EQ(in.GetCount(), c.inputs);
        ASSERT_EQ(out.GetCount(), c.outputs);
        for (const SAssignment& a : c.in)
        {
            EXPECT_EQ(in[a.index].GetChannel(), a.channel) << c.inputs << " " << a.index;
            EXPECT_EQ(in[a.index].GetNumber(), a.number) << c.inputs << " " << a.index;
            EXPECT_FALSE(in[a.index].IsMIDIEnabled());
            EXPECT_TRUE(in[a.index].IsAutomationEnabled());
        }
        for (const SAssignment& a : c.out)
        {
            EXPECT_EQ(out[a.index].GetChannel(), a.channel) << c.outputs << " " << a.index;
            EXPECT_EQ(out[a.index].GetNumber(), a.number) << c.outputs << " " << a.index;
            // MIDI is off by default in both directions, while automation is on for inputs and off
            // for outputs.
            EXPECT_FALSE(out[a.index].IsMIDIEnabled());
            EXPECT_FALSE(out[a.index].IsAutomationEnabled());
        }
    }
    const CLogPositionMapper mapper(eParamTypeReal, 20.0, 1000.0);
    const auto settings = MakeSettings(*paths, 1, 1);
    CMIDICCSettings in;
    settings->GetInputCCSettings(in);
    // The limits are the mapper's values at its end positions, 0 and 1. The last check rules out
    // the info's own maximum.
    EXPECT_DOUBLE_EQ(in[0].GetMin(), mapper.PositionToValue(0.0));
    EXPECT_DOUBLE_EQ(in[0].GetMax(), mapper.PositionToValue(1.0));
    EXPECT_NE(in[0].GetMax(), 2000.0);
}

TEST_F(AudioPluginDefaultSettings, RoundTripKeepsEverySetting)
{
    const auto paths = MakePaths("X.component");
    const auto other = MakePaths("Y.component");
    // A skin below the factory data folder is stored relative to it, as Skins/default.xml, so
    // another bundle finds it in its own factory folder. A skin elsewhere is stored and read back
    // with its full path.
    const std::string inside = std::string(paths->GetFactoryDataPath()) + "/Skins/default.xml";
    const std::string outside = m_Root + "/elsewhere/skin.xml";
    for (const std::string& skin : {inside, outside})
    {
        const auto settings = MakeSettings(*paths);
        settings->SetSkinFile(skin.c_str());
        CMIDICCSettings in;
        CMIDICCSettings out;
        settings->GetInputCCSettings(in);
        settings->GetOutputCCSettings(out);
        in[2].SetNumber(99);
        in[2].SetMIDIEnabled(true);
        out[1].SetChannel(7);
        // The edits above were made on the local objects; these two calls hand them to the
        // settings before Save.
        settings->SetInputCCSettings(in);
        settings->SetOutputCCSettings(out);
        EXPECT_TRUE(settings->SetOutputRefreshRate(30.0));
        EXPECT_TRUE(settings->SetProgramChangeChannel(5));
        ASSERT_TRUE(settings->Save());

        Vantry::Serialization::CXmlDataObject document;
        ASSERT_TRUE(document.LoadFile(paths->GetGlobalSettingsFilePath()));
        int32_t version = 0;
        EXPECT_TRUE(document.ReadInt32("version", version));
        EXPECT_EQ(version, 4);
        EXPECT_NE(ReadFile(paths->GetGlobalSettingsFilePath()).find("<GlobalSettings"), std::string::npos);
        char* pStored = nullptr;
        ASSERT_TRUE(document.ReadString("skinFile", pStored));
        // The test owns the returned array and has to free it with delete[], which this pointer
        // does even when a check fails.
        const std::unique_ptr<char[]> stored(pStored);
        EXPECT_EQ(std::string(stored.get()), skin == inside ? std::string("Skins/default.xml") : outside);

        // Another bundle reads the same preferences file.
        const auto reader = MakeSettings(*other);
        const std::unique_ptr<char[]> readSkin(reader->GetSkinFile());
        EXPECT_EQ(std::string(readSkin.get()),
            skin == inside ? std::string(other->GetFactoryDataPath()) + "/Skins/default.xml" : outside);
        CMIDICCSettings readIn;
        CMIDICCSettings readOut;
        reader->GetInputCCSettings(readIn);
        reader->GetOutputCCSettings(readOut);
        EXPECT_EQ(readIn[2].GetNumber(), 99);
        EXPECT_TRUE(readIn[2].IsMIDIEnabled());
        EXPECT_EQ(readOut[1].GetChannel(), 7);
        EXPECT_EQ(reader->GetOutputRefreshRate(), 30.0);
        EXPECT_EQ(reader->GetProgramChangeChannel(), 5);
        // Saving goes through a .tmp file beside the target, and none may remain after a
        // successful save.
        EXPECT_FALSE(std::filesystem::exists(std::string(paths->GetGlobalSettingsFilePath()) + ".tmp"));
    }
}

TEST_F(AudioPluginDefaultSettings, VersionGatesRateAndChannel)
{
    struct SCase
    {
        int version;
        double rate;
        int channel;
    };
    // The same attributes are loaded under three versions. The rate is read from version 3 on and
    // the channel from version 4 on; below that the rate is the default 50 and the channel -1.
    const SCase cases[] = {{2, 50.0, -1}, {3, 30.0, -1}, {4, 30.0, 5}};
    const auto paths = MakePaths("X.component");
    for (const SCase& c : cases)
    {
        WriteFile(paths->GetGlobalSettingsFilePath(),
            "<GlobalSettings version=\"" + std::to_string(c.version) +
                "\" outputRefreshRate=\"30\" programChangeChannel=\"5\"/>");
        const auto settings = std::make_unique<CAudioPluginDefaultSettings>(*paths);
        settings->SetupParams(MakeInfos(1), MakeInfos(1));
        // A value other than the default shows that loading an older version resets the channel to
        // -1 instead of leaving it at 3.
        settings->SetProgramChangeChannel(3);
        settings->Load();
        EXPECT_EQ(settings->GetOutputRefreshRate(), c.rate) << c.version;
        EXPECT_EQ(settings->GetProgramChangeChannel(), c.channel) << c.version;
    }
}

TEST_F(AudioPluginDefaultSettings, BadFilesKeepTheDefaults)
{
    // The texts cover empty and malformed XML, a wrong root element, values out of range or not
    // finite, and an item index of 7 where only three inputs exist. None of them may change a
    // setting, and an absent channel attribute also leaves the channel as it was.
    const char* files[] = {
        "",
        "not xml at all",
        "<GlobalSettings version=\"4\"",
        "<Other version=\"4\" outputRefreshRate=\"text\" programChangeChannel=\"x\"/>",
        "<GlobalSettings version=\"4\" outputRefreshRate=\"-5\" programChangeChannel=\"17\"/>",
        "<GlobalSettings version=\"4\" outputRefreshRate=\"nan\" programChangeChannel=\"-2\"/>",
        "<GlobalSettings version=\"4\" outputRefreshRate=\"inf\"/>",
        "<GlobalSettings version=\"4\" outputRefreshRate=\"1000.5\"/>",
        ("<GlobalSettings version=\"4\"><inputCCSettings itemCount=\"9\"><item7 number=\"5\"/></inputCCSettings>"
         "</GlobalSettings>"),
    };
    const auto paths = MakePaths("X.component");
    // Built before any settings file exists, so its numbers are the pure defaults.
    const auto reference = MakeSettings(*paths);
    CMIDICCSettings defaults;
    reference->GetInputCCSettings(defaults);
    for (const char* text : files)
    {
        WriteFile(paths->GetGlobalSettingsFilePath(), text);
        const auto settings = std::make_unique<CAudioPluginDefaultSettings>(*paths);
        settings->SetupParams(MakeInfos(3), MakeInfos(2));
        // Not the default of -1, so the check below shows that Load keeps the current channel
        // rather than resetting it.
        settings->SetProgramChangeChannel(2);
        settings->Load();
        EXPECT_EQ(settings->GetOutputRefreshRate(), 50.0) << text;
        EXPECT_EQ(settings->GetProgramChangeChannel(), 2) << text;
        const std::unique_ptr<char[]> skin(settings->GetSkinFile());
        EXPECT_STREQ(skin.get(), paths->GetDefaultSkinFilePath()) << text;
        CMIDICCSettings in;
        settings->GetInputCCSettings(in);
        ASSERT_EQ(in.GetCount(), 3) << text;
        for (int index = 0; index < 3; ++index)
            EXPECT_EQ(in[index].GetNumber(), defaults[index].GetNumber()) << text;
        // Loading must not rewrite or repair the file.
        EXPECT_EQ(ReadFile(paths->GetGlobalSettingsFilePath()), text);
    }
}

TEST_F(AudioPluginDefaultSettings, SetterRefusesUnusableRatesAndChannels)
{
    const auto paths = MakePaths("X.component");
    const auto settings = MakeSettings(*paths);
    MIDICCTest::CEventCounter events(settings->GetOutputRefreshRateChangedEvent());
    for (double rate : {-1.0, 1000.5, std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(settings->SetOutputRefreshRate(rate));
    EXPECT_EQ(settings->GetOutputRefreshRate(), 50.0);
    // Zero is a valid rate. Setting it again succeeds but changes nothing, so the refused values
    // and both calls together raise a single event.
    EXPECT_TRUE(settings->SetOutputRefreshRate(0.0));
    EXPECT_TRUE(settings->SetOutputRefreshRate(0.0));
    EXPECT_EQ(events.Take(), 1);
    // The values lie just beyond the 16 MIDI channels and just below -1, the default, which must
    // still be in place afterwards.
    EXPECT_FALSE(settings->SetProgramChangeChannel(17));
    EXPECT_FALSE(settings->SetProgramChangeChannel(-2));
    EXPECT_EQ(settings->GetProgramChangeChannel(), -1);
}

TEST_F(AudioPluginDefaultSettings, SaveCreatesTheFolderAndFailsCleanly)
{
    const auto paths = MakePaths("X.component");
    const auto settings = MakeSettings(*paths);
    // The folders already exist at this point, so they are removed to make Save create them again.
    std::filesystem::remove_all(m_Preferences);
    ASSERT_TRUE(settings->Save());
    EXPECT_TRUE(std::filesystem::exists(paths->GetGlobalSettingsFilePath()));

    // Root may write regardless of the mode bits, so the save below would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root";
    const std::string before = ReadFile(paths->GetGlobalSettingsFilePath());
    // Mode 0500 lets the owner list and enter the folder but not add entries, so the .tmp file
    // cannot be created. The mode goes back to 0700 before the checks, which also lets the fixture
    // delete the folder.
    const std::string folder = std::filesystem::path(paths->GetGlobalSettingsFilePath()).parent_path();
    ::chmod(folder.c_str(), 0500);
    // Changes the content to be saved; otherwise a rewritten file could equal the old one and the
    // comparison below would prove nothing.
    settings->SetOutputRefreshRate(10.0);
    EXPECT_FALSE(settings->Save());
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(ReadFile(paths->GetGlobalSettingsFilePath()), before);
    EXPECT_FALSE(std::filesystem::exists(std::string(paths->GetGlobalSettingsFilePath()) + ".tmp"));
}

TEST_F(AudioPluginDefaultSettings, FailedRenameLeavesThePreviousFile)
{
    const auto paths = MakePaths("X.component");
    const auto settings = MakeSettings(*paths);
    // A folder in the file's place cannot be replaced by the rename.
    std::filesystem::create_directories(std::string(paths->GetGlobalSettingsFilePath()) + "/keep");
    // A regular file cannot be renamed onto a directory. Save must report the failure, leave the
    // directory and its content alone and remove its .tmp file.
    EXPECT_FALSE(settings->Save());
    EXPECT_TRUE(std::filesystem::exists(std::string(paths->GetGlobalSettingsFilePath()) + "/keep"));
    EXPECT_FALSE(std::filesystem::exists(std::string(paths->GetGlobalSettingsFilePath()) + ".tmp"));
}

TEST_F(AudioPluginDefaultSettings, ThreadsChangeAndCopySettingsConsistently)
{
    const auto paths = MakePaths("X.component");
    const auto settings = MakeSettings(*paths, 40, 40);
    // In each round a thread gives all its entries one number, so a complete list has equal
    // numbers throughout. The local lists belong to one thread, and only the settings object is
    // shared.
    auto worker = [&](int seed)
    {
        CMIDICCSettings in;
        CMIDICCSettings out;
        for (int round = 0; round < 200; ++round)
        {
            settings->GetInputCCSettings(in);
            settings->GetOutputCCSettings(out);
            for (int index = 0; index < in.GetCount(); ++index)
                in[index].SetNumber((seed + round) % 128);
            for (int index = 0; index < out.GetCount(); ++index)
                out[index].SetNumber((seed + round) % 128);
            settings->SetInputCCSettings(in);
            settings->SetOutputCCSettings(out);
        }
    };
    std::thread first(worker, 1);
    std::thread second(worker, 50);
    first.join();
    second.join();
    CMIDICCSettings in;
    settings->GetInputCCSettings(in);
    ASSERT_EQ(in.GetCount(), 40);
    // Whichever thread stored last did so in round 199, so the common number is 72, from (1 + 199)
    // % 128, or 121, from (50 + 199) % 128. Differing numbers would mean that two stores were
    // mixed.
    for (int index = 1; index < in.GetCount(); ++index)
        EXPECT_EQ(in[index].GetNumber(), in[0].GetNumber());
}
