// The auhost tool on the product's plug-in bundle, end to end: the README's run command,
// spectra of tones, parameters, state and presets, and the single-layout-tag host rule.
// Built when the build has the bundle's target (VANTRY_PLUGIN_COMPONENTS is its folder).

#include "Host/HostToolFixture.h"

#ifdef VANTRY_PLUGIN_COMPONENTS

#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace HostTest;

namespace {

// The analysers' default resolution: 2048-point transforms at 48 kHz.
constexpr double kBin = 48000.0 / 2048.0;

// Fixture for the tests that drive the tool as a separate process and judge it by its exit status,
// its text and the files it leaves. A test writes its input with Wav, runs the tool through one of
// the two run helpers, then reads the CSV back with Spectra, so the three have to agree on the
// file's stem: loud.wav gives loud-spectra.csv in out.
class CPlugIn : public CHostTool
{
protected:
    // Runs the tool on the product's plug-in (the default component).
    SRun RunPlugIn(const Arguments& arguments, const std::string& program = VANTRY_AUHOST)
    {
        // The plug-in folder goes before the test's own arguments, so a test lists just what it is
        // about. The program can be replaced because one test runs a renamed copy of the tool.
        Arguments all = {"--plugin-path", VANTRY_PLUGIN_COMPONENTS};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return Run(all, program);
    }

    // The same with more environment variables.
    SRun RunPlugInWith(const Arguments& arguments, const std::map<std::string, std::string>& variables)
    {
        // This calls RunProgram itself because Run takes no environment. The base variables
        // therefore have to be set here, or the child would go without them.
        Arguments all = {"--plugin-path", VANTRY_PLUGIN_COMPONENTS};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // A map's insert keeps an existing key, so the two variables set here win over entries of
        // the same name in the argument. A test can add variables this way but cannot replace
        // these two.
        std::map<std::string, std::string> environment = {{"VANTRY_HOME", home}, {"VANTRY_AU_PLUGIN_PATH", ""}};
        environment.insert(variables.begin(), variables.end());
        return RunProgram(VANTRY_AUHOST, all, root, environment);
    }

    // The spectra of the run's only track.
    SSpectra Spectra(const std::string& stem) { return ReadSpectra(out + "/" + stem + "-spectra.csv"); }

    // One bin and the spacing of the log-spaced points at the frequency.
    static double Tolerance(const SSpectra& spectra, double frequency)
    {
        // A log-spaced grid of n points has n - 1 equal ratios between its ends, so the (n-1)th
        // root of last over first is the ratio of neighbours. It needs at least two points and a
        // first frequency above 0, which rules out a grid that starts at 0 Hz.
        const double step = std::pow(spectra.frequencies.back() / spectra.frequencies.front(),
                                     1.0 / static_cast<double>(spectra.frequencies.size() - 1));
        // A peak can be off by the transform's bin width and again by the distance to the next
        // point. On a grid of 4096 points from 10 Hz to 22 kHz, for example, the ratio is about
        // 1.00188, so at 1000 Hz the tolerance is 23.4 + 1.9, about 25.3 Hz.
        return kBin + frequency * (step - 1.0);
    }

    // The output folder inside the test's root. Tests that run the tool more than once remove it
    // between runs when a result left by an earlier run could be mistaken for the new one or would
    // upset a file count.
    const std::string out = root / "out";
};

// Runs the example script instead of the tool, so that the script, the example audio and the
// default arguments are checked together.
TEST_F(CPlugIn, TheReadmeRunCommandFindsTheExampleTones)
{
    // The script is told which build to use: the folder of the very tool under test. Without it
    // the script would choose for itself and might run another build.
    const std::string build = std::filesystem::path(VANTRY_AUHOST).parent_path().string();
    const SRun run = RunProgram(std::string(VANTRY_SOURCE_DIR) + "/scripts/run-example", {}, root,
                                {{"VANTRY_RUN_BUILD", build}, {"VANTRY_RUN_OUTPUT", out}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("editor: " + out + "/two-tones-editor.png"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(out + "/two-tones-editor.png"));
    // The stereo example holds 440 Hz on the left and 2500 Hz on the right; the mono ones one tone.
    const struct
    {
        const char* track;
        double left;
        double right;
    } tracks[] = {{"two-tones", 440.0, 2500.0}, {"tone-110", 110.0, 110.0}, {"tone-6000", 6000.0, 6000.0}};
    // The names are collected from the CSV instead of being listed here, and their count is
    // checked before the loop over them. Without that count, a file with no curves would pass with
    // nothing compared.
    for (const auto& track : tracks)
    {
        SCOPED_TRACE(track.track);
        EXPECT_NE(run.out.find("spectra: " + out + "/" + track.track + "-spectra.csv"), std::string::npos) << run.out;
        const SSpectra spectra = Spectra(track.track);
        std::set<std::string> curves;
        for (const auto& row : spectra.rows)
            curves.insert(row.curve);
        ASSERT_EQ(curves.size(), 12u);
        for (const std::string& curve : curves)
        {
            const double peak = spectra.PeakFrequency(spectra.Final(curve));
            // The suffix tells the channel: a "(1)" curve has to peak at the left tone and a "(2)"
            // curve at the right one. A curve with neither suffix may peak at either. For the mono
            // examples both tones are equal, so the three rules come to the same.
            const bool left = curve.find("(1)") != std::string::npos;
            const bool right = curve.find("(2)") != std::string::npos;
            const bool atLeft = std::abs(peak - track.left) <= Tolerance(spectra, track.left);
            const bool atRight = std::abs(peak - track.right) <= Tolerance(spectra, track.right);
            EXPECT_TRUE(left ? atLeft : right ? atRight : atLeft || atRight) << curve << " peaks at " << peak;
            EXPECT_NE(run.out.find(curve), std::string::npos) << run.out;
        }
    }
}

// The bundle's factory presets, listed in their files' order, and one applied before rendering.
TEST_F(CPlugIn, TheFactoryPresetsAreListedAndApplied)
{
    const std::string wav = Wav("tones.wav", {Sine(1000.0, 0.5, 0.5), Sine(3000.0, 0.5, 0.5)});
    const SRun list = RunPlugIn({"--track", wav, "--list-presets", "1"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("track 1: 6 factory presets"), std::string::npos) << list.out;
    // Searching on from the last match is what checks the order: a name that stands earlier in the
    // output than its predecessor is not found. When a name is missing the position stays, so the
    // names after it are still checked.
    size_t at = 0;
    for (const char* name : {"01 Default", "02 High Resolution", "03 Fast", "04 Mono", "05 Mid-Side", "06 Slow Average"})
    {
        const size_t found = list.out.find(name, at);
        EXPECT_NE(found, std::string::npos) << name << " in " << list.out;
        at = found == std::string::npos ? at : found;
    }
    // Each case picks a parameter that its preset sets, so that the listing made after the preset
    // shows the effect. The texts go into a regular expression as they stand, so a new case with
    // brackets, a plus sign or the like has to escape them.
    const struct
    {
        const char* preset;
        const char* param;
        const char* value;
    } cases[] = {{"04 Mono", "Stereo Mode", "Mono"}, {"05 Mid-Side", "Stereo Mode", "Mid-Side"},
                 {"03 Fast", "Release", "50 ms"}, {"06 Slow Average", "Slope", "0.0 dB/oct"}};
    for (const auto& c : cases)
    {
        const SRun run = RunPlugIn({"--track", wav, "--preset", std::string("1:") + c.preset, "--list-params", "1"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The value column, then what the values mean where the texts do not tell.
        const std::regex line(std::string("\\t") + c.param + "\\t[^\\n]*\\t" + c.value + "(\\t[^\\n]*)?\\n");
        EXPECT_TRUE(std::regex_search(run.out, line)) << c.preset << ": " << run.out;
    }
}

// Different tones in the two channels show that the averages are kept apart: swapped or mixed
// channels would move a peak by 2000 Hz, far beyond the tolerance. The 4096 points make the
// spacing of the grid small against the bin width.
TEST_F(CPlugIn, AverageSpectraPeakAtEachChannelsTone)
{
    const std::string wav = Wav("tones.wav", {Sine(1000.0, 0.5, 1.0), Sine(3000.0, 0.5, 1.0)});
    const SRun run = RunPlugIn({"--track", wav, "--spectra", out, "--points", "4096"});
    ASSERT_EQ(run.status, 0) << run.err;
    const SSpectra spectra = Spectra("tones");
    EXPECT_NEAR(spectra.PeakFrequency(spectra.Final("Average Spectrum(1)")), 1000.0, Tolerance(spectra, 1000.0));
    EXPECT_NEAR(spectra.PeakFrequency(spectra.Final("Average Spectrum(2)")), 3000.0, Tolerance(spectra, 3000.0));
}

// The analyser has no audio outputs: it passes its input through bit-exactly.
TEST_F(CPlugIn, OutputIsTheInputBitForBit)
{
    // The comparison is of whole channel lists with exact equality, so a changed length, an added
    // channel or a rounded sample fails as well as a changed level. The two channels differ in
    // tone and amplitude so that a swap shows.
    const Channels input = {Sine(440.0, 0.3, 0.5), Sine(2500.0, 0.7, 0.5)};
    const SRun run = RunPlugIn({"--track", Wav("tones.wav", input), "--write-output", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadWav(out + "/tones-output.wav"), input);
}

TEST_F(CPlugIn, TracksShowTheirOwnLevels)
{
    const std::string loud = Wav("loud.wav", Channels(2, Sine(1000.0, 0.5, 1.0)));
    const std::string quiet = Wav("quiet.wav", Channels(2, Sine(1000.0, 0.25, 1.0)));
    ASSERT_EQ(RunPlugIn({"--track", loud, "--track", quiet, "--spectra", out}).status, 0);
    const double together = MaxValue(Spectra("loud").Final("Average Spectrum(1)"));
    EXPECT_NEAR(together - MaxValue(Spectra("quiet").Final("Average Spectrum(1)")), 6.0, 0.5);
    // Without this, a second run that wrote nothing would be compared with the first run's file
    // and pass.
    std::filesystem::remove_all(out);
    ASSERT_EQ(RunPlugIn({"--track", loud, "--spectra", out}).status, 0);
    EXPECT_NEAR(MaxValue(Spectra("loud").Final("Average Spectrum(1)")), together, 0.1);
}

// Checks Mono set for the whole run, then from a given time, then with a misspelt name. The second
// channel holds a full-level tone, so a curve at the floor can only come from the mode.
TEST_F(CPlugIn, MonoLeavesTheSecondCurvesAtTheFloor)
{
    const std::string wav = Wav("tones.wav", {Sine(1000.0, 0.5, 2.0), Sine(3000.0, 0.5, 2.0)});
    SRun run = RunPlugIn({"--track", wav, "--spectra", out, "--set", "1:Stereo Mode=Mono"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* curve : {"Instant Spectrum(2)", "Max Spectrum(2)", "Average Spectrum(2)"})
        EXPECT_LE(MaxValue(Spectra("tones").Final(curve)), -119.0) << curve;
    // From 1 s on: the snapshot before differs from the final one.
    std::filesystem::remove_all(out);
    // Snapshots fall at 0.5 s steps and the mode changes at 1 s, so the first row is taken while
    // the second channel is still measured. It has to lie above -100 dB and differ from the last
    // row, which shows that the change came during the run and not at its start.
    run = RunPlugIn({"--track", wav, "--spectra", out, "--snapshot-every", "0.5", "--set",
                     "1:Stereo Mode=Mono@1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const SSpectra spectra = Spectra("tones");
    const auto rows = spectra.Curve("Instant Spectrum(2)");
    ASSERT_GE(rows.size(), 2u);
    EXPECT_GT(MaxValue(*rows.front()), -100.0);
    EXPECT_NE(rows.front()->values, rows.back()->values);
    // A wrong name ends the run with status 2, and the message has to name the real parameters:
    // both a near match, Stereo Mode, and an unrelated one, Precision, are looked for.
    run = RunPlugIn({"--track", wav, "--set", "1:Stereo Mod=Mono"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown parameter \"Stereo Mod\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Stereo Mode"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Precision"), std::string::npos) << run.err;
}

// Encodes bytes for a property list's data element. Three bytes make a 24-bit word that is read
// out as four 6-bit digits: "not" is 0x6E6F74, or 27, 38, 61, 52, which gives "bm90". An empty
// string gives an empty text.
std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise become
        // negative and set bits above its own eight, spoiling the digits before it.
        unsigned word = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            word |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            word |= static_cast<unsigned char>(bytes[i + 2]);
        text += digits[(word >> 18) & 63];
        text += digits[(word >> 12) & 63];
        // A last group with fewer than three bytes counts the missing ones as 0 and writes '=' for
        // the digits that hold none of its bits. "A" alone is 0x41, so 16 and 16, then two signs:
        // "QQ==".
        text += i + 1 < bytes.size() ? digits[(word >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[word & 63] : '=';
    }
    return text;
}

// The saved list with the value after the key replaced by the element.
std::string Replaced(const std::string& list, const std::string& key, const std::string& element)
{
    const std::size_t at = list.find("<key>" + key + "</key>");
    // EXPECT is used because ASSERT needs a function that returns void. The failure is recorded,
    // and the list goes back unchanged so that the search below does not start from a missing
    // position.
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos)
        return list;
    // The 6 is the length of "</key>". The next '<' then opens the value, with any white space
    // between the two skipped.
    const std::size_t start = list.find('<', list.find("</key>", at) + 6);
    // The tag name ends at a space, at '>' or at '/', so elements with attributes and self-closed
    // ones such as <true/> give their bare name.
    const std::string tag = list.substr(start + 1, list.find_first_of(" >/", start + 1) - start - 1);
    const std::size_t close = list.find("</" + tag + ">", start);
    // The closing tag is the name plus three characters, "</" and ">": </integer> is 7 + 3 = 10
    // long. Without a closing tag the element is taken as self-closed and ends after "/>". The
    // first closing tag of that name counts, so the value must not hold a nested element of the
    // same kind.
    const std::size_t end = close == std::string::npos ? list.find("/>", start) + 2 : close + tag.size() + 3;
    return list.substr(0, start) + element + list.substr(end);
}

// Saves a state with a mode other than the default, loads it in a new process and saves it again.
// The two files must have the same text, so a setting lost on the way in would show in the second
// file.
TEST_F(CPlugIn, StateRoundTripsAndBadStateIsRefused)
{
    const std::string wav = Wav("tone.wav", Channels(2, Sine(1000.0, 0.5, 0.3)));
    const std::string first = root / "first.plist";
    const std::string second = root / "second.plist";
    ASSERT_EQ(RunPlugIn({"--track", wav, "--set", "1:Stereo Mode=Mid-Side", "--save-state",
                         "1:" + first})
                  .status,
              0);
    const SRun run = RunPlugIn({"--track", wav, "--load-state", "1:" + first, "--save-state",
                                "1:" + second});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string saved = ReadText(first);
    EXPECT_EQ(ReadText(second), saved);

    // Each entry spoils one thing in a state that is otherwise good, so a refusal points to that
    // check: the plug-in's own entry as a string, as a number, as bytes that are not XML and as
    // XML with an empty root, then another subtype, three zero bytes as the data, and a list whose
    // root is an array and not a dictionary.
    const std::vector<std::string> bad = {
        Replaced(saved, "QLA_PluginState", "<string>state</string>"),
        Replaced(saved, "QLA_PluginState", "<integer>7</integer>"),
        Replaced(saved, "QLA_PluginState", "<data>" + Base64("not xml at all") + "</data>"),
        Replaced(saved, "QLA_PluginState",
                 "<data>" + Base64("<?xml version=\"1.0\"?><GlobalSettings/>") + "</data>"),
        Replaced(saved, "subtype", "<integer>1</integer>"),
        Replaced(saved, "data", "<data>AAAA</data>"),
        "<plist version=\"1.0\"><array><string>state</string></array></plist>",
    };
    for (std::size_t i = 0; i < bad.size(); ++i)
    {
        // Each bad state has a file name of its own, so that the message can be matched against
        // exactly this file.
        const std::string file = root.MakeFile("bad" + std::to_string(i) + ".plist", bad[i]);
        const SRun refused = RunPlugIn({"--track", wav, "--load-state", "1:" + file});
        EXPECT_EQ(refused.status, 2) << i << ": " << refused.err;
        EXPECT_NE(refused.err.find("refused the state file " + file), std::string::npos) << refused.err;
        // The minus sign is part of the check: the message has to carry a negative status code
        // besides the file's name.
        EXPECT_NE(refused.err.find("status -"), std::string::npos) << refused.err;
    }
}

// Takes the preset to choose from the tool's own listing, so the test holds for whatever presets
// the bundle has, and skips itself when there are none.
TEST_F(CPlugIn, PresetsAreChosenByNumberOrName)
{
    const std::string wav = Wav("tone.wav", Channels(2, Sine(1000.0, 0.5, 0.3)));
    const SRun list = RunPlugIn({"--track", wav, "--list-presets", "1"});
    ASSERT_EQ(list.status, 0) << list.err;
    // The first line is the heading with the count. If nothing follows its line break there is no
    // preset row to take apart.
    const std::size_t line = list.out.find('\n');
    if (line + 1 >= list.out.size())
        GTEST_SKIP() << "the plug-in has no factory presets";
    // The second line of the listing, without its line break. It is split at the first tab into
    // the number and the name, and both are then tried as the argument of --preset.
    const std::string first = list.out.substr(line + 1, list.out.find('\n', line + 1) - line - 1);
    const std::string number = first.substr(0, first.find('\t'));
    const std::string name = first.substr(first.find('\t') + 1);
    for (const std::string& choice : {number, name})
    {
        const SRun run = RunPlugIn({"--track", wav, "--preset", "1:" + choice});
        EXPECT_EQ(run.status, 0) << choice << ": " << run.err;
    }
}

// Part of the host rule: hosts named "live..." or "Live..." see one layout tag on each bus.
TEST_F(CPlugIn, AHostNamedLiveSeesOneLayoutTag)
{
    const std::string wav = Wav("tone.wav", Channels(2, Sine(1000.0, 0.5, 0.3)));
    const SRun plain = RunPlugIn({"--track", wav, "--list-params", "1"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("input bus 0 channel layout tags: none"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("\tStereo Mode\t"), std::string::npos) << plain.out;
    // The rule looks at the name of the running executable, so the tool is copied under a new name
    // and the copy is run with the same arguments. The plain run before it shows that the tag
    // comes from the name and not from the plug-in in general.
    const std::string copy = root / "Live";
    std::filesystem::copy_file(VANTRY_AUHOST, copy);
    const SRun live = RunPlugIn({"--track", wav, "--list-params", "1"}, copy);
    ASSERT_EQ(live.status, 0) << live.err;
    // The line break belongs to the expected text: it makes the 0 the whole list, where a longer
    // list that begins with 0 would not match.
    EXPECT_NE(live.out.find("input bus 0 channel layout tags: 0\n"), std::string::npos) << live.out;
    EXPECT_NE(live.out.find("output bus 0 channel layout tags: 0\n"), std::string::npos) << live.out;
}

// The data rows of a spectra CSV (no '#' lines).
std::string DataRows(const std::string& path)
{
    // Comment lines describe the run, such as the channels of its input, and so may differ between
    // runs whose measured values have to be equal. Dropping them leaves the column header, if it
    // has no '#', and the values.
    std::istringstream text(ReadText(path));
    std::string rows;
    for (std::string line; std::getline(text, line);)
        if (line.rfind("#", 0) != 0)
            rows += line + "\n";
    return rows;
}

// The largest value of the row over the frequencies in [low, high].
double MaxBetween(const SSpectra& spectra, const SSpectra::SRow& row, double low, double high)
{
    // The start value is what comes back when no frequency lies in the range. An empty cell, read
    // as NaN, is passed over: std::max returns its first argument when the comparison with the
    // second is false.
    double best = -1e300;
    for (std::size_t i = 0; i < row.values.size(); ++i)
        if (spectra.frequencies[i] >= low && spectra.frequencies[i] <= high)
            best = std::max(best, row.values[i]);
    return best;
}

// Offline rendering analyses every sample: runs repeat byte for byte, a pure tone leaves no
// splatter of lost input, and a render thread slowed by tiny blocks changes nothing.
TEST_F(CPlugIn, OfflineRunsAreExactAndRepeatable)
{
    const std::string wav = Wav("tones.wav", {Sine(1000.0, 0.5, 2.0), Sine(3000.0, 0.5, 2.0)});
    ASSERT_EQ(RunPlugIn({"--track", wav, "--spectra", out}).status, 0);
    const std::string first = ReadText(out + "/tones-spectra.csv");
    // The second run writes the same path with the same arguments, so the whole file can be
    // compared, comments included.
    const SRun again = RunPlugIn({"--track", wav, "--spectra", out});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadText(out + "/tones-spectra.csv"), first);
    const SSpectra spectra = Spectra("tones");
    // The peak hold far from the tone stays where the steady spectrum is.
    EXPECT_LT(MaxBetween(spectra, spectra.Final("Max Spectrum(1)"), 6000.0, 20000.0) -
                  MaxBetween(spectra, spectra.Final("Instant Spectrum(1)"), 6000.0, 20000.0),
              10.0);

    // At 192 kHz a block of 16 frames makes 12000 render calls for one second of audio, which puts
    // the most pressure on the hand-over to the analysis. The second run differs in block size, so
    // just the data rows are compared.
    const std::string fast = Wav("fast.wav", Channels(2, Sine(1000.0, 0.5, 1.0, 192000)), 192000);
    ASSERT_EQ(RunPlugIn({"--track", fast, "--spectra", root / "a"}).status, 0);
    const SRun tiny = RunPlugIn({"--track", fast, "--spectra", root / "b", "--block", "16"});
    ASSERT_EQ(tiny.status, 0) << tiny.err;
    EXPECT_EQ(DataRows(root / "b/fast-spectra.csv"), DataRows(root / "a/fast-spectra.csv"));
}

// A live run whose analysis cannot keep up reports the dropped blocks and the queue's time,
// and writes nothing; a worker kept late by well under the queue's time loses nothing, even at
// 64-frame blocks: late by 40 ms of audio, more than the 25 ms a queue of four blocks and the
// slack held. That run goes at a quarter of real time, so that a loaded machine's delays stay
// well within the queue's 0.29 s of wall time.
TEST_F(CPlugIn, ALiveRunThatDropsInputSaysSo)
{
    const std::string wav = Wav("tone.wav", Channels(2, Sine(1000.0, 0.5, 0.5)));
    struct SCase
    {
        const char* speed; // null: offline
        const char* block;
        const char* delay;
        int status;
        const char* message;
    };
    // The delay is wall time, so speed turns it into audio: 100 ms at speed 2 is 9600 frames, more
    // than the queue's 4544, and 150 ms at speed 1 is 7200, more than 3520. At a quarter of the
    // speed 160 ms is 1920 frames, which fits. The times in the messages are the frames over
    // 48000.
    for (const SCase& c :
         {SCase{"2", "512", "100", 5,
                "of 512-frame blocks: its worker came later than its queue of 4544 frames (0.095 s) lasts"},
          SCase{"1", "64", "150", 5,
                "of 64-frame blocks: its worker came later than its queue of 3520 frames (0.073 s) lasts"},
          SCase{"0.25", "64", "160", 0, ""}, SCase{nullptr, "512", "1", 0, ""}})
    {
        std::filesystem::remove_all(out);
        Arguments arguments = {"--track", wav, "--spectra", out, "--block", c.block};
        if (c.speed)
            arguments.insert(arguments.end(), {"--speed", c.speed});
        const SRun run = RunPlugInWith(arguments, {{"VANTRY_TEST_ANALYSER_STEP_DELAY_MS", c.delay}});
        EXPECT_EQ(run.status, c.status) << c.block << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A failed run must leave no file that could be taken for a result; a good one leaves
        // exactly the spectra. The folder is emptied before each case so that the count belongs to
        // it.
        EXPECT_EQ(FilesIn(out).size(), c.status == 0 ? 1u : 0u);
    }
}

// Reduced to points, each value is the largest over its interval: tonal peaks between two
// points keep their level.
TEST_F(CPlugIn, PointsKeepTheTonalPeaks)
{
    // At 23.4375 Hz a bin, 10000 Hz falls at 426.67, between two bins, and 15000 Hz exactly on bin
    // 640, so both positions of a tone are covered.
    for (double frequency : {10000.0, 15000.0})
    {
        const std::string wav = Wav("tone.wav", Channels(2, Sine(frequency, 0.5, 1.0)));
        std::filesystem::remove_all(out);
        ASSERT_EQ(RunPlugIn({"--track", wav, "--spectra", out}).status, 0);
        const double points = MaxValue(Spectra("tone").Final("Instant Spectrum(1)"));
        std::filesystem::remove_all(out);
        const SRun bins = RunPlugIn({"--track", wav, "--spectra", out, "--points", "bins"});
        ASSERT_EQ(bins.status, 0) << bins.err;
        const SSpectra grid = Spectra("tone");
        // Bins 0 to 939 are 940 cells, and the last one, at 22007.8 Hz, is the first at or above
        // 22 kHz.
        EXPECT_EQ(grid.frequencies.size(), 940u);
        EXPECT_NEAR(grid.frequencies[1], 48000.0 / 2048.0, 1e-9);
        EXPECT_NEAR(points, MaxValue(grid.Final("Instant Spectrum(1)")), 0.1) << frequency;
        // The expected level is -6.02 - 6.02, about -12 dB. The check before this one holds the
        // points close to the bins, within 0.1 dB; this one bounds the absolute level, which would
        // be missed if both were wrong alike.
        EXPECT_NEAR(points, 20.0 * std::log10(0.5) - 6.02, 1.5) << frequency;
    }
}

// The final snapshot follows the last input sample, with no padding after it.
TEST_F(CPlugIn, TheLastFrameIsTheInputs)
{
    const std::string wav = Wav("tone.wav", Channels(2, Sine(1000.0, 0.5, 1.0, 96000)), 96000);
    ASSERT_EQ(RunPlugIn({"--track", wav, "--spectra", out}).status, 0);
    const SSpectra spectra = Spectra("tone");
    // For a steady tone the last spectrum equals the peak hold. Zeros added after the input would
    // enter the last transform and pull its peak below the hold.
    EXPECT_NEAR(MaxValue(spectra.Final("Instant Spectrum(1)")), MaxValue(spectra.Final("Max Spectrum(1)")), 0.1);
}

// A mono file feeds both inputs: Mono mode reads it as the same audio in both channels,
// and Mid-Side shows no side.
TEST_F(CPlugIn, AMonoFileIsAnalysedAsMono)
{
    const std::vector<float> tone = Sine(1000.0, 0.5, 1.0);
    const std::string mono = Wav("mono.wav", {tone});
    const std::string stereo = Wav("stereo.wav", {tone, tone});
    // Both runs write to the same folder, and their different stems keep the files apart.
    for (const std::string& wav : {mono, stereo})
        ASSERT_EQ(RunPlugIn({"--track", wav, "--spectra", out, "--set", "1:Stereo Mode=Mono"}).status, 0);
    EXPECT_EQ(DataRows(out + "/mono-spectra.csv"), DataRows(out + "/stereo-spectra.csv"));
    EXPECT_NE(Spectra("mono").Comment("input").find("1 channel(s) fed to both inputs"), std::string::npos);
    ASSERT_EQ(RunPlugIn({"--track", mono, "--spectra", root / "ms", "--set", "1:Stereo Mode=Mid-Side"}).status, 0);
    const SSpectra sides = ReadSpectra(root / "ms/mono-spectra.csv");
    // With the same samples on both sides, (R-L)/2 is exactly 0, so the second curve must be at a
    // very low floor. The check of the first curve after it rules out that the whole analysis was
    // silent.
    EXPECT_LE(MaxValue(sides.Final("Instant Spectrum(2)")), -250.0);
    EXPECT_GT(MaxValue(sides.Final("Instant Spectrum(1)")), -20.0);
    EXPECT_NE(sides.header.find("Instant Spectrum(2) side (R-L)/2"), std::string::npos) << sides.header;
}

// Non-finite samples are analysed as 0, counted and reported once; the analysis recovers.
TEST_F(CPlugIn, NonFiniteSamplesAreAnalysedAsZero)
{
    std::vector<float> tone = Sine(1000.0, 0.5, 1.0);
    // Sample 14400 is 0.3 s at 48 kHz, inside the second of the four 0.25 s snapshot intervals.
    // Row 0 is therefore from before it and row 2, at 0.75 s, from well after it, and the two must
    // agree. The count is 2 because the sample stands in both channels.
    tone[14400] = std::nanf("");
    const SRun run = RunPlugIn({"--track", Wav("nan.wav", {tone, tone}), "--spectra", out, "--snapshot-every",
                                "0.25"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("2 non-finite input sample(s) (NaN or infinity) analysed as 0"), std::string::npos)
        << run.err;
    const SSpectra spectra = Spectra("nan");
    const auto rows = spectra.Curve("Instant Spectrum(1)");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NEAR(MaxValue(*rows[2]), MaxValue(*rows[0]), 0.1);

    // The file's samples are counted: a mono file feeds both inputs, its NaN is one.
    std::filesystem::remove_all(out);
    const SRun mono = RunPlugIn({"--track", Wav("mono.wav", {tone}), "--spectra", out});
    ASSERT_EQ(mono.status, 0) << mono.err;
    // The colon and space before the 1 keep a larger count that ends in 1 from matching.
    EXPECT_NE(mono.err.find(": 1 non-finite input sample(s)"), std::string::npos) << mono.err;
}

// Input that holds nothing to analyse, or nothing the analyser can measure, ends the run with
// status 6 and one line that says why; a peak far above full scale is warned of.
TEST_F(CPlugIn, NonFiniteOrAbsurdInputIsNamed)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> halfNaN(48000, 0.0f);
    std::fill(halfNaN.begin(), halfNaN.begin() + 24000, nan);
    auto scaled = [](double amplitude) { return Sine(1000.0, amplitude, 1.0); };
    struct SCase
    {
        const char* name;
        Channels channels;
        int status;
        std::string message;
    };
    // The counts are over all channels of the file: 2 × 4096 = 8192 and 2 × 48000 = 96000. The
    // amplitudes lie on both sides of what can be measured: 1e7 is 20 × 7 = 140 dB and still gives
    // a result with a warning, while 1e30 and 1e-11 give none.
    const std::vector<SCase> cases = {
        {"nan", Channels(2, std::vector<float>(4096, nan)), 6,
         "nothing analysed: every sample is NaN or infinite (8192 of them)"},
        {"nanmono", {std::vector<float>(48000, nan)}, 6,
         "nothing analysed: every sample is NaN or infinite (48000 of them)"},
        {"inf", {std::vector<float>(48000, inf), std::vector<float>(48000, -inf)}, 6,
         "nothing analysed: every sample is NaN or infinite (96000 of them)"},
        {"halfnan", {halfNaN}, 6, "nothing analysed: every sample is NaN or infinite (24000 of them, the others 0)"},
        {"huge", {scaled(1e30)}, 6,
         "nothing analysed: the input's peak 1e+30 is beyond what the analyser measures (every value is at its floor)"},
        {"loud", {scaled(1e7)}, 0, "warning: track 1 (" + (root / "loud.wav") +
                                       "): the input's peak is 1e+07 (140 dB above full scale)"},
        {"tiny", {scaled(1e-11)}, 6,
         "nothing analysed: the input is silent (no sample above 1e-10 in magnitude, the level the plug-in skips as "
         "silence; its peak is 1e-11)"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out);
        // The file is named after the case because the expected warning for "loud" contains the
        // path of loud.wav.
        const SRun run = RunPlugIn({"--track", Wav(std::string(c.name) + ".wav", c.channels), "--spectra", out});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Counting line breaks holds the message to one line, so a second warning or a repeated
        // one fails the case.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(FilesIn(out).size(), c.status == 0 ? 1u : 0u);
    }
}

// The analysers are configured from N * 22 kHz / 2^22 on: a rate below it names the rate and
// what the FFT size needs, whether nothing was analysed or a Precision was not applied.
TEST_F(CPlugIn, ARateTooLowForTheAnalyserIsNamed)
{
    // 100 s at 100 Hz are 10000 samples. The first file holds 4800 of them and claims a rate of 1
    // Hz: that is more than one frame of 2048, so the rate and not the length has to be given as
    // the reason.
    const std::vector<float> tone = Sine(10.0, 0.5, 100.0, 100);
    const std::string slow = Wav("slow.wav", {std::vector<float>(tone.begin(), tone.begin() + 4800)}, 1);
    SRun run = RunPlugIn({"--track", slow, "--spectra", out});
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_NE(run.err.find("nothing analysed at 1 Hz: the analyser needs at least 10.7 Hz at FFT size 2048"),
              std::string::npos)
        << run.err;
    std::filesystem::remove_all(out);
    // 100 Hz lies between the two limits: 22000 × 2048 / 2^22 is 10.7 Hz and 22000 × 32768 / 2^22
    // is 172 Hz. The default size therefore works and the larger one does not, so the run succeeds
    // with a warning.
    run = RunPlugIn({"--track", Wav("hundred.wav", {tone}, 100), "--spectra", out, "--set", "1:Precision=11"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: track 1 (" + (root / "hundred.wav") +
                           "): Precision 11 (FFT size 32768) is not applied at 100 Hz: the analyser needs at least "
                           "172 Hz at FFT size 32768; it analyses at FFT size 2048"),
              std::string::npos)
        << run.err;
}

// A run that analysed nothing is no result: a file shorter than one analysis frame, a
// bypassed plug-in, digital silence.
TEST_F(CPlugIn, NothingAnalysedIsAnError)
{
    struct SCase
    {
        std::vector<float> samples;
        const char* set;
        std::string message;
    };
    // The first two cases are loud enough but too short, the last two long enough but without
    // anything to measure, so each message has one cause. A null setting adds no --set.
    const std::vector<SCase> cases = {
        {std::vector<float>(1, 0.25f), nullptr, "its 1 frames are fewer than the analyser's frame of 2048 samples"},
        {std::vector<float>(1000, 0.25f), nullptr,
         "its 1000 frames are fewer than the analyser's frame of 2048 samples"},
        {Sine(1000.0, 0.5, 1.0), "1:Bypass=On", "the plug-in is bypassed"},
        {std::vector<float>(48000, 0.0f), nullptr, "the input is digital silence"},
    };
    for (const SCase& c : cases)
    {
        std::filesystem::remove_all(out);
        Arguments arguments = {"--track", Wav("input.wav", Channels(2, c.samples)), "--spectra", out};
        if (c.set)
            arguments.insert(arguments.end(), {"--set", c.set});
        const SRun run = RunPlugIn(arguments);
        EXPECT_EQ(run.status, 6) << run.err;
        EXPECT_NE(run.err.find("nothing analysed: " + c.message), std::string::npos) << run.err;
        EXPECT_TRUE(FilesIn(out).empty());
    }
}

// Digital silence after the signal leaves the average where the signal put it, as silence
// before it does.
TEST_F(CPlugIn, SilenceAfterTheSignalLeavesTheAverage)
{
    // The silence is five times as long as the tone. A mean of the power over all 12 s would fall
    // by 10·log10(6), about 7.8 dB, well beyond the 0.5 dB allowed.
    const std::vector<float> tone = Sine(1000.0, 0.5, 2.0);
    const std::vector<float> silence(10 * 48000, 0.0f);
    std::vector<float> trailing = tone;
    trailing.insert(trailing.end(), silence.begin(), silence.end());
    std::vector<float> leading = silence;
    leading.insert(leading.end(), tone.begin(), tone.end());
    double averages[3] = {};
    int i = 0;
    // The pairs are written out with std::pair so that all three have one type, which the braced
    // list needs. Their order decides which average is which below, and a further entry needs a
    // larger array.
    for (const auto& [name, samples] : {std::pair{"alone", tone}, std::pair{"trailing", trailing},
                                        std::pair{"leading", leading}})
    {
        ASSERT_EQ(RunPlugIn({"--track", Wav(std::string(name) + ".wav", Channels(2, samples)), "--spectra", out})
                      .status,
                  0);
        averages[i++] = MaxValue(Spectra(name).Final("Average Spectrum(1)"));
    }
    EXPECT_NEAR(averages[0], 20.0 * std::log10(0.5) - 6.02, 1.5);
    EXPECT_NEAR(averages[1], averages[0], 0.5);
    EXPECT_NEAR(averages[2], averages[0], 0.5);
}

// Nothing is measured above half the sample rate: those cells are empty, in points as in bins.
TEST_F(CPlugIn, CellsAboveHalfTheSampleRateAreEmpty)
{
    const std::string wav = Wav("slow.wav", Channels(2, Sine(1000.0, 0.5, 1.0, 22050)), 22050);
    for (const char* points : {"256", "bins"})
    {
        std::filesystem::remove_all(out);
        const SRun run = RunPlugIn({"--track", wav, "--spectra", out, "--points", points});
        ASSERT_EQ(run.status, 0) << run.err;
        const SSpectra spectra = Spectra("slow");
        bool commented = false;
        for (const std::string& line : spectra.comments)
            commented = commented || line.find("above half the sample rate (11025 Hz) the cells are empty") !=
                                         std::string::npos;
        EXPECT_TRUE(commented) << points;
        const SSpectra::SRow& row = spectra.Final("Average Spectrum(1)");
        std::size_t empty = 0;
        for (std::size_t k = 0; k < row.values.size(); ++k)
        {
            // The comparison is strict: 11025 Hz itself is bin 1024 of 2048 at this rate and must
            // hold a value. An empty cell is read back as NaN.
            const bool above = spectra.frequencies[k] > 11025.0;
            EXPECT_EQ(std::isnan(row.values[k]), above) << points << " at " << spectra.frequencies[k];
            empty += above ? 1 : 0;
        }
        // Guards the loop above: a grid that ended below 11025 Hz would have no empty cells and
        // would prove nothing.
        EXPECT_GT(empty, 0u) << points;
        EXPECT_GT(MaxValue(row), -20.0) << points;
    }
}

// Checks the columns of the listing (number, name, unit, range, default, current value, meaning)
// and that a value out of range is clamped with a message and does not fail the run.
TEST_F(CPlugIn, ListParamsShowsRangesUnitsAndDefaults)
{
    const std::string wav = Wav("tone.wav", Channels(2, Sine(1000.0, 0.5, 0.3)));
    const SRun run = RunPlugIn({"--track", wav, "--list-params", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"2\tSpeed\t%\t0 % .. 200 %\tdefault 100 %\t100 %\n",
                             "1\tPrecision\t-\t1 .. 11\tdefault 7\t7\tFFT size 2^(Precision+4): 32 .. 32768, "
                             "default 2048\n",
                             "6\tAbs Threshold\tdB\t-120 dB .. 0 dB\tdefault -120 dB\t-120 dB\t-120 dB is off",
                             "12\tStereo Mode\t-\tStereo .. Mid-Side\tdefault Stereo\tStereo\tvalues 0 Stereo, 1 "
                             "Mono, 2 Mid-Side\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    const SRun clamped = RunPlugIn({"--track", wav, "--set", "1:Precision=20", "--list-params", "1"});
    ASSERT_EQ(clamped.status, 0) << clamped.err;
    EXPECT_NE(clamped.err.find("Precision 20 is outside its range 1 .. 11; clamped to 11"), std::string::npos)
        << clamped.err;
    // The 11 after the default is the current value, so the clamped setting has reached the
    // plug-in and was not just reported.
    EXPECT_NE(clamped.out.find("\tdefault 7\t11\t"), std::string::npos) << clamped.out;
    const SRun mode = RunPlugIn({"--track", wav, "--set", "1:Stereo Mode=7", "--list-params", "1"});
    ASSERT_EQ(mode.status, 0) << mode.err;
    EXPECT_NE(mode.err.find("Stereo Mode 7 is outside its values 0 Stereo, 1 Mono, 2 Mid-Side; clamped to Mid-Side"),
              std::string::npos)
        << mode.err;
}

// A timed FFT size change with the bins: each snapshot has the grid in force.
TEST_F(CPlugIn, BinsFollowATimedSizeChange)
{
    // Snapshots at 1, 2 and 3 s with the change at 2 s give rows on both sides of it.
    const std::string wav = Wav("tone.wav", Channels(2, Sine(1000.0, 0.5, 3.0)));
    const SRun run = RunPlugIn({"--track", wav, "--spectra", out, "--points", "bins", "--snapshot-every", "1",
                                "--set", "1:Precision=11@2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const SSpectra spectra = Spectra("tone");
    // The file's frequencies are those of the last grid: at 48000 / 32768 = 1.465 Hz a bin, number
    // 15019 is the first at or above 22 kHz, so there are 15020. The first row still has the 940
    // of the default size.
    EXPECT_EQ(spectra.frequencies.size(), 15020u);
    EXPECT_EQ(spectra.Curve("Instant Spectrum(1)").front()->values.size(), 940u);
    // The rows layout cannot hold two grids, so the same run is refused with status 2. It writes
    // to a folder of its own and leaves the first result alone.
    const SRun rows = RunPlugIn({"--track", wav, "--spectra", root / "rows", "--points", "bins", "--snapshot-every",
                                 "1", "--set", "1:Precision=11@2", "--csv-layout", "rows"});
    EXPECT_EQ(rows.status, 2) << rows.err;
    EXPECT_NE(rows.err.find("the analyser's bins changed"), std::string::npos) << rows.err;
}

} // namespace

#endif
