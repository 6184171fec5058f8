#pragma once

// Fixtures of the auhost tests: a temporary folder and home for each test, and a plug-in
// folder holding the test effect's bundle (Module/HostTestEffect.cpp).

#include "Host/HostTestSupport.h"
#include "Platform/AUHostTestBundles.h"

namespace HostTest {

class CHostTool : public ::testing::Test
{
protected:
    // Runs the tool (or a copy of it) with the test's home and no plug-in path of the caller's.
    SRun Run(const Arguments& arguments, const std::string& program = VANTRY_AUHOST)
    {
        return RunProgram(program, arguments, root, {{"VANTRY_HOME", home}, {"VANTRY_AU_PLUGIN_PATH", ""}});
    }

    std::string Wav(const std::string& name, const Channels& channels, int rate = 48000,
                    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
    {
        return MakeWav(root / name, channels, rate, format);
    }

    CTempFolder root;
    const std::string home = root.MakeFolder("home");
};

class CHostEffect : public CHostTool
{
protected:
    CHostEffect()
    {
        AUHostTest::SEntry effect;
        effect.type = "aumf";
        effect.subtype = "htfx";
        effect.name = "Host Test Effect";
        effect.factory = "VantryHostTestEffectFactory";
        AUHostTest::SEntry broken = effect;
        broken.subtype = "hnul";
        broken.name = "Host Test Null";
        broken.factory = "VantryHostTestNullFactory";
        AUHostTest::MakeBundle(root, "plugins", "HostTestEffect",
                               AUHostTest::InfoPlist("HostTestEffect", {effect, broken}), AUHostTest::ModuleA());
    }

    // Runs the tool on the test effect, offline unless the arguments pace it.
    SRun RunEffect(const Arguments& arguments, const std::string& program = VANTRY_AUHOST)
    {
        Arguments all = {"--plugin-path", plugins, "--component", "aumf:htfx:Vtst"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return Run(all, program);
    }

    const std::string plugins = root / "plugins";
    const std::string out = root / "out";
};

} // namespace HostTest
