#pragma once

// The command line of auhost, parsed and checked for form. What needs the files or the
// plug-in (track numbers, parameter names, values) is checked later by the session.

#include <CoreServices/MacTypes.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace AUHost {

enum EExit
{
    kExitSuccess = 0,
    kExitUsage = 1,
    kExitBadInput = 2,
    kExitNotFound = 3,
    kExitPlugInFailed = 4,
    kExitInputLost = 5,
    kExitNothingAnalysed = 6,
};

// An error that ends the run: one line for standard error and the exit status.
class CFailure : public std::runtime_error
{
public:
    CFailure(int status, const std::string& message) : std::runtime_error(message), mStatus(status) {}
    int Status() const { return mStatus; }

private:
    int mStatus;
};

// A time of the session's audio; "@SECONDS" absent means the start, applied before rendering.
struct STime
{
    bool timed = false;
    double seconds = 0.0;
};

struct SSet
{
    unsigned track = 0;
    std::string parameter;
    std::string value;
    STime time;
};

struct SMIDI
{
    unsigned track = 0;
    std::string text;
    std::vector<UInt8> bytes;
    STime time;
};

// "N:TEXT" of --load-state, --save-state and --preset.
struct STrackText
{
    unsigned track = 0;
    std::string text;
};

struct SOptions
{
    bool help = false;
    bool list = false;
    bool verbose = false;
    std::vector<std::string> pluginPaths;
    std::string component = "aumf:MrMu:Qlla";
    std::vector<std::string> tracks;
    double rate = 0.0; // 0: the first file's
    UInt32 block = 512;
    double tempo = 120.0;
    // Offline (the default) renders as fast as the analysis allows and loses nothing;
    // --speed paces a live render (0: unpaced live).
    bool offline = true;
    double speed = 0.0;
    std::vector<SSet> sets;
    std::vector<SMIDI> midi;
    std::vector<unsigned> listParams;
    std::vector<unsigned> listPresets;
    std::vector<STrackText> loadStates;
    std::vector<STrackText> saveStates;
    std::vector<STrackText> presets;
    std::string spectraDir;
    std::string outputDir;
    UInt32 points = 256; // 0: the analyser's bins (--points bins)
    bool rowsLayout = false; // --csv-layout rows: one row per snapshot and curve
    double snapshotEvery = 0.0; // 0: only the final snapshot
    // --editor N:FILE.png (track 0: none) and the backing scale of its window.
    STrackText editor;
    double editorScale = 1.0;
    // --editor-window N: track N's editor in a presented window (0: none).
    unsigned editorWindow = 0;
};

// Throws CFailure (1 for a malformed command line, 2 for malformed MIDI bytes).
SOptions ParseOptions(const std::vector<std::string>& args);

const char* UsageText();

// The four-character code of exactly four characters; false otherwise.
bool ParseCode(const std::string& text, OSType& code);

} // namespace AUHost
