#pragma once

// One run of the host: the tracks' instances, the render thread and the main run loop.

#include "AudioFile.h"
#include "Options.h"

#include "VantryExt/AUPlugin/AUOutputCurveProperty.h"

#include <AudioToolbox/AudioToolbox.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace AUHost {

struct STrack;
struct SParameter;

class CSession
{
public:
    explicit CSession(const SOptions& options);
    ~CSession();
    CSession(const CSession&) = delete;
    CSession& operator=(const CSession&) = delete;

    // Throws CFailure; answers 0 when everything was done.
    int Run();

private:
    using Clock = std::chrono::steady_clock;

    // The run and the tracks.
    void ReadTracks();
    void CheckOptions();
    AudioComponent FindComponent();
    OSStatus SetFormats(STrack& track, UInt32 channels);
    void OpenTrack(STrack& track, AudioComponent component);
    void Prepare(STrack& track);
    // The value, or the bound of the parameter's range it lies beyond (with a warning).
    std::string ClampedValue(STrack& track, const SParameter& parameter, const std::string& value);
    void ListParameters(STrack& track);
    // The values a refused --set may take, for its message.
    std::string AcceptedValues(STrack& track, const SParameter& parameter);
    std::string ParameterNote(STrack& track, const SParameter& parameter);
    void ListPresets(STrack& track);
    // --editor-window: renders until the editor's window is closed.
    int RunEditorWindow();
    void Say(const std::string& text) const;
    void Warn(const std::string& text) const;

    static void OnEvent(void* refCon, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                        AudioUnitParameterValue value);

    // Rendering.
    void Render();
    void RenderThread();
    // Any thread but the render thread: ends the render (unless it is done) and joins it.
    void StopRenderThread();
    // Run by exit() (a callback that ends the process while the render runs): the render thread
    // stops before the static objects it may read are destroyed.
    static void StopRenderingAtExit();
    void RenderBlock(STrack& track, std::size_t frames);
    bool RequestSnapshot(double seconds);
    void TakeSnapshot(double seconds);
    AudioUnitInputAnalysis ReadAnalysis(STrack& track);
    void NoteFrameLength(STrack& track, UInt32 length);
    void Fail(const CFailure& failure);
    void ShowProgress(Clock::time_point start, bool force);
    // Render thread (or any): the main thread's run loop comes back to look at the flags.
    void SignalMainThread();
    static void OnSignalTimer(CFRunLoopTimerRef timer, void* info);
    void ClearProgress() const;

    // The output.
    bool IsBypassed(const STrack& track) const;
    // Input lost, nothing analysed, non-finite samples, absurd peaks, a Precision not applied,
    // timed events beyond the end.
    void CheckAfterRender();
    // ": why" nothing was analysed, "" when the analysis gave something.
    std::string WhyNothingAnalysed(const STrack& track) const;
    // Every level of the final snapshot is the same lowest value.
    bool NothingAboveTheFloor(const STrack& track) const;
    void WarnOfPrecisionNotApplied(const STrack& track) const;
    // The FFT size the Precision parameter asks for (and the precision), 0 without one.
    UInt32 PrecisionSize(const STrack& track, double& precision) const;
    // The lowest sample rate the analyser is configured at with the FFT size.
    static double LowestRate(UInt32 frameLength);
    // Three significant digits.
    static std::string ShortNumber(double value);
    // Float input above this (120 dB above full scale) is warned of.
    static constexpr float kAbsurdPeak = 1e6f;
    // Blocks whose samples are all at most this in magnitude are skipped by the plug-in.
    static constexpr float kSilenceThreshold = 1e-10f;
    // The analysers' highest frequency and the points one holds at most.
    static constexpr double kAnalysedFrequency = 22000.0;
    static constexpr double kAnalyserPoints = 4194304.0;
    std::string StereoMeaning(const STrack& track, std::vector<std::pair<std::string, std::string>>& roles);
    std::string SpectraCSV(STrack& track);
    // A value of the CSV: empty where the analyser measures nothing.
    std::string Cell(const STrack& track, double frequency, double value) const;
    void WriteResults();

    const SOptions& mOptions;
    double mRate = 0.0;
    std::vector<std::unique_ptr<STrack>> mTracks;
    AUEventListenerRef mListener = nullptr;

    std::mutex mMutex;
    std::condition_variable mCondition;
    // On the main run loop while rendering; fired by SignalMainThread. Set and cleared under
    // mMutex on the main thread (the signal watch thread may fire it).
    CFRunLoopTimerRef mSignalTimer = nullptr;
    static constexpr double kNeverSeconds = 1.0e6;
    static constexpr double kProgressSeconds = 0.25;
    static constexpr double kWindowCheckSeconds = 0.1;
    bool mSnapshotDue = false;
    double mSnapshotTime = 0.0;
    bool mRenderDone = false;
    std::atomic<bool> mAbort{false};
    std::thread mRenderThread;
    std::optional<CFailure> mFailure;
    double mRenderCPUSeconds = 0.0;
    std::vector<std::string> mSpectraPaths;
    std::vector<std::string> mOutputPaths;
    // The editor's picture as PNG bytes, written with the other results.
    std::string mEditorPicture;
    // The progress line (standard error is a terminal).
    bool mProgress = false;
    mutable bool mProgressShown = false;
    Clock::time_point mLastProgress{};
    long long mTotalFrames = 0;
    std::atomic<long long> mRendered{0};
};

} // namespace AUHost
