/*
 * Runs the capture action on scripted plug-ins and checks the WAV files it leaves in the Documents
 * folder. The fixture links the action to a property and two params through a small model; Load
 * fills them, Execute captures, and ReadCaptureFile answers what libsndfile finds. The work of the
 * action's private plug-in instance is counted in a shared record, that of the slot's own plug-in
 * in slotCounts. The shared record and the capture counter outlast a single test, so SetUp resets
 * both and removes earlier captures.
 */
#include "PluginActionsTestSupport.h"
#include "Support/FileSizeLimit.h"

#include "Vantry/Audio/PluginHost/CCapturePluginAsImpulseAction.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/System/StandardFolders.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using PluginActionsTest::ECaptureScript;
using PluginActionsTest::SCaptureScript;
using CaptureAction = Vantry::Audio::PluginHost::CCapturePluginAsImpulseAction;
using Vantry::DataModel::Objects::CCaptureCustomProperty;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::IConstCaptureCustomProperty;
using Vantry::DataModel::Objects::IConstCaptureParam;

// A WAV file as libsndfile reads it.
struct SCaptureFile
{
    // Stays false for a missing file and also for one that libsndfile can't open as sound, such as
    // plain text.
    bool exists = false;
    int channels = 0;
    int rate = 0;
    sf_count_t frames = 0;
    std::vector<float> samples;
};

SCaptureFile ReadCaptureFile(const std::string& path)
{
    SCaptureFile file;
    SF_INFO info = {};
    SNDFILE* pFile = sf_open(path.c_str(), SFM_READ, &info);
    if (!pFile)
        return file;
    file.exists = true;
    file.channels = info.channels;
    file.rate = info.samplerate;
    file.frames = info.frames;
    // A frame holds one sample per channel, interleaved, so the buffer needs frames times
    // channels, while sf_readf_float is given the number of frames.
    file.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(pFile, file.samples.data(), info.frames);
    sf_close(pFile);
    return file;
}

std::string CaptureDocuments()
{
    char* pFolder = nullptr;
    // The folder comes back as an array that the caller has to free with delete[]. On failure the
    // answer is an empty string, which SetUp refuses.
    if (!Vantry::System::GetUserDocumentsFolder(pFolder))
        return {};
    std::string folder(pFolder);
    delete[] pFolder;
    return folder;
}

std::string CapturePath(int number)
{
    return CaptureDocuments() + "/IRCapture" + std::to_string(number) + ".wav";
}

// Looks for the file alone, so a damaged or empty capture counts as existing too, where
// ReadCaptureFile would report nothing.
bool CaptureExists(const std::string& path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0;
}

// A slot: a property holding a scripted plug-in of its own, the two params and the model.
class CapturePluginAsImpulseActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginActionsTest::RegisterScriptedValue());
        CaptureAction::SetCaptureCounter(1);
        PluginActionsTest::PrivateCaptureCounts() = {};
        const std::string documents = CaptureDocuments();
        ASSERT_FALSE(documents.empty());
        ::mkdir(documents.c_str(), 0755);
        // The captures are numbered from 1, and a file left from an earlier run would push the
        // next one to a higher number than the tests look for.
        for (int number = 1; number <= 8; ++number)
            ::remove(CapturePath(number).c_str());
        model.Add("slot.plugin", propertyObject);
        model.Add("slot.rate", rateObject);
        model.Add("slot.block", blockObject);
        action.SetPluginPropertyId("slot.plugin");
        action.SetSampleRateParamId("slot.rate");
        action.SetMaxBlockSizeParamId("slot.block");
        action.SetMessageLog(&log);
    }

    // Puts a value loaded with the script into the property, sets the params and links.
    void Load(const SCaptureScript& script, double rate, double block)
    {
        PluginActionsTest::CScriptedPluginValue value;
        value.script = script;
        // The slot's plug-in counts into slotCounts, which keeps its calls apart from those of the
        // instance the action makes for itself.
        value.Attach(new PluginActionsTest::CScriptedPlugin(script, slotCounts));
        property.SetValue(value);
        rateParam.SetValueDirect(rate);
        blockParam.SetValueDirect(block);
        ASSERT_TRUE(action.Link(model));
    }

    // Reads capture number 1, so the counter has to stand at 1 with no such file present. A test
    // that captures twice this way removes the file and resets the counter in between.
    SCaptureFile CaptureOnce(const SCaptureScript& script, double rate, double block)
    {
        Load(script, rate, block);
        action.Execute();
        return ReadCaptureFile(CapturePath(1));
    }

    PluginActionsTest::SCaptureCounts slotCounts;
    CCaptureCustomProperty property;
    CCaptureParam rateParam;
    CCaptureParam blockParam;
    PluginActionsTest::TActionsModelObject<IConstCaptureCustomProperty> propertyObject{property};
    PluginActionsTest::TActionsModelObject<IConstCaptureParam> rateObject{rateParam};
    PluginActionsTest::TActionsModelObject<IConstCaptureParam> blockObject{blockParam};
    PluginActionsTest::CActionsModel model;
    PluginActionsTest::CActionsMessageLog log;
    // Declared last and so destroyed first, while the model, the log and the objects it was linked
    // to still exist.
    CaptureAction action;
};

TEST_F(CapturePluginAsImpulseActionTest, DecayingResponseStopsAfterSilentBlocksAndIsTrimmed)
{
    // One second at 48000 Hz is 93.75 blocks of 512, rounded up to the 94 expected for the warm-up
    // and again for the silence that ends the capture.
    const SCaptureFile file = CaptureOnce({ECaptureScript::kDecay, 1, 0, 1.0, true}, 48000.0, 512.0);
    ASSERT_TRUE(file.exists);
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.rate, 48000);
    // 0.5^33 is above 1e-10, 0.5^34 below.
    ASSERT_EQ(file.frames, 34);
    EXPECT_FLOAT_EQ(file.samples[0], 1.0f);
    // The response halves with each sample, so sample 33, the last one kept, is 2 to the power of
    // -33, which a float holds exactly.
    EXPECT_FLOAT_EQ(file.samples[33], std::ldexp(1.0f, -33));
    // 94 warm-up blocks, the impulse block, then 94 silent blocks.
    EXPECT_EQ(PluginActionsTest::PrivateCaptureCounts().processes, 94 + 1 + 94);
    EXPECT_EQ(PluginActionsTest::PrivateCaptureCounts().lastBlockSize, 512);
}

TEST_F(CapturePluginAsImpulseActionTest, ResponseThatNeverFallsSilentRunsLatencyAndThirtySeconds)
{
    struct SCase
    {
        int latency;
        double block;
        bool blockLinked;
        int blockSize;
        sf_count_t frames;
    };
    // The length is the latency, held between 0 and 10 s, plus 30 s, taken to the nearest whole
    // block. At 8000 Hz, 240000 / 1024 = 234.4 gives 234 blocks, and 248000 / 4096 = 60.5 gives
    // 61. Without a usable block size the block is 4096.
    const SCase cases[] = {
        {0, 1024.0, true, 1024, 234 * 1024},    // 240000 / 1024 = 234.4
        {8000, 0.0, true, 4096, 61 * 4096},     // 248000 / 4096 = 60.5
        {0, 0.0, false, 4096, 59 * 4096},       // no block-size param
        {-100, 4096.0, true, 4096, 59 * 4096},  // a negative latency counts as 0
        {2147483647, 4096.0, true, 4096, 78 * 4096}, // at most 10 s: 320000 / 4096
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.latency);
        ::remove(CapturePath(1).c_str());
        CaptureAction::SetCaptureCounter(1);
        // The model holds no object under this identifier. Linking still succeeds, as Load
        // asserts, because the block size is optional.
        if (!c.blockLinked)
            action.SetMaxBlockSizeParamId("slot.none");
        const SCaptureFile file = CaptureOnce({ECaptureScript::kConstant, 1, c.latency, 1.0, true}, 8000.0, c.block);
        ASSERT_TRUE(file.exists);
        EXPECT_EQ(file.frames, c.frames);
        EXPECT_EQ(PluginActionsTest::PrivateCaptureCounts().lastBlockSize, c.blockSize);
        // The constant response is still at full level in the last sample, so nothing was trimmed
        // from the end.
        EXPECT_FLOAT_EQ(file.samples.back(), 0.25f);
    }
}

TEST_F(CapturePluginAsImpulseActionTest, IdenticalOutputsGiveOneChannelDifferentOnesTwo)
{
    const SCaptureFile same = CaptureOnce({ECaptureScript::kDecay, 2, 0, 1.0, true}, 44100.0, 256.0);
    ASSERT_TRUE(same.exists);
    EXPECT_EQ(same.channels, 1);
    EXPECT_EQ(same.frames, 34);

    ::remove(CapturePath(1).c_str());
    CaptureAction::SetCaptureCounter(1);
    // The 0.5 scales the second output against the first, which makes the two differ and both
    // channels be written.
    const SCaptureFile different = CaptureOnce({ECaptureScript::kDecay, 2, 0, 0.5, true}, 44100.0, 256.0);
    ASSERT_TRUE(different.exists);
    ASSERT_EQ(different.channels, 2);
    // The longer channel decides the length. The second one, at half the level, falls below 1e-10
    // one sample sooner, at sample 33, yet that frame is kept for the first.
    EXPECT_EQ(different.frames, 34);
    EXPECT_FLOAT_EQ(different.samples[0], 1.0f);
    EXPECT_FLOAT_EQ(different.samples[1], 0.5f);
}

TEST_F(CapturePluginAsImpulseActionTest, CapturesAreNumberedAndEarlierFilesKept)
{
    {
        // The file holds text and no sound, so ReadCaptureFile would find a WAV at number 1 only
        // if the capture had replaced it.
        std::ofstream earlier(CapturePath(1));
        earlier << "kept";
    }
    Load({ECaptureScript::kDecay, 1, 0, 1.0, true}, 48000.0, 512.0);
    action.Execute();
    EXPECT_TRUE(ReadCaptureFile(CapturePath(2)).exists);
    EXPECT_FALSE(ReadCaptureFile(CapturePath(1)).exists) << "the earlier file was overwritten";
    // Number 1 is taken, so the capture goes to 2 and the counter moves to the number after the
    // one used.
    EXPECT_EQ(CaptureAction::GetCaptureCounter(), 3);
    action.Execute();
    EXPECT_TRUE(ReadCaptureFile(CapturePath(3)).exists);
    EXPECT_EQ(CaptureAction::GetCaptureCounter(), 4);
}

TEST_F(CapturePluginAsImpulseActionTest, FailedWriteDoesNotConsumeANumber)
{
    Load({ECaptureScript::kDecay, 1, 0, 1.0, true}, 48000.0, 512.0);
    // The Documents folder replaced by a file: nothing can be written under it.
    const std::string documents = CaptureDocuments();
    // rmdir removes an empty folder only, so this relies on SetUp having cleared the captures. A
    // plain file in its place makes every path below it fail, whatever rights the user has.
    ASSERT_EQ(::rmdir(documents.c_str()), 0);
    {
        std::ofstream blocker(documents);
    }
    action.Execute();
    EXPECT_EQ(CaptureAction::GetCaptureCounter(), 1);
    ASSERT_EQ(::remove(documents.c_str()), 0);
    ASSERT_EQ(::mkdir(documents.c_str(), 0755), 0);
    // The action is still linked and runs again as it is; with the folder back it takes number 1,
    // which the failed run left free.
    action.Execute();
    EXPECT_TRUE(ReadCaptureFile(CapturePath(1)).exists);
    EXPECT_EQ(CaptureAction::GetCaptureCounter(), 2);
}

TEST_F(CapturePluginAsImpulseActionTest, ACaptureThatFailsHalfWayLeavesNoFile)
{
    // About a megabyte of response against a file-size limit of 4096 bytes in a child
    // process, as a full disk would stop it.
    Load({ECaptureScript::kConstant, 1, 0, 1.0, true}, 8000.0, 1024.0);
    // The limit is set in the child alone, so the parent can still write a full capture
    // afterwards. The child's counter is a copy, which is why it reports through its exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const TestSupport::CFileSizeLimit full(4096);
        action.Execute();
        // _exit ends the child at once, without running the fixture's clean-up or the remaining
        // tests a second time.
        _exit(CaptureAction::GetCaptureCounter() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal fails here, so running into the limit must come back to the action
    // as an ordinary write error.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a failed capture takes no number";
    std::vector<std::string> entries;
    // The name is compared by its beginning, so a temporary whose name starts like the capture's
    // is found as well.
    for (const auto& entry : std::filesystem::directory_iterator(CaptureDocuments()))
        if (entry.path().filename().string().rfind("IRCapture", 0) == 0)
            entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{}) << "neither the capture nor a temporary is left";

    action.Execute();
    EXPECT_EQ(ReadCaptureFile(CapturePath(1)).frames, 234 * 1024);
}

TEST_F(CapturePluginAsImpulseActionTest, PrivateInstanceCapturesAndTheSlotsOwnIsUntouched)
{
    Load({ECaptureScript::kDecay, 2, 0, 1.0, true}, 48000.0, 512.0);
    action.Execute();
    const PluginActionsTest::SCaptureCounts& counts = PluginActionsTest::PrivateCaptureCounts();
    // One instance is made, set up, started, stopped and destroyed for the capture. The zeros for
    // the slot's plug-in show that it was neither run nor destroyed.
    EXPECT_EQ(counts.created, 1);
    EXPECT_EQ(counts.destroyed, 1);
    EXPECT_EQ(counts.setups, 1);
    EXPECT_EQ(counts.starts, 1);
    EXPECT_EQ(counts.stops, 1);
    EXPECT_EQ(slotCounts.setups, 0);
    EXPECT_EQ(slotCounts.starts, 0);
    EXPECT_EQ(slotCounts.processes, 0);
    EXPECT_EQ(slotCounts.destroyed, 0);
}

TEST_F(CapturePluginAsImpulseActionTest, NothingIsWrittenWithoutARateOrAnInstance)
{
    struct SCase
    {
        const char* name;
        double rate;
        bool loads;
    };
    const SCase cases[] = {
        {"rate 0", 0.0, true},
        {"negative rate", -48000.0, true},
        {"NaN rate", std::nan(""), true},
        {"stored state loads no plug-in", 48000.0, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PluginActionsTest::PrivateCaptureCounts() = {};
        Load({ECaptureScript::kDecay, 1, 0, 1.0, c.loads}, c.rate, 512.0);
        action.Execute();
        EXPECT_FALSE(CaptureExists(CapturePath(1)));
        EXPECT_EQ(PluginActionsTest::PrivateCaptureCounts().processes, 0);
        // Whether an instance is made before the action gives up is left open; what counts is that
        // none remains.
        EXPECT_EQ(PluginActionsTest::PrivateCaptureCounts().created, PluginActionsTest::PrivateCaptureCounts().destroyed);
        EXPECT_EQ(CaptureAction::GetCaptureCounter(), 1);
    }
}

TEST_F(CapturePluginAsImpulseActionTest, NoCaptureWhileUnlinkedOrWithoutALoadedPlugin)
{
    // Three states that must not capture: before the first link, linked to a value without a
    // plug-in, and after the link is taken away.
    action.Execute();
    PluginActionsTest::CScriptedPluginValue empty;
    property.SetValue(empty);
    rateParam.SetValueDirect(48000.0);
    ASSERT_TRUE(action.Link(model));
    action.Execute();
    action.Unlink();
    action.Execute();
    EXPECT_FALSE(CaptureExists(CapturePath(1)));
    EXPECT_EQ(PluginActionsTest::PrivateCaptureCounts().created, 0);
}

TEST_F(CapturePluginAsImpulseActionTest, LinkReportsMissingObjectsAndNeedsPropertyAndRate)
{
    CCaptureParam other;
    PluginActionsTest::TActionsModelObject<IConstCaptureParam> otherObject{other};
    PluginActionsTest::CActionsModel partial;
    // A param stands under the plug-in's identifier, which gives the wrong-type message. The model
    // holds nothing else, so the other identifiers are reported as missing.
    partial.Add("slot.plugin", otherObject);
    CaptureAction lone;
    lone.SetPluginPropertyId("slot.plugin");
    lone.SetSampleRateParamId("slot.rate");
    lone.SetMaxBlockSizeParamId("slot.block");
    PluginActionsTest::CActionsMessageLog partialLog;
    lone.SetMessageLog(&partialLog);
    EXPECT_FALSE(lone.Link(partial));
    ASSERT_GE(partialLog.messages.size(), 3u);
    EXPECT_EQ(partialLog.messages[0], "slot.plugin: Unknown object identifier (wrong object type).");
    EXPECT_EQ(partialLog.messages[1], "slot.rate: Unknown identifier (object does not exist).");
    // The last message is taken from the back, as the number of messages before it is not fixed
    // beyond the first two.
    EXPECT_EQ(partialLog.messages.back(), "global: Unknown identifier (object does not exist).");

    // The property and the rate are enough; the rest is optional.
    rateParam.SetValueDirect(48000.0);
    // No plug-in has been loaded into the property here: linking needs the objects, not a plug-in
    // in them.
    EXPECT_TRUE(action.Link(model));
}

} // namespace
