// The session's output: the checks after the render (nothing analysed, input lost), the
// spectra as CSV and the results written.

#include "SessionTrack.h"

#include "Interrupt.h"

#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace AUHost {

namespace {

constexpr const char* kHostVersion = "1.1";

// Appends "," and the field (without a temporary "," + field, which GCC 12 warns about).
void AppendField(std::string& line, const std::string& field)
{
    line += ',';
    line += field;
}

std::string CSVField(const std::string& text)
{
    // A field with none of these characters goes out unquoted. Otherwise it is wrapped in quotes
    // and its own quotes are doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

// Asks for the standard bypass property first. If the unit does not answer it, a parameter named
// Bypass decides, and a unit with neither counts as not bypassed.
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

// The first loop refreshes the report of each analysed track, and the two later loops read it, so
// their order matters. The order also sets which failure is named: a track whose blocks were all
// dropped ends as "nothing analysed" when spectra were asked for, not as "input lost".
void CSession::CheckAfterRender()
{
    for (auto& pTrack : mTracks)
    {
        STrack& track = *pTrack;
        if (track.Frames() == 0)
            Bad("track file " + track.path + ": no frames");
        // An event can hit frames 0 to Frames() - 1. In a track of 48000 frames at 48000 Hz, one
        // set for 1.0 s has frame 48000 and is beyond the end.
        for (const SEvent& event : track.events)
            if (event.frame >= track.Frames())
                Bad("track " + std::to_string(track.number) + ": " + event.what + " at " +
                    Number(static_cast<double>(event.frame) / mRate) + " s lies beyond the track's " +
                    Number(static_cast<double>(track.Frames()) / mRate) + " s");
        if (!track.analysis)
            continue;
        track.report = ReadAnalysis(track);
        NoteFrameLength(track, track.report.outFrameLength);
        // The file's own samples are counted (a mono file feeds both inputs of the plug-in).
        const unsigned long long nonFinite = track.reader->NonFiniteSamples();
        // With a peak of 0 the non-finite count is not warned of here, because WhyNothingAnalysed
        // gives it as the reason. In the second warning a peak of 1e7 reads as 140 dB above full
        // scale.
        const float peak = track.reader->Peak();
        if (nonFinite > 0 && peak > 0.0f)
            Warn(track.Name() + ": " + std::to_string(nonFinite) +
                 " non-finite input sample(s) (NaN or infinity) analysed as 0");
        // Where nothing above the floor is left, the line that ends the run names the peak.
        if (peak > kAbsurdPeak && (mOptions.spectraDir.empty() || !NothingAboveTheFloor(track)))
            Warn(track.Name() + ": the input's peak is " + ShortNumber(static_cast<double>(peak)) + " (" +
                 Number(std::round(20.0 * std::log10(static_cast<double>(peak)))) +
                 " dB above full scale): float data far beyond what audio holds");
        WarnOfPrecisionNotApplied(track);
    }
    // Runs as a loop of its own after the first, so the warnings about all tracks are out before
    // one of them ends the run.
    for (auto& pTrack : mTracks)
    {
        const STrack& track = *pTrack;
        if (!track.analysis || mOptions.spectraDir.empty())
            continue;
        const std::string why = WhyNothingAnalysed(track);
        if (!why.empty())
            throw CFailure(kExitNothingAnalysed, track.Name() + ": nothing analysed" + why + "; no spectra written");
    }
    // A single dropped block fails the run, with or without a spectra directory, since spectra
    // with a gap in the input would not be exact.
    for (auto& pTrack : mTracks)
    {
        const STrack& track = *pTrack;
        if (!track.analysis || track.report.outDroppedBlocks == 0)
            continue;
        // Seconds rounded to the millisecond: 1000 frames at 48000 Hz give 0.021.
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

// The tests run in order and the first that holds gives the text, so moving one changes which
// cause the user sees. An empty result means there is something to write. The texts bring their
// own leading ": " or " at", because the caller appends them straight to "nothing analysed". The
// report must have been read before.
std::string CSession::WhyNothingAnalysed(const STrack& track) const
{
    const AudioUnitInputAnalysis& r = track.report;
    const unsigned long long nonFinite = track.reader->NonFiniteSamples();
    const float peak = track.reader->Peak();
    // NaN and infinity are analysed as 0: a file of nothing else gives the floor.
    if (nonFinite > 0 && peak == 0.0f)
        return ": every sample is NaN or infinite (" + std::to_string(nonFinite) + " of them" +
               (nonFinite < track.reader->SamplesRead() ? ", the others 0)" : ")");
    // Checked before the completed frames, so a file of 1000 frames against a frame of 4096
    // samples is refused whatever the analyser counted. A report with frame length 0 never counts
    // as shorter.
    const bool shorter = track.Frames() < r.outFrameLength;
    if (shorter)
        return ": its " + std::to_string(track.Frames()) + " frames are fewer than the analyser's frame of " +
               std::to_string(r.outFrameLength) + " samples";
    // Completed frames normally mean success. The exception is an enormous peak that left every
    // level at one value, where a file of spectra would say nothing.
    if (r.outCompletedFrames > 0)
    {
        if (peak > kAbsurdPeak && NothingAboveTheFloor(track))
            return ": the input's peak " + ShortNumber(static_cast<double>(peak)) +
                   " is beyond what the analyser measures (every value is at its floor)";
        return "";
    }
    // Reached only when no frame was completed. Drops beside completed frames are left to the
    // input-lost check in CheckAfterRender.
    if (r.outDroppedBlocks > 0)
        return ": every block was dropped by the live render";
    if (IsBypassed(track))
        return ": the plug-in is bypassed (Bypass=On)";
    // Exact zero is tested before the threshold below, which it would also satisfy, so that
    // digital silence gets its own message.
    if (peak == 0.0f)
        return ": the input is digital silence (every sample is 0)";
    if (peak <= kSilenceThreshold)
        return ": the input is silent (no sample above " + ShortNumber(static_cast<double>(kSilenceThreshold)) +
               " in magnitude, the level the plug-in skips as silence; its peak is " +
               ShortNumber(static_cast<double>(peak)) + ")";
    // An analyser not configured at the rate reports no frame length: the Precision tells it.
    double precision = 0.0;
    const UInt32 size = r.outFrameLength > 0 ? r.outFrameLength : PrecisionSize(track, precision);
    // Without a frame length and without a usable Precision the size is 0, and the rate cannot be
    // judged.
    if (size > 0 && mRate < LowestRate(size))
        return " at " + Number(mRate) + " Hz: the analyser needs at least " + ShortNumber(LowestRate(size)) +
               " Hz at FFT size " + std::to_string(size);
    // None of the causes tested above applies, so the message states the bare fact.
    return ": no analysis frame was completed";
}

// No floor value is known here: the test is whether all the level values of the last snapshot are
// equal. Values of -200 and -200 answer true, -200 and -199.9 answer false.
bool CSession::NothingAboveTheFloor(const STrack& track) const
{
    if (track.snapshots.empty())
        return false;
    double lowest = 0.0;
    double highest = -1e300;
    // Seeds the minimum with the first value seen. If it is still set at the end, there was no
    // level curve or no value, and the answer is false.
    bool first = true;
    for (std::size_t c = 0; c < track.snapshots.back().values.size(); ++c)
    {
        // The curves whose values are levels: "Frequency"-like axes are no measurement.
        const std::string& name = track.curveNames[c];
        if (name.find("Spectrum") == std::string::npos && name.find("Level") == std::string::npos)
            continue;
        for (double value : track.snapshots.back().values[c])
        {
            lowest = first ? value : std::min(lowest, value);
            highest = std::max(highest, value);
            first = false;
        }
    }
    return !first && highest <= lowest;
}

// Solves N * 22000 / rate <= 4194304 for the rate. An FFT size of 8388608 needs 44000 Hz, so 44100
// Hz is enough and 32000 Hz is not.
double CSession::LowestRate(UInt32 frameLength)
{
    // The analyser holds N * 22 kHz / rate points of its 2^22 at most.
    return static_cast<double>(frameLength) * kAnalysedFrequency / kAnalyserPoints;
}

// The %g format turns to an exponent from four digits before the point on: 352.4 gives 352, but
// 22000 gives 2.2e+04.
std::string CSession::ShortNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3g", value);
    return text;
}

// The size is 2 to the power of precision + 4, with a fraction cut off: 8 gives 4096. The range of
// 0 to 26 keeps the shift between 4 and 30, so the result fits in 32 bits. The precision is
// meaningful only when the result is not 0.
UInt32 CSession::PrecisionSize(const STrack& track, double& precision) const
{
    for (const SParameter& p : track.parameters)
        if (p.name == "Precision" && LeadingNumber(ValueText(track.unit, p.id), precision) && precision >= 0.0 &&
            precision <= 26.0)
            return static_cast<UInt32>(1UL << (static_cast<int>(precision) + 4));
    return 0;
}

// Compares the size asked for with the one in track.report, so the report has to be read first.
// Precision 19 asks for 8388608, which needs 44000 Hz; at 32000 Hz, with a smaller size in use,
// the warning is given.
void CSession::WarnOfPrecisionNotApplied(const STrack& track) const
{
    double precision = 0.0;
    const UInt32 size = PrecisionSize(track, precision);
    const UInt32 used = track.report.outFrameLength;
    // Silent when either size is unknown, when they agree, or when the rate would allow the
    // requested size: the rate is then not what made them differ.
    if (size == 0 || used == 0 || size == used || mRate >= LowestRate(size))
        return;
    Warn(track.Name() + ": Precision " + Number(precision) + " (FFT size " + std::to_string(size) +
         ") is not applied at " + Number(mRate) + " Hz: the analyser needs at least " + ShortNumber(LowestRate(size)) +
         " Hz at FFT size " + std::to_string(size) + "; it analyses at FFT size " + std::to_string(used));
}

// The columns' meaning in the stereo mode, from the plug-in's "Stereo Mode" value text.
std::string CSession::StereoMeaning(const STrack& track, std::vector<std::pair<std::string, std::string>>& roles)
{
    // A mode text other than the three below, or no such parameter, returns an empty text and
    // leaves the roles untouched, so the CSV has neither the stereo line nor additions to its
    // column names.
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
    // The keys are the endings of curve names, which SpectraCSV matches to add the role to the
    // column's title.
    roles = {{"(1)", one}, {"(2)", two}, {"(Avg)", "dB average of " + one + " and " + two},
             {"(Max)", "max of " + one + " and " + two}};
    return mode + ": (1) is " + one + ", (2) " + two + ", (Avg) the average in dB of (1) and (2), (Max) their maximum" +
           (track.fileChannels == 1 && track.channels == 2 ? " (a mono file: left and right are the same)" : "");
}

// An empty cell still gets its comma from AppendField, so the columns stay aligned. At 48000 Hz
// the value at 24000 Hz is kept and those above it are blank. A track without analysis keeps all
// its values.
std::string CSession::Cell(const STrack& track, double frequency, double value) const
{
    // An analyser measures nothing above half the sample rate.
    return track.analysis && frequency > mRate / 2.0 ? std::string() : Number(value);
}

// The rows layout writes one line per snapshot and curve with the frequencies as columns, and has
// no comment lines. The default layout writes one line per snapshot and frequency with the curves
// as columns, below a header of # lines.
std::string CSession::SpectraCSV(STrack& track)
{
    std::string csv;
    if (mOptions.rowsLayout)
    {
        csv = "time_s,curve";
        const std::vector<double> none;
        // One header row serves all snapshots, because TakeSnapshot refuses a changed grid in this
        // layout. The named empty vector lets the reference bind without a copy when there is no
        // snapshot.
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
        // At least 1, as it divides below. With 4 frames in flight the overlap is 1 - 1/4 = 75%,
        // with 3 it is rounded to 66.7%.
        const UInt32 f = std::max<UInt32>(r.outFramesInFlight, 1);
        std::string sizes;
        // Lists the sizes used before the last one, as NoteFrameLength recorded them: 4096
        // followed by 8192 reads "4096, then 8192". A size equal to the last one is left out here.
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
    // Has to use the same limit as Cell, or the header would describe blanks that are not there.
    if (track.analysis && track.xMax > mRate / 2.0)
        csv += "# above half the sample rate (" + Number(mRate / 2.0) +
               " Hz) the cells are empty: nothing is measured there\n";
    if (track.analysis)
        csv += "# levels: dB of power; a sine of peak amplitude A (L = 20 log10 A dBFS) centred on a bin reads "
               "L - 6.02 dB (Hann window, power scaled by 4/N^2), up to 1.42 dB less between two bins\n";
    else
        csv += "# levels: as the plug-in gives them\n";
    csv += "# host: auhost " + std::string(kHostVersion) + "\n";
    // The time column depends on the same condition as the start of each data row below; the two
    // must change together.
    csv += mOptions.snapshotEvery > 0.0 ? "time_s,frequency_hz" : "frequency_hz";
    for (const std::string& name : track.curveNames)
    {
        std::string column = name;
        // Only the end of the name is compared, and the four endings differ, so at most one role
        // is added. In Mid-Side mode "Spectrum (1)" becomes "Spectrum (1) mid (L+R)/2".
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
            // Indexing with i holds because TakeSnapshot cuts each curve to exactly as many values
            // as the snapshot has frequencies.
            for (const std::vector<double>& values : snapshot.values)
                AppendField(row, Cell(track, snapshot.frequencies[i], values[i]));
            csv += row + "\n";
        }
    return csv;
}

void CSession::WriteResults()
{
    // Every output is written to a temporary of its own first; only when all of them are
    // complete are they renamed into place, so a failure leaves none of them.
    std::vector<std::pair<std::string, std::string>> files;
    for (const STrackText& state : mOptions.saveStates)
    {
        // Tracks are numbered from 1 in the options, so track 1 is mTracks[0].
        STrack& track = *mTracks[state.track - 1];
        // The unit hands over a reference to the property list, which the caller has to release.
        CFPropertyListRef list = nullptr;
        UInt32 size = sizeof(list);
        const OSStatus status = AudioUnitGetProperty(track.unit, kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global,
                                                     0, &list, &size);
        if (status != noErr || !list)
            PlugInFailed(track.Name() + ": the plug-in failed to save its state", status);
        CFDataRef data = CFPropertyListCreateData(nullptr, list, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
        // Released before the conversion is checked, so the failure path below does not leak it.
        CFRelease(list);
        if (!data)
            PlugInFailed(track.Name() + ": the plug-in's state is not a property list", kAudioUnitErr_InvalidPropertyValue);
        // The string takes a copy of the bytes, which is why the data can be released right after.
        files.emplace_back(state.text, std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                                   static_cast<std::size_t>(CFDataGetLength(data))));
        CFRelease(data);
    }
    // mSpectraPaths runs parallel to mTracks: the same index names the track and its file.
    if (!mOptions.spectraDir.empty())
        for (std::size_t i = 0; i < mTracks.size(); ++i)
            files.emplace_back(mSpectraPaths[i], SpectraCSV(*mTracks[i]));
    // Track number 0 means that no editor picture was asked for.
    if (mOptions.editor.track != 0)
        files.emplace_back(mOptions.editor.text, mEditorPicture);
    std::vector<SPendingFile> pending;
    for (const auto& [path, bytes] : files)
    {
        pending.push_back({WriteTemporary(path, bytes), path});
        // Checked after each file, so an interrupt does not have to wait for all of the writing.
        ThrowIfInterrupted();
    }
    // The audio was already written block by block during the render. Finishing it here lets its
    // temporary join the same commit as the text files.
    for (auto& track : mTracks)
        if (track->output)
        {
            track->output->Finish();
            pending.push_back({track->output->Temporary(), track->output->Path()});
        }
    // The last check before the renames begin.
    ThrowIfInterrupted();
    CommitFiles(pending);
    // Told only after the commit, so a path is not announced before its file is in place.
    for (const SPendingFile& file : pending)
        Say("wrote " + file.path);
}

} // namespace AUHost
