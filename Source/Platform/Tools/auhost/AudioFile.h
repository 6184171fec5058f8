#pragma once

// Audio files through libsndfile: tracks read block by block as the host renders them (never
// allocated by the length a header declares), outputs written as 32-bit float WAV through a
// temporary file. Every output of a run is written to its temporary first; they are renamed
// into place together once all are complete (CommitFiles), and a run that fails or is
// interrupted removes its temporaries and the folders it made (RemoveLeftovers).

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace AUHost {

// One track's file, read as it delivers.
class CAudioReader
{
public:
    // Opens a mono or stereo file with a sample rate; throws CFailure 2 naming the file.
    explicit CAudioReader(const std::string& path);
    ~CAudioReader();
    CAudioReader(const CAudioReader&) = delete;
    CAudioReader& operator=(const CAudioReader&) = delete;

    double Rate() const { return mRate; }
    std::size_t Channels() const { return mChannels; }
    // The frames the header declares; -1 when the file does not say.
    long long DeclaredFrames() const { return mDeclared; }
    long long FramesRead() const { return mRead; }
    bool AtEnd() const { return mEnd; }
    // What the caller should warn of (a WAV whose data chunk claims more than the file
    // holds, read as far as it goes); "" when nothing.
    const std::string& Warning() const { return mWarning; }
    // From now on the file starts again after its last frame, for ever.
    void SetRepeat(bool repeat) { mRepeat = repeat; }
    // Reads up to `frames` frames, one vector per channel (made at least that long); answers
    // the frames read, fewer only at the end of the file. Throws CFailure 2 when the file
    // ends before the frames it declares or cannot be read.
    std::size_t Read(std::vector<std::vector<float>>& channels, std::size_t frames);
    // Over the samples read so far (every channel of the file): the largest finite magnitude,
    // and how many were NaN or infinite.
    float Peak() const;
    unsigned long long NonFiniteSamples() const { return mNonFinite; }
    // Samples of the file read so far (frames times channels).
    unsigned long long SamplesRead() const { return mSamples; }

private:
    // Frames read from the file at a time.
    static constexpr std::size_t kReadAheadFrames = 16384;

    // Reads the next piece of the file into the buffer; false when nothing is left.
    bool Refill();

    std::string mPath;
    std::string mWarning;
    SNDFILE* mFile = nullptr;
    double mRate = 0.0;
    std::size_t mChannels = 0;
    long long mDeclared = -1;
    // Frames delivered, and frames taken from the file (delivered or buffered).
    long long mRead = 0;
    long long mFetched = 0;
    bool mEnd = false;
    bool mSourceEnd = false;
    bool mRepeat = false;
    // The bits of the peak (a float without sign).
    std::int32_t mPeakBits = 0;
    unsigned long long mNonFinite = 0;
    unsigned long long mSamples = 0;
    // Interleaved frames read ahead; the next one to deliver is at mOffset.
    std::vector<float> mInterleaved;
    std::size_t mBuffered = 0;
    std::size_t mOffset = 0;
};

// A float WAV written block by block into a temporary file beside the path; Finish completes
// the temporary, which CommitFiles then renames. A writer not committed leaves no file.
class CAudioWriter
{
public:
    // Throws CFailure 2 naming the path.
    CAudioWriter(const std::string& path, double rate, std::size_t channels);
    ~CAudioWriter();
    CAudioWriter(const CAudioWriter&) = delete;
    CAudioWriter& operator=(const CAudioWriter&) = delete;

    void Write(const std::vector<const float*>& channels, std::size_t frames);
    // Closes the temporary; throws CFailure 2 when a write or the close failed.
    void Finish();
    const std::string& Path() const { return mPath; }
    const std::string& Temporary() const { return mTemporary; }

private:
    std::string mPath;
    std::string mTemporary;
    SNDFILE* mFile = nullptr;
    std::size_t mChannels = 0;
    std::vector<float> mInterleaved;
    bool mFailed = false;
};

// Writes the bytes to a new temporary file in the path's folder and answers its name; throws
// CFailure 2 (and leaves no file) on failure.
std::string WriteTemporary(const std::string& path, const std::string& bytes);

// A temporary file and the path it is renamed to.
struct SPendingFile
{
    std::string temporary;
    std::string path;
};

// Renames the temporaries into place in order. A rename that fails throws CFailure 2 naming
// the file and the outputs already in place (those stay: each is a complete file of this
// run); the temporaries not renamed are left to RemoveLeftovers.
void CommitFiles(const std::vector<SPendingFile>& files);

// Any thread, also while another writes: removes every temporary not yet renamed, then the
// folders the run made that are empty (deepest first). Later temporaries are refused.
void RemoveLeftovers();

// An output path is a regular file or a new name in a folder that can be written: missing
// folders are made; an existing path that is no regular file (a folder, a device, a pipe, a
// socket) is refused. Throws CFailure 2 naming the option and the path.
void CheckOutputPath(const std::string& option, const std::string& path);

// Makes the folder when missing and checks that a file can be made in it; throws
// CFailure 2 naming the option and the folder.
void CheckWritableFolder(const std::string& option, const std::string& folder);

} // namespace AUHost
