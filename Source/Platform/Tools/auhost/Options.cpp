#include "Options.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace AUHost {

namespace {

const char kUsage[] =
    "usage: auhost [options] --track FILE.wav [--track FILE.wav ...]\n"
    "       auhost [--plugin-path DIR] --list\n"
    "\n"
    "Plays the role of an audio application for an Audio Unit effect: each track opens one\n"
    "instance of the plug-in, fed with its WAV file (mono or stereo), and renders it block by\n"
    "block on one render thread, paced to real time.\n"
    "\n"
    "Finding the plug-in:\n"
    "  --plugin-path DIR        look for *.component bundles in DIR first (repeatable; put in\n"
    "                           front of $VANTRY_AU_PLUGIN_PATH)\n"
    "  --component T:S:M        the component's type, subtype and manufacturer codes\n"
    "                           (default aumf:MrMu:Qlla, Morlin Multi)\n"
    "  --list                   list every component found and each bundle skipped, with why\n"
    "\n"
    "Session:\n"
    "  --track FILE             one track on its own instance (1-based numbers in order)\n"
    "  --rate HZ                the session's sample rate (default: the first file's); every\n"
    "                           file must have it\n"
    "  --block FRAMES           frames per render call (default 512, 1 to 8192)\n"
    "  --tempo BPM              the tempo the host reports (default 120, 4/4, playing)\n"
    "  --speed X                render at X times real time (default 1). 0 renders as fast\n"
    "                           as possible: the analyser works on threads of its own and\n"
    "                           drops queued input when the host runs far ahead of it, so\n"
    "                           the spectra may then miss parts of the input\n"
    "  --verbose                report the steps, parameter notices, the wall time and the\n"
    "                           render thread's CPU time\n"
    "\n"
    "Parameters, MIDI, state and presets (N is a track number):\n"
    "  --set N:NAME=VALUE[@S]   set a parameter (name or number) from its value text, as\n"
    "                           the plug-in converts it; with @S before the block holding\n"
    "                           second S, else before rendering\n"
    "  --midi N:HEX[@S]         send a MIDI message, e.g. \"B0 07 40\" (offset within the block)\n"
    "  --load-state N:FILE      restore the instance from a saved property list\n"
    "  --save-state N:FILE      save the instance's state after rendering\n"
    "  --preset N:NUMBER|NAME   choose a factory preset\n"
    "  --list-params N          print id, name, unit, range and value text of each\n"
    "                           parameter and the buses' channel layout tags, then stop\n"
    "  --list-presets N         print the factory presets, then stop\n"
    "  Before rendering the order is: state, preset, then the untimed --set and --midi.\n"
    "\n"
    "Outputs:\n"
    "  --spectra DIR            one CSV per track, DIR/<wav name>-spectra.csv: a header\n"
    "                           \"time_s,curve,\" and the frequencies, then one row per\n"
    "                           snapshot and output curve with its values in dB\n"
    "  --points N               frequencies per row, log-spaced over the curves' axis\n"
    "                           (default 256)\n"
    "  --snapshot-every S       a snapshot every S seconds of audio; a final one is always\n"
    "                           taken: after the input the host waits 0.2 s of wall time\n"
    "                           for the analyser while it renders at most 50 ms of silence\n"
    "                           so the plug-in can publish what it analysed\n"
    "  --write-output DIR       each track's rendered output, DIR/<wav name>-output.wav\n"
    "                           (32-bit float)\n"
    "  Files are written only when the whole run succeeded.\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 bad input (file, parameter, value, state),\n"
    "3 plug-in not found or not loadable, 4 the plug-in failed (open, initialise, render).\n";

[[noreturn]] void Usage(const std::string& message)
{
    throw CFailure(kExitUsage, message + " (see auhost --help)");
}

bool ParseDouble(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

bool ParseUnsigned(const std::string& text, unsigned& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

unsigned TrackNumber(const std::string& option, const std::string& text)
{
    unsigned track = 0;
    if (!ParseUnsigned(text, track) || track == 0)
        Usage(option + ": \"" + text + "\" is not a track number (1, 2, ...)");
    return track;
}

// "N:REST" into the track number and the rest.
STrackText SplitTrack(const std::string& option, const std::string& argument)
{
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos || colon + 1 == argument.size())
        Usage(option + ": expected N:..., got \"" + argument + "\"");
    return {TrackNumber(option, argument.substr(0, colon)), argument.substr(colon + 1)};
}

// Splits a trailing "@SECONDS" off the text.
STime SplitTime(const std::string& option, std::string& text)
{
    STime time;
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos)
        return time;
    const std::string seconds = text.substr(at + 1);
    if (!ParseDouble(seconds, time.seconds) || time.seconds < 0.0)
        Usage(option + ": \"" + seconds + "\" is not a time in seconds");
    time.timed = true;
    text.erase(at);
    return time;
}

// One channel message: a status byte 0x80..0xEF and its data bytes (below 0x80), written
// as hex pairs with optional spaces.
std::vector<UInt8> ParseMIDI(const std::string& text)
{
    std::vector<UInt8> bytes;
    auto bad = [&](const std::string& why) -> CFailure {
        return CFailure(kExitBadInput, "--midi: malformed MIDI bytes \"" + text + "\": " + why);
    };
    for (std::size_t i = 0; i < text.size();)
    {
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }
        unsigned value = 0;
        const bool pair = i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) &&
                          std::isxdigit(static_cast<unsigned char>(text[i + 1]));
        if (!pair || std::from_chars(text.data() + i, text.data() + i + 2, value, 16).ec != std::errc())
            throw bad("expected pairs of hex digits");
        bytes.push_back(static_cast<UInt8>(value));
        i += 2;
    }
    if (bytes.empty())
        throw bad("no bytes");
    const UInt8 status = bytes[0];
    if (status < 0x80 || status >= 0xF0)
        throw bad("the first byte must be a channel status byte (80 to EF)");
    const std::size_t expected = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    if (bytes.size() != expected)
        throw bad("a status " + std::to_string(status >> 4) + "x message takes " + std::to_string(expected) +
                  " bytes");
    for (std::size_t i = 1; i < bytes.size(); ++i)
        if (bytes[i] >= 0x80)
            throw bad("data bytes must be below 80");
    return bytes;
}

} // namespace

const char* UsageText()
{
    return kUsage;
}

bool ParseCode(const std::string& text, OSType& code)
{
    if (text.size() != 4)
        return false;
    code = 0;
    for (char c : text)
        code = (code << 8) | static_cast<unsigned char>(c);
    return true;
}

SOptions ParseOptions(const std::vector<std::string>& args)
{
    SOptions options;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& option = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                Usage(option + " needs a value");
            return args[++i];
        };
        auto number = [&](double low) {
            const std::string text = value();
            double result = 0.0;
            if (!ParseDouble(text, result) || result < low)
                Usage(option + ": \"" + text + "\" is not a number of at least " + (low > 0.0 ? "1" : "0"));
            return result;
        };
        auto count = [&](unsigned low, unsigned high) {
            const std::string text = value();
            unsigned result = 0;
            if (!ParseUnsigned(text, result) || result < low || result > high)
                Usage(option + ": \"" + text + "\" is not a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high));
            return static_cast<UInt32>(result);
        };

        if (option == "--help" || option == "-h")
            options.help = true;
        else if (option == "--list")
            options.list = true;
        else if (option == "--verbose")
            options.verbose = true;
        else if (option == "--plugin-path")
            options.pluginPaths.push_back(value());
        else if (option == "--component")
        {
            options.component = value();
            const std::string& c = options.component;
            OSType code = 0;
            if (c.size() != 14 || c[4] != ':' || c[9] != ':' || !ParseCode(c.substr(0, 4), code))
                Usage("--component: expected TYPE:SUBTYPE:MANUFACTURER of four characters each, got \"" + c + "\"");
        }
        else if (option == "--track")
            options.tracks.push_back(value());
        else if (option == "--rate")
        {
            options.rate = number(1.0);
            if (options.rate > 1536000.0)
                Usage("--rate: " + args[i] + " Hz is beyond 1536000 Hz");
        }
        else if (option == "--block")
            options.block = count(1, 8192);
        else if (option == "--tempo")
            options.tempo = number(1.0);
        else if (option == "--speed")
            options.speed = number(0.0);
        else if (option == "--points")
            options.points = count(2, 65536);
        else if (option == "--snapshot-every")
        {
            options.snapshotEvery = number(0.0);
            if (options.snapshotEvery <= 0.0)
                Usage("--snapshot-every: the interval must be above 0");
        }
        else if (option == "--spectra")
            options.spectraDir = value();
        else if (option == "--write-output")
            options.outputDir = value();
        else if (option == "--list-params")
            options.listParams.push_back(TrackNumber(option, value()));
        else if (option == "--list-presets")
            options.listPresets.push_back(TrackNumber(option, value()));
        else if (option == "--load-state")
            options.loadStates.push_back(SplitTrack(option, value()));
        else if (option == "--save-state")
            options.saveStates.push_back(SplitTrack(option, value()));
        else if (option == "--preset")
            options.presets.push_back(SplitTrack(option, value()));
        else if (option == "--set")
        {
            STrackText split = SplitTrack(option, value());
            SSet set;
            set.track = split.track;
            set.time = SplitTime(option, split.text);
            const std::size_t equals = split.text.find('=');
            if (equals == std::string::npos || equals == 0)
                Usage("--set: expected N:NAME=VALUE[@SECONDS], got \"" + args[i] + "\"");
            set.parameter = split.text.substr(0, equals);
            set.value = split.text.substr(equals + 1);
            options.sets.push_back(set);
        }
        else if (option == "--midi")
        {
            STrackText split = SplitTrack(option, value());
            SMIDI midi;
            midi.track = split.track;
            midi.time = SplitTime(option, split.text);
            midi.text = split.text;
            midi.bytes = ParseMIDI(split.text);
            options.midi.push_back(midi);
        }
        else
            Usage("unknown option \"" + option + "\"");
    }
    if (!options.help && !options.list && options.tracks.empty())
        Usage("no --track given");
    return options;
}

} // namespace AUHost
