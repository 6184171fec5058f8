/*
 * Turns the command line into one SOptions record, or throws a CFailure at the first argument it
 * cannot accept. ParseOptions walks the arguments once: its lambdas fetch an option's value and
 * move the shared index past it, and the helpers before it split off track numbers, times and MIDI
 * bytes. Refusals go through Usage, except malformed MIDI bytes, which carry the status for bad
 * input. Rules that concern several options together are checked after the loop, so the order of
 * the options does not matter to them. No file or plug-in is opened here; file names and parameter
 * texts are handed on as written.
 */
#include "Options.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace AUHost {

namespace {

// One string made of adjacent literals, so each line needs its own \n. The limits it states are
// typed by hand: the 1 to 8192 of --block, for example, repeats the bounds ParseOptions passes to
// count, and a change to one has to be made in the other.
const char kUsage[] =
    "usage: auhost [options] --track FILE [--track FILE ...]\n"
    "       auhost [--plugin-path DIR] --list\n"
    "\n"
    "Plays the role of an audio application for an Audio Unit effect: each track opens one\n"
    "instance of the plug-in, fed with its audio file (WAV, FLAC, ... mono or stereo, read\n"
    "block by block as it is rendered), and renders it on one render thread. A mono file is\n"
    "fed to both inputs of a stereo format, as hosts feed a mono track to a stereo insert;\n"
    "a plug-in that refuses two channels gets one.\n"
    "\n"
    "Finding the plug-in:\n"
    "  --plugin-path DIR        look for *.component bundles in DIR first (repeatable; put in\n"
    "                           front of $VANTRY_AU_PLUGIN_PATH). Without it the folder\n"
    "                           Components beside auhost itself (where the build puts the\n"
    "                           bundle) comes first\n"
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
    "  (default)                offline rendering: the host tells the plug-in it renders a\n"
    "                           file (kAudioUnitProperty_OfflineRender) and renders as fast\n"
    "                           as the analysis allows; every sample is analysed in order\n"
    "                           and two runs give the same spectra\n"
    "  --speed X                live rendering instead, paced to X times real time, as a\n"
    "                           live host would (to watch the plug-in work). The analyser's\n"
    "                           queue holds its blocks and 20 ms more: a worker woken later\n"
    "                           than that makes it drop queued input; the host then reports\n"
    "                           the blocks dropped, the block length and the queue's length\n"
    "                           and exits with status 5.\n"
    "                           --speed 0 renders live without pacing: a stress test of the\n"
    "                           live path, which drops input and so exits with status 5\n"
    "  --verbose                report the steps, parameter notices, the wall time, the\n"
    "                           render thread's and the whole process's CPU time and the\n"
    "                           peak memory\n"
    "\n"
    "Parameters, MIDI, state and presets (N is a track number):\n"
    "  --set N:NAME=VALUE[@S]   set a parameter (name or number) from its value text, as\n"
    "                           the plug-in converts it; with @S before the block holding\n"
    "                           second S, else before rendering. A number outside the\n"
    "                           parameter's range is clamped to it, with a warning, and so\n"
    "                           is an index beyond an enumeration's values (0, 1, ...); a\n"
    "                           value the plug-in refuses is answered with what it takes\n"
    "  --midi N:HEX[@S]         send a MIDI message, e.g. \"B0 07 40\" (offset within the block)\n"
    "  --load-state N:FILE      restore the instance from a saved property list\n"
    "  --save-state N:FILE      save the instance's state after rendering\n"
    "  --preset N:NUMBER|NAME   choose a factory preset\n"
    "  --list-params N          print id, name, unit, range, default and value of each\n"
    "                           parameter (as the plug-in's value texts), then every value\n"
    "                           of an enumeration, or what the values mean where the texts\n"
    "                           do not tell (the FFT size of Precision, the threshold that\n"
    "                           is off), and the buses' channel layout tags, then stop\n"
    "  --list-presets N         print the factory presets, then stop\n"
    "  Before rendering the order is: state, preset, then the untimed --set and --midi.\n"
    "\n"
    "Outputs:\n"
    "  --spectra DIR            one CSV per track, DIR/<file name>-spectra.csv: '#' lines\n"
    "                           describing the run (input, analyser, stereo mode and what\n"
    "                           (1) and (2) are, parameters, snapshot, dB reference), then a\n"
    "                           header \"frequency_hz,\" and the curves' names, and one row per\n"
    "                           frequency with each curve's value in dB; cells above half\n"
    "                           the sample rate are empty (nothing is measured there). When\n"
    "                           a timed --set changes Precision, the '# analyser' line lists\n"
    "                           every FFT size used. With --snapshot-every a first column\n"
    "                           time_s holds each snapshot's time. Given once\n"
    "  --csv-layout rows        the earlier layout instead: a header \"time_s,curve,\" and the\n"
    "                           frequencies, then one row per snapshot and curve, no '#' lines\n"
    "  --points N               frequencies per curve, log-spaced over the curves' axis\n"
    "                           (default 256); each point is labelled by its centre and its\n"
    "                           value is the curve's largest over the point's frequency\n"
    "                           interval (from the geometric middles to its neighbours), so\n"
    "                           no peak between two points is lost and a tone reads at the\n"
    "                           point nearest to it. \"bins\" writes the analyser's own grid\n"
    "                           instead: every bin of its spectra, as many points as the FFT\n"
    "                           size gives\n"
    "  --snapshot-every S       a snapshot every S seconds of audio, taken at the end of the\n"
    "                           first block that reaches it (its time is that block\n"
    "                           boundary); a final one is always taken once the last input\n"
    "                           sample has been analysed (no padding enters the curves)\n"
    "  --write-output DIR       each track's rendered output, DIR/<file name>-output.wav\n"
    "                           (32-bit float, as many channels as the plug-in rendered)\n"
    "  --editor N:FILE.png      a picture of track N's editor after rendering (a PNG file, its\n"
    "                           name ending in .png): the host opens\n"
    "                           the plug-in's view as an Audio Unit host does, in a window\n"
    "                           kept in memory, lets the editor run for half a second so\n"
    "                           that it shows the final spectra, and writes the window\n"
    "  --editor-scale 1|2       the backing scale of that window (default 1; 2 as a Retina\n"
    "                           screen gives it, twice the pixels)\n"
    "  --editor-window N        track N's editor in a window on the X display, live: the\n"
    "                           tracks render paced to real time (or --speed), repeating\n"
    "                           their files, until the window is closed; writes nothing.\n"
    "                           Needs VANTRY_PRESENTER=x11 and a display (DISPLAY)\n"
    "  Outputs are written only to regular files or new names (an existing folder, device\n"
    "  or pipe is refused); missing folders are made for every output alike (--spectra,\n"
    "  --write-output, --save-state and --editor). Each output name is tried before\n"
    "  rendering, and a name or folder that cannot be made is refused with the system's\n"
    "  reason. Files are written through a short temporary name in the same folder, renamed\n"
    "  into place only when the whole run succeeded. A run that fails or is interrupted\n"
    "  leaves nothing: no output, no temporary, no folder it made.\n"
    "\n"
    "Warnings (standard error): non-finite input samples (NaN, infinity), analysed as 0; a\n"
    "peak above 1e6 (120 dB above full scale); a Precision the sample rate is too low for; a\n"
    "WAV whose data chunk claims more than the file holds (a recording not finalised, often\n"
    "0xFFFFFFFF bytes), read as far as it goes, with the frames read.\n"
    "A progress line is shown on standard error when it is a terminal.\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 bad input (file, sample rate, parameter,\n"
    "value, state, output path, an output that cannot be written), 3 plug-in not found or\n"
    "not loadable, 4 the plug-in failed (open, initialise, render, no editor), 5 input lost\n"
    "(a live render dropped input), 6 nothing analysed (a track shorter than one analysis\n"
    "frame, every block dropped, the plug-in bypassed, input of digital silence or below\n"
    "1e-10, every sample NaN or infinite, a peak beyond what the analyser measures, a sample\n"
    "rate too low for the FFT size), with a line that says which. SIGINT or SIGTERM stops\n"
    "the render at its next block, removes what the run wrote and ends the process by the\n"
    "signal (a shell shows 130 or 143); a second one ends it at once.\n";

// Being noreturn, it lets callers go straight on after a failed check without a return value or an
// else branch; what follows a call may rely on the check having passed.
[[noreturn]] void Usage(const std::string& message)
{
    throw CFailure(kExitUsage, message + " (see auhost --help)");
}

// Accepts the text only if the whole of it is one finite number: "1.5x" stops at the x, so
// result.ptr differs from end and the answer is false. from_chars ignores the locale, so the
// decimal sign is a point everywhere, and it skips no leading space and takes no plus sign. A
// refused text may still have changed value, as "1.5x" does, so use value only after true.
bool ParseDouble(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars reads "inf" and "nan" as valid numbers, hence the isfinite test; without it they
    // would reach the callers' range checks, where a NaN compares false with every bound and
    // passes.
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// As strict as ParseDouble, for whole decimal numbers: "-1", "+1", "2.0" and " 2" are refused, and
// a number too large for unsigned gives an error code instead of wrapping round.
bool ParseUnsigned(const std::string& text, unsigned& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Zero is refused because tracks count from 1, which leaves 0 free to mean "not given" in
// options.editor.track and options.editorWindow. Whether the session has that many tracks is not
// checked here, since a --track may still follow.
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
    // The first colon ends the number, so the rest may hold colons of its own: "2:a:b.png" gives
    // track 2 and "a:b.png". An empty rest, as in "2:", is refused, and an empty number, as in
    // ":x", fails in TrackNumber.
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos || colon + 1 == argument.size())
        Usage(option + ": expected N:..., got \"" + argument + "\"");
    return {TrackNumber(option, argument.substr(0, colon)), argument.substr(colon + 1)};
}

// Splits a trailing "@SECONDS" off the text.
STime SplitTime(const std::string& option, std::string& text)
{
    STime time;
    // The last '@' counts, so an earlier one stays in the text: "x@y@2" leaves "x@y" at second 2.
    // With a single '@' the part after it must be a time, so "x@y" is refused.
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos)
        return time;
    const std::string seconds = text.substr(at + 1);
    if (!ParseDouble(seconds, time.seconds) || time.seconds < 0.0)
        Usage(option + ": \"" + seconds + "\" is not a time in seconds");
    // Set only once the seconds have proved valid. It is what tells "@0", a timed event at second
    // 0, from a text without any time.
    time.timed = true;
    // The caller's text is shortened in place, so SplitTime has to run before the text is split at
    // '=' or read as hex. It may be left empty, as for "1:@2", which the callers' own checks then
    // refuse.
    text.erase(at);
    return time;
}

// One channel message: a status byte 0x80..0xEF and its data bytes (below 0x80), written
// as hex pairs with optional spaces.
std::vector<UInt8> ParseMIDI(const std::string& text)
{
    std::vector<UInt8> bytes;
    // Builds the failure but leaves the throw to the caller, so each refusal below names only its
    // reason. The text quoted no longer has its "@SECONDS" part.
    auto bad = [&](const std::string& why) -> CFailure {
        return CFailure(kExitBadInput, "--midi: malformed MIDI bytes \"" + text + "\": " + why);
    };
    for (std::size_t i = 0; i < text.size();)
    {
        // Spaces are skipped between pairs only: "B00740" and "B0 07 40" give the same three
        // bytes, while "B 0" is refused.
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }
        unsigned value = 0;
        // Both characters are tested before the conversion because from_chars is content with a
        // prefix: it would read "7 " as 7 and report success. The cast to unsigned char keeps
        // isxdigit defined for characters above 127, and the length test refuses an odd digit at
        // the end.
        const bool pair = i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) &&
                          std::isxdigit(static_cast<unsigned char>(text[i + 1]));
        if (!pair || std::from_chars(text.data() + i, text.data() + i + 2, value, 16).ec != std::errc())
            throw bad("expected pairs of hex digits");
        bytes.push_back(static_cast<UInt8>(value));
        i += 2;
    }
    if (bytes.empty())
        throw bad("no bytes");
    // The emptiness check above has to come first, as bytes[0] does not exist otherwise. A first
    // byte below 80 would be data without a status, and F0 and above are system messages, which
    // have no channel.
    const UInt8 status = bytes[0];
    if (status < 0x80 || status >= 0xF0)
        throw bad("the first byte must be a channel status byte (80 to EF)");
    // The high half of the status gives the kind of message and the low half its channel. Program
    // change (Cx) and channel pressure (Dx) have one data byte, the other kinds two: "C5 07" is
    // complete with 2 bytes, "B0 07 40" with 3. An exact match also means that one option holds
    // one message.
    const std::size_t expected = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    if (bytes.size() != expected)
    {
        // The channel is written as x, so status C5 with a wrong length is reported as "a status
        // Cx message takes 2 bytes".
        const char digits[] = "0123456789ABCDEF";
        throw bad(std::string("a status ") + digits[status >> 4] + "x message takes " + std::to_string(expected) +
                  " bytes");
    }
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

// Packs the first character into the highest byte, as four-character codes are written: "aumf"
// becomes 0x61756D66. The length is the sole condition, and code is left untouched when it fails.
bool ParseCode(const std::string& text, OSType& code)
{
    if (text.size() != 4)
        return false;
    code = 0;
    // Without the cast, a character above 127 could be negative where char is signed, and its sign
    // bits would overwrite the characters already shifted in.
    for (char c : text)
        code = (code << 8) | static_cast<unsigned char>(c);
    return true;
}

SOptions ParseOptions(const std::vector<std::string>& args)
{
    SOptions options;
    // The index is shared with the lambdas below: value moves it onto the option's value, and the
    // loop's own step then reaches the next option.
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        // Bound to this element before value moves the index, so messages can go on naming the
        // option; after a call of value, args[i] is the value instead, and some messages below use
        // it that way.
        const std::string& option = args[i];
        // Takes the next argument whatever it looks like, so "--track --list" makes "--list" the
        // track's file name. Each call consumes one argument, so a branch keeps the result if it
        // needs it twice.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                Usage(option + " needs a value");
            return args[++i];
        };
        // The message knows two bounds, 1 and 0, which are the ones passed below; a call with any
        // other low would need its text changed too.
        auto number = [&](double low) {
            const std::string text = value();
            double result = 0.0;
            if (!ParseDouble(text, result) || result < low)
                Usage(option + ": \"" + text + "\" is not a number of at least " + (low > 0.0 ? "1" : "0"));
            return result;
        };
        // Both bounds are included: for --block, 1 and 8192 pass while 0 and 8193 are refused.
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
            // Four characters, a colon, four, a colon and four make 14, with the colons at
            // positions 4 and 9. These tests fix the length of all three codes, so only their
            // lengths and the separators are checked; the text is stored whole.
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
            // The limit itself is accepted. args[i] is the value here, so the message shows the
            // number as it was typed.
            if (options.rate > 1536000.0)
                Usage("--rate: " + args[i] + " Hz is beyond 1536000 Hz");
        }
        else if (option == "--block")
            options.block = count(1, 8192);
        else if (option == "--tempo")
            options.tempo = number(1.0);
        else if (option == "--speed")
        {
            // Giving any speed leaves offline rendering, 0 included, so a speed of 0 has to be
            // read together with offline being false.
            options.speed = number(0.0);
            options.offline = false;
        }
        else if (option == "--points")
        {
            // The word is looked for before count is called, as count would refuse it as no
            // number. When nothing follows, the else branch calls count, which reports the missing
            // value.
            if (i + 1 < args.size() && args[i + 1] == "bins")
            {
                // 0 stands for the analyser's own grid. It cannot come from a typed number, as
                // count starts at 2 here.
                options.points = 0;
                ++i;
            }
            else
                options.points = count(2, 65536);
        }
        else if (option == "--csv-layout")
        {
            const std::string layout = value();
            // "columns" is accepted although it names the default layout, and a later --csv-layout
            // replaces an earlier one.
            if (layout != "rows" && layout != "columns")
                Usage("--csv-layout: expected columns or rows, got \"" + layout + "\"");
            options.rowsLayout = layout == "rows";
        }
        else if (option == "--snapshot-every")
        {
            options.snapshotEvery = number(0.0);
            // number(0.0) lets 0 through, so it is refused separately; 0 is not an interval, and
            // the --editor-window check below reads any value above 0 as a request for snapshots.
            if (options.snapshotEvery <= 0.0)
                Usage("--snapshot-every: the interval must be above 0");
        }
        else if (option == "--spectra")
        {
            const std::string folder = value();
            // An empty spectraDir means that the option was not given. That is why an empty name
            // is refused below: stored, it would hide the first --spectra from this test and from
            // the checks after the loop.
            if (!options.spectraDir.empty())
                Usage("--spectra: given twice (\"" + options.spectraDir + "\" and \"" + folder +
                      "\"); one folder takes every track's CSV");
            if (folder.empty())
                Usage("--spectra: the folder name is empty");
            options.spectraDir = folder;
        }
        else if (option == "--write-output")
            options.outputDir = value();
        else if (option == "--editor")
        {
            // Track 0 is the mark for "no picture asked for", which holds because TrackNumber
            // never returns 0.
            if (options.editor.track != 0)
                Usage("--editor: one editor picture per run");
            options.editor = SplitTrack(option, value());
            const std::string& name = options.editor.text;
            // Five characters are the least for a name and its ending: "a.png" passes, ".png" does
            // not. The length test comes first so that size() - 4 cannot wrap below zero. The
            // comparison is case-sensitive, so "a.PNG" is refused.
            if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0)
                Usage("--editor: \"" + name + "\" does not end in .png (the picture is a PNG file)");
        }
        else if (option == "--editor-scale")
        {
            // Compared as text, so "2.0" is refused; only the exact "1" and "2" are taken.
            const std::string scale = value();
            if (scale != "1" && scale != "2")
                Usage("--editor-scale: expected 1 or 2, got \"" + scale + "\"");
            options.editorScale = scale == "2" ? 2.0 : 1.0;
        }
        else if (option == "--editor-window")
            options.editorWindow = TrackNumber(option, value());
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
            // The first '=' separates, so a value may contain further ones but a name may not. An
            // empty name is refused here; an empty value, as in "1:Precision=", is passed on, and
            // so is the name, unchecked against any parameter list.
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
            // Keeps the typed spelling, without track and time, beside the parsed bytes.
            midi.text = split.text;
            midi.bytes = ParseMIDI(split.text);
            options.midi.push_back(midi);
        }
        else
            Usage("unknown option \"" + option + "\"");
    }
    // Checked once all arguments are read, so --help or --list may stand anywhere. Neither ends
    // the loop early: an unknown option after --help is still refused.
    if (!options.help && !options.list && options.tracks.empty())
        Usage("no --track given");
    if (options.editorWindow != 0)
    {
        // Each term tests the value that stands for "not given": an empty name or list, track 0,
        // interval 0. A new option that writes a file needs a term here as well.
        if (!options.spectraDir.empty() || !options.outputDir.empty() || !options.saveStates.empty() ||
            options.editor.track != 0 || options.snapshotEvery > 0.0)
            Usage("--editor-window runs until its window is closed and writes nothing: no --spectra, "
                  "--write-output, --save-state, --editor or --snapshot-every with it");
        // A person watches: the tracks play in real time unless --speed says otherwise.
        if (options.offline)
        {
            // Reached when no --speed was given, since that option clears offline; "--speed 2
            // --editor-window 1" therefore keeps 2, in either order.
            options.offline = false;
            options.speed = 1.0;
        }
    }
    return options;
}

} // namespace AUHost
