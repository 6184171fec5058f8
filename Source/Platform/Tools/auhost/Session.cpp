#include "Session.h"

#include "Editor.h"

#include "VantryExt/AUPlugin/AUOutputCurveProperty.h"

#include <mach-o/dyld.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CoreFoundation/CoreFoundation.h>

#include <time.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace AUHost {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kHostVersion = "1.1";

[[noreturn]] void Bad(const std::string& message)
{
    throw CFailure(kExitBadInput, message);
}

[[noreturn]] void PlugInFailed(const std::string& message, OSStatus status)
{
    throw CFailure(kExitPlugInFailed, message + ": status " + std::to_string(status));
}

std::string Text(CFStringRef string)
{
    if (!string)
        return "";
    if (const char* bytes = CFStringGetCStringPtr(string, kCFStringEncodingUTF8))
        return bytes;
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(string, buffer.data(), size, kCFStringEncodingUTF8))
        return "";
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

CFStringRef MakeString(const std::string& text)
{
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

// A number as the shortest text that reads back the same, in the C locale whatever the
// process's locale.
std::string Number(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Appends "," and the field (without a temporary "," + field, which GCC 12 warns about).
void AppendField(std::string& line, const std::string& field)
{
    line += ',';
    line += field;
}

std::string CSVField(const std::string& text)
{
    if (text.find_first_of(",\"\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

const char* UnitName(AudioUnitParameterUnit unit)
{
    static const char* const names[] = {"generic", "indexed", "boolean", "%", "s", "frames", "degrees (phase)",
                                        "rate", "Hz", "cents", "semitones", "MIDI note", "MIDI controller", "dB",
                                        "linear gain", "degrees", "crossfade", "fader", "pan", "m",
                                        "absolute cents", "octaves", "BPM", "beats", "ms", "ratio", "custom"};
    return unit < sizeof(names) / sizeof(names[0]) ? names[unit] : "unknown";
}

double ThreadCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The file name without folder and extension.
std::string Stem(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// A parameter change or MIDI message at a frame of the track.
struct SEvent
{
    std::size_t frame = 0;
    bool midi = false;
    AudioUnitParameterID parameter = 0;
    AudioUnitParameterValue value = 0.0f;
    std::vector<UInt8> bytes;
    std::string what;
};

} // namespace

struct SParameter
{
    AudioUnitParameterID id = 0;
    std::string name;
    AudioUnitParameterInfo info{};
};

// One snapshot of a track's curves: the frequencies and, per curve, the values there.
struct SSnapshot
{
    double seconds = 0.0;
    std::vector<double> frequencies;
    std::vector<std::vector<double>> values;
};

struct STrack
{
    unsigned number = 0;
    std::string path;
    std::unique_ptr<CAudioReader> reader;
    // Channels of the file and of the format the plug-in renders (2 for a mono file fed to
    // both inputs).
    std::size_t fileChannels = 0;
    std::size_t channels = 0;
    AudioUnit unit = nullptr;
    bool initialized = false;
    std::vector<SParameter> parameters;
    std::vector<SEvent> events;
    std::size_t nextEvent = 0;
    // The sample position of the block being rendered; read by the callbacks.
    std::size_t position = 0;
    double rate = 0.0;
    double tempo = 120.0;
    bool started = false;
    bool ended = false;
    // The block being rendered: its frames, read from the file.
    std::size_t blockFrames = 0;
    std::vector<std::vector<float>> inputBlock;
    std::vector<std::vector<float>> outputBlock;
    std::vector<unsigned char> outputList;
    std::unique_ptr<CAudioWriter> output;
    // Spectra: the curves' names and axis, whether the plug-in reports its analysis, the
    // log-spaced frequencies (none with --points bins) and the snapshots.
    std::vector<std::string> curveNames;
    double xMin = 0.0;
    double xMax = 0.0;
    bool analysis = false;
    AudioUnitInputAnalysis report{};
    std::vector<double> frequencies;
    std::vector<SSnapshot> snapshots;
    // The largest magnitude of the input samples read.
    float peak = 0.0f;
    // The FFT sizes the analysis used, in order (read while timed events are rendered).
    std::vector<UInt32> frameLengths;
    // The parameters' value texts before rendering.
    std::string parametersText;

    std::string Name() const { return "track " + std::to_string(number) + " (" + path + ")"; }
    // Frames the file delivered so far.
    std::size_t Frames() const { return reader ? static_cast<std::size_t>(reader->FramesRead()) : 0; }
};

namespace {

OSStatus FeedInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                   AudioBufferList* ioData)
{
    auto& track = *static_cast<STrack*>(refCon);
    for (UInt32 b = 0; b < ioData->mNumberBuffers; ++b)
    {
        AudioBuffer& buffer = ioData->mBuffers[b];
        if (!buffer.mData)
        {
            if (b >= track.inputBlock.size() || track.inputBlock[b].size() < frames)
                return kAudioUnitErr_TooManyFramesToProcess;
            buffer.mData = track.inputBlock[b].data();
            buffer.mDataByteSize = frames * static_cast<UInt32>(sizeof(float));
            if (buffer.mNumberChannels <= 1)
                continue;
        }
        auto* out = static_cast<float*>(buffer.mData);
        const UInt32 count = std::min<UInt32>(frames * buffer.mNumberChannels,
                                              buffer.mDataByteSize / static_cast<UInt32>(sizeof(float)));
        if (buffer.mNumberChannels <= 1)
        {
            // One channel per buffer (the usual layout): a copy, zeros past the block read.
            const std::size_t available =
                b < track.inputBlock.size() ? std::min<std::size_t>(count, track.blockFrames) : 0;
            if (available > 0)
                std::copy_n(track.inputBlock[b].data(), available, out);
            std::fill(out + available, out + count, 0.0f);
            continue;
        }
        for (UInt32 i = 0; i < count; ++i)
        {
            const std::size_t frame = i / std::max<UInt32>(buffer.mNumberChannels, 1);
            const std::size_t channel = buffer.mNumberChannels > 1 ? i % buffer.mNumberChannels : b;
            out[i] = channel < track.inputBlock.size() && frame < track.blockFrames ? track.inputBlock[channel][frame]
                                                                                    : 0.0f;
        }
    }
    return noErr;
}

double Beat(const STrack& track)
{
    return static_cast<double>(track.position) / track.rate * track.tempo / 60.0;
}

OSStatus BeatAndTempo(void* user, Float64* beat, Float64* tempo)
{
    const auto& track = *static_cast<const STrack*>(user);
    if (beat)
        *beat = Beat(track);
    if (tempo)
        *tempo = track.tempo;
    return noErr;
}

OSStatus MusicalTime(void* user, UInt32* toNextBeat, Float32* numerator, UInt32* denominator, Float64* downBeat)
{
    const auto& track = *static_cast<const STrack*>(user);
    const double beat = Beat(track);
    if (toNextBeat)
        *toNextBeat = static_cast<UInt32>((std::ceil(beat) - beat) * 60.0 / track.tempo * track.rate);
    if (numerator)
        *numerator = 4.0f;
    if (denominator)
        *denominator = 4;
    if (downBeat)
        *downBeat = std::floor(beat / 4.0) * 4.0;
    return noErr;
}

OSStatus Transport2(void* user, Boolean* playing, Boolean* recording, Boolean* changed, Float64* sample,
                    Boolean* cycling, Float64* cycleStart, Float64* cycleEnd)
{
    const auto& track = *static_cast<const STrack*>(user);
    if (playing)
        *playing = true;
    if (recording)
        *recording = false;
    if (changed)
        *changed = !track.started;
    if (sample)
        *sample = static_cast<Float64>(track.position);
    if (cycling)
        *cycling = false;
    if (cycleStart)
        *cycleStart = 0.0;
    if (cycleEnd)
        *cycleEnd = 0.0;
    return noErr;
}

OSStatus Transport(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                   Float64* cycleStart, Float64* cycleEnd)
{
    return Transport2(user, playing, nullptr, changed, sample, cycling, cycleStart, cycleEnd);
}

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
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        Bad(what + " " + path + ": no such file");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in)
        Bad(what + " " + path + ": not readable");
    return bytes.str();
}

// The global parameters with their infos.
std::vector<SParameter> ReadParameters(AudioUnit unit)
{
    std::vector<SParameter> parameters;
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                 nullptr) != noErr ||
        size == 0)
        return parameters;
    std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(),
                             &size) != noErr)
        return parameters;
    ids.resize(size / sizeof(AudioUnitParameterID));
    for (AudioUnitParameterID id : ids)
    {
        SParameter parameter;
        parameter.id = id;
        UInt32 infoSize = sizeof(parameter.info);
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id,
                                 &parameter.info, &infoSize) != noErr)
            continue;
        AudioUnitParameterInfo& info = parameter.info;
        if ((info.flags & kAudioUnitParameterFlag_HasCFNameString) && info.cfNameString)
        {
            parameter.name = Text(info.cfNameString);
            if (info.flags & kAudioUnitParameterFlag_CFNameRelease)
                CFRelease(info.cfNameString);
            info.cfNameString = nullptr;
        }
        else
            parameter.name.assign(info.name, strnlen(info.name, sizeof(info.name)));
        parameters.push_back(parameter);
    }
    return parameters;
}

std::vector<AUPreset> ReadPresets(AudioUnit unit, std::vector<std::string>& names)
{
    std::vector<AUPreset> presets;
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &size,
                                 nullptr) != noErr)
        return presets;
    CFArrayRef array = nullptr;
    size = sizeof(array);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &array, &size) !=
            noErr ||
        !array)
        return presets;
    for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
    {
        const auto* preset = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(array, i));
        presets.push_back({preset->presetNumber, nullptr});
        names.push_back(Text(preset->presetName));
    }
    CFRelease(array);
    return presets;
}

// The value text of the parameter's current value, or its number.
std::string ValueText(AudioUnit unit, AudioUnitParameterID id)
{
    AudioUnitParameterValue value = 0.0f;
    if (AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &value) != noErr)
        return "?";
    AudioUnitParameterStringFromValue request{id, &value, nullptr};
    UInt32 size = sizeof(request);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &request,
                             &size) == noErr &&
        request.outString)
    {
        std::string text = Text(request.outString);
        CFRelease(request.outString);
        return text;
    }
    return Number(static_cast<double>(value));
}

// The value text of a parameter value (not the current one), or its number.
std::string ValueTextOf(AudioUnit unit, const SParameter& parameter, AudioUnitParameterValue value)
{
    AudioUnitParameterStringFromValue request{parameter.id, &value, nullptr};
    UInt32 size = sizeof(request);
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &request,
                             &size) == noErr &&
        request.outString)
    {
        std::string text = Text(request.outString);
        CFRelease(request.outString);
        if (!text.empty())
            return text;
    }
    return Number(static_cast<double>(value));
}

// The number a text begins with, up to a space or its end ("200 %" gives 200).
bool LeadingNumber(const std::string& text, double& number)
{
    const std::size_t space = text.find(' ');
    const std::string head = text.substr(0, space);
    const auto parsed = std::from_chars(head.data(), head.data() + head.size(), number);
    return !head.empty() && parsed.ec == std::errc() && parsed.ptr == head.data() + head.size() &&
           std::isfinite(number);
}

// The value texts of an enumeration (a parameter whose texts at the ends of its range are
// not numbers), in the order of its range, each once; none for other parameters. The range
// may be the plug-in's own or normalised: it is sampled finely enough for a few dozen values.
std::vector<std::string> IndexedTexts(AudioUnit unit, const SParameter& parameter)
{
    const AudioUnitParameterInfo& info = parameter.info;
    double number = 0.0;
    if (!(info.maxValue >= info.minValue) || (LeadingNumber(ValueTextOf(unit, parameter, info.minValue), number) &&
                                              LeadingNumber(ValueTextOf(unit, parameter, info.maxValue), number)))
        return {};
    constexpr int kSteps = 256;
    std::vector<std::string> texts;
    for (int i = 0; i <= kSteps; ++i)
    {
        const double value = static_cast<double>(info.minValue) +
                             (static_cast<double>(info.maxValue) - static_cast<double>(info.minValue)) * i / kSteps;
        const std::string text = ValueTextOf(unit, parameter, static_cast<AudioUnitParameterValue>(value));
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
    }
    return texts;
}

// "0 Stereo, 1 Mono, ...": the values by their index.
std::string JoinedValues(const std::vector<std::string>& texts)
{
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i)
        joined += (i ? ", " : "") + std::to_string(i) + " " + texts[i];
    return joined;
}

std::string LayoutTags(AudioUnit unit, AudioUnitScope scope)
{
    UInt32 size = 0;
    if (AudioUnitGetPropertyInfo(unit, kAudioUnitProperty_SupportedChannelLayoutTags, scope, 0, &size, nullptr) !=
            noErr ||
        size < sizeof(AudioChannelLayoutTag))
        return "none";
    std::vector<AudioChannelLayoutTag> tags(size / sizeof(AudioChannelLayoutTag));
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_SupportedChannelLayoutTags, scope, 0, tags.data(), &size) !=
        noErr)
        return "none";
    std::string text;
    for (std::size_t i = 0; i < size / sizeof(AudioChannelLayoutTag); ++i)
        text += (i ? " " : "") + std::to_string(tags[i]);
    return text;
}

// Reads one output curve at the x values (none: only its name and axis).
bool ReadCurve(AudioUnit unit, UInt32 index, const std::vector<double>& x, std::vector<double>& values,
               std::string& name, double& xMin, double& xMax, OSStatus& status)
{
    AudioUnitOutputCurve request{};
    values.assign(x.size(), 0.0);
    request.inNumberPoints = static_cast<UInt32>(x.size());
    request.inX = x.empty() ? nullptr : x.data();
    request.outValues = x.empty() ? nullptr : values.data();
    UInt32 size = sizeof(request);
    status = AudioUnitGetProperty(unit, kAudioUnitProperty_OutputCurve, kAudioUnitScope_Global, index, &request,
                                  &size);
    if (status != noErr)
        return false;
    name = Text(request.outName);
    if (request.outName)
        CFRelease(request.outName);
    xMin = request.outXMinimum;
    xMax = request.outXMaximum;
    return true;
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
        for (int n = 2; used.count(name); ++n)
            name = stem + "-" + std::to_string(n);
        used.insert(name);
        paths.push_back(folder + "/" + name + suffix);
    }
    return paths;
}

} // namespace

CSession::CSession(const SOptions& options) : mOptions(options) {}

CSession::~CSession()
{
    if (mListener)
        AUListenerDispose(mListener);
    for (auto& track : mTracks)
    {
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

void CSession::Warn(const std::string& text) const
{
    ClearProgress();
    std::fprintf(stderr, "auhost: warning: %s\n", text.c_str());
}

int CSession::Run()
{
    ReadTracks();
    CheckOptions();
    if (mOptions.editor.track != 0)
        SetEditorScale(mOptions.editorScale);
    const AudioComponent component = FindComponent();
    if (AUEventListenerCreate(OnEvent, this, CFRunLoopGetMain(), kCFRunLoopDefaultMode, 0.05f, 0.0f, &mListener) !=
        noErr)
        mListener = nullptr;
    for (auto& track : mTracks)
        OpenTrack(*track, component);
    for (auto& track : mTracks)
        Prepare(*track);
    if (!mOptions.listParams.empty() || !mOptions.listPresets.empty())
    {
        for (unsigned n : mOptions.listParams)
            ListParameters(*mTracks[n - 1]);
        for (unsigned n : mOptions.listPresets)
            ListPresets(*mTracks[n - 1]);
        return kExitSuccess;
    }
    if (!mOptions.outputDir.empty())
        for (std::size_t i = 0; i < mTracks.size(); ++i)
            mTracks[i]->output = std::make_unique<CAudioWriter>(mOutputPaths[i], mRate, mTracks[i]->channels);
    if (mOptions.editorWindow != 0)
        return RunEditorWindow();
    Render();
    CheckAfterRender();
    if (mOptions.editor.track != 0)
    {
        STrack& track = *mTracks[mOptions.editor.track - 1];
        mEditorPicture = EditorPicture(track.unit, track.Name());
    }
    WriteResults();
    if (mOptions.spectraDir.empty() && mOptions.outputDir.empty() && mOptions.saveStates.empty() &&
        mOptions.editor.track == 0)
        std::fprintf(stderr, "auhost: rendered %zu track(s) and wrote nothing (no --spectra, --write-output, "
                             "--save-state or --editor)\n",
                     mTracks.size());
    return kExitSuccess;
}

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
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
    Say("showing the editor of " + shown.Name() + " until its window is closed");
    try
    {
        Render();
    }
    catch (...)
    {
        CFRunLoopTimerInvalidate(timer);
        CFRelease(timer);
        throw;
    }
    CFRunLoopTimerInvalidate(timer);
    CFRelease(timer);
    return kExitSuccess;
}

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
    if (mOptions.editor.track != 0)
        check("--editor", mOptions.editor.track);
    if (mOptions.editorWindow != 0)
        check("--editor-window", mOptions.editorWindow);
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

void CSession::OpenTrack(STrack& track, AudioComponent component)
{
    OSStatus status = AudioComponentInstanceNew(component, &track.unit);
    if (status != noErr)
    {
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
    if (status == kAudioUnitErr_FormatNotSupported && fileChannels == 1 && track.channels == 2 &&
        SetFormats(track, 1) == noErr)
        status = AudioUnitInitialize(track.unit);
    if (status != noErr)
        PlugInFailed(track.Name() + ": the plug-in failed to initialise", status);
    track.initialized = true;
    const UInt32 offline = mOptions.offline ? 1 : 0;
    status = AudioUnitSetProperty(track.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline,
                                  sizeof(offline));
    if (status != noErr && mOptions.offline)
        Warn(track.Name() + ": the plug-in does not take offline rendering (status " + std::to_string(status) +
             "): it may drop input");
    UInt32 size = 0;
    Boolean writable = false;
    track.analysis = AudioUnitGetPropertyInfo(track.unit, kAudioUnitProperty_InputAnalysis, kAudioUnitScope_Global,
                                              0, &size, &writable) == noErr &&
                     size == sizeof(AudioUnitInputAnalysis);
    track.parameters = ReadParameters(track.unit);
    if (mListener)
    {
        AudioUnitEvent event{};
        event.mEventType = kAudioUnitEvent_ParameterValueChange;
        event.mArgument.mParameter = {track.unit, 0xFFFFFFFFu, kAudioUnitScope_Global, 0};
        AUEventListenerAddEventType(mListener, &track, &event);
        event.mEventType = kAudioUnitEvent_PropertyChange;
        event.mArgument.mProperty = {track.unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0};
        AUEventListenerAddEventType(mListener, &track, &event);
    }
    track.inputBlock.assign(track.channels, std::vector<float>(mOptions.block));
    track.outputBlock.assign(track.channels, std::vector<float>(mOptions.block));
    track.outputList.assign(AudioBufferListSize(static_cast<UInt32>(track.channels)), 0);
    const long long declared = track.reader->DeclaredFrames();
    Say("opened " + track.Name() + ": " + std::to_string(track.fileChannels) + " channel(s)" +
        (track.fileChannels != track.channels ? " fed to " + std::to_string(track.channels) + " inputs" : "") + ", " +
        (declared >= 0 ? std::to_string(declared) : std::string("an unknown number of")) + " frames at " +
        Number(mRate) + " Hz");
}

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
    std::stable_sort(track.events.begin(), track.events.end(),
                     [](const SEvent& a, const SEvent& b) { return a.frame < b.frame; });

    for (const SParameter& p : track.parameters)
        track.parametersText += (track.parametersText.empty() ? "" : ", ") + p.name + "=" + ValueText(track.unit, p.id);

    if (!mOptions.spectraDir.empty() && mOptions.listParams.empty() && mOptions.listPresets.empty())
    {
        std::vector<double> values;
        std::string name;
        OSStatus status = noErr;
        if (!ReadCurve(track.unit, 0, {}, values, name, track.xMin, track.xMax, status))
            PlugInFailed(track.Name() + ": the plug-in shows no output curves (property " +
                             std::to_string(kAudioUnitProperty_OutputCurve) + ")",
                         status);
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
        const bool logarithmic = track.xMin > 0.0 && track.xMax > track.xMin;
        for (UInt32 i = 0; i < n; ++i)
        {
            const double t = static_cast<double>(i) / static_cast<double>(n - 1);
            track.frequencies.push_back(logarithmic ? track.xMin * std::pow(track.xMax / track.xMin, t)
                                                    : track.xMin + (track.xMax - track.xMin) * t);
        }
        if (n > 0)
        {
            track.frequencies.front() = track.xMin;
            track.frequencies.back() = track.xMax;
        }
    }
}

std::string CSession::ClampedValue(STrack& track, const SParameter& parameter, const std::string& value)
{
    double number = 0.0;
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), number);
    if (parsed.ec != std::errc() || !std::isfinite(number))
        return value;
    const std::string rest(parsed.ptr, value.data() + value.size());
    if (!rest.empty() && rest[0] != ' ')
        return value;
    const std::string lowText = ValueTextOf(track.unit, parameter, parameter.info.minValue);
    const std::string highText = ValueTextOf(track.unit, parameter, parameter.info.maxValue);
    double low = 0.0;
    double high = 0.0;
    if (!LeadingNumber(lowText, low) || !LeadingNumber(highText, high) || low > high)
    {
        // An enumeration: the number is an index into its values.
        const std::vector<std::string> texts = IndexedTexts(track.unit, parameter);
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
            if (!LeadingNumber(ValueTextOf(track.unit, p, values[i]), precision) || precision < 0.0 ||
                precision > 26.0)
                return "";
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
            if (unit.empty() && space != std::string::npos && LeadingNumber(high.substr(0, space), number))
                unit = high.substr(space + 1);
            if (unit.empty())
                unit = "-";
        }
        const std::string note = ParameterNote(track, p);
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
    for (std::size_t i = 0; i < presets.size(); ++i)
        std::printf("%d\t%s\n", static_cast<int>(presets[i].presetNumber), names[i].c_str());
}

void CSession::Fail(const CFailure& failure)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mFailure)
        mFailure = failure;
    mAbort = true;
    mSnapshotDue = false;
    mCondition.notify_all();
    SignalMainThread();
}

void CSession::ShowProgress(Clock::time_point start, bool force)
{
    if (!mProgress)
        return;
    const Clock::time_point now = Clock::now();
    if (!force && now - mLastProgress < std::chrono::milliseconds(250))
        return;
    mLastProgress = now;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    const double seconds = static_cast<double>(mRendered.load(std::memory_order_relaxed)) / mRate;
    char line[160];
    if (mTotalFrames > 0)
        std::snprintf(line, sizeof(line), "\rauhost: %3.0f%%  %.1f s elapsed  %.1fx real time",
                      100.0 * static_cast<double>(mRendered.load(std::memory_order_relaxed)) /
                          static_cast<double>(mTotalFrames),
                      elapsed, elapsed > 0.0 ? seconds / elapsed : 0.0);
    else
        std::snprintf(line, sizeof(line), "\rauhost: %.1f s of audio  %.1f s elapsed  %.1fx real time", seconds,
                      elapsed, elapsed > 0.0 ? seconds / elapsed : 0.0);
    std::fputs(line, stderr);
    std::fflush(stderr);
    mProgressShown = true;
}

void CSession::ClearProgress() const
{
    if (mProgressShown)
    {
        std::fputs("\r\033[K", stderr);
        mProgressShown = false;
    }
}

void CSession::Render()
{
    const Clock::time_point start = Clock::now();
    mProgress = isatty(STDERR_FILENO) != 0;
    mTotalFrames = 0;
    for (auto& track : mTracks)
    {
        const long long declared = track->reader->DeclaredFrames();
        if (declared < 0)
        {
            mTotalFrames = 0;
            break;
        }
        mTotalFrames = std::max(mTotalFrames, declared);
    }
    if (!mOptions.offline && mOptions.speed == 0.0)
        Warn("--speed 0 renders live without pacing: the analyser drops input it cannot keep up with");
    // The main thread sleeps on its run loop: the render thread fires the signal timer (which
    // stops the loop) when it needs the main thread, and the progress line has a timer of its
    // own; nothing polls.
    CFRunLoopTimerContext signalContext{};
    mSignalTimer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + kNeverSeconds, kNeverSeconds, 0, 0,
                                        &CSession::OnSignalTimer, &signalContext);
    CFRunLoopAddTimer(CFRunLoopGetMain(), mSignalTimer, kCFRunLoopDefaultMode);
    struct SProgressContext
    {
        CSession* pSession;
        Clock::time_point start;
    } progress{this, start};
    CFRunLoopTimerContext progressContext{};
    progressContext.info = &progress;
    CFRunLoopTimerRef progressTimer = nullptr;
    if (mProgress)
    {
        progressTimer = CFRunLoopTimerCreate(
            nullptr, CFAbsoluteTimeGetCurrent() + kProgressSeconds, kProgressSeconds, 0, 0,
            [](CFRunLoopTimerRef, void* info) {
                auto* pProgress = static_cast<SProgressContext*>(info);
                pProgress->pSession->ShowProgress(pProgress->start, true);
            },
            &progressContext);
        CFRunLoopAddTimer(CFRunLoopGetMain(), progressTimer, kCFRunLoopDefaultMode);
    }
    std::thread render([this] { RenderThread(); });
    for (;;)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mSnapshotDue)
        {
            const double seconds = mSnapshotTime;
            lock.unlock();
            try
            {
                TakeSnapshot(seconds);
            }
            catch (const CFailure& failure)
            {
                Fail(failure);
                continue;
            }
            lock.lock();
            mSnapshotDue = false;
            mCondition.notify_all();
        }
        else if (mRenderDone)
            break;
        else
        {
            lock.unlock();
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, kNeverSeconds, false);
        }
    }
    render.join();
    if (progressTimer)
    {
        CFRunLoopTimerInvalidate(progressTimer);
        CFRelease(progressTimer);
    }
    CFRunLoopTimerInvalidate(mSignalTimer);
    CFRelease(mSignalTimer);
    mSignalTimer = nullptr;
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false);
    if (mFailure)
    {
        ClearProgress();
        throw *mFailure;
    }
    ShowProgress(start, true);
    ClearProgress();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::size_t frames = 0;
    for (auto& track : mTracks)
        frames = std::max(frames, track->Frames());
    // What the whole host cost: CPU time of every thread, and the peak resident memory.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double processCPU = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    char line[256];
    std::snprintf(line, sizeof(line),
                  "rendered %.3f s of audio in %.3f s wall time; render thread CPU time %.3f s; process CPU time "
                  "%.3f s; peak memory %.1f MB",
                  static_cast<double>(frames) / mRate, wall, mRenderCPUSeconds, processCPU,
                  static_cast<double>(usage.ru_maxrss) / 1024.0);
    Say(line);
}

void CSession::RenderThread()
{
    const double cpuStart = ThreadCPUSeconds();
    try
    {
        const Clock::time_point start = Clock::now();
        auto pace = [&](std::size_t frames) {
            if (!mOptions.offline && mOptions.speed > 0.0)
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                static_cast<double>(frames) / mRate / mOptions.speed)));
        };
        double nextSnapshot = mOptions.snapshotEvery;
        std::size_t position = 0;
        while (!mAbort)
        {
            std::size_t frames = 0;
            bool more = false;
            for (auto& track : mTracks)
            {
                if (track->ended)
                    continue;
                track->blockFrames = track->reader->Read(track->inputBlock, mOptions.block);
                for (std::size_t c = 0; c < track->fileChannels; ++c)
                    for (std::size_t f = 0; f < track->blockFrames; ++f)
                        track->peak = std::max(track->peak, std::fabs(track->inputBlock[c][f]));
                // A mono file feeds both inputs.
                for (std::size_t c = track->fileChannels; c < track->channels; ++c)
                    std::copy_n(track->inputBlock[0].begin(), track->blockFrames, track->inputBlock[c].begin());
                if (track->blockFrames > 0)
                    RenderBlock(*track, track->blockFrames);
                track->ended = track->reader->AtEnd();
                frames = std::max(frames, track->blockFrames);
                more = more || !track->ended;
            }
            if (frames == 0)
                break;
            position += frames;
            mRendered.store(static_cast<long long>(position), std::memory_order_relaxed);
            pace(position);
            const double seconds = static_cast<double>(position) / mRate;
            if (nextSnapshot > 0.0 && more && seconds >= nextSnapshot)
            {
                if (!RequestSnapshot(seconds))
                    break;
                while (nextSnapshot <= seconds)
                    nextSnapshot += mOptions.snapshotEvery;
            }
            if (!more)
                break;
        }
        // A live render switches to offline rendering at the end: the analysis of what is
        // queued completes and is published, with no padding rendered after the input.
        if (!mAbort && !mOptions.offline)
        {
            const UInt32 offline = 1;
            for (auto& track : mTracks)
                AudioUnitSetProperty(track->unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0,
                                     &offline, sizeof(offline));
        }
        if (!mAbort && !mOptions.spectraDir.empty())
            RequestSnapshot(static_cast<double>(position) / mRate);
    }
    catch (const CFailure& failure)
    {
        Fail(failure);
    }
    mRenderCPUSeconds = ThreadCPUSeconds() - cpuStart;
    std::lock_guard<std::mutex> lock(mMutex);
    mRenderDone = true;
    mCondition.notify_all();
    SignalMainThread();
}

void CSession::SignalMainThread()
{
    // A fire date in the past makes the timer fire at the loop's next pass, whether the loop
    // is waiting now or about to run: the signal is never lost.
    if (mSignalTimer)
        CFRunLoopTimerSetNextFireDate(mSignalTimer, CFAbsoluteTimeGetCurrent());
}

void CSession::OnSignalTimer(CFRunLoopTimerRef, void*)
{
    CFRunLoopStop(CFRunLoopGetCurrent());
}

void CSession::RenderBlock(STrack& track, std::size_t frames)
{
    const std::size_t end = track.position + frames;
    for (; track.nextEvent < track.events.size() && track.events[track.nextEvent].frame < end; ++track.nextEvent)
    {
        const SEvent& event = track.events[track.nextEvent];
        const auto offset = static_cast<UInt32>(event.frame > track.position ? event.frame - track.position : 0);
        const OSStatus status =
            event.midi ? MusicDeviceMIDIEvent(track.unit, event.bytes[0], event.bytes[1],
                                              event.bytes.size() > 2 ? event.bytes[2] : 0, offset)
                       : AudioUnitSetParameter(track.unit, event.parameter, kAudioUnitScope_Global, 0, event.value, 0);
        if (status != noErr)
            PlugInFailed(track.Name() + ": the plug-in failed to take " + event.what, status);
    }
    auto* list = reinterpret_cast<AudioBufferList*>(track.outputList.data());
    list->mNumberBuffers = static_cast<UInt32>(track.outputBlock.size());
    for (UInt32 c = 0; c < list->mNumberBuffers; ++c)
        list->mBuffers[c] = {1, static_cast<UInt32>(frames * sizeof(float)), track.outputBlock[c].data()};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp stamp{};
    stamp.mSampleTime = static_cast<Float64>(track.position);
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    const OSStatus status = AudioUnitRender(track.unit, &flags, &stamp, 0, static_cast<UInt32>(frames), list);
    track.started = true;
    if (status != noErr)
    {
        char at[32];
        std::snprintf(at, sizeof(at), "%.3f", static_cast<double>(track.position) / mRate);
        PlugInFailed(track.Name() + ": the plug-in failed to render at " + at + " s", status);
    }
    if (track.output)
    {
        std::vector<const float*> channels;
        for (UInt32 c = 0; c < list->mNumberBuffers; ++c)
            channels.push_back(static_cast<const float*>(list->mBuffers[c].mData));
        track.output->Write(channels, frames);
    }
    track.position = end;
    // Timed events may change the FFT size: the report after each block tells it.
    if (track.analysis && !track.events.empty() && !mOptions.spectraDir.empty())
        NoteFrameLength(track, ReadAnalysis(track).outFrameLength);
}

bool CSession::RequestSnapshot(double seconds)
{
    if (mOptions.spectraDir.empty())
        return true;
    std::unique_lock<std::mutex> lock(mMutex);
    mSnapshotTime = seconds;
    mSnapshotDue = true;
    mCondition.notify_all();
    SignalMainThread();
    mCondition.wait(lock, [this] { return !mSnapshotDue; });
    return !mAbort;
}

void CSession::TakeSnapshot(double seconds)
{
    for (auto& pTrack : mTracks)
    {
        STrack& track = *pTrack;
        SSnapshot snapshot;
        snapshot.seconds = seconds;
        // The bins: the analyser's own grid, the points' intervals are reduced over.
        std::vector<double> bins;
        if (track.analysis)
        {
            track.report = ReadAnalysis(track);
            if (mOptions.points == 0 || track.report.outBinCount > 1)
                for (UInt32 i = 0; i < track.report.outBinCount; ++i)
                    bins.push_back(static_cast<double>(i) * track.report.outBinSpacing);
        }
        snapshot.frequencies = mOptions.points == 0 ? bins : track.frequencies;
        // Each point's interval runs from the geometric middles to its neighbours.
        std::vector<double> x = snapshot.frequencies;
        const std::size_t points = x.size();
        if (mOptions.points > 0)
            x.insert(x.end(), bins.begin(), bins.end());
        std::vector<double> values;
        for (UInt32 curve = 0; curve < track.curveNames.size(); ++curve)
        {
            std::string name;
            double xMin = 0.0;
            double xMax = 0.0;
            OSStatus status = noErr;
            if (!ReadCurve(track.unit, curve, x, values, name, xMin, xMax, status))
                PlugInFailed(track.Name() + ": the plug-in failed to give output curve " + std::to_string(curve),
                             status);
            track.curveNames[curve] = name;
            std::vector<double> reduced(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(points));
            if (mOptions.points > 0 && !bins.empty())
            {
                const std::vector<double>& f = snapshot.frequencies;
                std::size_t b = 0;
                for (std::size_t i = 0; i < points; ++i)
                {
                    const double low = i == 0 ? f[0] : std::sqrt(f[i - 1] * f[i]);
                    const double high = i + 1 == points ? f[i] : std::sqrt(f[i] * f[i + 1]);
                    while (b < bins.size() && bins[b] < low)
                        ++b;
                    for (std::size_t k = b; k < bins.size() && (bins[k] < high || (i + 1 == points && bins[k] <= high));
                         ++k)
                        reduced[i] = std::max(reduced[i], values[points + k]);
                }
            }
            snapshot.values.push_back(std::move(reduced));
        }
        if (mOptions.rowsLayout && !track.snapshots.empty() &&
            track.snapshots.front().frequencies != snapshot.frequencies)
            Bad("--points bins: " + track.Name() + ": the analyser's bins changed at " + Number(seconds) +
                " s; --csv-layout rows needs one grid (the default layout takes it)");
        track.snapshots.push_back(std::move(snapshot));
    }
}

void CSession::NoteFrameLength(STrack& track, UInt32 length)
{
    if (length > 0 && (track.frameLengths.empty() || track.frameLengths.back() != length))
        track.frameLengths.push_back(length);
}

bool CSession::IsBypassed(const STrack& track) const
{
    UInt32 bypass = 0;
    UInt32 size = sizeof(bypass);
    if (AudioUnitGetProperty(track.unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &bypass,
                             &size) == noErr)
        return bypass != 0;
    for (const SParameter& p : track.parameters)
    {
        AudioUnitParameterValue value = 0.0f;
        if (p.name == "Bypass" &&
            AudioUnitGetParameter(track.unit, p.id, kAudioUnitScope_Global, 0, &value) == noErr)
            return value > 0.5f;
    }
    return false;
}

AudioUnitInputAnalysis CSession::ReadAnalysis(STrack& track)
{
    AudioUnitInputAnalysis report{};
    UInt32 size = sizeof(report);
    if (AudioUnitGetProperty(track.unit, kAudioUnitProperty_InputAnalysis, kAudioUnitScope_Global, 0, &report,
                             &size) != noErr)
        return AudioUnitInputAnalysis{};
    return report;
}

void CSession::CheckAfterRender()
{
    for (auto& pTrack : mTracks)
    {
        STrack& track = *pTrack;
        if (track.Frames() == 0)
            Bad("track file " + track.path + ": no frames");
        for (const SEvent& event : track.events)
            if (event.frame >= track.Frames())
                Bad("track " + std::to_string(track.number) + ": " + event.what + " at " +
                    Number(static_cast<double>(event.frame) / mRate) + " s lies beyond the track's " +
                    Number(static_cast<double>(track.Frames()) / mRate) + " s");
        if (!track.analysis)
            continue;
        track.report = ReadAnalysis(track);
        NoteFrameLength(track, track.report.outFrameLength);
        if (track.report.outNonFiniteSamples > 0)
            Warn(track.Name() + ": " + std::to_string(track.report.outNonFiniteSamples) +
                 " non-finite input sample(s) (NaN or infinity) analysed as 0");
    }
    for (auto& pTrack : mTracks)
    {
        const STrack& track = *pTrack;
        // Silence is skipped, not transformed: a file at least one frame long was analysed
        // unless everything was dropped, the plug-in was bypassed or the input was silent.
        const bool shorter = track.Frames() < track.report.outFrameLength;
        if (!track.analysis || mOptions.spectraDir.empty() || (!shorter && track.report.outCompletedFrames > 0))
            continue;
        std::string why;
        if (shorter)
            why = "its " + std::to_string(track.Frames()) + " frames are fewer than the analyser's frame of " +
                  std::to_string(track.report.outFrameLength) + " samples";
        else if (track.report.outDroppedBlocks > 0)
            why = "every block was dropped by the live render";
        else if (IsBypassed(track))
            why = "the plug-in is bypassed (Bypass=On)";
        else if (track.peak == 0.0f)
            why = "the input is digital silence (every sample is 0)";
        else
            why = "the input is silent (no sample above " + Number(static_cast<double>(track.peak)) +
                  " in magnitude, which the plug-in skips as silence)";
        throw CFailure(kExitNothingAnalysed, track.Name() + ": nothing analysed: " + why + "; no spectra written");
    }
    for (auto& pTrack : mTracks)
    {
        const STrack& track = *pTrack;
        if (!track.analysis || track.report.outDroppedBlocks == 0)
            continue;
        auto seconds = [this](double frames) { return Number(std::round(frames / mRate * 1000.0) / 1000.0); };
        const UInt32 queue = track.report.outQueueFrames;
        throw CFailure(kExitInputLost,
                       track.Name() + ": input lost: the analyser dropped " +
                           std::to_string(track.report.outDroppedBlocks) + " block(s), " +
                           std::to_string(track.report.outDroppedFrames) + " frames (" +
                           seconds(static_cast<double>(track.report.outDroppedFrames)) + " s) of " +
                           std::to_string(mOptions.block) + "-frame blocks: its worker came later than its queue of " +
                           std::to_string(queue) + " frames (" + seconds(static_cast<double>(queue)) +
                           " s) lasts; render offline (without --speed) for exact spectra; no files written");
    }
}

// The columns' meaning in the stereo mode, from the plug-in's "Stereo Mode" value text.
std::string CSession::StereoMeaning(const STrack& track, std::vector<std::pair<std::string, std::string>>& roles)
{
    std::string mode;
    for (const SParameter& p : track.parameters)
        if (p.name == "Stereo Mode")
            mode = ValueText(track.unit, p.id);
    std::string one;
    std::string two;
    if (mode == "Stereo")
    {
        one = "left";
        two = "right";
    }
    else if (mode == "Mono")
    {
        one = "mono (L+R)/2";
        two = "unused";
    }
    else if (mode == "Mid-Side")
    {
        one = "mid (L+R)/2";
        two = "side (R-L)/2";
    }
    else
        return "";
    roles = {{"(1)", one}, {"(2)", two}, {"(Avg)", "dB average of " + one + " and " + two},
             {"(Max)", "max of " + one + " and " + two}};
    return mode + ": (1) is " + one + ", (2) " + two + ", (Avg) the average in dB of (1) and (2), (Max) their maximum" +
           (track.fileChannels == 1 && track.channels == 2 ? " (a mono file: left and right are the same)" : "");
}

std::string CSession::Cell(const STrack& track, double frequency, double value) const
{
    // An analyser measures nothing above half the sample rate.
    return track.analysis && frequency > mRate / 2.0 ? std::string() : Number(value);
}

std::string CSession::SpectraCSV(STrack& track)
{
    std::string csv;
    if (mOptions.rowsLayout)
    {
        csv = "time_s,curve";
        const std::vector<double> none;
        const std::vector<double>& f = track.snapshots.empty() ? none : track.snapshots.front().frequencies;
        for (double frequency : f)
            AppendField(csv, Number(frequency));
        csv += "\n";
        for (const SSnapshot& snapshot : track.snapshots)
            for (std::size_t c = 0; c < snapshot.values.size(); ++c)
            {
                std::string row = Number(snapshot.seconds) + "," + CSVField(track.curveNames[c]);
                for (std::size_t i = 0; i < snapshot.values[c].size(); ++i)
                    AppendField(row, Cell(track, snapshot.frequencies[i], snapshot.values[c][i]));
                csv += row + "\n";
            }
        return csv;
    }
    std::vector<std::pair<std::string, std::string>> roles;
    const std::string stereo = StereoMeaning(track, roles);
    const AudioUnitInputAnalysis& r = track.report;
    csv += "# auhost " + std::string(kHostVersion) + " spectra of " + track.path + "\n";
    csv += "# input: " + Number(mRate) + " Hz, " + std::to_string(track.fileChannels) + " channel(s)" +
           (track.fileChannels != track.channels ? " fed to both inputs" : "") + ", " + std::to_string(track.Frames()) +
           " frames (" + Number(static_cast<double>(track.Frames()) / mRate) + " s)\n";
    csv += "# rendering: " +
           (mOptions.offline ? std::string("offline, no input lost")
                             : "live at speed " + Number(mOptions.speed) + ", no input lost") +
           ", " + std::to_string(mOptions.block) + "-frame blocks\n";
    if (track.analysis)
    {
        const UInt32 f = std::max<UInt32>(r.outFramesInFlight, 1);
        std::string sizes;
        for (UInt32 size : track.frameLengths)
            if (size != r.outFrameLength)
                sizes += std::to_string(size) + ", then ";
        csv += "# analyser: FFT size " + sizes + std::to_string(r.outFrameLength) +
               (sizes.empty() ? "" : " (Precision changed while rendering; the last size holds at the end)") + ", " +
               std::to_string(f) +
               " frame(s) in flight (overlap " + Number(std::round(1000.0 * (1.0 - 1.0 / f)) / 10.0) + "%), " +
               std::to_string(r.outCompletedFrames) + " frames analysed, bins " + Number(r.outBinSpacing) +
               " Hz apart\n";
    }
    if (!stereo.empty())
        csv += "# stereo mode: " + stereo + "\n";
    csv += "# parameters: " + track.parametersText + "\n";
    for (const SSet& set : mOptions.sets)
        if (set.track == track.number && set.time.timed)
            csv += "# timed: " + set.parameter + "=" + set.value + " at " + Number(set.time.seconds) + " s\n";
    if (track.snapshots.size() == 1)
        csv += "# snapshot: at " + Number(track.snapshots.back().seconds) + " s, after the last input sample\n";
    else
        csv += "# snapshots: " + std::to_string(track.snapshots.size()) + ", every " + Number(mOptions.snapshotEvery) +
               " s (each at the end of the first block that reaches it) and the final one after the last input "
               "sample; time_s is the block boundary each was taken at\n";
    if (mOptions.points == 0)
        csv += "# frequencies: the analyser's bins, i x " + Number(r.outBinSpacing) + " Hz\n";
    else
        csv += "# frequencies: " + std::to_string(mOptions.points) + " points log-spaced from " + Number(track.xMin) +
               " to " + Number(track.xMax) +
               " Hz; each point is labelled by its centre and holds the largest value over its interval (from the "
               "geometric middles to its neighbours), so a tone reads at the point nearest to it\n";
    if (track.analysis && track.xMax > mRate / 2.0)
        csv += "# above half the sample rate (" + Number(mRate / 2.0) +
               " Hz) the cells are empty: nothing is measured there\n";
    if (track.analysis)
        csv += "# levels: dB of power; a sine of peak amplitude A (L = 20 log10 A dBFS) centred on a bin reads "
               "L - 6.02 dB (Hann window, power scaled by 4/N^2), up to 1.42 dB less between two bins\n";
    else
        csv += "# levels: as the plug-in gives them\n";
    csv += "# host: auhost " + std::string(kHostVersion) + "\n";
    csv += mOptions.snapshotEvery > 0.0 ? "time_s,frequency_hz" : "frequency_hz";
    for (const std::string& name : track.curveNames)
    {
        std::string column = name;
        for (const auto& [suffix, role] : roles)
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                column += " " + role;
        AppendField(csv, CSVField(column));
    }
    csv += "\n";
    for (const SSnapshot& snapshot : track.snapshots)
        for (std::size_t i = 0; i < snapshot.frequencies.size(); ++i)
        {
            std::string row = mOptions.snapshotEvery > 0.0 ? Number(snapshot.seconds) + "," : "";
            row += Number(snapshot.frequencies[i]);
            for (const std::vector<double>& values : snapshot.values)
                AppendField(row, Cell(track, snapshot.frequencies[i], values[i]));
            csv += row + "\n";
        }
    return csv;
}

void CSession::WriteResults()
{
    // Everything but the rendered outputs is made in memory first, so a failure leaves no
    // file written.
    std::vector<std::pair<std::string, std::string>> files;
    for (const STrackText& state : mOptions.saveStates)
    {
        STrack& track = *mTracks[state.track - 1];
        CFPropertyListRef list = nullptr;
        UInt32 size = sizeof(list);
        const OSStatus status = AudioUnitGetProperty(track.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global,
                                                     0, &list, &size);
        if (status != noErr || !list)
            PlugInFailed(track.Name() + ": the plug-in failed to save its state", status);
        CFDataRef data = CFPropertyListCreateData(nullptr, list, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
        CFRelease(list);
        if (!data)
            PlugInFailed(track.Name() + ": the plug-in's state is not a property list", kAudioUnitErr_InvalidPropertyValue);
        files.emplace_back(state.text, std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                                   static_cast<std::size_t>(CFDataGetLength(data))));
        CFRelease(data);
    }
    if (!mOptions.spectraDir.empty())
        for (std::size_t i = 0; i < mTracks.size(); ++i)
            files.emplace_back(mSpectraPaths[i], SpectraCSV(*mTracks[i]));
    if (mOptions.editor.track != 0)
        files.emplace_back(mOptions.editor.text, mEditorPicture);
    for (const auto& [path, bytes] : files)
    {
        WriteFile(path, bytes);
        Say("wrote " + path);
    }
    for (auto& track : mTracks)
        if (track->output)
        {
            track->output->Commit();
            Say("wrote " + track->output->Path());
        }
}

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
