#include "Session.h"

#include "VantryExt/AUPlugin/AUOutputCurveProperty.h"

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

// After the input: the wall time the host waits for the analyser and the silence it
// renders meanwhile so that the plug-in can publish what it analysed.
constexpr double kSettleSeconds = 0.2;
constexpr double kSilenceSeconds = 0.05;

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

struct SParameter
{
    AudioUnitParameterID id = 0;
    std::string name;
    AudioUnitParameterInfo info{};
};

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

struct STrack
{
    unsigned number = 0;
    std::string path;
    SAudio input;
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
    std::vector<std::vector<float>> inputBlock;
    std::vector<std::vector<float>> outputBlock;
    std::vector<unsigned char> outputList;
    SAudio output;
    bool keepOutput = false;
    // Spectra: the curves' names at the last snapshot, the frequencies, and the rows.
    std::vector<double> frequencies;
    UInt32 curves = 0;
    std::string csv;

    std::string Name() const { return "track " + std::to_string(number) + " (" + path + ")"; }
    std::size_t Frames() const { return input.Frames(); }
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
        }
        auto* out = static_cast<float*>(buffer.mData);
        const UInt32 count = std::min<UInt32>(frames * buffer.mNumberChannels,
                                              buffer.mDataByteSize / static_cast<UInt32>(sizeof(float)));
        for (UInt32 i = 0; i < count; ++i)
        {
            const std::size_t frame = track.position + i / std::max<UInt32>(buffer.mNumberChannels, 1);
            const std::size_t channel = buffer.mNumberChannels > 1 ? i % buffer.mNumberChannels : b;
            out[i] = channel < track.input.channels.size() && frame < track.Frames()
                         ? track.input.channels[channel][frame]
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

int CSession::Run()
{
    ReadTracks();
    CheckOptions();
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
    Render();
    WriteResults();
    return kExitSuccess;
}

void CSession::ReadTracks()
{
    for (std::size_t i = 0; i < mOptions.tracks.size(); ++i)
    {
        auto track = std::make_unique<STrack>();
        track->number = static_cast<unsigned>(i + 1);
        track->path = mOptions.tracks[i];
        track->input = ReadAudio(track->path);
        if (mRate == 0.0)
            mRate = mOptions.rate > 0.0 ? mOptions.rate : track->input.rate;
        if (track->input.rate != mRate)
            Bad(track->Name() + ": sample rate " + Number(track->input.rate) + " Hz differs from the session's " +
                Number(mRate) + " Hz");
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
    for (const STrackText& state : mOptions.loadStates)
        (void)ReadFileBytes(state.text, "--load-state: state file");
    if (!mOptions.spectraDir.empty())
        CheckWritableFolder("--spectra", mOptions.spectraDir);
    if (!mOptions.outputDir.empty())
        CheckWritableFolder("--write-output", mOptions.outputDir);
    for (const STrackText& state : mOptions.saveStates)
    {
        const std::string folder = std::filesystem::path(state.text).parent_path().string();
        CheckWritableFolder("--save-state", folder.empty() ? "." : folder);
    }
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

void CSession::OpenTrack(STrack& track, AudioComponent component)
{
    OSStatus status = AudioComponentInstanceNew(component, &track.unit);
    if (status != noErr)
    {
        track.unit = nullptr;
        PlugInFailed(track.Name() + ": the plug-in failed to open", status);
    }
    const auto channels = static_cast<UInt32>(track.input.channels.size());
    const AudioStreamBasicDescription format = FloatFormat(mRate, channels);
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
    {
        status = AudioUnitSetProperty(track.unit, kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof(format));
        if (status != noErr)
            PlugInFailed(track.Name() + ": the plug-in refused the " +
                             (scope == kAudioUnitScope_Input ? "input" : "output") + " format (" +
                             std::to_string(channels) + " channels of float at " + Number(mRate) + " Hz)",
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
    if (status != noErr)
        PlugInFailed(track.Name() + ": the plug-in failed to initialise", status);
    track.initialized = true;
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
    track.inputBlock.assign(channels, std::vector<float>(mOptions.block));
    track.outputBlock.assign(channels, std::vector<float>(mOptions.block));
    track.outputList.assign(AudioBufferListSize(channels), 0);
    Say("opened " + track.Name() + ": " + std::to_string(channels) + " channel(s), " +
        std::to_string(track.Frames()) + " frames at " + Number(mRate) + " Hz");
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
    auto frameOf = [&](const STime& time, const std::string& what) -> std::size_t {
        if (!time.timed)
            return 0;
        const double frame = std::round(time.seconds * mRate);
        if (frame >= static_cast<double>(track.Frames()))
            Bad(prefix + what + " at " + Number(time.seconds) + " s lies beyond the track's " +
                Number(static_cast<double>(track.Frames()) / mRate) + " s");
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
        CFStringRef text = MakeString(set.value);
        AudioUnitParameterValueFromString request{parameter->id, text, 0.0f};
        UInt32 size = sizeof(request);
        const OSStatus status = AudioUnitGetProperty(track.unit, kAudioUnitProperty_ParameterValueFromString,
                                                     kAudioUnitScope_Global, 0, &request, &size);
        CFRelease(text);
        if (status != noErr)
            Bad("--set: " + prefix + "parameter \"" + parameter->name + "\" cannot take the value \"" + set.value +
                "\": status " + std::to_string(status));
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
            Say(prefix + parameter->name + " = " + set.value);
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

    if (!mOptions.spectraDir.empty() && mOptions.listParams.empty() && mOptions.listPresets.empty())
    {
        std::vector<double> values;
        std::string name;
        double xMin = 0.0;
        double xMax = 0.0;
        OSStatus status = noErr;
        if (!ReadCurve(track.unit, 0, {}, values, name, xMin, xMax, status))
            PlugInFailed(track.Name() + ": the plug-in shows no output curves (property " +
                             std::to_string(kAudioUnitProperty_OutputCurve) + ")",
                         status);
        while (track.curves < 4096)
        {
            UInt32 size = 0;
            if (AudioUnitGetPropertyInfo(track.unit, kAudioUnitProperty_OutputCurve, kAudioUnitScope_Global,
                                         track.curves, &size, nullptr) != noErr)
                break;
            ++track.curves;
        }
        const UInt32 n = mOptions.points;
        const bool logarithmic = xMin > 0.0 && xMax > xMin;
        for (UInt32 i = 0; i < n; ++i)
        {
            const double t = static_cast<double>(i) / static_cast<double>(n - 1);
            track.frequencies.push_back(logarithmic ? xMin * std::pow(xMax / xMin, t) : xMin + (xMax - xMin) * t);
        }
        track.frequencies.front() = xMin;
        track.frequencies.back() = xMax;
        track.csv = "time_s,curve";
        for (double f : track.frequencies)
            track.csv += "," + Number(f);
        track.csv += "\n";
    }
    track.keepOutput = !mOptions.outputDir.empty();
    if (track.keepOutput)
    {
        track.output.rate = mRate;
        track.output.channels.assign(track.input.channels.size(), std::vector<float>(track.Frames()));
    }
}

void CSession::ListParameters(STrack& track)
{
    std::printf("track %u: %zu parameters (id, name, unit, range, value)\n", track.number, track.parameters.size());
    for (const SParameter& p : track.parameters)
    {
        std::string unit = UnitName(p.info.unit);
        if (p.info.unit == kAudioUnitParameterUnit_CustomUnit && p.info.unitName)
            unit = Text(p.info.unitName);
        std::printf("%u\t%s\t%s\t%s .. %s\t%s\n", p.id, p.name.c_str(), unit.c_str(),
                    Number(static_cast<double>(p.info.minValue)).c_str(),
                    Number(static_cast<double>(p.info.maxValue)).c_str(), ValueText(track.unit, p.id).c_str());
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
}

void CSession::Render()
{
    const Clock::time_point start = Clock::now();
    std::thread render([this] { RenderThread(); });
    for (;;)
    {
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false);
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait_for(lock, std::chrono::milliseconds(5), [this] { return mSnapshotDue || mRenderDone; });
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
    }
    render.join();
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false);
    if (mFailure)
        throw *mFailure;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    std::size_t frames = 0;
    for (auto& track : mTracks)
        frames = std::max(frames, track->Frames());
    char line[160];
    std::snprintf(line, sizeof(line), "rendered %.3f s of audio in %.3f s wall time; render thread CPU time %.3f s",
                  static_cast<double>(frames) / mRate, wall, mRenderCPUSeconds);
    Say(line);
}

void CSession::RenderThread()
{
    const double cpuStart = ThreadCPUSeconds();
    try
    {
        std::size_t total = 0;
        for (auto& track : mTracks)
            total = std::max(total, track->Frames());
        const Clock::time_point start = Clock::now();
        auto pace = [&](std::size_t frames) {
            if (mOptions.speed > 0.0)
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                static_cast<double>(frames) / mRate / mOptions.speed)));
        };
        double nextSnapshot = mOptions.snapshotEvery;
        std::size_t position = 0;
        while (position < total && !mAbort)
        {
            const std::size_t frames = std::min<std::size_t>(mOptions.block, total - position);
            for (auto& track : mTracks)
                if (position < track->Frames())
                    RenderBlock(*track, std::min(frames, track->Frames() - position));
            position += frames;
            pace(position);
            const double seconds = static_cast<double>(position) / mRate;
            if (nextSnapshot > 0.0 && position < total && seconds >= nextSnapshot)
            {
                if (!RequestSnapshot(seconds))
                    break;
                while (nextSnapshot <= seconds)
                    nextSnapshot += mOptions.snapshotEvery;
            }
        }
        // Waits for the analyser in wall time, rendering at most 50 ms of silence meanwhile.
        auto silence = static_cast<std::size_t>(kSilenceSeconds * mRate);
        const std::size_t blocks = std::max<std::size_t>(1, (silence + mOptions.block - 1) / mOptions.block);
        const auto pause = std::chrono::duration<double>(kSettleSeconds / static_cast<double>(blocks));
        while (silence > 0 && !mAbort)
        {
            std::this_thread::sleep_for(pause);
            const std::size_t frames = std::min<std::size_t>(mOptions.block, silence);
            for (auto& track : mTracks)
                RenderBlock(*track, frames);
            silence -= frames;
        }
        if (!mAbort && !mOptions.spectraDir.empty())
            RequestSnapshot(static_cast<double>(total) / mRate);
    }
    catch (const CFailure& failure)
    {
        Fail(failure);
    }
    mRenderCPUSeconds = ThreadCPUSeconds() - cpuStart;
    std::lock_guard<std::mutex> lock(mMutex);
    mRenderDone = true;
    mCondition.notify_all();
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
    if (track.keepOutput && track.position < track.Frames())
    {
        const std::size_t keep = std::min(frames, track.Frames() - track.position);
        for (UInt32 c = 0; c < list->mNumberBuffers && c < track.output.channels.size(); ++c)
        {
            const auto* samples = static_cast<const float*>(list->mBuffers[c].mData);
            if (samples)
                std::copy(samples, samples + keep, track.output.channels[c].begin() +
                                                       static_cast<std::ptrdiff_t>(track.position));
        }
    }
    track.position = end;
}

bool CSession::RequestSnapshot(double seconds)
{
    if (mOptions.spectraDir.empty())
        return true;
    std::unique_lock<std::mutex> lock(mMutex);
    mSnapshotTime = seconds;
    mSnapshotDue = true;
    mCondition.notify_all();
    mCondition.wait(lock, [this] { return !mSnapshotDue; });
    return !mAbort;
}

void CSession::TakeSnapshot(double seconds)
{
    for (auto& track : mTracks)
    {
        std::vector<double> values;
        for (UInt32 curve = 0; curve < track->curves; ++curve)
        {
            std::string name;
            double xMin = 0.0;
            double xMax = 0.0;
            OSStatus status = noErr;
            if (!ReadCurve(track->unit, curve, track->frequencies, values, name, xMin, xMax, status))
                PlugInFailed(track->Name() + ": the plug-in failed to give output curve " + std::to_string(curve),
                             status);
            std::string row = Number(seconds) + "," + CSVField(name);
            for (double value : values)
                row += "," + Number(value);
            track->csv += row + "\n";
        }
    }
}

void CSession::WriteResults()
{
    std::vector<std::string> inputs;
    for (auto& track : mTracks)
        inputs.push_back(track->path);
    // Everything is made in memory first, so a failure leaves no file written.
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
    {
        const std::vector<std::string> paths = UniquePaths(mOptions.spectraDir, inputs, "-spectra.csv");
        for (std::size_t i = 0; i < mTracks.size(); ++i)
            files.emplace_back(paths[i], mTracks[i]->csv);
    }
    for (const auto& [path, bytes] : files)
    {
        WriteFile(path, bytes);
        Say("wrote " + path);
    }
    if (!mOptions.outputDir.empty())
    {
        const std::vector<std::string> paths = UniquePaths(mOptions.outputDir, inputs, "-output.wav");
        for (std::size_t i = 0; i < mTracks.size(); ++i)
        {
            WriteAudio(paths[i], mTracks[i]->output);
            Say("wrote " + paths[i]);
        }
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
