// The session's rendering: the render thread and its pacing, the main thread's run loop that
// takes the snapshots the render thread asks for, the progress line, and the callbacks the
// instances call while they render.

#include "SessionTrack.h"

#include <sys/resource.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace AUHost {

namespace {

// The session whose render thread runs, for the exit handler.
std::atomic<AUHost::CSession*> s_pRenderingSession{nullptr};

// Counts the calling thread alone, so both readings of a difference must be taken on the same
// thread, as RenderThread does.
double ThreadCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Beats at the start of the current block, since RenderBlock moves the position only after the
// render. 96000 frames at 48000 Hz are 2 s, which at tempo 120 makes beat 4.
double Beat(const STrack& track)
{
    return static_cast<double>(track.position) / track.rate * track.tempo / 60.0;
}

} // namespace

// Hands the plug-in the block that RenderThread has already read into inputBlock. It reads nothing
// from the file itself, so the block must be filled before the render call.
OSStatus FeedInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                   AudioBufferList* ioData)
{
    auto& track = *static_cast<STrack*>(refCon);
    for (UInt32 b = 0; b < ioData->mNumberBuffers; ++b)
    {
        AudioBuffer& buffer = ioData->mBuffers[b];
        // A buffer without memory is lent the track's own block in place of a copy. The size is
        // checked first, because the plug-in will read the full number of frames from it.
        if (!buffer.mData)
        {
            if (b >= track.inputBlock.size() || track.inputBlock[b].size() < frames)
                return kAudioUnitErr_TooManyFramesToProcess;
            buffer.mData = track.inputBlock[b].data();
            buffer.mDataByteSize = frames * static_cast<UInt32>(sizeof(float));
            // The lent memory already holds this channel's samples, so there is nothing to copy.
            if (buffer.mNumberChannels <= 1)
                continue;
        }
        auto* out = static_cast<float*>(buffer.mData);
        // Bounded by the buffer's byte size as well: 512 frames of 2 channels want 1024 samples,
        // but a buffer of 2048 bytes takes 512.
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
        // Interleaved layout: with 2 channels, sample 5 is frame 2 of channel 1. Channels the
        // track lacks and frames past the block read become 0.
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

// The plug-in may pass null for a value it does not want, so each pointer is tested, as in the
// callbacks below.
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
    // The rest of the beat in frames: at beat 4.25, tempo 120 and 48000 Hz it is 0.75 * 0.5 s *
    // 48000 = 18000. Exactly on a beat it is 0.
    if (toNextBeat)
        *toNextBeat = static_cast<UInt32>((std::ceil(beat) - beat) * 60.0 / track.tempo * track.rate);
    if (numerator)
        *numerator = 4.0f;
    if (denominator)
        *denominator = 4;
    // The start of the current bar of four beats: beat 6.5 gives 4.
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
    // Reports a change until the first render call has returned, which is when RenderBlock sets
    // the flag.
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

// The older form has no recording flag. Transport2 skips the null passed for it.
OSStatus Transport(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                   Float64* cycleStart, Float64* cycleEnd)
{
    return Transport2(user, playing, nullptr, changed, sample, cycling, cycleStart, cycleEnd);
}

// Keeps the first failure; later ones only repeat the abort. Both the render thread and the main
// thread come here. It locks mMutex, which is not recursive, so a caller must not hold it.
void CSession::Fail(const CFailure& failure)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mFailure)
        mFailure = failure;
    mAbort = true;
    // The render thread may be waiting in RequestSnapshot for this flag to clear. Without this it
    // would sleep on and could not be joined.
    mSnapshotDue = false;
    mCondition.notify_all();
    SignalMainThread();
}

void CSession::ShowProgress(Clock::time_point start, bool force)
{
    if (!mProgress)
        return;
    // Drawn at most every 250 ms unless forced. The timer forces it, as its own interval already
    // spaces the calls.
    const Clock::time_point now = Clock::now();
    if (!force && now - mLastProgress < std::chrono::milliseconds(250))
        return;
    mLastProgress = now;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    // The counter is for display alone and orders no other data, so a relaxed load is enough.
    const double seconds = static_cast<double>(mRendered.load(std::memory_order_relaxed)) / mRate;
    char line[160];
    // A percentage needs the total. 10 s of audio after 2 s elapsed shows as 5.0x real time; the
    // test on elapsed avoids a division by zero.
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
        // Goes back to the start of the line and erases it, so the next message does not run into
        // the progress text.
        std::fputs("\r\033[K", stderr);
        mProgressShown = false;
    }
}

// Runs on the main thread: it starts the render thread, takes the snapshots that thread asks for,
// joins it, and then throws the stored failure or prints the summary.
void CSession::Render()
{
    const Clock::time_point start = Clock::now();
    mProgress = isatty(STDERR_FILENO) != 0;
    mTotalFrames = 0;
    for (auto& track : mTracks)
    {
        const long long declared = track->reader->DeclaredFrames();
        // A negative count means the length is not known. One such track makes the total unknown,
        // and ShowProgress leaves out the percentage.
        if (declared < 0)
        {
            mTotalFrames = 0;
            break;
        }
        // The tracks are rendered side by side, so the longest one sets the total, not their sum.
        mTotalFrames = std::max(mTotalFrames, declared);
    }
    if (!mOptions.offline && mOptions.speed == 0.0)
        Warn("--speed 0 renders live without pacing: the analyser drops input it cannot keep up with");
    // The main thread sleeps on its run loop: the render thread fires the signal timer (which
    // stops the loop) when it needs the main thread, and the progress line has a timer of its
    // own; nothing polls.
    CFRunLoopTimerContext signalContext{};
    // Created as a repeating timer because one that fires once is invalid afterwards and could not
    // be set off again. The long interval keeps it quiet until SignalMainThread moves its fire
    // date.
    CFRunLoopTimerRef signalTimer = CFRunLoopTimerCreate(nullptr, CFAbsoluteTimeGetCurrent() + kNeverSeconds,
                                                         kNeverSeconds, 0, 0, &CSession::OnSignalTimer, &signalContext);
    CFRunLoopAddTimer(CFRunLoopGetMain(), signalTimer, kCFRunLoopDefaultMode);
    {
        // The signal watch thread may signal the main thread at any time.
        std::lock_guard<std::mutex> lock(mMutex);
        mSignalTimer = signalTimer;
    }
    // The timer's callback reads this through a bare pointer, so it has to outlive the timer.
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
    // Every way out (a failure, an exception, exit() from a callback) stops the render thread
    // first: the exit handler is in place before the thread starts.
    static std::once_flag s_AtExitRegistered;
    // Registered once per process, while the session pointer below is set at each render.
    std::call_once(s_AtExitRegistered, [] { std::atexit(&CSession::StopRenderingAtExit); });
    s_pRenderingSession = this;
    mRenderThread = std::thread([this] { RenderThread(); });
    // Destroying a thread that can still be joined terminates the process, so this guard joins it
    // when an exception leaves the function. After the explicit stop below it finds nothing left
    // to join.
    struct SStopRender
    {
        CSession& session;
        ~SStopRender() { session.StopRenderThread(); }
    } stopRender{*this};
    for (;;)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // A due snapshot is served before the end of the render is looked at, so the final one is
        // not skipped.
        if (mSnapshotDue)
        {
            const double seconds = mSnapshotTime;
            // The snapshot is taken without the lock. The render thread is waiting in
            // RequestSnapshot meanwhile, and Fail below needs the mutex itself.
            lock.unlock();
            try
            {
                TakeSnapshot(seconds);
            }
            catch (const CFailure& failure)
            {
                Fail(failure);
                // Fail has already cleared the request and woken the render thread; the loop now
                // waits for that thread to finish.
                continue;
            }
            lock.lock();
            // Cleared only after the snapshot is complete, since this is what lets the render
            // thread change the tracks again.
            mSnapshotDue = false;
            mCondition.notify_all();
        }
        else if (mRenderDone)
            break;
        else
        {
            lock.unlock();
            // Sleeps until OnSignalTimer stops the loop; the progress timer fires in here too. A
            // signal sent between the unlock and this call still fires as the loop starts.
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, kNeverSeconds, false);
        }
    }
    // The join comes before the timers are taken down, so the render thread can no longer signal
    // them.
    StopRenderThread();
    if (progressTimer)
    {
        CFRunLoopTimerInvalidate(progressTimer);
        CFRelease(progressTimer);
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Cleared under the mutex before the release, so that another thread cannot set the date
        // of a timer that is gone.
        mSignalTimer = nullptr;
    }
    CFRunLoopTimerInvalidate(signalTimer);
    CFRelease(signalTimer);
    CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.0, false);
    std::optional<CFailure> failure;
    {
        // A signal's failure may still come from the watch thread.
        std::lock_guard<std::mutex> lock(mMutex);
        failure = mFailure;
    }
    if (failure)
    {
        // Takes the progress line away before the failure's message can share its line.
        ClearProgress();
        throw *failure;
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

// Each pass reads and renders one block of every track that has not ended, then paces, then asks
// for a snapshot if one is due. The plug-ins render here, while their curves are read on the main
// thread, so the two alternate through RequestSnapshot.
void CSession::RenderThread()
{
    const double cpuStart = ThreadCPUSeconds();
    try
    {
        const Clock::time_point start = Clock::now();
        // Sleeps until a time counted from the start, not for a block's length, so small delays do
        // not add up. At 48000 Hz and speed 2, frame 96000 is due 1 s after the start. Offline, or
        // at speed 0, it does not wait.
        auto pace = [&](std::size_t frames) {
            if (!mOptions.offline && mOptions.speed > 0.0)
                std::this_thread::sleep_until(
                    start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                static_cast<double>(frames) / mRate / mOptions.speed)));
        };
        double nextSnapshot = mOptions.snapshotEvery;
        std::size_t position = 0;
        // Tested once per block, so an abort takes effect after the block in progress.
        while (!mAbort)
        {
            std::size_t frames = 0;
            bool more = false;
            for (auto& track : mTracks)
            {
                // Shorter tracks drop out while the longer ones go on.
                if (track->ended)
                    continue;
                // The reader measures the peak and the non-finite samples as it de-interleaves.
                track->blockFrames = track->reader->Read(track->inputBlock, mOptions.block);
                // A mono file feeds both inputs.
                for (std::size_t c = track->fileChannels; c < track->channels; ++c)
                    std::copy_n(track->inputBlock[0].begin(), track->blockFrames, track->inputBlock[c].begin());
                if (track->blockFrames > 0)
                    RenderBlock(*track, track->blockFrames);
                track->ended = track->reader->AtEnd();
                // The longest block among the tracks moves the common position.
                frames = std::max(frames, track->blockFrames);
                more = more || !track->ended;
            }
            if (frames == 0)
                break;
            // The statics the plug-in built in its first render are destroyed after the
            // render thread is stopped: the exit handler is registered again after them.
            if (position == 0)
                std::atexit(&CSession::StopRenderingAtExit);
            position += frames;
            mRendered.store(static_cast<long long>(position), std::memory_order_relaxed);
            pace(position);
            const double seconds = static_cast<double>(position) / mRate;
            // A snapshot falls on the first block end at or after its time: with 0.1 s, 512-frame
            // blocks and 48000 Hz that is frame 5120, at 0.107 s. The last block takes none here,
            // because the final snapshot below covers the same moment.
            if (nextSnapshot > 0.0 && more && seconds >= nextSnapshot)
            {
                if (!RequestSnapshot(seconds))
                    break;
                // Skips all the times that one block has passed. Steps of 0.005 s with a block
                // ending at 0.0853 s give one snapshot, and the next is due at about 0.09 s.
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
        // Asked for after the switch to offline, so that it includes what was still queued.
        if (!mAbort && !mOptions.spectraDir.empty())
            RequestSnapshot(static_cast<double>(position) / mRate);
    }
    catch (const CFailure& failure)
    {
        // An exception cannot cross from this thread to the main one, so it is stored for Render
        // to throw after the join.
        Fail(failure);
    }
    mRenderCPUSeconds = ThreadCPUSeconds() - cpuStart;
    std::lock_guard<std::mutex> lock(mMutex);
    // Set after a normal end, an abort and a CFailure alike, because Render's loop leaves only on
    // this flag.
    mRenderDone = true;
    mCondition.notify_all();
    SignalMainThread();
}

// May be called again after the join: the thread is then not joinable and the function returns.
void CSession::StopRenderThread()
{
    if (s_pRenderingSession.load() == this)
        s_pRenderingSession = nullptr;
    // If a callback calls exit(), the exit handler runs on the render thread itself, which cannot
    // join itself.
    if (!mRenderThread.joinable() || mRenderThread.get_id() == std::this_thread::get_id())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A render that is already done is not marked as aborted.
        if (!mRenderDone)
            mAbort = true;
        // Releases a render thread waiting for a snapshot that the main thread will no longer
        // take.
        mSnapshotDue = false;
        mCondition.notify_all();
    }
    // Outside the lock, because the render thread needs the mutex to report that it is done before
    // it ends.
    mRenderThread.join();
}

// The handler is registered more than once. The exchange gives the session to the first run alone,
// and later ones find null.
void CSession::StopRenderingAtExit()
{
    if (CSession* pSession = s_pRenderingSession.exchange(nullptr))
        pSession->StopRenderThread();
}

// The callers here hold mMutex, which keeps the timer from being cleared between the test and its
// use. When nothing is rendering there is no timer and the call does nothing.
void CSession::SignalMainThread()
{
    // A fire date in the past makes the timer fire at the loop's next pass, whether the loop
    // is waiting now or about to run: the signal is never lost.
    if (mSignalTimer)
        CFRunLoopTimerSetNextFireDate(mSignalTimer, CFAbsoluteTimeGetCurrent());
}

void CSession::OnSignalTimer(CFRunLoopTimerRef, void*)
{
    // Only ends the wait. Which flag was raised is for Render's loop to find out.
    CFRunLoopStop(CFRunLoopGetCurrent());
}

// Sends the block's events, renders, writes the output and then advances. The position must stay
// at the block's start until the render returns, since the beat and transport callbacks read it.
void CSession::RenderBlock(STrack& track, std::size_t frames)
{
    const std::size_t end = track.position + frames;
    // Relies on the events being sorted by frame. With position 1024 and 512 frames, an event at
    // 1100 is sent now with offset 76, while one at 1536 waits for the next block.
    for (; track.nextEvent < track.events.size() && track.events[track.nextEvent].frame < end; ++track.nextEvent)
    {
        const SEvent& event = track.events[track.nextEvent];
        // The offset goes to MIDI events; a parameter change is passed with offset 0 and so
        // applies from the start of the block. An event already behind the position also gets 0.
        const auto offset = static_cast<UInt32>(event.frame > track.position ? event.frame - track.position : 0);
        const OSStatus status =
            event.midi ? MusicDeviceMIDIEvent(track.unit, event.bytes[0], event.bytes[1],
                                              event.bytes.size() > 2 ? event.bytes[2] : 0, offset)
                       : AudioUnitSetParameter(track.unit, event.parameter, kAudioUnitScope_Global, 0, event.value, 0);
        if (status != noErr)
            PlugInFailed(track.Name() + ": the plug-in failed to take " + event.what, status);
    }
    // Filled in anew for each block, because a plug-in may put its own memory into the buffers.
    // For the same reason the samples written below come from this list and not from outputBlock.
    auto* list = reinterpret_cast<AudioBufferList*>(track.outputList.data());
    list->mNumberBuffers = static_cast<UInt32>(track.outputBlock.size());
    for (UInt32 c = 0; c < list->mNumberBuffers; ++c)
        list->mBuffers[c] = {1, static_cast<UInt32>(frames * sizeof(float)), track.outputBlock[c].data()};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp stamp{};
    stamp.mSampleTime = static_cast<Float64>(track.position);
    stamp.mFlags = kAudioTimeStampSampleTimeValid;
    const OSStatus status = AudioUnitRender(track.unit, &flags, &stamp, 0, static_cast<UInt32>(frames), list);
    // Set even when the render failed; it ends the "changed" state the transport callbacks report.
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

// Blocks the render thread until the main thread has taken the snapshot, which keeps the tracks
// still while they are read. False means the run was aborted and the caller should stop. Without a
// spectra directory there is nothing to take.
bool CSession::RequestSnapshot(double seconds)
{
    if (mOptions.spectraDir.empty())
        return true;
    std::unique_lock<std::mutex> lock(mMutex);
    mSnapshotTime = seconds;
    mSnapshotDue = true;
    mCondition.notify_all();
    SignalMainThread();
    // The wait gives up the mutex, so Render can see the request. The flag is cleared by Render
    // after the snapshot, or by Fail and StopRenderThread to end the wait.
    mCondition.wait(lock, [this] { return !mSnapshotDue; });
    return !mAbort;
}

// Called on the main thread while the render thread waits. For each track it reads the curves at
// the wanted frequencies and, with --points, reduces the analyser's bins to the largest value near
// each point.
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
        // Counted before the bins are appended, it marks where the points end and the bins begin
        // in x and in values, so one read of a curve serves both.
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
            // Starts from the values read at the points themselves, so an interval that contains
            // no bin keeps its point's value.
            std::vector<double> reduced(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(points));
            if (mOptions.points > 0 && !bins.empty())
            {
                const std::vector<double>& f = snapshot.frequencies;
                std::size_t b = 0;
                for (std::size_t i = 0; i < points; ++i)
                {
                    // For points at 100, 200 and 400 Hz the middle one covers sqrt(100 * 200) =
                    // 141.4 to sqrt(200 * 400) = 282.8 Hz. The first interval starts and the last
                    // one ends at its own point.
                    const double low = i == 0 ? f[0] : std::sqrt(f[i - 1] * f[i]);
                    const double high = i + 1 == points ? f[i] : std::sqrt(f[i] * f[i + 1]);
                    // The intervals rise with i, so b never has to go back.
                    while (b < bins.size() && bins[b] < low)
                        ++b;
                    // The upper end belongs to the next interval, so a bin is not counted twice.
                    // The last point has no next one and includes its end.
                    for (std::size_t k = b; k < bins.size() && (bins[k] < high || (i + 1 == points && bins[k] <= high));
                         ++k)
                        reduced[i] = std::max(reduced[i], values[points + k]);
                }
            }
            snapshot.values.push_back(std::move(reduced));
        }
        // The rows layout has one header of frequencies for all snapshots, so a grid that changed
        // since the first cannot be written.
        if (mOptions.rowsLayout && !track.snapshots.empty() &&
            track.snapshots.front().frequencies != snapshot.frequencies)
            Bad("--points bins: " + track.Name() + ": the analyser's bins changed at " + Number(seconds) +
                " s; --csv-layout rows needs one grid (the default layout takes it)");
        track.snapshots.push_back(std::move(snapshot));
    }
}

// Records changes only: 4096, 4096, 8192, 4096 is kept as 4096, 8192, 4096. A length of 0, as in
// an unanswered report, is ignored.
void CSession::NoteFrameLength(STrack& track, UInt32 length)
{
    if (length > 0 && (track.frameLengths.empty() || track.frameLengths.back() != length))
        track.frameLengths.push_back(length);
}

// A unit that does not answer gives a report of zeros, whatever it may have written into the
// buffer. Callers then see no completed frames and no bins.
AudioUnitInputAnalysis CSession::ReadAnalysis(STrack& track)
{
    AudioUnitInputAnalysis report{};
    UInt32 size = sizeof(report);
    if (AudioUnitGetProperty(track.unit, kAudioUnitProperty_InputAnalysis, kAudioUnitScope_Global, 0, &report,
                             &size) != noErr)
        return AudioUnitInputAnalysis{};
    return report;
}

} // namespace AUHost
