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

// The floor of a tick: plain cairo stroking the twelve curves as polylines of one point per
// device pixel across the editor, antialiased, on an image surface of the editor's device
// size (CPU ms per frame).
double StrokeFloorMs(int width, int height, double scale)
{
    constexpr int kCurves = 12;
    constexpr int kFloorFrames = 20;
    const int w = static_cast<int>(width * scale), h = static_cast<int>(height * scale);
    if (w < 2 || h < 2)
        return 0.0;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(image);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    cairo_set_line_width(cr, scale);
    const double start = BenchSupport::ThreadCpuSeconds();
    for (int frame = 0; frame < kFloorFrames; ++frame)
    {
        for (int c = 0; c < kCurves; ++c)
        {
            cairo_new_path(cr);
            for (int x = 0; x < w; ++x)
                cairo_line_to(cr, x + 0.5, h * (0.5 + 0.3 * std::sin(x * 6.0 / w + c + frame)));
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
