// The auhost tool on the product's plug-in bundle, end to end: the README's run command,
// spectra of tones, parameters, state and presets, and the single-layout-tag host rule.
// Built when the build has the bundle's target (VANTRY_PLUGIN_COMPONENTS is its folder).

#include "Host/HostToolFixture.h"

#ifdef VANTRY_PLUGIN_COMPONENTS

#include <filesystem>
#include <set>

using namespace HostTest;

namespace {

// The analysers' default resolution: 2048-point transforms at 48 kHz.
constexpr double kBin = 48000.0 / 2048.0;

class CPlugIn : public CHostTool
{
protected:
    // Runs the tool on the product's plug-in (the default component).
    SRun RunPlugIn(const Arguments& arguments, const std::string& program = VANTRY_AUHOST)
    {
        Arguments all = {"--plugin-path", VANTRY_PLUGIN_COMPONENTS};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return Run(all, program);
    }

    // The spectra of the run's only track.
    SSpectra Spectra(const std::string& stem) { return ReadSpectra(out + "/" + stem + "-spectra.csv"); }

    // One bin and the spacing of the log-spaced points at the frequency.
    static double Tolerance(const SSpectra& spectra, double frequency)
    {
        const double step = std::pow(spectra.frequencies.back() / spectra.frequencies.front(),
                                     1.0 / static_cast<double>(spectra.frequencies.size() - 1));
        return kBin + frequency * (step - 1.0);
    }

    const std::string out = root / "out";
};

TEST_F(CPlugIn, TheReadmeRunCommandFindsTheExampleTones)
{
    const std::string build = std::filesystem::path(VANTRY_AUHOST).parent_path().string();
    const SRun run = RunProgram(std::string(VANTRY_SOURCE_DIR) + "/scripts/run-example", {}, root,
                                {{"VANTRY_RUN_BUILD", build}, {"VANTRY_RUN_OUTPUT", out}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("spectra: " + out + "/two-tones-spectra.csv"), std::string::npos) << run.out;
    const SSpectra spectra = Spectra("two-tones");
    std::set<std::string> curves;
    for (const auto& row : spectra.rows)
        curves.insert(row.curve);
    ASSERT_EQ(curves.size(), 12u);
    for (const std::string& curve : curves)
    {
        const double peak = spectra.PeakFrequency(spectra.Final(curve));
        const bool left = curve.find("(1)") != std::string::npos;
        const bool right = curve.find("(2)") != std::string::npos;
        const bool atLeft = std::abs(peak - 440.0) <= Tolerance(spectra, 440.0);
        const bool atRight = std::abs(peak - 2500.0) <= Tolerance(spectra, 2500.0);
        EXPECT_TRUE(left ? atLeft : right ? atRight : atLeft || atRight) << curve << " peaks at " << peak;
        EXPECT_NE(run.out.find(curve), std::string::npos) << run.out;
    }
}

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
    std::filesystem::remove_all(out);
    ASSERT_EQ(RunPlugIn({"--track", loud, "--spectra", out}).status, 0);
    EXPECT_NEAR(MaxValue(Spectra("loud").Final("Average Spectrum(1)")), together, 0.1);
}

TEST_F(CPlugIn, MonoLeavesTheSecondCurvesAtTheFloor)
{
    const std::string wav = Wav("tones.wav", {Sine(1000.0, 0.5, 2.0), Sine(3000.0, 0.5, 2.0)});
    SRun run = RunPlugIn({"--track", wav, "--spectra", out, "--set", "1:Stereo Mode=Mono"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* curve : {"Instant Spectrum(2)", "Max Spectrum(2)", "Average Spectrum(2)"})
        EXPECT_LE(MaxValue(Spectra("tones").Final(curve)), -119.0) << curve;
    // From 1 s on: the snapshot before differs from the final one.
    std::filesystem::remove_all(out);
    run = RunPlugIn({"--track", wav, "--spectra", out, "--snapshot-every", "0.5", "--set",
                     "1:Stereo Mode=Mono@1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const SSpectra spectra = Spectra("tones");
    const auto rows = spectra.Curve("Instant Spectrum(2)");
    ASSERT_GE(rows.size(), 2u);
    EXPECT_GT(MaxValue(*rows.front()), -100.0);
    EXPECT_NE(rows.front()->values, rows.back()->values);
    run = RunPlugIn({"--track", wav, "--set", "1:Stereo Mod=Mono"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("unknown parameter \"Stereo Mod\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Stereo Mode"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Precision"), std::string::npos) << run.err;
}

std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        unsigned word = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            word |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            word |= static_cast<unsigned char>(bytes[i + 2]);
        text += digits[(word >> 18) & 63];
        text += digits[(word >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(word >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[word & 63] : '=';
    }
    return text;
}

// The saved list with the value after the key replaced by the element.
std::string Replaced(const std::string& list, const std::string& key, const std::string& element)
{
    const std::size_t at = list.find("<key>" + key + "</key>");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos)
        return list;
    const std::size_t start = list.find('<', list.find("</key>", at) + 6);
    const std::string tag = list.substr(start + 1, list.find_first_of(" >/", start + 1) - start - 1);
    const std::size_t close = list.find("</" + tag + ">", start);
    const std::size_t end = close == std::string::npos ? list.find("/>", start) + 2 : close + tag.size() + 3;
    return list.substr(0, start) + element + list.substr(end);
}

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
        const std::string file = root.MakeFile("bad" + std::to_string(i) + ".plist", bad[i]);
        const SRun refused = RunPlugIn({"--track", wav, "--load-state", "1:" + file});
        EXPECT_EQ(refused.status, 2) << i << ": " << refused.err;
        EXPECT_NE(refused.err.find("refused the state file " + file), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("status -"), std::string::npos) << refused.err;
    }
}

TEST_F(CPlugIn, PresetsAreChosenByNumberOrName)
{
    const std::string wav = Wav("tone.wav", Channels(2, Sine(1000.0, 0.5, 0.3)));
    const SRun list = RunPlugIn({"--track", wav, "--list-presets", "1"});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::size_t line = list.out.find('\n');
    if (line + 1 >= list.out.size())
        GTEST_SKIP() << "the plug-in has no factory presets";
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
    const std::string copy = root / "Live";
    std::filesystem::copy_file(VANTRY_AUHOST, copy);
    const SRun live = RunPlugIn({"--track", wav, "--list-params", "1"}, copy);
    ASSERT_EQ(live.status, 0) << live.err;
    EXPECT_NE(live.out.find("input bus 0 channel layout tags: 0\n"), std::string::npos) << live.out;
    EXPECT_NE(live.out.find("output bus 0 channel layout tags: 0\n"), std::string::npos) << live.out;
}

} // namespace

#endif
