// The auhost tool on the test effect: finding plug-ins, the pass-through, spectra files,
// parameters, MIDI, state, presets, exit statuses and pacing.

#include "Host/HostToolFixture.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

using namespace HostTest;

namespace {

// Level expected of a channel that has gone silent. Its mean square is 0, whose logarithm has no
// finite value, so the tests compare such a channel with this figure instead of with SineLevel.
constexpr double kFloor = -200.0;

// 10 log10 of the mean square of a sine of the amplitude.
double SineLevel(double amplitude)
{
    // The mean square of a sine is half its squared amplitude. Amplitude 0.5 gives 0.125, about
    // -9.03 dB; amplitude 1 gives -3.01 dB, and halving the amplitude lowers the result by 6.02
    // dB.
    return 10.0 * std::log10(amplitude * amplitude / 2.0);
}

// Built on CHostTool rather than CHostEffect, since printing the usage needs no plug-in bundle.
TEST_F(CHostTool, HelpPrintsTheUsage)
{
    const SRun run = Run({"--help"});
    EXPECT_EQ(run.status, 0);
    // The texts are matched character for character, so rewording or rewrapping the usage can
    // break this list. One entry even spans a line break followed by two spaces.
    for (const char* text : {"usage: auhost", "offline rendering", "--speed 0 renders live without pacing",
                             "fed to both inputs of a stereo format", "Components beside auhost",
                             "missing folders are made for every output", "5 input lost", "6 nothing analysed",
                             "--editor N:FILE.png", "largest over the", "\"bins\"",
                             "live path, which drops input", "queue holds its blocks and 20 ms more",
                             "plug-in bypassed, input of digital silence or below", "cells above half", "0xFFFFFFFF",
                             "every FFT size used", "an enumeration's values", "the FFT size of Precision",
                             "name ending in .png", "labelled by its centre", "reason. Files are written",
                             "interrupted\n  leaves nothing", "SIGINT or SIGTERM stops", "130 or 143",
                             "every sample NaN or infinite"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

// Adds four defective bundles to the plug-in folder the fixture has already filled with a good
// one, then checks that the listing succeeds and gives each defective one its own reason.
TEST_F(CHostEffect, ListShowsComponentsAndWhyBundlesWereSkipped)
{
    AUHostTest::SEntry entry;
    entry.subtype = "hbad";
    entry.name = "Bad";
    entry.factory = "NoSuchFactory";
    AUHostTest::MakeBundle(root, "plugins", "NoFactory", AUHostTest::InfoPlist("NoFactory", {entry}),
                           AUHostTest::ModuleA());
    AUHostTest::MakeBundle(root, "plugins", "NoList", "<plist version=\"1.0\"><dict/></plist>", "");
    AUHostTest::MakeBundle(root, "plugins", "NoInfo", "", "");
    // The entry still names the missing factory, yet the expected reason is the name. Of the two
    // defects in this bundle, the name is the one that has to be reported.
    entry.name = "";
    AUHostTest::MakeBundle(root, "plugins", "NoName", AUHostTest::InfoPlist("NoName", {entry}),
                           AUHostTest::ModuleA());
    // Calls Run directly because RunEffect would add a --component choice, and the listing is
    // meant to cover the whole folder.
    const SRun run = Run({"--plugin-path", plugins, "--list"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("aumf:htfx:Vtst\tHost Test Effect\tversion 1.0.0"), std::string::npos) << run.out;
    struct SCase
    {
        const char* bundle;
        const char* reason;
    };
    for (const SCase& c : {SCase{"NoFactory", "no factory function \"NoSuchFactory\""},
                           SCase{"NoList", "no \"AudioComponents\" array"}, SCase{"NoInfo", "no Contents/Info.plist"},
                           SCase{"NoName", "missing or mistyped name"}})
    {
        const std::string line = "skipped " + plugins + "/" + c.bundle + ".component: ";
        const std::size_t at = run.out.find(line);
        ASSERT_NE(at, std::string::npos) << c.bundle << "\n" << run.out;
        // The search is limited to the text between this bundle's prefix and the end of its line.
        // Without that cut, a reason printed for another bundle could satisfy the check.
        EXPECT_NE(run.out.substr(at, run.out.find('\n', at) - at).find(c.reason), std::string::npos) << run.out;
    }
    // The good bundle also declares the hnul component, which fails only when a run tries to open
    // it (status 4 in BadInputIsReportedAndNothingIsWritten). Listing must not count that against
    // the bundle.
    EXPECT_EQ(run.out.find("skipped " + plugins + "/HostTestEffect"), std::string::npos);
}

TEST_F(CHostEffect, OutputOfAFloatFileIsBitIdentical)
{
    // 10007 is not a multiple of the 300 frames per block used below: 33 full blocks cover 9900
    // frames and a last one of 107 remains, so a short final block is compared too.
    Channels input(2, std::vector<float>(10007));
    // The fixed seed makes the noise the same on every run. Unsigned arithmetic wraps by
    // definition, the shift leaves 24 bits, and those fit a float exactly, so the samples lie from
    // -1 up to but not including 1 without rounding.
    unsigned seed = 1;
    for (auto& channel : input)
        for (float& sample : channel)
            sample = static_cast<float>((seed = seed * 1103515245u + 12345u) >> 8) / 16777216.0f * 2.0f - 1.0f;
    const std::string wav = Wav("noise.wav", input);
    const std::string mono = Wav("mono.wav", {input[0]});
    // The same file is given as tracks 1 and 3. Their outputs would share a name, so the later one
    // is expected to get "-2" before the suffix.
    const SRun run = RunEffect({"--track", wav, "--track", mono, "--track", wav, "--block", "300",
                                "--write-output", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"mono-output.wav", "noise-2-output.wav", "noise-output.wav"}));
    int rate = 0;
    int format = 0;
    // Compared with ==, without a tolerance: a gain, a dither or a detour through integer samples
    // anywhere on the way would fail here.
    EXPECT_EQ(ReadWav(out + "/noise-output.wav", &rate, &format), input);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(ReadWav(out + "/noise-2-output.wav"), input);
    // The mono file was fed to both inputs.
    EXPECT_EQ(ReadWav(out + "/mono-output.wav"), (Channels{input[0], input[0]}));
}

// Checks the "rows" layout, where a line holds one curve at one time and the frequencies are
// columns. The layout by frequency is checked in SpectraAreOneRowPerFrequencyWithDescribingLines.
TEST_F(CHostEffect, SpectraHoldOneRowPerSnapshotAndCurve)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 1.0), Sine(3000.0, 0.5, 1.0)});
    const SRun run = RunEffect({"--track", wav, "--track", wav, "--spectra", out, "--snapshot-every", "0.25",
                                "--points", "5", "--csv-layout", "rows"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadSpectra(out + "/tone-spectra.csv").comments.empty());
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"tone-2-spectra.csv", "tone-spectra.csv"}));
    const SSpectra spectra = ReadSpectra(out + "/tone-spectra.csv");
    // rfind with position 0 can match only at the start, so this asks whether the header begins
    // with the text.
    EXPECT_EQ(spectra.header.rfind("time_s,curve,10,", 0), 0u) << spectra.header;
    ASSERT_EQ(spectra.frequencies.size(), 5u);
    // Five points from 10 to 22000 Hz in equal ratios: each is the fourth root of 2200, about
    // 6.85, times the one before, giving roughly 10, 68, 469, 3212 and 22000. The loop below
    // checks that neighbouring ratios agree.
    EXPECT_EQ(spectra.frequencies.back(), 22000.0);
    for (std::size_t i = 1; i + 1 < spectra.frequencies.size(); ++i)
        EXPECT_NEAR(spectra.frequencies[i] / spectra.frequencies[i - 1],
                    spectra.frequencies[i + 1] / spectra.frequencies[i], 1e-9);
    // Snapshots at the first block ends after 0.25, 0.5 and 0.75 s, then the final one at 1 s.
    const auto levels = spectra.Curve("Level(1)");
    ASSERT_EQ(levels.size(), 4u);
    // With blocks of 512 frames, 0.25 s is frame 12000, inside the 24th block, which ends at frame
    // 12288 or 0.256 s. Likewise 0.75 s is frame 36000 and its block ends at 36352, or 0.757 s.
    EXPECT_NEAR(levels[0]->time, 0.256, 0.001);
    EXPECT_NEAR(levels[2]->time, 0.757, 0.001);
    EXPECT_EQ(levels[3]->time, 1.0);
    // Four snapshots of three curves each. The rows of one snapshot stand together in the order of
    // the curves, as the next three checks show.
    ASSERT_EQ(spectra.rows.size(), 12u);
    EXPECT_EQ(spectra.rows[0].curve, "Level(1)");
    EXPECT_EQ(spectra.rows[1].curve, "Level(2)");
    EXPECT_EQ(spectra.rows[2].curve, "Frequency");
    // This curve returns at each point the frequency it was asked for, so a value written to the
    // wrong column would show up here.
    EXPECT_EQ(spectra.Final("Frequency").values, spectra.frequencies);
    // The first value belongs to 10 Hz although the tone is at 3 kHz. That works because the level
    // curves give the level of the whole channel, not of a band.
    EXPECT_NEAR(spectra.Final("Level(2)").values[0], SineLevel(0.5), 0.3);
    EXPECT_EQ(ReadText(out + "/tone-2-spectra.csv"), ReadText(out + "/tone-spectra.csv"));
}

// Measures a loud and a quiet track in one run, then the loud one alone. State shared between the
// tracks would pull the levels together or change the loud track's figure.
TEST_F(CHostEffect, TracksAreMeasuredApartFromEachOther)
{
    const std::string loud = Wav("loud.wav", {Sine(1000.0, 0.5, 1.0)});
    const std::string quiet = Wav("quiet.wav", {Sine(1000.0, 0.25, 1.0)});
    ASSERT_EQ(RunEffect({"--track", loud, "--track", quiet, "--spectra", out}).status, 0);
    const double together = ReadSpectra(out + "/loud-spectra.csv").Final("Level(1)").values[0];
    const double quietLevel = ReadSpectra(out + "/quiet-spectra.csv").Final("Level(1)").values[0];
    // Twice the amplitude is 20 log10(2), about 6.02 dB.
    EXPECT_NEAR(together - quietLevel, 6.02, 0.5);
    // A mono file feeds both inputs.
    EXPECT_EQ(ReadSpectra(out + "/quiet-spectra.csv").Final("Level(2)").values[0], quietLevel);
    ASSERT_EQ(RunEffect({"--track", loud, "--spectra", root / "alone"}).status, 0);
    // Exact equality is intended: the second track must not change even the last digit of the
    // first one's result.
    EXPECT_EQ(ReadSpectra(root / "alone/loud-spectra.csv").Final("Level(1)").values[0], together);
}

// Checks parameter settings through the levels they cause. Both channels carry the same amplitude,
// so a difference between the two levels comes from the setting and not from the input.
TEST_F(CHostEffect, ParametersAreSetByNameOrNumberAndAtTimes)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 2.0), Sine(3000.0, 0.5, 2.0)});
    struct SCase
    {
        Arguments sets;
        double level1, level2;
    };
    const double full = SineLevel(0.5);
    // The second case addresses the gain by its number 0 and halves the amplitude, hence 6.02 dB
    // less on both channels. The third sets the gain twice for the same moment, and the later
    // value has to win.
    for (const SCase& c : {SCase{{"--set", "1:Stereo Mode=Mono"}, full, kFloor},
                           SCase{{"--set", "1:0=0.5"}, full - 6.02, full - 6.02},
                           SCase{{"--set", "1:Gain=0.5", "--set", "1:Gain=1"}, full, full}})
    {
        // Removes the previous case's file, so that a run which writes nothing cannot pass on old
        // results.
        std::filesystem::remove_all(out);
        Arguments arguments = {"--track", wav, "--spectra", out};
        arguments.insert(arguments.end(), c.sets.begin(), c.sets.end());
        const SRun run = RunEffect(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const SSpectra spectra = ReadSpectra(out + "/tone-spectra.csv");
        EXPECT_NEAR(spectra.Final("Level(1)").values[0], c.level1, 0.3) << c.sets[1];
        EXPECT_NEAR(spectra.Final("Level(2)").values[0], c.level2, 0.3) << c.sets[1];
    }
    // From 1 s on the gain is 0: the level before does not see it, the one after does.
    std::filesystem::remove_all(out);
    const SRun run = RunEffect({"--track", wav, "--spectra", out, "--snapshot-every", "0.5", "--set", "1:Gain=0@1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const SSpectra spectra = ReadSpectra(out + "/tone-spectra.csv");
    const auto levels = spectra.Curve("Level(1)");
    ASSERT_EQ(levels.size(), 4u);
    // This snapshot is due at 1 s but is taken at the end of its block, frame 48128 or about 1.003
    // s. At most one block of silence is included by then, which lowers the level by less than
    // 0.05 dB.
    EXPECT_NEAR(levels[1]->values[0], full, 0.1);
    // The level averages over the track so far. The tone fills 1 s of the 2 s, so the mean square
    // is halved and the level falls by 10 log10(2), about 3 dB.
    EXPECT_NEAR(levels[3]->values[0], full - 3.0, 0.3);
}

TEST_F(CHostEffect, MIDIMessagesArriveInTheBlockOfTheirTime)
{
    const std::vector<float> tone = Sine(1000.0, 0.5, 1.0);
    const std::string wav = Wav("tone.wav", {tone});
    // B0 07 00 is a control change on the first MIDI channel that sets controller 7 to 0; the
    // checks below expect it to silence the effect.
    const SRun run = RunEffect({"--track", wav, "--write-output", out, "--midi", "1:B0 07 00@0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Channels output = ReadWav(out + "/tone-output.wav");
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[1], output[0]);
    // Frame 24000 lies in the block from 23552; the effect takes the controller for its block.
    EXPECT_EQ(std::vector<float>(output[0].begin(), output[0].begin() + 23552),
              std::vector<float>(tone.begin(), tone.begin() + 23552));
    // Silence starts 448 frames before the message's own time, since 23552 is 46 blocks of 512.
    // Each of the remaining 24448 samples has to be exactly 0, so a fade would fail.
    EXPECT_EQ(std::count(output[0].begin() + 23552, output[0].end(), 0.0f),
              static_cast<std::ptrdiff_t>(tone.size() - 23552));
}

// Saves a state, loads it into a fresh run and saves it again. The parameter list shows that the
// value arrived, the file comparison that nothing else changed on the way.
TEST_F(CHostEffect, StateSavedAndLoadedGivesTheSameList)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 0.2)});
    const std::string first = root / "first.plist";
    const std::string second = root / "second.plist";
    ASSERT_EQ(RunEffect({"--track", wav, "--set", "1:Gain=0.25", "--save-state", "1:" + first}).status, 0);
    // No --set is given here, so the gain of 0.250 listed below can only come from the loaded
    // file; the default would print 1.000.
    const SRun run = RunEffect({"--track", wav, "--load-state", "1:" + first, "--save-state", "1:" + second,
                                "--list-params", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("0\tGain\tlinear gain\t0.000 .. 2.000\tdefault 1.000\t0.250\n"), std::string::npos) << run.out;
    // Saves over the file of the run before, this time without a listing, so the comparison below
    // covers a plain load and save.
    ASSERT_EQ(RunEffect({"--track", wav, "--load-state", "1:" + first, "--save-state", "1:" + second}).status, 0);
    EXPECT_NE(ReadText(first).find("<plist"), std::string::npos);
    // The files are compared as text, which also means a saved state may hold nothing that differs
    // between runs, such as the time of saving.
    EXPECT_EQ(ReadText(second), ReadText(first));
}

TEST_F(CHostEffect, PresetsAreChosenByNumberOrName)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 0.2)});
    const SRun list = RunEffect({"--track", wav, "--list-presets", "1"});
    ASSERT_EQ(list.status, 0) << list.err;
    // Presets are numbered from 0, so choosing 1 below means Half and not Unity. The whole
    // standard output is compared, so an extra line there would fail.
    EXPECT_EQ(list.out, "track 1: 3 factory presets\n0\tUnity\n1\tHalf\n2\tSilent\n");
    for (const char* choice : {"1:1", "1:Half"})
    {
        const SRun run = RunEffect({"--track", wav, "--preset", choice, "--list-params", "1"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("0\tGain\tlinear gain\t0.000 .. 2.000\tdefault 1.000\t0.500\n"), std::string::npos) << choice;
    }
}

TEST_F(CHostEffect, ListParamsShowsTheParametersAndLayoutTags)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 0.2), Sine(1000.0, 0.5, 0.2)});
    const SRun run = RunEffect({"--track", wav, "--set", "1:Stereo Mode=Mono", "--list-params", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Compares the whole standard output, so a change to any column needs a change here. The
    // indexed parameter prints its default and value as texts and adds its numbers at the end of
    // the line.
    EXPECT_EQ(run.out, "track 1: 3 parameters (id, name, unit, range, default, value, then the values or what "
                       "they mean where the texts do not tell)\n"
                       "0\tGain\tlinear gain\t0.000 .. 2.000\tdefault 1.000\t1.000\n"
                       "1\tStereo Mode\tindexed\tStereo .. Mono\tdefault Stereo\tMono\tvalues 0 Stereo, 1 Mono\n"
                       "2\tFail Render\tboolean\t0.000 .. 1.000\tdefault 0.000\t0.000\n"
                       "track 1: input bus 0 channel layout tags: none\n"
                       "track 1: output bus 0 channel layout tags: none\n");
}

// Hosts named "live..." or "Live..." get buses that report one layout tag.
TEST_F(CHostEffect, AHostNamedLiveSeesOneLayoutTag)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 0.2)});
    // The host's name follows the name of the executable, so each case runs a renamed copy of the
    // tool. The names cover both spellings of the first letter, and one contains a space.
    for (const char* name : {"Live auhost", "liveauhost"})
    {
        const std::string copy = root / name;
        std::filesystem::copy_file(VANTRY_AUHOST, copy);
        const SRun run = RunEffect({"--track", wav, "--list-params", "1"}, copy);
        ASSERT_EQ(run.status, 0) << run.err;
        // "0" is the one tag reported. Under the tool's own name the same line ends in "none", as
        // ListParamsShowsTheParametersAndLayoutTags expects.
        EXPECT_NE(run.out.find("input bus 0 channel layout tags: 0\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("output bus 0 channel layout tags: 0\n"), std::string::npos) << run.out;
    }
}

// Every bad input ends the run with one line naming it, before anything is rendered or
// written.
TEST_F(CHostEffect, BadInputIsReportedAndNothingIsWritten)
{
    // The length of 0.5 s matters: the case that sets the gain at 2 s expects a message naming it.
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 0.5)});
    const std::string other = Wav("other.wav", {Sine(1000.0, 0.5, 0.5)}, 44100);
    const std::string three = Wav("three.wav", Channels(3, Sine(1000.0, 0.5, 0.1)));
    const std::string empty = Wav("empty.wav", {std::vector<float>{}});
    const std::string text = root.MakeFile("text.wav", "not audio at all\n");
    const std::string notList = root.MakeFile("state.txt", "not a property list");
    const std::string array = root.MakeFile("array.plist", "<plist version=\"1.0\"><array/></plist>");
    // A readable property list with the keys of a state, but with 1, 2 and 3 in place of the
    // effect's own type, subtype and manufacturer. It passes the parser and is refused by the
    // plug-in.
    const std::string wrongType = root.MakeFile(
        "type.plist", "<plist version=\"1.0\"><dict><key>version</key><integer>0</integer>"
                      "<key>type</key><integer>1</integer><key>subtype</key><integer>2</integer>"
                      "<key>manufacturer</key><integer>3</integer><key>data</key><data></data>"
                      "<key>name</key><string>x</string></dict></plist>");
    // The parent of this path is a regular file, so the folder cannot be made, whatever rights the
    // test runs with.
    const std::string unwritable = text + "/folder";
    struct SCase
    {
        Arguments arguments;
        int status;
        std::vector<std::string> fragments;
    };
    // The expected status tells the kinds of failure apart: 1 for a command line that cannot be
    // understood, 2 for input or outputs that cannot be used, 3 for a plug-in not found, 4 for one
    // that fails. RunEffect has already named a component, so the --component cases also rely on a
    // later choice replacing an earlier one.
    const std::vector<SCase> cases = {
        {{"--track", root / "missing.wav"}, 2, {"missing.wav", "no such file"}},
        {{"--track", text}, 2, {"text.wav", "not readable as audio"}},
        {{"--track", three}, 2, {"three.wav", "3 channels"}},
        {{"--track", empty}, 2, {"empty.wav", "no frames"}},
        {{"--track", wav, "--track", other}, 2, {"other.wav", "44100 Hz differs", "48000 Hz"}},
        {{"--track", wav, "--rate", "44100"}, 2, {"tone.wav", "48000 Hz differs", "44100 Hz"}},
        {{"--track", wav, "--set", "2:Gain=1"}, 2, {"--set", "unknown track 2", "is 1 track"}},
        {{"--track", wav, "--set", "1:Volume=1"}, 2, {"unknown parameter \"Volume\"", "0 Gain, 1 Stereo Mode"}},
        {{"--track", wav, "--set", "1:7=1"}, 2, {"unknown parameter \"7\""}},
        {{"--track", wav, "--set", "1:Gain=loud"}, 2, {"\"Gain\" cannot take the value \"loud\"", "expected a number from"}},
        {{"--track", wav, "--set", "1:Gain=1@2"}, 2, {"at 2 s lies beyond the track's 0.5 s"}},
        {{"--track", wav, "--midi", "1:ZZ"}, 2, {"malformed MIDI bytes \"ZZ\""}},
        {{"--track", wav, "--midi", "1:40 00"}, 2, {"malformed MIDI bytes", "status byte"}},
        {{"--track", wav, "--midi", "1:90 40"}, 2, {"malformed MIDI bytes", "takes 3 bytes"}},
        {{"--track", wav, "--midi", "1:B0 07"}, 2, {"a status Bx message takes 3 bytes"}},
        {{"--track", wav, "--load-state", "1:" + root / "none.plist"}, 2, {"none.plist", "no such file"}},
        {{"--track", wav, "--load-state", "1:" + notList}, 2, {"state.txt", "not a property list"}},
        {{"--track", wav, "--load-state", "1:" + array}, 2, {"refused", "array.plist", "status -50"}},
        {{"--track", wav, "--load-state", "1:" + wrongType}, 2, {"refused", "type.plist", "status -10851"}},
        {{"--track", wav, "--preset", "1:Loud"}, 2, {"no factory preset \"Loud\"", "0 Unity, 1 Half, 2 Silent"}},
        {{"--track", wav, "--preset", "1:3"}, 2, {"no factory preset \"3\""}},
        {{"--track", wav, "--write-output", unwritable}, 2, {"--write-output", unwritable}},
        {{"--track", wav, "--save-state", "1:" + unwritable + "/state.plist"}, 2, {"--save-state", unwritable}},
        {{}, 1, {"no --track given"}},
        {{"--track"}, 1, {"--track needs a value"}},
        {{"--track", wav, "--frobnicate"}, 1, {"unknown option \"--frobnicate\""}},
        {{"--track", wav, "--block", "0"}, 1, {"--block", "\"0\""}},
        {{"--track", wav, "--speed", "-1"}, 1, {"--speed"}},
        {{"--track", wav, "--points", "0"}, 1, {"--points", "\"0\""}},
        {{"--track", wav, "--csv-layout", "wide"}, 1, {"--csv-layout", "\"wide\""}},
        {{"--track", wav, "--spectra", "a", "--spectra", "b"}, 1, {"--spectra: given twice (\"a\" and \"b\")"}},
        {{"--track", wav, "--editor", "1:editor.jpg"}, 1, {"--editor: \"editor.jpg\" does not end in .png"}},
        {{"--track", wav, "--set", "1:Gain"}, 1, {"expected N:NAME=VALUE"}},
        {{"--track", wav, "--set", "x:Gain=1"}, 1, {"not a track number"}},
        {{"--track", wav, "--set", "1:Gain=1@soon"}, 1, {"\"soon\" is not a time"}},
        {{"--track", wav, "--component", "aumf:htfx"}, 1, {"--component"}},
        {{"--track", wav, "--component", "aumf:none:Vtst"}, 3, {"plug-in aumf:none:Vtst not found"}},
        {{"--track", wav, "--component", "aumf:hnul:Vtst"}, 4, {"track 1", "failed to open", "status"}},
    };
    for (const SCase& c : cases)
    {
        std::filesystem::remove_all(out);
        Arguments arguments = c.arguments;
        // Cases of status 1 are passed as they stand, because further arguments would change them:
        // a lone --track, for example, would take "--spectra" as its value.
        if (c.status != 1)
            arguments.insert(arguments.end(), {"--spectra", out});
        const SRun run = RunEffect(arguments);
        const std::string command = arguments.empty() ? "" : arguments.back();
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.rfind("auhost: ", 0), 0u) << run.err;
        // Exactly one line break means exactly one line, so an additional warning or a second
        // message fails the case.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(run.err.find(fragment), std::string::npos) << "\"" << fragment << "\" not in " << run.err;
        EXPECT_TRUE(FilesIn(out).empty()) << run.err;
    }
}

// Lets the effect fail halfway through a track, when half a second has already been rendered, and
// checks that none of the three kinds of output is left behind.
TEST_F(CHostEffect, AFailingRenderStopsTheRunWithoutFiles)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 1.0)});
    const SRun run = RunEffect({"--track", wav, "--spectra", out, "--write-output", out, "--save-state",
                                "1:" + out + "/state.plist", "--set", "1:Fail Render=1@0.5"});
    EXPECT_EQ(run.status, 4);
    // The time is that of the failing block, not of the parameter change: 0.5 s is frame 24000,
    // its block starts at frame 23552, and 23552 / 48000 is about 0.4907 s.
    EXPECT_NE(run.err.find("track 1 (" + wav + "): the plug-in failed to render at 0.49"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("status -10863"), std::string::npos) << run.err;
    EXPECT_TRUE(FilesIn(out).empty());
}

// Pacing is checked only from below (the machine may be slow, never too fast); the
// verbose report gives the figures.
TEST_F(CHostEffect, RenderingIsPacedToRealTimeTimesTheSpeed)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 2.0)});
    struct SCase
    {
        const char* speed;
        // Seconds the run has to take at least, 20 percent below the ideal: 2 s of audio take 2 s
        // at speed 1 and 0.5 s at speed 4.
        double least;
    };
    for (const SCase& c : {SCase{"1", 1.6}, SCase{"4", 0.4}})
    {
        const SRun run = RunEffect({"--track", wav, "--speed", c.speed, "--verbose"});
        ASSERT_EQ(run.status, 0) << run.err;
        // Time measured from outside, including the start of the program. The figure the tool
        // reports itself is held to the same bound below.
        EXPECT_GE(run.seconds, c.least) << c.speed;
        const std::size_t at = run.err.find("rendered 2.000 s of audio in ");
        ASSERT_NE(at, std::string::npos) << run.err;
        // 29 is the length of the text searched for above, so the two have to change together. The
        // number runs from there to the next space.
        EXPECT_GE(ParseNumber(run.err.substr(at + 29, run.err.find(' ', at + 29) - at - 29)), c.least) << run.err;
        EXPECT_NE(run.err.find("render thread CPU time"), std::string::npos);
    }
}

} // namespace

namespace {

// A FLAC file of 4800 frames whose header declares no length (0) or 2^31 frames.
std::string FlacWithDeclaredLength(const std::string& path, bool huge)
{
    // 0.1 s at 48000 Hz gives the 4800 frames that the tests compare with the declared length.
    MakeWav(path, {Sine(1000.0, 0.5, 0.1)}, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    // Opening for both reading and writing keeps the contents; opening for writing alone would
    // empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The 36-bit sample count of STREAMINFO ends the 8 bytes from offset 18.
    char bytes[5];
    // The eight bytes hold 20 bits of rate, 3 of channels, 5 of sample size and 36 of length. The
    // length therefore starts 28 bits in, in the lower half of byte 21.
    file.seekg(21);
    file.read(bytes, 5);
    // The upper half of this byte belongs to the sample size and has to survive, or the file would
    // no longer decode.
    bytes[0] = static_cast<char>(bytes[0] & 0xF0);
    // This byte stands 24 bits above the lowest, so 0x80 here means 128 * 2^24 = 2147483648
    // frames. A length of 0 stands for unknown in FLAC.
    bytes[1] = static_cast<char>(huge ? 0x80 : 0);
    bytes[2] = bytes[3] = bytes[4] = 0;
    // Reading moved the position past the five bytes, and a stream needs a seek between reading
    // and writing in any case.
    file.seekp(21);
    file.write(bytes, 5);
    return path;
}

// A float WAV file whose header declares the rate.
std::string WavWithRate(const std::string& path, std::uint32_t rate)
{
    MakeWav(path, {Sine(1000.0, 0.5, 0.1)});
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The rate follows 12 bytes of RIFF header, 8 of chunk header and 2 each of format and channel
    // count, provided the format chunk comes first.
    file.seekp(24);
    // WAV numbers are stored with the lowest byte first: 2147483647, or 0x7FFFFFFF, becomes FF FF
    // FF 7F. The other header fields keep the values of the original 48000 Hz.
    const char bytes[4] = {static_cast<char>(rate & 0xFF), static_cast<char>((rate >> 8) & 0xFF),
                           static_cast<char>((rate >> 16) & 0xFF), static_cast<char>(rate >> 24)};
    file.write(bytes, 4);
    return path;
}

} // namespace

// One row per frequency, one column per curve, '#' lines before; with snapshots a time
// column first.
TEST_F(CHostEffect, SpectraAreOneRowPerFrequencyWithDescribingLines)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 1.0), Sine(3000.0, 0.5, 1.0)});
    SRun run = RunEffect({"--track", wav, "--spectra", out, "--points", "5", "--set", "1:Gain=0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    SSpectra spectra = ReadSpectra(out + "/tone-spectra.csv");
    // Without snapshots there is no time column; the moment of measurement stands in the
    // "snapshot" line instead.
    EXPECT_EQ(spectra.header, "frequency_hz,Level(1) left,Level(2) right,Frequency");
    EXPECT_EQ(spectra.Comment("input"), "48000 Hz, 2 channel(s), 48000 frames (1 s)");
    EXPECT_NE(spectra.Comment("rendering").find("offline"), std::string::npos);
    EXPECT_NE(spectra.Comment("parameters").find("Gain=0.500"), std::string::npos);
    EXPECT_EQ(spectra.Comment("snapshot"), "at 1 s, after the last input sample");
    EXPECT_NE(spectra.Comment("host").find("auhost "), std::string::npos);
    ASSERT_EQ(spectra.frequencies.size(), 5u);
    EXPECT_EQ(spectra.frequencies.front(), 10.0);
    EXPECT_EQ(spectra.Final("Frequency").values, spectra.frequencies);
    // The gain of 0.5 halves the amplitude of 0.5, so a level of about -15.05 dB is expected.
    EXPECT_NEAR(spectra.Final("Level(1)").values[0], SineLevel(0.25), 0.3);

    std::filesystem::remove_all(out);
    run = RunEffect({"--track", wav, "--spectra", out, "--points", "5", "--snapshot-every", "0.5"});
    ASSERT_EQ(run.status, 0) << run.err;
    spectra = ReadSpectra(out + "/tone-spectra.csv");
    EXPECT_EQ(spectra.header, "time_s,frequency_hz,Level(1) left,Level(2) right,Frequency");
    const auto levels = spectra.Curve("Level(1)");
    // Two and not three: the snapshot due at 1 s coincides with the end of the track and appears
    // once, as the final one. The first is at frame 24064, the end of the block holding 0.5 s.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NEAR(levels[0]->time, 0.501, 0.001);
    EXPECT_EQ(levels[1]->time, 1.0);
}

TEST_F(CHostEffect, ValuesOutsideARangeAreClampedWithAWarning)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 0.5)});
    const SRun run = RunEffect({"--track", wav, "--spectra", out, "--set", "1:Gain=3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Gain 3 is outside its range 0.000 .. 2.000; clamped to 2.000"), std::string::npos)
        << run.err;
    // Clamping to 2 doubles the amplitude of 0.5 to 1. The level shows that the clamped value was
    // really applied and not just announced.
    EXPECT_NEAR(ReadSpectra(out + "/tone-spectra.csv").Final("Level(1)").values[0], SineLevel(1.0), 0.3);
    // An enumeration's number beyond its values is clamped with a warning too; a value it
    // refuses is answered with the values it takes.
    struct SCase
    {
        const char* set;
        int status;
        const char* message;
    };
    // A number out of range is corrected and the run goes on with status 0, while text that stands
    // for no value ends it with status 2.
    for (const SCase& c :
         {SCase{"1:Stereo Mode=7", 0, "Stereo Mode 7 is outside its values 0 Stereo, 1 Mono; clamped to Mono"},
          SCase{"1:Stereo Mode=Quad", 2,
                "parameter \"Stereo Mode\" cannot take the value \"Quad\": expected one of Stereo, Mono (or its "
                "number, 0 to 1)"},
          SCase{"1:Gain=loud", 2,
                "parameter \"Gain\" cannot take the value \"loud\": expected a number from 0.000 to 2.000"}})
    {
        const SRun set = RunEffect({"--track", wav, "--set", c.set, "--list-params", "1"});
        EXPECT_EQ(set.status, c.status) << set.err;
        EXPECT_NE(set.err.find(c.message), std::string::npos) << set.err;
        // The message has to explain the problem in words, without passing on a bare error code.
        EXPECT_EQ(set.err.find("status -"), std::string::npos) << set.err;
    }
}

// A run without any output option is valid, for example to try out a plug-in, but it has to tell
// the user that no file came of it.
TEST_F(CHostEffect, ARunWithoutOutputsSaysItWroteNothing)
{
    const SRun run = RunEffect({"--track", Wav("tone.wav", {Sine(1000.0, 0.5, 0.1)})});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("wrote nothing"), std::string::npos) << run.err;
}

// Files are read as they deliver: an unknown length is read to the end, a FLAC header that
// promises more than the file holds is refused.
TEST_F(CHostEffect, FilesAreReadAsTheyDeliver)
{
    const std::string unknown = FlacWithDeclaredLength(root / "unknown.flac", false);
    SRun run = RunEffect({"--track", unknown, "--write-output", out, "--verbose"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("an unknown number of frames"), std::string::npos) << run.err;
    ASSERT_EQ(ReadWav(out + "/unknown-output.wav").size(), 2u);
    // The length comes from decoding to the end, as the header gives none. The mono file again
    // yields two channels.
    EXPECT_EQ(ReadWav(out + "/unknown-output.wav")[0].size(), 4800u);

    std::filesystem::remove_all(out);
    const std::string huge = FlacWithDeclaredLength(root / "huge.flac", true);
    run = RunEffect({"--track", huge, "--spectra", out, "--write-output", out});
    EXPECT_EQ(run.status, 2) << run.err;
    // The length is what was really decoded, so this can be known only by reading the file, yet
    // the outputs must still be absent afterwards.
    EXPECT_NE(run.err.find("truncated: it declares 2147483648 frames but ends after 4800"), std::string::npos)
        << run.err;
    EXPECT_TRUE(FilesIn(out).empty());

    // A WAV whose data chunk claims more than the file holds (a recording not finalised:
    // often 0xFFFFFFFF) is read as far as it goes, with a warning.
    struct SCase
    {
        const char* name;
        std::uint32_t dataSize; // 0: the file cut short instead
        std::size_t frames;
        const char* message;
    };
    // The intact data are 4800 frames of 2 channels of 4 bytes, 38400 bytes. Cutting 1003 leaves
    // 37397, which is 4674 whole frames and 5 bytes over; the incomplete frame is dropped.
    for (const SCase& c : {SCase{"cut", 0, 4674, "declares 38400 bytes but the file holds 37397"},
                           SCase{"open", 0xFFFFFFFFu, 4800, "declares 4294967295 bytes but the file holds 38400"}})
    {
        std::filesystem::remove_all(out);
        const std::string wav = Wav(std::string(c.name) + ".wav", Channels(2, Sine(1000.0, 0.5, 0.1)));
        if (c.dataSize == 0)
            std::filesystem::resize_file(wav, std::filesystem::file_size(wav) - 1003);
        else
        {
            std::fstream file(wav, std::ios::in | std::ios::out | std::ios::binary);
            // These iterators read from the stream's buffer directly, so reaching the end sets no
            // error state on the stream and the seek below still works.
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const std::size_t data = bytes.find("data");
            // Without this stop, a missing chunk would make the offset wrap round to 3 and the
            // write would damage the start of the file.
            ASSERT_NE(data, std::string::npos);
            // The size follows the four letters of the chunk's name and is stored with the lowest
            // byte first.
            file.seekp(static_cast<std::streamoff>(data + 4));
            const char size[4] = {static_cast<char>(c.dataSize & 0xFF), static_cast<char>((c.dataSize >> 8) & 0xFF),
                                  static_cast<char>((c.dataSize >> 16) & 0xFF), static_cast<char>(c.dataSize >> 24)};
            file.write(size, 4);
        }
        run = RunEffect({"--track", wav, "--write-output", out});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("warning: track file " + wav + ": its data chunk " + c.message), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("reading the " + std::to_string(c.frames) + " frames present"), std::string::npos)
            << run.err;
        const Channels output = ReadWav(out + "/" + c.name + "-output.wav");
        ASSERT_EQ(output.size(), 2u);
        EXPECT_EQ(output[0].size(), c.frames) << c.name;
    }
}

// Outputs go to regular files or new names only; missing folders are made for each.
TEST_F(CHostEffect, OutputsAreRegularFilesInFoldersMadeWhenMissing)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 0.1)});
    const std::string fifo = root / "fifo";
    // Opening a FIFO for writing waits until somebody reads from it, so the tool has to look at
    // the kind of file before opening it; otherwise this case would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A folder takes the very name the spectra file would get, so the refusal has to concern the
    // finished file name and not only the folder given.
    std::filesystem::create_directories(out + "/tone-spectra.csv");
    struct SCase
    {
        Arguments arguments;
        std::string fragment;
    };
    for (const SCase& c : {SCase{{"--save-state", "1:/dev/null"}, "--save-state: /dev/null exists and is not a "
                                                                   "regular file"},
                           SCase{{"--save-state", "1:" + fifo}, fifo + " exists and is not a regular file"},
                           SCase{{"--spectra", out}, out + "/tone-spectra.csv exists and is not a regular file"}})
    {
        Arguments arguments = {"--track", wav};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const SRun run = RunEffect(arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
    }
    // Checks that the special files are still what they were: a finished file renamed over one of
    // these paths would have replaced it.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    const std::string state = root / "new/folder/state.plist";
    const std::string existing = root.MakeFile("existing.plist", "old");
    // Saving the state of one track to two files is allowed, unlike a second --spectra. One target
    // needs two new folders, the other replaces a file that already exists.
    const SRun run = RunEffect({"--track", wav, "--save-state", "1:" + state, "--save-state", "1:" + existing,
                                "--write-output", root / "made/outputs"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadText(state).find("<plist"), std::string::npos);
    EXPECT_NE(ReadText(existing).find("<plist"), std::string::npos);
    EXPECT_EQ(FilesIn(root / "made/outputs"), std::vector<std::string>{"tone-output.wav"});
}

// Output names up to the system's limit are written (through a short temporary name); what
// cannot be made is refused before rendering, with the system's reason.
TEST_F(CHostEffect, LongOutputNamesAreWrittenAndRefusalsSayWhy)
{
    const std::string wav = Wav("tone.wav", {Sine(1000.0, 0.5, 0.1)});
    // A track whose spectra file name is 255 bytes long.
    const std::string stem(255 - std::string("-spectra.csv").size(), 's');
    // The stem has 243 characters, so the track itself, with ".wav", stays at 247 and can be
    // created; only the spectra name reaches 255.
    const std::string longTrack = Wav(stem + ".wav", {Sine(1000.0, 0.5, 0.1)});
    for (std::size_t length : {243u, 255u})
    {
        const std::string folder = root.MakeFolder("long" + std::to_string(length));
        // The six characters of ".plist" are taken off, so that the name as a whole has the wanted
        // length.
        const std::string state = folder + "/" + std::string(length - 6, 'x') + ".plist";
        const SRun run = RunEffect({"--track", longTrack, "--save-state", "1:" + state, "--spectra", folder});
        ASSERT_EQ(run.status, 0) << length << ": " << run.err;
        EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{stem + "-spectra.csv", std::string(length - 6, 'x') +
                                                                                        ".plist"}));
    }
    const std::string file = root.MakeFile("file.txt", "text");
    struct SCase
    {
        Arguments arguments;
        std::string message;
    };
    // The first name has 251 + 6 = 257 characters, two more than the limit. The second asks for a
    // folder below a regular file, the third for a file in a folder that takes no new ones.
    for (const SCase& c :
         {SCase{{"--save-state", "1:" + out + "/" + std::string(251, 'y') + ".plist"},
                "--save-state: cannot write " + out + "/" + std::string(251, 'y') + ".plist (File name too long)"},
          SCase{{"--spectra", file + "/sub"}, "--spectra: the folder " + file + "/sub cannot be made ("},
          SCase{{"--save-state", "1:/proc/state.plist"}, "--save-state: the folder /proc cannot be written ("}})
    {
        // The output folder for the audio is a good one in each case. It still has to stay without
        // files, because one refused output stops the run as a whole.
        Arguments arguments = {"--track", wav, "--write-output", out};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const SRun run = RunEffect(arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A missing path is not the cause in any of these cases, so this reason would mislead the
        // user.
        EXPECT_EQ(run.err.find("No such file or directory"), std::string::npos) << run.err;
        EXPECT_TRUE(FilesIn(out).empty()) << run.err;
    }
}

TEST_F(CHostEffect, ARateThePlugInRefusesIsBadInput)
{
    // The largest rate that fits a signed 32-bit number. The plug-in refuses it, but the file is
    // what has to change, so status 2 is expected and not 4.
    const std::string wav = WavWithRate(root / "rate.wav", 2147483647u);
    const SRun run = RunEffect({"--track", wav});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("refuses the sample rate 2147483647 Hz"), std::string::npos) << run.err;
}

namespace {

using namespace HostTest;

// Peak memory as the verbose line reports it, in MB; -1 when missing.
double HostToolPeakMegabytes(const std::string& err)
{
    const std::string key = "peak memory ";
    const std::size_t at = err.find(key);
    // The missing case is handled first, since adding the key's length to npos would wrap round
    // and point into unrelated text.
    if (at == std::string::npos)
        return -1.0;
    const std::size_t from = at + key.size();
    return ParseNumber(err.substr(from, err.find(' ', from) - from));
}

// Tracks are read as they render: a ten-minute file peaks within a few MB of a ten-second
// one (read whole, its 4.8 million samples alone would take about 19 MB as floats).
TEST_F(CHostEffect, ALongTrackIsStreamedNotReadWhole)
{
    constexpr int kRate = 8000;
    // Builds a mono square wave of the given number of seconds. The lambda needs no capture for
    // kRate, as only the value of the constant is used.
    auto tone = [](int seconds) {
        Channels channels(1, std::vector<float>(static_cast<std::size_t>(seconds) * kRate));
        // 40 samples up and 40 down make a period of 80, which is 100 Hz at this rate.
        for (std::size_t i = 0; i < channels[0].size(); ++i)
            channels[0][i] = 0.25f * static_cast<float>((i % 80) < 40 ? 1 : -1);
        return channels;
    };
    const std::string shortTrack = Wav("short.wav", tone(10), kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string longTrack = Wav("long.wav", tone(600), kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The short run gives the baseline: the memory of the program, its libraries and the plug-in,
    // which both runs share. No output is asked for, so neither run has results to hold.
    const SRun shortRun = RunEffect({"--track", shortTrack, "--verbose"});
    ASSERT_EQ(shortRun.status, 0) << shortRun.err;
    const SRun longRun = RunEffect({"--track", longTrack, "--verbose"});
    ASSERT_EQ(longRun.status, 0) << longRun.err;
    EXPECT_NE(longRun.err.find("rendered 600.000 s of audio"), std::string::npos) << longRun.err;
    const double shortPeak = HostToolPeakMegabytes(shortRun.err);
    const double longPeak = HostToolPeakMegabytes(longRun.err);
    ASSERT_GT(shortPeak, 0.0) << shortRun.err;
    // The margin of 8 MB is tight enough to notice the long track being held even as 16-bit
    // samples, which would take 9.6 MB.
    EXPECT_LT(longPeak, shortPeak + 8.0) << shortRun.err << longRun.err;
    EXPECT_NE(longRun.err.find("process CPU time"), std::string::npos);
}

} // namespace
