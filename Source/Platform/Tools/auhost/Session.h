#pragma once

// One run of the host: the tracks' instances, the render thread and the main run loop.

#include "AudioFile.h"
#include "Options.h"

#include <AudioToolbox/AudioToolbox.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace AUHost {

struct STrack;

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
    void ReadTracks();
    void CheckOptions();
    AudioComponent FindComponent();
    void OpenTrack(STrack& track, AudioComponent component);
    void Prepare(STrack& track);
    void ListParameters(STrack& track);
    void ListPresets(STrack& track);
    void Render();
    void RenderThread();
    void RenderBlock(STrack& track, std::size_t frames);
    bool RequestSnapshot(double seconds);
    void TakeSnapshot(double seconds);
    void Fail(const CFailure& failure);
    void WriteResults();
    void Say(const std::string& text) const;

    static void OnEvent(void* refCon, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                        AudioUnitParameterValue value);

    const SOptions& mOptions;
    double mRate = 0.0;
    std::vector<std::unique_ptr<STrack>> mTracks;
    AUEventListenerRef mListener = nullptr;

    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mSnapshotDue = false;
    double mSnapshotTime = 0.0;
    bool mRenderDone = false;
    std::atomic<bool> mAbort{false};
    std::optional<CFailure> mFailure;
    double mRenderCPUSeconds = 0.0;
};

} // namespace AUHost
