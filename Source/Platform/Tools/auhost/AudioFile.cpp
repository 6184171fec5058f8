#include "AudioFile.h"

#include "Options.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace AUHost {

namespace {

[[noreturn]] void Bad(const std::string& message)
{
    throw CFailure(kExitBadInput, message);
}

std::string FolderOf(const std::string& path)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Why no file can be made in an existing folder: a folder whose file system takes no new
// files (as /proc) answers "no such file".
std::string CreateError(int error)
{
    return error == ENOENT ? std::string("the file system takes no new files there") : std::strerror(error);
}

// The files and folders of the run that are not its results (yet): temporaries not renamed,
// probes, the folders it made. Never destroyed: the signal thread may use it while exit() runs.
struct SLeftovers
{
    std::mutex mutex;
    std::vector<std::string> files;
    // In the order made, a folder before those inside it.
    std::vector<std::string> folders;
    bool closed = false;
};

SLeftovers& Leftovers()
{
    static SLeftovers* s_pLeftovers = new SLeftovers;
    return *s_pLeftovers;
}

// A new file of the name (with `pattern`, the name's XXXXXX made unique), noted as a leftover
// until renamed or removed; -1 with errno on failure.
int CreateNoted(std::string& name, bool pattern)
{
    SLeftovers& leftovers = Leftovers();
    std::lock_guard<std::mutex> lock(leftovers.mutex);
    if (leftovers.closed)
    {
        errno = EINTR;
        return -1;
    }
    const int descriptor =
        pattern ? mkostemp(name.data(), O_CLOEXEC) : open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0)
        leftovers.files.push_back(name);
    return descriptor;
}

// Removes the file when it is still a noted leftover.
void RemoveNoted(const std::string& name)
{
    SLeftovers& leftovers = Leftovers();
    std::lock_guard<std::mutex> lock(leftovers.mutex);
    const auto found = std::find(leftovers.files.begin(), leftovers.files.end(), name);
    if (found == leftovers.files.end())
        return;
    unlink(name.c_str());
    leftovers.files.erase(found);
}

// A new, empty temporary file in the folder with a short name of its own (whatever the
// length of the final name), open for writing, with the permissions of a new file; throws
// CFailure 2 with the system's reason.
std::string MakeTemporaryIn(const std::string& folder, const std::string& what, int& descriptor)
{
    std::string name = folder + "/.auhost-XXXXXX";
    descriptor = CreateNoted(name, true);
    if (descriptor < 0)
        Bad("cannot write " + what + ": " + CreateError(errno));
    // mkstemp makes the file private; an output gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    return name;
}

} // namespace

namespace {

// libsndfile reports a WAV whose data chunk claims more bytes than the file holds only in
// its log ("data : 8000 (should be 3959)"), as a recorder leaves it when it stops without
// finalising the file (often with 0xFFFFFFFF); it then reads what is there.
std::string ShortDataChunk(SNDFILE* file)
{
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof(log));
    for (const char* line = log; *line;)
    {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? static_cast<std::size_t>(end - line) : std::strlen(line));
        if (text.rfind("data", 0) == 0 && text.find("should be") != std::string::npos)
        {
            const std::size_t colon = text.find(':');
            return colon == std::string::npos ? text : text.substr(colon + 2);
        }
        if (!end)
            break;
        line = end + 1;
    }
    return "";
}

// sf_open with standard error sent elsewhere meanwhile: decoder libraries print their own
// lines while they try a file. No other thread writes while tracks are opened.
SNDFILE* OpenQuietly(const std::string& path, SF_INFO& info)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && quiet >= 0)
        dup2(quiet, STDERR_FILENO);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (saved >= 0 && quiet >= 0)
        dup2(saved, STDERR_FILENO);
    if (quiet >= 0)
        close(quiet);
    if (saved >= 0)
        close(saved);
    return file;
}

// Why sf_open refused a regular file: it cannot be read, or its reader names a fault of the
// file's form; otherwise the file is of no form the reader knows (whatever its extension).
std::string WhyNotAudio(const std::string& path)
{
    const int code = sf_error(nullptr);
    const std::string reason = sf_strerror(nullptr);
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::string("cannot be read (") + std::strerror(errno) + ")";
    close(descriptor);
    if (code == SF_ERR_UNSUPPORTED_ENCODING)
        return "not readable as audio (an encoding the reader does not take: " + reason + ")";
    if (code == SF_ERR_MALFORMED_FILE)
        return "not readable as audio (a malformed sound file: " + reason + ")";
    return "not readable as audio (not a sound file the reader knows)";
}

// The bits of a float without its sign order as the magnitudes do; NaN and the infinities
// lie at or above those of infinity.
constexpr std::int32_t kMagnitudeMask = 0x7fffffff;
constexpr std::int32_t kInfinityBits = 0x7f800000;

// Copies each channel of the interleaved frames to its output and measures them in the same
// pass: the largest finite magnitude (as its bits) and the samples NaN or infinite. Integer
// operations on the bits, so that the loop vectorises.
template <std::size_t N>
void SplitAndMeasure(const float* __restrict source, const std::array<float*, N>& outputs, std::size_t frames,
                     std::int32_t& peakBits, unsigned long long& nonFinite)
{
    // One reduction per channel: the vectoriser takes each as a chain of its own.
    std::array<std::int32_t, N> peak{};
    std::array<std::int32_t, N> bad{};
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < N; ++c)
        {
            const float sample = source[f * N + c];
            outputs[c][f] = sample;
            std::int32_t bits = 0;
            std::memcpy(&bits, &sample, sizeof(bits));
            bits &= kMagnitudeMask;
            const bool finite = bits < kInfinityBits;
            bad[c] += finite ? 0 : 1;
            peak[c] = std::max(peak[c], finite ? bits : 0);
        }
    for (std::size_t c = 0; c < N; ++c)
    {
        peakBits = std::max(peakBits, peak[c]);
        nonFinite += static_cast<unsigned long long>(bad[c]);
    }
}

} // namespace

float CAudioReader::Peak() const
{
    float peak = 0.0f;
    std::memcpy(&peak, &mPeakBits, sizeof(peak));
    return peak;
}

CAudioReader::CAudioReader(const std::string& path) : mPath(path)
{
    struct stat status{};
    if (stat(path.c_str(), &status) != 0)
        Bad("track file " + path + ": no such file");
    if (!S_ISREG(status.st_mode))
        Bad("track file " + path + ": not a regular file");
    SF_INFO info{};
    mFile = OpenQuietly(path, info);
    if (!mFile)
        Bad("track file " + path + ": " + WhyNotAudio(path));
    try
    {
        if (info.channels < 1 || info.channels > 2)
            Bad("track file " + path + ": " + std::to_string(info.channels) + " channels (mono or stereo only)");
        if (info.samplerate <= 0)
            Bad("track file " + path + ": no sample rate");
        if (info.frames == 0)
            Bad("track file " + path + ": no frames");
        const std::string shortData = ShortDataChunk(mFile);
        if (!shortData.empty())
        {
            const std::size_t should = shortData.find(" (should be ");
            const std::string declared = shortData.substr(0, should);
            const std::string held =
                should == std::string::npos ? "less" : shortData.substr(should + 12, shortData.find(')') - should - 12);
            mWarning = "track file " + path + ": its data chunk declares " + declared + " bytes but the file holds " +
                       held + " (not finalised?); reading the " + std::to_string(info.frames) + " frames present";
        }
    }
    catch (...)
    {
        sf_close(mFile);
        throw;
    }
    mRate = info.samplerate;
    mChannels = static_cast<std::size_t>(info.channels);
    // Unknown lengths come as SF_COUNT_MAX (or nonsense): read to the end.
    mDeclared = info.frames > 0 && info.frames < SF_COUNT_MAX ? static_cast<long long>(info.frames) : -1;
}

CAudioReader::~CAudioReader()
{
    if (mFile)
        sf_close(mFile);
}

std::size_t CAudioReader::Read(std::vector<std::vector<float>>& channels, std::size_t frames)
{
    if (mEnd || frames == 0)
        return 0;
    if (channels.size() < mChannels)
        channels.resize(mChannels);
    for (std::size_t c = 0; c < mChannels; ++c)
        if (channels[c].size() < frames)
            channels[c].resize(frames);
    if (mDeclared >= 0)
        frames = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(frames), mDeclared - mRead));
    std::size_t got = 0;
    while (got < frames)
    {
        if (mOffset == mBuffered && !Refill())
            break;
        const std::size_t take = std::min(frames - got, mBuffered - mOffset);
        // One pass de-interleaves the piece and measures it.
        const float* source = mInterleaved.data() + mOffset * mChannels;
        if (mChannels == 1)
            SplitAndMeasure<1>(source, {channels[0].data() + got}, take, mPeakBits, mNonFinite);
        else
            SplitAndMeasure<2>(source, {channels[0].data() + got, channels[1].data() + got}, take, mPeakBits,
                               mNonFinite);
        mSamples += static_cast<unsigned long long>(take) * mChannels;
        mOffset += take;
        got += take;
    }
    mRead += static_cast<long long>(got);
    if (got < frames || (mDeclared >= 0 && mRead >= mDeclared))
    {
        mEnd = true;
        if (mDeclared >= 0 && mRead < mDeclared)
            Bad("track file " + mPath + ": truncated: it declares " + std::to_string(mDeclared) +
                " frames but ends after " + std::to_string(mRead));
        if (mRepeat && mRead > 0 && sf_seek(mFile, 0, SEEK_SET) == 0)
        {
            mEnd = false;
            mSourceEnd = false;
            mRead = 0;
            mFetched = 0;
            mOffset = 0;
            mBuffered = 0;
        }
    }
    return got;
}

bool CAudioReader::Refill()
{
    mOffset = 0;
    mBuffered = 0;
    if (mSourceEnd)
        return false;
    // Read ahead in large pieces: one system call serves many render blocks.
    std::size_t wanted = kReadAheadFrames;
    if (mDeclared >= 0)
        wanted = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(wanted), mDeclared - mFetched));
    mInterleaved.resize(kReadAheadFrames * mChannels);
    while (mBuffered < wanted)
    {
        const sf_count_t n = sf_readf_float(mFile, mInterleaved.data() + mBuffered * mChannels,
                                            static_cast<sf_count_t>(wanted - mBuffered));
        if (n <= 0)
            break;
        mBuffered += static_cast<std::size_t>(n);
    }
    if (sf_error(mFile) != SF_ERR_NO_ERROR)
        Bad("track file " + mPath + ": unreadable after " + std::to_string(mFetched + static_cast<long long>(mBuffered)) +
            " frames (" + sf_strerror(mFile) + ")");
    mFetched += static_cast<long long>(mBuffered);
    if (mBuffered < wanted || wanted == 0)
        mSourceEnd = true;
    return mBuffered > 0;
}

CAudioWriter::CAudioWriter(const std::string& path, double rate, std::size_t channels)
    : mPath(path), mChannels(channels)
{
    int descriptor = -1;
    mTemporary = MakeTemporaryIn(FolderOf(path), path, descriptor);
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    // libsndfile closes the descriptor with the file.
    mFile = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    if (!mFile)
    {
        const std::string why = sf_strerror(nullptr);
        close(descriptor);
        RemoveNoted(mTemporary);
        Bad("cannot write " + path + ": " + why);
    }
}

CAudioWriter::~CAudioWriter()
{
    if (mFile)
        sf_close(mFile);
    // Renamed into place, it is no leftover any more.
    RemoveNoted(mTemporary);
}

void CAudioWriter::Write(const std::vector<const float*>& channels, std::size_t frames)
{
    if (!mFile || mFailed)
        return;
    mInterleaved.resize(frames * mChannels);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < mChannels; ++c)
            mInterleaved[f * mChannels + c] = c < channels.size() && channels[c] ? channels[c][f] : 0.0f;
    if (sf_writef_float(mFile, mInterleaved.data(), static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames))
        mFailed = true;
}

void CAudioWriter::Finish()
{
    if (!mFile)
        return;
    const std::string why = mFailed ? sf_strerror(mFile) : "";
    const int closed = sf_close(mFile);
    mFile = nullptr;
    if (mFailed || closed != 0)
    {
        RemoveNoted(mTemporary);
        Bad("cannot write " + mPath + ": " + (why.empty() ? "closing failed" : why));
    }
}

std::string WriteTemporary(const std::string& path, const std::string& bytes)
{
    int descriptor = -1;
    const std::string temporary = MakeTemporaryIn(FolderOf(path), path, descriptor);
    std::size_t written = 0;
    int error = 0;
    while (written < bytes.size())
    {
        const ssize_t n = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            error = n < 0 ? errno : EIO;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (close(descriptor) != 0 && error == 0)
        error = errno;
    if (error != 0)
    {
        RemoveNoted(temporary);
        Bad("cannot write " + path + ": " + std::strerror(error));
    }
    return temporary;
}

void CommitFiles(const std::vector<SPendingFile>& files)
{
    SLeftovers& leftovers = Leftovers();
    std::string done;
    for (const SPendingFile& file : files)
    {
        std::lock_guard<std::mutex> lock(leftovers.mutex);
        const auto found = std::find(leftovers.files.begin(), leftovers.files.end(), file.temporary);
        int error = found == leftovers.files.end() ? EINTR : 0;
        if (error == 0 && std::rename(file.temporary.c_str(), file.path.c_str()) != 0)
            error = errno;
        if (error != 0)
            Bad("cannot write " + file.path + ": " + std::strerror(error) +
                (done.empty() ? std::string("; no output was renamed into place")
                              : "; already in place (complete): " + done));
        leftovers.files.erase(found);
        done += (done.empty() ? "" : ", ") + file.path;
    }
    // The folders made hold the results now.
    std::lock_guard<std::mutex> lock(leftovers.mutex);
    leftovers.folders.clear();
}

void RemoveLeftovers()
{
    SLeftovers& leftovers = Leftovers();
    std::lock_guard<std::mutex> lock(leftovers.mutex);
    leftovers.closed = true;
    for (const std::string& name : leftovers.files)
        unlink(name.c_str());
    leftovers.files.clear();
    for (auto folder = leftovers.folders.rbegin(); folder != leftovers.folders.rend(); ++folder)
        rmdir(folder->c_str());
    leftovers.folders.clear();
}

void CheckOutputPath(const std::string& option, const std::string& path)
{
    struct stat status{};
    if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    {
        // A link is followed to what it names; only a regular file may be replaced.
        if (!S_ISLNK(status.st_mode) || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            Bad(option + ": " + path + " exists and is not a regular file");
    }
    CheckWritableFolder(option, FolderOf(path));
    // The final name itself must be possible (its length, above all): tried before rendering.
    if (lstat(path.c_str(), &status) != 0)
    {
        std::string name = path;
        const int descriptor = CreateNoted(name, false);
        if (descriptor < 0)
            Bad(option + ": cannot write " + path + " (" + CreateError(errno) + ")");
        close(descriptor);
        RemoveNoted(name);
    }
}

void CheckWritableFolder(const std::string& option, const std::string& folder)
{
    // The folders missing, deepest first: a run that fails removes those it made.
    std::vector<std::string> missing;
    std::error_code exists;
    for (std::filesystem::path p = folder; !p.empty() && !std::filesystem::exists(p, exists) && !exists;
         p = p.parent_path())
    {
        missing.push_back(p.string());
        if (p == p.parent_path())
            break;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    {
        SLeftovers& leftovers = Leftovers();
        std::lock_guard<std::mutex> lock(leftovers.mutex);
        for (auto made = missing.rbegin(); made != missing.rend(); ++made)
        {
            std::error_code isMade;
            if (std::filesystem::is_directory(*made, isMade))
                leftovers.folders.push_back(*made);
        }
    }
    std::error_code isFolder;
    if (!std::filesystem::is_directory(folder, isFolder))
        Bad(option + ": the folder " + folder + " cannot be made (" +
            (error ? error.message() : std::string("it is not a folder")) + ")");
    std::string probe = folder + "/.auhost-XXXXXX";
    const int descriptor = CreateNoted(probe, true);
    if (descriptor < 0)
        Bad(option + ": the folder " + folder + " cannot be written (" + CreateError(errno) + ")");
    close(descriptor);
    RemoveNoted(probe);
}

} // namespace AUHost
