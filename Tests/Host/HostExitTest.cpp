// The tool's ways out while its render thread runs.

#include <gtest/gtest.h>

#include "Host/HostToolFixture.h"

using namespace HostTest;

namespace {

// The main thread calls exit(0) while the render thread is in the plug-in's render (as Xlib's
// handler of a lost display does), in the first render or a later one: the render thread stops
// before the static objects go, those its first render built too, and the process ends with
// status 0.
TEST_F(CHostEffect, AnExitFromTheMainThreadStopsTheRenderFirst)
{
    const std::string wav = Wav("long.wav", Channels(2, std::vector<float>(48000, 0.25f)));
    for (const char* render : {"1", "2"})
    {
        const SRun run = RunProgram(VANTRY_AUHOST,
                                    {"--plugin-path", plugins, "--component", "aumf:htfx:Vtst", "--track", wav},
                                    root, {{"VANTRY_HOME", home}, {"VANTRY_AU_PLUGIN_PATH", ""},
                                           {"VANTRY_HOST_TEST_EXIT", render}});
        EXPECT_EQ(run.status, 0) << "exit at render " << render << ": " << run.err;
    }
}

} // namespace
