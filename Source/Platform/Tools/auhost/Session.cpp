// The session's run and its tracks: the files read, the options checked against them, each
// track's instance opened and prepared (state, preset, parameter values, timed events, the
// curves' grid), and the parameter and preset lists.

#include "SessionTrack.h"

#include "Editor.h"
#include "Interrupt.h"

#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace AUHost {

namespace {

// The index into the table is the AudioUnitParameterUnit value itself, so the names must stay in
// the order of the system's constants: unit 8 gives "Hz" and unit 13 gives "dB". A value past the
// end of the table gives "unknown" instead of reading outside it.
const char* UnitName(AudioUnitParameterUnit unit)
{
    static const char* const names[] = {"generic", "indexed", "boolean", "%", "s", "frames", "degrees (phase)",
                                        "rate", "Hz", "cents", "semitones", "MIDI note", "MIDI controller", "dB",
                                        "linear gain", "degrees", "crossfade", "fader", "pan", "m",
                                        "absolute cents", "octaves", "BPM", "beats", "ms", "ratio", "custom"};
    return unit < sizeof(names) / sizeof(names[0]) ? names[unit] : "unknown";
}

// The file name without folder and extension.
std::string Stem(const std::string& path)
{
    // Just the last extension goes: "a/mix.final.wav" gives "mix.final". Two inputs from different
    // folders can therefore share a stem, which UniquePaths resolves.
    return std::filesystem::path(path).stem().string();
}

// The canonical audio unit flags mean non-interleaved float, where each channel has a buffer of
// its own. The byte counts therefore describe one channel, 4 bytes a frame, whatever the channel
// count; multiplying them by channels would describe interleaved data.
AudioStreamBasicDescription FloatFormat(double rate, UInt32 channels)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagsAudioUnitCanonical;
    format.mBytesPerPacket = sizeof(float);
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = sizeof(float);
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

std::string ReadFileBytes(const std::string& path, const std::string& what)
{
    // The overload with an error code keeps the file system from throwing, so a path that cannot
    // be examined ends in the same message as one that does not exist. A folder is refused here
    // too, as it is not a regular file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        Bad(what + " " + path + ": no such file");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // This tests the input stream, which is in a failed state when the file could not be opened.
    // Copying an empty file sets the failure flag of the output stream instead, so an empty file
    // passes and returns an empty string.
    if (!in)
        Bad(what + " " + path + ": not readable");
    return bytes.str();
}

// "0 Stereo, 1 Mono, ...": the values by their index.
std::string JoinedValues(const std::vector<std::string>& texts)
{
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i)
        joined += (i ? ", " : "") + std::to_string(i) + " " + texts[i];
    return joined;
}

// A unique output path per track: DIR/<stem><suffix>, then DIR/<stem>-2<suffix>, ...
std::vector<std::string> UniquePaths(const std::string& folder, const std::vector<std::string>& inputs,
                                     const std::string& suffix)
{
    std::vector<std::string> paths;
    std::set<std::string> used;
    for (const std::string& input : inputs)
    {
        const std::string stem = Stem(input);
        std::string name = stem;
        // The set holds the finished names and not the stems, so a numbered name cannot collide
        // with a later file that really has that name. Inputs a.wav, a.wav and a-2.wav become a,
        // a-2 and a-2-2. The result has one path per input in the same order, and Run relies on
        // that when it uses a track's index for mOutputPaths.
        for (int n = 2; used.count(name); ++n)
            name = stem + "-" + std::to_string(n);
        used.insert(name);
        paths.push_back(folder + "/" + name + suffix);
    }
    return paths;
}

} // namespace

CSession::CSession(const SOptions& options) : mOptions(options) {}

// Cleans up after a complete run as well as after an exception part way through OpenTrack, which
// is why each step asks how far the track got.
CSession::~CSession()
{
    // The listener goes first because it was registered with the units and with pointers to the
    // tracks, both of which are about to be destroyed.
    if (mListener)
        AUListenerDispose(mListener);
    for (auto& track : mTracks)
    {
        // An initialised unit is uninitialised before its instance is disposed of. The flag is set
        // after AudioUnitInitialize succeeds, so a unit that was opened but failed in between is
        // just disposed of.
        if (track->initialized)
            AudioUnitUninitialize(track->unit);
        if (track->unit)
            AudioComponentInstanceDispose(track->unit);
    }
}

void CSession::Say(const std::string& text) const
{
    if (mOptions.verbose)
        std::fprintf(stderr, "auhost: %s\n", text.c_str());
}

// Unlike Say, this does not depend on --verbose. Warnings go to standard error, which keeps them
// out of the lists that ListParameters and ListPresets print on standard output.
void CSession::Warn(const std::string& text) const
{
    ClearProgress();
    std::fprintf(stderr, "auhost: warning: %s\n", text.c_str());
}

// The order of the steps matters: CheckOptions needs the track count from ReadTracks, OpenTrack
// registers with the listener if there is one, and Prepare needs the parameters that OpenTrack
// reads. Errors leave as exceptions; a normal return is kExitSuccess.
int CSession::Run()
{
    // A signal ends the render at its next block and wakes the main thread; the steps before
    // and after look for it between them.
    SetInterruptHandler([this](int signal) { Fail(InterruptFailure(signal)); });
    // The handler captures this, so it must not outlive the run. A destructor removes it on each
    // way out, the early returns and the exceptions included.
    struct SClearHandler
    {
        ~SClearHandler() { SetInterruptHandler({}); }
    } clearHandler;
    ReadTracks();
    CheckOptions();
    ThrowIfInterrupted();
    if (mOptions.editor.track != 0)
        SetEditorScale(mOptions.editorScale);
    const AudioComponent component = FindComponent();
    // The notices are only reported: without --verbose no listener (its timer would wake the
    // main thread every 50 ms for nothing).
    if (mOptions.verbose &&
        AUEventListenerCreate(OnEvent, this, CFRunLoopGetMain(), kCFRunLoopDefaultMode, 0.05f, 0.0f, &mListener) !=
            noErr)
        mListener = nullptr;
    // Each track gets its own instance of the one component. All of them are opened before the
    // first is prepared, so a plug-in that refuses a later track's format is found before any
    // state or preset is applied.
    for (auto& track : mTracks)
    {
        OpenTrack(*track, component);
        ThrowIfInterrupted();
    }
    for (auto& track : mTracks)
        Prepare(*track);
    ThrowIfInterrupted();
    if (!mOptions.listParams.empty() || !mOptions.listPresets.empty())
    {
        // Track numbers count from 1 while mTracks counts from 0. The subtraction cannot wrap or
        // run past the end, because CheckOptions has refused 0 and numbers above the track count.
        for (unsigned n : mOptions.listParams)
            ListParameters(*mTracks[n - 1]);
        for (unsigned n : mOptions.listPresets)
            ListPresets(*mTracks[n - 1]);
        // Listing ends the run before a writer is created or a block rendered. Prepare has already
        // run, so the current values in the list include the loaded state, the preset and the
        // untimed --set values.
        return kExitSuccess;
    }
    // The writers are created after the tracks are opened because they need the channel count the
    // plug-in finally accepted, which for a mono file may be 2. The option problems are already
    // settled by now, so a mistyped option does not get as far as creating an output.
    if (!mOptions.outputDir.empty())
        for (std::size_t i = 0; i < mTracks.size(); ++i)
            mTracks[i]->output = std::make_unique<CAudioWriter>(mOutputPaths[i], mRate, mTracks[i]->channels);
    // The window mode returns here, so CheckAfterRender, the --editor picture and WriteResults do
    // not run for it.
    if (mOptions.editorWindow != 0)
        return RunEditorWindow();
    Render();
    CheckAfterRender();
    if (mOptions.editor.track != 0)
    {
        // The picture is taken after the render, so it shows the editor as the audio left it, and
        // it is kept in mEditorPicture until WriteResults. A signal that arrives while it is taken
        // ends the run before the results are written.
        STrack& track = *mTracks[mOptions.editor.track - 1];
        mEditorPicture = EditorPicture(track.unit, track.Name());
        ThrowIfInterrupted();
    }
    WriteResults();
    if (mOptions.spectraDir.empty() && mOptions.outputDir.empty() && mOptions.saveStates.empty() &&
        mOptions.editor.track == 0)
        std::fprintf(stderr, "auhost: rendered %zu track(s) and wrote nothing (no --spectra, --write-output, "
                             "--save-state or --editor)\n",
                     mTracks.size());
    return kExitSuccess;
}

// Runs the normal Render while a timer on the main run loop watches the window. Closing the window
// sets mAbort and wakes the main thread, and Render returning is what ends this method. The window
// and the watch record live on this stack frame, so the timer must be gone before the frame is
// left.
int CSession::RunEditorWindow()
{
    STrack& shown = *mTracks[mOptions.editorWindow - 1];
    CEditorWindow window(shown.unit, shown.Name());
    for (auto& track : mTracks)
        track->reader->SetRepeat(true);
    // Closing the window ends the render; the check runs on the main loop beside the editor.
    struct SWatch
    {
        CSession* pSession;
        CEditorWindow* pWindow;
    } watch{this, &window};
    // The context has no retain or release callbacks, so the timer holds a bare pointer to the
    // local watch record and does nothing to keep it alive.
    CFRunLoopTimerContext context{};
    context.info = &watch;
    CFRunLoopTimerRef timer = CFRunLoopTimerCreate(
        nullptr, CFAbsoluteTimeGetCurrent() + kWindowCheckSeconds, kWindowCheckSeconds, 0, 0,
        [](CFRunLoopTimerRef, void* info) {
            auto* pWatch = static_cast<SWatch*>(info);
            if (!pWatch->pWindow->IsOpen())
            {
                pWatch->pSession->mAbort = true;
                pWatch->pSession->SignalMainThread();
            }
        },
        &context);
    // The common modes keep the check running while the main loop is in a tracking mode, such as
    // during a menu or a window resize. In the default mode alone it would pause there.
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
    Say("showing the editor of " + shown.Name() + " until its window is closed");
    try
    {
        Render();
    }
    catch (...)
    {
        // Invalidating takes the timer off the run loop, so it cannot fire with a pointer to a
        // dead watch record; the release then gives back the reference from its creation. The same
        // pair follows the normal return below, and both paths need it.
        CFRunLoopTimerInvalidate(timer);
        CFRelease(timer);
        throw;
    }
    CFRunLoopTimerInvalidate(timer);
    CFRelease(timer);
    return kExitSuccess;
}

// Fixes the session's rate and builds the tracks in command line order, numbered from 1. The
// tracks are separate heap objects, so the addresses OpenTrack later hands to the plug-in's
// callbacks do not depend on where mTracks keeps its elements.
void CSession::ReadTracks()
{
    for (std::size_t i = 0; i < mOptions.tracks.size(); ++i)
    {
        auto track = std::make_unique<STrack>();
        track->number = static_cast<unsigned>(i + 1);
        track->path = mOptions.tracks[i];
        track->reader = std::make_unique<CAudioReader>(track->path);
        if (!track->reader->Warning().empty())
            Warn(track->reader->Warning());
        const double rate = track->reader->Rate();
        // The zero test makes this a decision for the first track: --rate if it was given, else
        // that file's own rate. Files are not resampled, so with --rate 48000 a file at 44100 Hz
        // is refused below, and without --rate the second file must match the first exactly.
        if (mRate == 0.0)
            mRate = mOptions.rate > 0.0 ? mOptions.rate : rate;
        if (rate != mRate)
            Bad(track->Name() + ": sample rate " + Number(rate) + " Hz differs from the session's " + Number(mRate) +
                " Hz");
        track->fileChannels = track->reader->Channels();
        track->rate = mRate;
        track->tempo = mOptions.tempo;
        mTracks.push_back(std::move(track));
    }
}

// Does the checks that need the files but not the plug-in, so that a wrong track number or an
// unusable path is reported before an instance is opened or time is spent on rendering.
void CSession::CheckOptions()
{
    const auto count = static_cast<unsigned>(mTracks.size());
    auto check = [&](const char* option, unsigned track) {
        if (track < 1 || track > count)
            Bad(std::string(option) + ": unknown track " + std::to_string(track) + " (there " +
                (count == 1 ? "is 1 track" : "are " + std::to_string(count) + " tracks") + ")");
    };
    for (const SSet& set : mOptions.sets)
        check("--set", set.track);
    for (const SMIDI& midi : mOptions.midi)
        check("--midi", midi.track);
    for (unsigned track : mOptions.listParams)
        check("--list-params", track);
    for (unsigned track : mOptions.listPresets)
        check("--list-presets", track);
    for (const STrackText& state : mOptions.loadStates)
        check("--load-state", state.track);
    for (const STrackText& state : mOptions.saveStates)
        check("--save-state", state.track);
    for (const STrackText& preset : mOptions.presets)
        check("--preset", preset.track);
    // Track 0 means that no editor was asked for, so it is skipped here. In the lists above, 0 is
    // an unknown track like any other number out of range.
    if (mOptions.editor.track != 0)
        check("--editor", mOptions.editor.track);
    if (mOptions.editorWindow != 0)
        check("--editor-window", mOptions.editorWindow);
    // The contents are read and thrown away just to find a missing or unreadable file now. Prepare
    // reads the file again when it applies the state, and also finds out there whether it is a
    // property list.
    for (const STrackText& state : mOptions.loadStates)
        (void)ReadFileBytes(state.text, "--load-state: state file");
    std::vector<std::string> inputs;
    for (auto& track : mTracks)
        inputs.push_back(track->path);
    if (!mOptions.spectraDir.empty())
    {
        CheckWritableFolder("--spectra", mOptions.spectraDir);
        mSpectraPaths = UniquePaths(mOptions.spectraDir, inputs, "-spectra.csv");
        for (const std::string& path : mSpectraPaths)
            CheckOutputPath("--spectra", path);
    }
    if (!mOptions.outputDir.empty())
    {
        CheckWritableFolder("--write-output", mOptions.outputDir);
        mOutputPaths = UniquePaths(mOptions.outputDir, inputs, "-output.wav");
        for (const std::string& path : mOutputPaths)
            CheckOutputPath("--write-output", path);
    }
    for (const STrackText& state : mOptions.saveStates)
        CheckOutputPath("--save-state", state.text);
    if (mOptions.editor.track != 0)
        CheckOutputPath("--editor", mOptions.editor.text);
}

AudioComponent CSession::FindComponent()
{
    const std::string& text = mOptions.component;
    // The fields left at zero, the flags and their mask, put no further condition on the search.
    // The fixed offsets require the form of three four-character codes with a separator between
    // them: in "aumf:MrMu:Qlla" they start at 0, 5 and 10. The results of ParseCode are not looked
    // at, so the form must have been checked before.
    AudioComponentDescription description{};
    ParseCode(text.substr(0, 4), description.componentType);
    ParseCode(text.substr(5, 4), description.componentSubType);
    ParseCode(text.substr(10, 4), description.componentManufacturer);
    AudioComponent component = AudioComponentFindNext(nullptr, &description);
    if (!component)
    {
        const char* path = getenv("VANTRY_AU_PLUGIN_PATH");
        throw CFailure(kExitNotFound, "plug-in " + text + " not found (plug-in path \"" + (path ? path : "") +
                                          "\" and the Library folders; auhost --list tells why bundles were skipped)");
    }
    CFStringRef name = nullptr;
    // A copied name belongs to the caller and is released below. Failing to get one is no error,
    // since it is used for the message alone.
    if (AudioComponentCopyName(component, &name) == noErr && name)
    {
        Say("found " + text + " \"" + Text(name) + "\"");
        CFRelease(name);
    }
    return component;
}

OSStatus CSession::SetFormats(STrack& track, UInt32 channels)
{
    const AudioStreamBasicDescription format = FloatFormat(mRate, channels);
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
    {
        const OSStatus status =
            AudioUnitSetProperty(track.unit, kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof(format));
        if (status != noErr)
            return status;
    }
    track.channels = channels;
    return noErr;
}

// Takes a track from a bare component to an initialised instance with its buffers. Format, slice
// size and callbacks are set before AudioUnitInitialize, when the unit allocates for them; the
// buffers are sized last, when the channel count can no longer change.
void CSession::OpenTrack(STrack& track, AudioComponent component)
{
    OSStatus status = AudioComponentInstanceNew(component, &track.unit);
    if (status != noErr)
    {
        // A null unit tells the destructor that there is nothing to dispose of.
        track.unit = nullptr;
        PlugInFailed(track.Name() + ": the plug-in failed to open", status);
    }
    // A mono file goes to both inputs of a stereo format when the plug-in takes one.
    const auto fileChannels = static_cast<UInt32>(track.fileChannels);
    status = SetFormats(track, fileChannels == 1 ? 2 : fileChannels);
    if (status != noErr && fileChannels == 1)
        status = SetFormats(track, 1);
    if (status != noErr)
    {
        // A rate the plug-in refuses where it takes the channels at a common rate is the
        // file's fault.
        const AudioStreamBasicDescription common = FloatFormat(48000.0, fileChannels);
        // The probe asks for the file's channels at 48000 Hz. If that is accepted, the rate is
        // blamed on the input file, otherwise the plug-in is. The probe changes the input format,
        // but both outcomes end in an error, so nothing renders with it.
        const bool rateRefused = AudioUnitSetProperty(track.unit, kAudioUnitProperty_StreamFormat,
                                                      kAudioUnitScope_Input, 0, &common, sizeof(common)) == noErr;
        if (rateRefused)
            Bad(track.Name() + ": the plug-in refuses the sample rate " + Number(mRate) + " Hz: status " +
                std::to_string(status));
        PlugInFailed(track.Name() + ": the plug-in refused the format (" + std::to_string(fileChannels) +
                         " channels of float at " + Number(mRate) + " Hz)",
                     status);
    }
    const UInt32 maxFrames = mOptions.block;
    status = AudioUnitSetProperty(track.unit, kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                  &maxFrames, sizeof(maxFrames));
    if (status != noErr)
        PlugInFailed(track.Name() + ": the plug-in refused " + std::to_string(maxFrames) + " frames per slice",
                     status);
    // The track is the context of the input callback here and of the host callbacks below, so it
    // must stay at the same address for as long as the unit exists.
    AURenderCallbackStruct callback{FeedInput, &track};
    status = AudioUnitSetProperty(track.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0,
                                  &callback, sizeof(callback));
    if (status != noErr)
        PlugInFailed(track.Name() + ": the plug-in refused the render callback", status);
    HostCallbackInfo host{&track, BeatAndTempo, MusicalTime, Transport, Transport2};
    status = AudioUnitSetProperty(track.unit, kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &host,
                                  sizeof(host));
    if (status != noErr)
        PlugInFailed(track.Name() + ": the plug-in refused the host callbacks", status);
    status = AudioUnitInitialize(track.unit);
    // A plug-in may accept a stereo format and refuse it only when it initialises. For a mono file
    // this tries once more with one channel. If that format is refused as well, status still holds
    // the first failure and is the one reported.
    if (status == kAudioUnitErr_FormatNotSupported && fileChannels == 1 && track.channels == 2 &&
        SetFormats(track, 1) == noErr)
        status = AudioUnitInitialize(track.unit);
    if (status != noErr)
        PlugInFailed(track.Name() + ": the plug-in failed to initialise", status);
    track.initialized = true;
    const UInt32 offline = mOptions.offline ? 1 : 0;
    status = AudioUnitSetProperty(track.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline,
                                  sizeof(offline));
    // A refusal matters only when offline rendering was wanted. It is a warning and not an error
    // because the render can still go on.
    if (status != noErr && mOptions.offline)
        Warn(track.Name() + ": the plug-in does not take offline rendering (status " + std::to_string(status) +
             "): it may drop input");
    UInt32 size = 0;
    Boolean writable = false;
    // The property counts as present only if its size matches this program's structure, since a
    // plug-in with a different layout would be misread. The result decides whether --points bins
    // is possible and whether ParameterNote explains analyser parameters.
    track.analysis = AudioUnitGetPropertyInfo(track.unit, kAudioUnitProperty_InputAnalysis, kAudioUnitScope_Global,
                                              0, &size, &writable) == noErr &&
                     size == sizeof(AudioUnitInputAnalysis);
    track.parameters = ReadParameters(track.unit);
    if (mListener)
    {
        AudioUnitEvent event{};
        event.mEventType = kAudioUnitEvent_ParameterValueChange;
        // AudioToolbox takes this parameter ID to mean any parameter, so one registration covers
        // the whole unit. The track passed with it comes back as the object argument of OnEvent.
        event.mArgument.mParameter = {track.unit, 0xFFFFFFFFu, kAudioUnitScope_Global, 0};
        AUEventListenerAddEventType(mListener, &track, &event);
        event.mEventType = kAudioUnitEvent_PropertyChange;
        event.mArgument.mProperty = {track.unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0};
        AUEventListenerAddEventType(mListener, &track, &event);
    }
    // One vector per channel, each as long as the largest slice announced to the plug-in above.
    // The two must agree, or a full slice would not fit.
    track.inputBlock.assign(track.channels, std::vector<float>(mOptions.block));
    track.outputBlock.assign(track.channels, std::vector<float>(mOptions.block));
    track.outputList.assign(AudioBufferListSize(static_cast<UInt32>(track.channels)), 0);
    const long long declared = track.reader->DeclaredFrames();
    Say("opened " + track.Name() + ": " + std::to_string(track.fileChannels) + " channel(s)" +
        (track.fileChannels != track.channels ? " fed to " + std::to_string(track.channels) + " inputs" : "") + ", " +
        (declared >= 0 ? std::to_string(declared) : std::string("an unknown number of")) + " frames at " +
        Number(mRate) + " Hz");
}

// Applies the options in a fixed order: states, then presets, then single parameters, so that a
// later step overrides an earlier one. With a state, a preset and a --set for the same parameter,
// the --set value is the one that stays. It needs the parameter list and the initialised unit from
// OpenTrack.
void CSession::Prepare(STrack& track)
{
    for (const STrackText& state : mOptions.loadStates)
    {
        if (state.track != track.number)
            continue;
        const std::string bytes = ReadFileBytes(state.text, "--load-state: state file");
        CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                      static_cast<CFIndex>(bytes.size()));
        CFErrorRef error = nullptr;
        CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, &error);
        CFRelease(data);
        if (!list)
        {
            // The error object belongs to the caller, so its description is turned into a string
            // and both are released before Bad is called with the text.
            std::string why;
            if (error)
            {
                CFStringRef description = CFErrorCopyDescription(error);
                why = ": " + Text(description);
                if (description)
                    CFRelease(description);
                CFRelease(error);
            }
            Bad("--load-state: state file " + state.text + " of track " + std::to_string(track.number) +
                " is not a property list" + why);
        }
        // The property's value is the reference itself, hence the address and size of list. The
        // caller keeps its own reference and releases it right after the call, before the status
        // is examined, so the error path leaks nothing.
        const OSStatus status = AudioUnitSetProperty(track.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global,
                                                     0, &list, sizeof(list));
        CFRelease(list);
        if (status != noErr)
            Bad("--load-state: the plug-in refused the state file " + state.text + " for track " +
                std::to_string(track.number) + ": status " + std::to_string(status));
        Say("track " + std::to_string(track.number) + ": state loaded from " + state.text);
    }

    for (const STrackText& choice : mOptions.presets)
    {
        if (choice.track != track.number)
            continue;
        std::vector<std::string> names;
        const std::vector<AUPreset> presets = ReadPresets(track.unit, names);
        // The size of the list stands for "not found" and also ends the loop at the first match. A
        // choice matches by its exact name or, if the whole text is a number, by the preset
        // number: "3" can select number 3, but "3 Loud" can match only a name.
        std::size_t found = presets.size();
        SInt32 number = 0;
        const char* end = choice.text.data() + choice.text.size();
        const auto parsed = std::from_chars(choice.text.data(), end, number);
        for (std::size_t i = 0; i < presets.size() && found == presets.size(); ++i)
            if (names[i] == choice.text || (parsed.ec == std::errc() && parsed.ptr == end &&
                                            presets[i].presetNumber == number))
                found = i;
        if (found == presets.size())
        {
            std::string list;
            for (std::size_t i = 0; i < presets.size(); ++i)
                list += (i ? ", " : "") + std::to_string(presets[i].presetNumber) + " " + names[i];
            Bad("--preset: track " + std::to_string(track.number) + " has no factory preset \"" + choice.text +
                "\"; the presets are: " + (list.empty() ? "none" : list));
        }
        AUPreset preset{presets[found].presetNumber, MakeString(names[found])};
        const OSStatus status = AudioUnitSetProperty(track.unit, kAudioUnitProperty_PresentPreset,
                                                     kAudioUnitScope_Global, 0, &preset, sizeof(preset));
        CFRelease(preset.presetName);
        if (status != noErr)
            PlugInFailed(track.Name() + ": the plug-in failed to choose the preset \"" + names[found] + "\"", status);
        Say("track " + std::to_string(track.number) + ": preset " + names[found]);
    }

    const std::string prefix = "track " + std::to_string(track.number) + ": ";
    const long long declared = track.reader->DeclaredFrames();
    // Turns a time into the nearest frame: 1.5 s at 48000 Hz is frame 72000. The frame must lie
    // below the declared length, so in a file of exactly 72000 frames that time is refused. With
    // an unknown length, which is a negative count, there is no such check.
    auto frameOf = [&](const STime& time, const std::string& what) -> std::size_t {
        if (!time.timed)
            return 0;
        const double frame = std::round(time.seconds * mRate);
        if (declared >= 0 && frame >= static_cast<double>(declared))
            Bad(prefix + what + " at " + Number(time.seconds) + " s lies beyond the track's " +
                Number(static_cast<double>(declared) / mRate) + " s");
        return static_cast<std::size_t>(frame);
    };
    for (const SSet& set : mOptions.sets)
    {
        if (set.track != track.number)
            continue;
        // A name takes precedence over a number: with "7", a parameter called "7" is chosen before
        // the one with ID 7. The search does not stop at the first hit, so among equal names the
        // last one is used. The pointer refers into track.parameters, which must not change while
        // it is in use.
        const SParameter* parameter = nullptr;
        for (const SParameter& p : track.parameters)
            if (p.name == set.parameter)
                parameter = &p;
        unsigned id = 0;
        const char* end = set.parameter.data() + set.parameter.size();
        const auto parsed = std::from_chars(set.parameter.data(), end, id);
        if (!parameter && parsed.ec == std::errc() && parsed.ptr == end)
            for (const SParameter& p : track.parameters)
                if (p.id == id)
                    parameter = &p;
        if (!parameter)
        {
            std::string names;
            for (const SParameter& p : track.parameters)
                names += (names.empty() ? "" : ", ") + std::to_string(p.id) + " " + p.name;
            Bad("--set: " + prefix + "unknown parameter \"" + set.parameter + "\"; the parameters are: " +
                (names.empty() ? "none" : names));
        }
        // The value is clamped as text first and then handed to the plug-in to convert, so names,
        // units and scaling are the plug-in's own and outValue is the number it will be set to.
        const std::string value = ClampedValue(track, *parameter, set.value);
        CFStringRef text = MakeString(value);
        AudioUnitParameterValueFromString request{parameter->id, text, 0.0f};
        UInt32 size = sizeof(request);
        const OSStatus status = AudioUnitGetProperty(track.unit, kAudioUnitProperty_ParameterValueFromString,
                                                     kAudioUnitScope_Global, 0, &request, &size);
        CFRelease(text);
        if (status != noErr)
            Bad("--set: " + prefix + "parameter \"" + parameter->name + "\" cannot take the value \"" + set.value +
                "\": " + AcceptedValues(track, *parameter));
        SEvent event;
        event.frame = frameOf(set.time, "--set " + parameter->name);
        event.parameter = parameter->id;
        event.value = request.outValue;
        event.what = "parameter \"" + parameter->name + "\"";
        // Without a time the value is set now and is in place before the first block. With a time,
        // even 0 s, it becomes an event for the render. MIDI below differs: it is queued in both
        // cases, at frame 0 if no time was given.
        if (!set.time.timed)
        {
            const OSStatus setStatus =
                AudioUnitSetParameter(track.unit, event.parameter, kAudioUnitScope_Global, 0, event.value, 0);
            if (setStatus != noErr)
                PlugInFailed(track.Name() + ": the plug-in failed to set " + event.what, setStatus);
            Say(prefix + parameter->name + " = " + value);
        }
        else
            track.events.push_back(event);
    }
    for (const SMIDI& midi : mOptions.midi)
    {
        if (midi.track != track.number)
            continue;
        SEvent event;
        event.midi = true;
        event.frame = frameOf(midi.time, "--midi " + midi.text);
        event.bytes = midi.bytes;
        event.what = "MIDI \"" + midi.text + "\"";
        track.events.push_back(event);
    }
    // The stable sort keeps the order of events that share a frame: parameter changes come before
    // MIDI because they were added first, and within each kind the command line order holds. A
    // plain sort could swap a change with the note that depends on it.
    std::stable_sort(track.events.begin(), track.events.end(),
                     [](const SEvent& a, const SEvent& b) { return a.frame < b.frame; });

    // The text is taken after the untimed settings and before the render, so it records the
    // starting values; timed changes do not show in it.
    for (const SParameter& p : track.parameters)
        track.parametersText += (track.parametersText.empty() ? "" : ", ") + p.name + "=" + ValueText(track.unit, p.id);

    // The curve grid is needed only for the spectra of a render, so a run that just lists does not
    // fail on a plug-in without curves.
    if (!mOptions.spectraDir.empty() && mOptions.listParams.empty() && mOptions.listPresets.empty())
    {
        std::vector<double> values;
        std::string name;
        OSStatus status = noErr;
        // Curve 0 must exist, and its range becomes the range of the whole grid. The loop below
        // reads the ranges into low and high so that later curves cannot change xMin and xMax.
        if (!ReadCurve(track.unit, 0, {}, values, name, track.xMin, track.xMax, status))
            PlugInFailed(track.Name() + ": the plug-in shows no output curves (property " +
                             std::to_string(kAudioUnitProperty_OutputCurve) + ")",
                         status);
        // The plug-in is not asked for a count: the curves are numbered from 0 and the first one
        // that cannot be read ends the list. The limit keeps the loop finite if a plug-in answers
        // for whatever index it is given.
        for (UInt32 curve = 0; curve < 4096; ++curve)
        {
            double low = 0.0;
            double high = 0.0;
            if (!ReadCurve(track.unit, curve, {}, values, name, low, high, status))
                break;
            track.curveNames.push_back(name);
        }
        if (mOptions.points == 0 && !track.analysis)
            Bad("--points bins: " + track.Name() + ": the plug-in does not tell its bins (property " +
                std::to_string(kAudioUnitProperty_InputAnalysis) + ")");
        const UInt32 n = mOptions.points;
        // Logarithmic spacing needs a positive start and a real range; otherwise the points are
        // spread evenly. From 20 to 20000 Hz with 4 points, t is 0, 1/3, 2/3 and 1, which gives
        // 20, 200, 2000 and 20000 Hz. With 0 points, the analyser's bins, the grid stays empty.
        const bool logarithmic = track.xMin > 0.0 && track.xMax > track.xMin;
        for (UInt32 i = 0; i < n; ++i)
        {
            const double t = static_cast<double>(i) / static_cast<double>(n - 1);
            track.frequencies.push_back(logarithmic ? track.xMin * std::pow(track.xMax / track.xMin, t)
                                                    : track.xMin + (track.xMax - track.xMin) * t);
        }
        if (n > 0)
        {
            // The ends are set exactly, because rounding in pow could put the last point slightly
            // above xMax and so outside the curve.
            track.frequencies.front() = track.xMin;
            track.frequencies.back() = track.xMax;
        }
    }
}

// Brings a numeric value into the parameter's range and returns text for the plug-in to convert.
// What it cannot judge comes back unchanged: a name, "inf", or a number with something other than
// a space right behind it, such as "3dB". The plug-in then accepts or refuses it in Prepare.
std::string CSession::ClampedValue(STrack& track, const SParameter& parameter, const std::string& value)
{
    double number = 0.0;
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), number);
    if (parsed.ec != std::errc() || !std::isfinite(number))
        return value;
    const std::string rest(parsed.ptr, value.data() + value.size());
    if (!rest.empty() && rest[0] != ' ')
        return value;
    // The limits are compared as the plug-in displays them, not as raw values, because the user
    // types in display units. With limits shown as "-60 dB" and "0 dB", the input "6 dB" gives 6 >
    // 0 and returns "0 dB".
    const std::string lowText = ValueTextOf(track.unit, parameter, parameter.info.minValue);
    const std::string highText = ValueTextOf(track.unit, parameter, parameter.info.maxValue);
    double low = 0.0;
    double high = 0.0;
    if (!LeadingNumber(lowText, low) || !LeadingNumber(highText, high) || low > high)
    {
        // An enumeration: the number is an index into its values.
        const std::vector<std::string> texts = IndexedTexts(track.unit, parameter);
        // The empty test comes first, since size() - 1 would wrap around for an empty list. With
        // the values Stereo and Mono, 1 is passed on as it is, 5 becomes "Mono" and -1 becomes
        // "Stereo".
        if (texts.empty() || (number >= 0.0 && number <= static_cast<double>(texts.size() - 1)))
            return value;
        const std::string& bound = number < 0.0 ? texts.front() : texts.back();
        Warn("--set: track " + std::to_string(track.number) + ": " + parameter.name + " " + value +
             " is outside its values " + JoinedValues(texts) + "; clamped to " + bound);
        return bound;
    }
    if (number >= low && number <= high)
        return value;
    const std::string& bound = number < low ? lowText : highText;
    Warn("--set: track " + std::to_string(track.number) + ": " + parameter.name + " " + value +
         " is outside its range " + lowText + " .. " + highText + "; clamped to " + bound);
    return bound;
}

// Builds the end of the error message when the plug-in refused a value. A parameter with indexed
// texts lists them, and their numbers are valid input too; for the rest the displayed limits are
// given.
std::string CSession::AcceptedValues(STrack& track, const SParameter& parameter)
{
    const std::vector<std::string> texts = IndexedTexts(track.unit, parameter);
    if (!texts.empty())
    {
        std::string names;
        for (std::size_t i = 0; i < texts.size(); ++i)
            names += (i ? ", " : "") + texts[i];
        return "expected one of " + names + " (or its number, 0 to " + std::to_string(texts.size() - 1) + ")";
    }
    return "expected a number from " + ValueTextOf(track.unit, parameter, parameter.info.minValue) + " to " +
           ValueTextOf(track.unit, parameter, parameter.info.maxValue) + " (a unit after a space may follow)";
}

// What an analyser's parameter values mean beyond their texts: the FFT size of each
// precision, the threshold that is off.
std::string CSession::ParameterNote(STrack& track, const SParameter& p)
{
    const std::vector<std::string> texts = IndexedTexts(track.unit, p);
    if (!texts.empty())
        return "values " + JoinedValues(texts);
    if (!track.analysis)
        return "";
    if (p.name == "Precision")
    {
        // From the value texts, which give the precision itself.
        const AudioUnitParameterValue values[] = {p.info.minValue, p.info.maxValue, p.info.defaultValue};
        const char* const separators[] = {"", " .. ", ", default "};
        std::string sizes;
        for (int i = 0; i < 3; ++i)
        {
            double precision = 0.0;
            // One text without a usable number drops the whole note instead of printing part of
            // it. The bound also limits the shift below: 26 + 4 is 30, and 2^30 still fits a
            // 32-bit long.
            if (!LeadingNumber(ValueTextOf(track.unit, p, values[i]), precision) || precision < 0.0 ||
                precision > 26.0)
                return "";
            // A precision of 8 gives 2^12 = 4096. With the limits 0 and 8 and a default of 4, the
            // note reads "16 .. 4096, default 256".
            sizes += separators[i] + std::to_string(1L << (static_cast<int>(precision) + 4));
        }
        return "FFT size 2^(Precision+4): " + sizes;
    }
    if (p.name == "Abs Threshold")
        return ValueTextOf(track.unit, p, p.info.minValue) + " is off (the threshold is the analyser's floor)";
    return "";
}

void CSession::ListParameters(STrack& track)
{
    std::printf("track %u: %zu parameters (id, name, unit, range, default, value, then the values or what they "
                "mean where the texts do not tell)\n",
                track.number, track.parameters.size());
    for (const SParameter& p : track.parameters)
    {
        const std::string low = ValueTextOf(track.unit, p, p.info.minValue);
        const std::string high = ValueTextOf(track.unit, p, p.info.maxValue);
        std::string unit = UnitName(p.info.unit);
        if (p.info.unit == kAudioUnitParameterUnit_CustomUnit)
        {
            unit = p.info.unitName ? Text(p.info.unitName) : "";
            // Normalised parameters carry their unit in their value texts ("200 %").
            double number = 0.0;
            const std::size_t space = high.find(' ');
            // The unit is taken from the text of the upper limit only if a number stands before
            // the space: "200 %" gives "%", while a text like "Very High" gives nothing and the
            // column shows "-".
            if (unit.empty() && space != std::string::npos && LeadingNumber(high.substr(0, space), number))
                unit = high.substr(space + 1);
            if (unit.empty())
                unit = "-";
        }
        const std::string note = ParameterNote(track, p);
        // The strings made inside the call live until the whole statement ends, so their c_str()
        // pointers are valid while printf runs. The note brings its own tab, so a line without a
        // note has no trailing column.
        std::printf("%u\t%s\t%s\t%s .. %s\tdefault %s\t%s%s%s\n", p.id, p.name.c_str(), unit.c_str(), low.c_str(),
                    high.c_str(), ValueTextOf(track.unit, p, p.info.defaultValue).c_str(),
                    ValueText(track.unit, p.id).c_str(), note.empty() ? "" : "\t", note.c_str());
    }
    std::printf("track %u: input bus 0 channel layout tags: %s\n", track.number,
                LayoutTags(track.unit, kAudioUnitScope_Input).c_str());
    std::printf("track %u: output bus 0 channel layout tags: %s\n", track.number,
                LayoutTags(track.unit, kAudioUnitScope_Output).c_str());
}

void CSession::ListPresets(STrack& track)
{
    std::vector<std::string> names;
    const std::vector<AUPreset> presets = ReadPresets(track.unit, names);
    std::printf("track %u: %zu factory presets\n", track.number, presets.size());
    // The first column is the plug-in's own preset number and not the position in the list;
    // --preset accepts it as well as the name.
    for (std::size_t i = 0; i < presets.size(); ++i)
        std::printf("%d\t%s\n", static_cast<int>(presets[i].presetNumber), names[i].c_str());
}

// The listener was created on the main run loop, so the notices arrive there while that loop runs.
// refCon is the session given at creation and object the track given at registration, and both
// casts depend on that pairing. Without --verbose no listener exists and this is not called.
void CSession::OnEvent(void* refCon, void* object, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    const auto& session = *static_cast<const CSession*>(refCon);
    const auto& track = *static_cast<const STrack*>(object);
    if (event->mEventType == kAudioUnitEvent_ParameterValueChange)
        session.Say("track " + std::to_string(track.number) + ": parameter " +
                    std::to_string(event->mArgument.mParameter.mParameterID) + " is now " +
                    Number(static_cast<double>(value)));
    else if (event->mEventType == kAudioUnitEvent_PropertyChange)
        session.Say("track " + std::to_string(track.number) + ": property " +
                    std::to_string(event->mArgument.mProperty.mPropertyID) + " changed");
}

} // namespace AUHost
