#include "AudioFile.h"

#include "Options.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

// A new, empty temporary file in the folder with a short name of its own (whatever the
// length of the final name), open for writing; throws CFailure 2 with the system's reason.
std::string MakeTemporaryIn(const std::string& folder, const std::string& what, int& descriptor)
{
    std::string name = folder + "/.auhost-XXXXXX";
    descriptor = mkstemp(name.data());
    if (descriptor < 0)
        Bad("cannot write " + what + ": " + CreateError(errno));
    return name;
}

void CommitFile(const std::string& temporary, const std::string& path)
{
    // mkstemp makes the file private; an output gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.c_str(), 0666 & ~mask);
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        Bad("cannot write " + path + ": " + why);
    }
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

} // namespace

CAudioReader::CAudioReader(const std::string& path) : mPath(path)
{
    struct stat status{};
    if (stat(path.c_str(), &status) != 0)
        Bad("track file " + path + ": no such file");
    if (!S_ISREG(status.st_mode))
        Bad("track file " + path + ": not a regular file");
    SF_INFO info{};
    mFile = sf_open(path.c_str(), SFM_READ, &info);
    if (!mFile)
        Bad("track file " + path + ": not readable as audio (" + sf_strerror(nullptr) + ")");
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
    if (mDeclared >= 0)
        frames = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(frames), mDeclared - mRead));
    std::size_t got = 0;
    while (got < frames)
    {
        if (mOffset == mBuffered && !Refill())
            break;
        const std::size_t take = std::min(frames - got, mBuffered - mOffset);
        for (std::size_t c = 0; c < mChannels && c < channels.size(); ++c)
            for (std::size_t f = 0; f < take; ++f)
                channels[c][got + f] = mInterleaved[(mOffset + f) * mChannels + c];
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
        std::remove(mTemporary.c_str());
        Bad("cannot write " + path + ": " + why);
    }
}

CAudioWriter::~CAudioWriter()
{
    if (mFile)
    {
        sf_close(mFile);
        std::remove(mTemporary.c_str());
    }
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

void CAudioWriter::Commit()
{
    const std::string why = mFailed ? sf_strerror(mFile) : "";
    const int closed = sf_close(mFile);
    mFile = nullptr;
    if (mFailed || closed != 0)
    {
        std::remove(mTemporary.c_str());
        Bad("cannot write " + mPath + ": " + (why.empty() ? "closing failed" : why));
    }
    CommitFile(mTemporary, mPath);
}

void WriteFile(const std::string& path, const std::string& bytes)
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
        std::remove(temporary.c_str());
        Bad("cannot write " + path + ": " + std::strerror(error));
    }
    CommitFile(temporary, path);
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
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (descriptor < 0)
            Bad(option + ": cannot write " + path + " (" + CreateError(errno) + ")");
        close(descriptor);
        unlink(path.c_str());
    }
}

void CheckWritableFolder(const std::string& option, const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::error_code isFolder;
    if (!std::filesystem::is_directory(folder, isFolder))
        Bad(option + ": the folder " + folder + " cannot be made (" +
            (error ? error.message() : std::string("it is not a folder")) + ")");
    int descriptor = -1;
    std::string probe = folder + "/.auhost-XXXXXX";
    descriptor = mkstemp(probe.data());
    if (descriptor < 0)
        Bad(option + ": the folder " + folder + " cannot be written (" + CreateError(errno) + ")");
    close(descriptor);
    unlink(probe.c_str());
}

} // namespace AUHost
