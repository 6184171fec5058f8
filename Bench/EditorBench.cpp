#include <benchmark/benchmark.h>

#include "Bench/BenchSupport.h"

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>
#include <AudioUnit/AudioUnit.h>
#include <CoreFoundation/CoreFoundation.h>

#include "Vantry/GUI/ObjCMessage.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

// The analyser's editor from the product's bundle, opened as a host opens it, on an instance
// that has analysed a second of two tones (1 kHz left, 3 kHz right) offline: the time from the
// view factory's request to the first complete display of the default skin with its twelve
// spectra, and the display of the whole editor after all twelve curves changed (what one
// editor tick draws at most), at backing scale 1 and 2, beside the floor of plain cairo
// stroking twelve polylines across the editor (x_stroke_floor: aim at most 1.3). The same with
// eight live tracks, as eight instances in one host: each holds a slot of the shared model, so
// the editor of the first also draws the average spectra of the seven others, each at its own
// tones. Aims: first
// display under 300 ms, one tick under 10 ms at scale 1.

namespace {

using Vantry::GUI::ObjCSend;
using Vantry::GUI::ObjCSendClass;

constexpr double kRate = 48000.0;
constexpr UInt32 kFrames = 512;

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

AudioComponent EditorBenchComponent()
{
    static const bool s_Setup = []
    {
        BenchSupport::UseBenchHome("vantry-bench-editor");
        setenv("VANTRY_AU_PLUGIN_PATH", VANTRY_BENCH_COMPONENTS, 1);
        return true;
    }();
    (void)s_Setup;
    const AudioComponentDescription desc{0x61756D66 /* 'aumf' */, 0x4D724D75 /* 'MrMu' */, 0x516C6C61 /* 'Qlla' */,
        0, 0};
    return AudioComponentFindNext(nullptr, &desc);
}

// An instance that has analysed one second of two tones (by default 1 kHz left, 3 kHz right).
class CEditorBenchInstance
{
public:
    explicit CEditorBenchInstance(double leftFrequency = 1000.0, double rightFrequency = 3000.0)
        : m_Frequencies{leftFrequency, rightFrequency}
    {
        if (AudioComponentInstanceNew(EditorBenchComponent(), &m_Unit) != noErr)
            return;
        AudioStreamBasicDescription format{};
        format.mSampleRate = kRate;
        format.mFormatID = kAudioFormatLinearPCM;
        format.mFormatFlags = kAudioFormatFlagsNativeFloatPacked | kAudioFormatFlagIsNonInterleaved;
        format.mBytesPerPacket = format.mBytesPerFrame = 4;
        format.mFramesPerPacket = 1;
        format.mChannelsPerFrame = 2;
        format.mBitsPerChannel = 32;
        for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
            AudioUnitSetProperty(m_Unit, kAudioUnitProperty_StreamFormat, scope, 0, &format, sizeof(format));
        AURenderCallbackStruct callback{&CEditorBenchInstance::Feed, this};
        AudioUnitSetProperty(m_Unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
            sizeof(callback));
        UInt32 offline = 1;
        AudioUnitSetProperty(m_Unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline,
            sizeof(offline));
        if (AudioUnitInitialize(m_Unit) != noErr)
            return;
        std::vector<float> left(kFrames);
        std::vector<float> right(kFrames);
        std::vector<AudioBuffer> listMemory(3);
        auto* pList = reinterpret_cast<AudioBufferList*>(listMemory.data());
        pList->mNumberBuffers = 2;
        pList->mBuffers[0] = {1, kFrames * 4, left.data()};
        pList->mBuffers[1] = {1, kFrames * 4, right.data()};
        for (Float64 time = 0; time < kRate; time += kFrames)
        {
            AudioUnitRenderActionFlags flags = 0;
            AudioTimeStamp stamp{};
            stamp.mSampleTime = time;
            stamp.mFlags = kAudioTimeStampSampleTimeValid;
            if (AudioUnitRender(m_Unit, &flags, &stamp, 0, kFrames, pList) != noErr)
                return;
        }
        m_bReady = true;
    }
    ~CEditorBenchInstance()
    {
        if (m_Unit)
            AudioComponentInstanceDispose(m_Unit);
    }
    CEditorBenchInstance(const CEditorBenchInstance&) = delete;
    CEditorBenchInstance& operator=(const CEditorBenchInstance&) = delete;

    bool IsReady() const { return m_bReady; }

    // The editor's view in a window of its size, displayed once; nil when there is none.
    NSWindow* OpenEditor()
    {
        AudioUnitCocoaViewInfo info{};
        UInt32 size = sizeof(info);
        if (AudioUnitGetProperty(m_Unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr)
            return nil;
        char name[256] = {};
        CFStringGetCString(info.mCocoaAUViewClass[0], name, sizeof(name), kCFStringEncodingUTF8);
        CFRelease(info.mCocoaAUViewClass[0]);
        CFRelease(info.mCocoaAUViewBundleLocation);
        id factory = ObjCSend<id>(ObjCSendClass<id>(objc_getClass(name), Sel("alloc")), Sel("init"));
        id view = ObjCSend<id>(factory, Sel("uiViewForAudioUnit:withSize:"), m_Unit, CGSizeMake(0, 0));
        ObjCSend(factory, Sel("release"));
        if (!view)
            return nil;
        const CGRect frame = ObjCSend<CGRect>(view, Sel("frame"));
        id window = ObjCSendClass<id>(objc_getClass("NSWindow"), Sel("alloc"));
        window = ObjCSend<id, CGRect, NSUInteger, NSUInteger, BOOL>(window,
            Sel("initWithContentRect:styleMask:backing:defer:"), CGRectMake(0, 0, frame.size.width, frame.size.height),
            NSWindowStyleMaskBorderless, NSBackingStoreBuffered, NO);
        ObjCSend<void, BOOL>(window, Sel("setReleasedWhenClosed:"), NO);
        ObjCSend<void, id>(window, Sel("setContentView:"), view);
        ObjCSend<void, id>(window, Sel("orderFront:"), nil);
        ObjCSend(window, Sel("display"));
        return static_cast<NSWindow*>(window);
    }

    static void CloseEditor(NSWindow* window)
    {
        ObjCSend<void, id>(window, Sel("setContentView:"), nil);
        ObjCSend(window, Sel("close"));
        ObjCSend(window, Sel("release"));
    }

private:
    static OSStatus Feed(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp* stamp, UInt32, UInt32 frames,
        AudioBufferList* ioData)
    {
        const auto* pInstance = static_cast<const CEditorBenchInstance*>(refCon);
        for (UInt32 c = 0; c < ioData->mNumberBuffers && c < 2; ++c)
        {
            auto* pData = static_cast<float*>(ioData->mBuffers[c].mData);
            const double frequency = pInstance->m_Frequencies[c];
            for (UInt32 s = 0; s < frames; ++s)
                pData[s] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * frequency * (stamp->mSampleTime + s) / kRate));
        }
        return noErr;
    }

    double m_Frequencies[2];
    AudioUnit m_Unit = nullptr;
    bool m_bReady = false;
};

// Live instances in one host: the first at the two tones, each other one at tones of its own
// (with eight, every slot of the shared model is held). The first one's editor shows them all.
class CBenchTracks
{
public:
    explicit CBenchTracks(int count)
    {
        m_Tracks.push_back(std::make_unique<CEditorBenchInstance>());
        for (int k = 1; k < count; ++k)
        {
            const double base = 100.0 * std::pow(2.0, k * 0.75);
            m_Tracks.push_back(std::make_unique<CEditorBenchInstance>(base, base * 3.0));
        }
    }
    bool IsReady() const
    {
        for (const auto& pTrack : m_Tracks)
            if (!pTrack->IsReady())
                return false;
        return true;
    }
    CEditorBenchInstance& First() { return *m_Tracks.front(); }

private:
    std::vector<std::unique_ptr<CEditorBenchInstance>> m_Tracks;
};

void SetBenchScreenScale(double scale)
{
    NSScreenTestSetScreen(1920, 1080, scale);
}

constexpr int kFloorCurves = 12;

// Plain cairo stroking frames of the twelve curves as polylines of one point per device pixel
// across an image surface of w x h device pixels, antialiased: curve c at lineWidth(c), at
// level(c, frame, x) (CPU ms per frame).
template <class TWidth, class TLevel>
double StrokeFramesMs(int w, int h, const TWidth& lineWidth, const TLevel& level)
{
    constexpr int kFloorFrames = 20;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(image);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    const double start = BenchSupport::ThreadCpuSeconds();
    for (int frame = 0; frame < kFloorFrames; ++frame)
    {
        for (int c = 0; c < kFloorCurves; ++c)
        {
            cairo_set_line_width(cr, lineWidth(c));
            cairo_new_path(cr);
            for (int x = 0; x < w; ++x)
                cairo_line_to(cr, x + 0.5, level(c, frame, x));
            cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
            cairo_stroke(cr);
        }
        cairo_surface_flush(image);
    }
    const double seconds = BenchSupport::ThreadCpuSeconds() - start;
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    return seconds * 1e3 / kFloorFrames;
}

// The floor of a tick: the twelve curves as smooth sines 1 point wide across the editor, on an
// image surface of the editor's device size (CPU ms per frame).
double StrokeFloorMs(int width, int height, double scale)
{
    const int w = static_cast<int>(width * scale), h = static_cast<int>(height * scale);
    if (w < 2 || h < 2)
        return 0.0;
    return StrokeFramesMs(w, h, [scale](int) { return scale; },
        [w, h](int c, int frame, int x) { return h * (0.5 + 0.3 * std::sin(x * 6.0 / w + c + frame)); });
}

// The same floor with curves drawn as the editor's are: at the skin's widths (three 5 points
// wide under nine of 1 point) and moving as spectra do, jagged, a level of their own at every
// device pixel, more so towards the high frequencies on the right (CPU ms per frame).
double SpectrumStrokeFloorMs(int width, int height, double scale)
{
    constexpr int kWideCurves = 3;
    constexpr int kShapes = 4;
    const int w = static_cast<int>(width * scale), h = static_cast<int>(height * scale);
    if (w < 2 || h < 2)
        return 0.0;
    // The jagged levels, made before the clock starts: a few shapes per curve, taken in turn.
    std::mt19937 random(5489u);
    std::uniform_real_distribution<double> jag(-1.0, 1.0);
    std::vector<std::vector<double>> shapes(kFloorCurves * kShapes, std::vector<double>(static_cast<size_t>(w)));
    for (size_t k = 0; k < shapes.size(); ++k)
        for (int x = 0; x < w; ++x)
        {
            const double smooth = 0.45 + 0.25 * std::sin(x * 6.0 / w + static_cast<double>(k));
            shapes[k][static_cast<size_t>(x)] = h * (smooth + 0.08 * x / w * jag(random));
        }
    return StrokeFramesMs(w, h, [scale](int c) { return (c < kWideCurves ? 5.0 : 1.0) * scale; },
        [&shapes](int c, int frame, int x) {
            return shapes[static_cast<size_t>(c * kShapes + frame % kShapes)][static_cast<size_t>(x)];
        });
}

// The two floors of a tick over the editor's size, side by side: the smooth 1 point sines and
// the spectra at the skin's widths (ms per frame each; x_spectrum_floor is their ratio).
void BM_EditorStrokeFloors(benchmark::State& state)
{
    const double scale = static_cast<double>(state.range(0));
    SetBenchScreenScale(scale);
    CBenchTracks tracks(1);
    NSWindow* window = tracks.IsReady() ? tracks.First().OpenEditor() : nil;
    if (!window)
    {
        state.SkipWithError("no editor");
        return;
    }
    const CGRect frame = ObjCSend<CGRect>(ObjCSend<id>(window, Sel("contentView")), Sel("frame"));
    CEditorBenchInstance::CloseEditor(window);
    const int width = static_cast<int>(frame.size.width), height = static_cast<int>(frame.size.height);
    double smoothMs = 0.0, spectraMs = 0.0;
    for (auto _ : state)
    {
        smoothMs += StrokeFloorMs(width, height, scale);
        spectraMs += SpectrumStrokeFloorMs(width, height, scale);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["stroke_floor_ms"] = smoothMs / runs;
    state.counters["spectrum_floor_ms"] = spectraMs / runs;
    state.counters["x_spectrum_floor"] = smoothMs > 0.0 ? spectraMs / smoothMs : 0.0;
}
BENCHMARK(BM_EditorStrokeFloors)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

void BM_EditorFirstDisplay(benchmark::State& state)
{
    SetBenchScreenScale(static_cast<double>(state.range(0)));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* pTracks = new CBenchTracks(static_cast<int>(state.range(1)));
        if (!pTracks->IsReady())
            state.SkipWithError("no instance");
        state.ResumeTiming();
        NSWindow* window = pTracks->First().OpenEditor();
        state.PauseTiming();
        if (!window)
            state.SkipWithError("no editor");
        else
            CEditorBenchInstance::CloseEditor(window);
        delete pTracks;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorFirstDisplay)
    ->ArgsProduct({{1, 2}, {1, 8}})
    ->ArgNames({"scale", "tracks"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_EditorTick(benchmark::State& state)
{
    SetBenchScreenScale(static_cast<double>(state.range(0)));
    CBenchTracks tracks(static_cast<int>(state.range(1)));
    NSWindow* window = tracks.IsReady() ? tracks.First().OpenEditor() : nil;
    if (!window)
    {
        state.SkipWithError("no editor");
        return;
    }
    // Long enough for the editor's timers to take every track's spectra.
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.3, false);
    id content = ObjCSend<id>(window, Sel("contentView"));
    const double tick0 = BenchSupport::ThreadCpuSeconds();
    for (auto _ : state)
    {
        ObjCSend<void, BOOL>(content, Sel("setNeedsDisplay:"), YES);
        ObjCSend(window, Sel("display"));
    }
    const double tickMs = (BenchSupport::ThreadCpuSeconds() - tick0) * 1e3 / static_cast<double>(state.iterations());
    const CGRect frame = ObjCSend<CGRect>(content, Sel("frame"));
    CEditorBenchInstance::CloseEditor(window);
    const double floorMs = StrokeFloorMs(static_cast<int>(frame.size.width), static_cast<int>(frame.size.height),
        static_cast<double>(state.range(0)));
    state.counters["tick_ms"] = tickMs;
    state.counters["stroke_floor_ms"] = floorMs;
    state.counters["x_stroke_floor"] = floorMs > 0.0 ? tickMs / floorMs : 0.0;
}
BENCHMARK(BM_EditorTick)->ArgsProduct({{1, 2}, {1, 8}})->ArgNames({"scale", "tracks"})->Unit(benchmark::kMillisecond);

} // namespace
