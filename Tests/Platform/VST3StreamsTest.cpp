// The VST3 streams: a memory stream, growing or over a given buffer, as one table of writes,
// seeks, tells and reads; a file stream that closes its file on the last release; refused
// arguments that copy nothing.

#include <VST3/VST3.h>

#include "System/FileSystemTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cerrno>
#include <string>
#include <vector>

// A named namespace keeps the using-directives below out of the sources compiled after this one.
namespace VST3StreamsTest {

using namespace Steinberg;

// Tell makes no call of its own in the switch, because each step of any kind ends with a tell
// whose position is checked.
enum class EVST3StreamOp
{
    Write,
    Read,
    Seek,
    Tell
};

// One row of a table. A Write takes text and result, a Read takes amount as the byte count and
// text as what must come back, a Seek takes amount and mode. The position is compared after each
// step, also after a refused one, so a call that fails must not move the stream.
struct SVST3StreamStep
{
    EVST3StreamOp op;
    std::string text;  // written, or expected read
    int64 amount;      // bytes to read, or the seek position
    int32 mode;        // seek mode
    tresult result;    // expected result
    int64 position;    // expected position afterwards
};

// Runs the rows in order on one stream, each starting at the position the row before left. The
// stream's reference stays with the caller, who releases it.
void RunVST3StreamSteps(IBStream* stream, const std::vector<SVST3StreamStep>& steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const SVST3StreamStep& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.op)
        {
        case EVST3StreamOp::Write:
        {
            std::string text = step.text;
            // Starts at -1, so a call that leaves the count untouched fails the comparison below.
            int32 written = -1;
            EXPECT_EQ(stream->write(text.data(), static_cast<int32>(text.size()), &written), step.result);
            // A write is whole or nothing: a refused one must report 0 bytes, not the part that
            // would have fitted.
            EXPECT_EQ(written, step.result == kResultOk ? static_cast<int32>(text.size()) : 0);
            break;
        }
        case EVST3StreamOp::Read:
        {
            // The stream is told the step's amount as the capacity, so a Read row may ask for at
            // most these 64 bytes.
            char buffer[64] = {};
            int32 read = -1;
            EXPECT_EQ(stream->read(buffer, static_cast<int32>(step.amount), &read), step.result);
            // Built from the count and not from a terminator, so zero bytes count and a short read
            // shows: 10 asked at position 3 of "hello" must give "lo".
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(read)), step.text);
            break;
        }
        case EVST3StreamOp::Seek:
        {
            int64 result = -1;
            EXPECT_EQ(stream->seek(step.amount, step.mode, &result), step.result);
            // For a refused seek the reported result is left open; the tell below still checks
            // that the position stayed.
            if (step.result == kResultOk)
            {
                EXPECT_EQ(result, step.position);
            }
            break;
        }
        case EVST3StreamOp::Tell:
            break;
        }
        int64 position = -1;
        EXPECT_EQ(stream->tell(&position), kResultOk);
        EXPECT_EQ(position, step.position);
    }
}

constexpr int32 kVST3Set = IBStream::kIBSeekSet;
constexpr int32 kVST3Cur = IBStream::kIBSeekCur;
constexpr int32 kVST3End = IBStream::kIBSeekEnd;
using EVST3Op = EVST3StreamOp;

TEST(VST3Streams, GrowingMemoryStream)
{
    auto* stream = new MemoryStream;
    // The write at 3 turns "hello" into "help!". A seek to 7, two past the end, is allowed and
    // reads nothing there; the "x" written then makes the size 8 and fills bytes 5 and 6 with
    // zeros. A position before the start, an unknown mode and one past kMaxSize are refused.
    RunVST3StreamSteps(stream, {
                                   {EVST3Op::Write, "hello", 0, 0, kResultOk, 5},
                                   {EVST3Op::Seek, "", 0, kVST3Set, kResultOk, 0},
                                   {EVST3Op::Read, "hel", 3, 0, kResultOk, 3},
                                   {EVST3Op::Read, "lo", 10, 0, kResultOk, 5},
                                   {EVST3Op::Read, "", 10, 0, kResultOk, 5},
                                   {EVST3Op::Seek, "", -2, kVST3End, kResultOk, 3},
                                   {EVST3Op::Write, "p!", 0, 0, kResultOk, 5},
                                   {EVST3Op::Seek, "", -6, kVST3Cur, kInvalidArgument, 5},
                                   {EVST3Op::Seek, "", 2, kVST3End, kResultOk, 7},
                                   {EVST3Op::Read, "", 4, 0, kResultOk, 7},
                                   {EVST3Op::Write, "x", 0, 0, kResultOk, 8},
                                   {EVST3Op::Seek, "", 1, 7, kInvalidArgument, 8},
                                   {EVST3Op::Seek, "", MemoryStream::kMaxSize + 1, kVST3Set, kInvalidArgument, 8},
                                   {EVST3Op::Seek, "", 0, kVST3Set, kResultOk, 0},
                                   {EVST3Op::Read, std::string("help!\0\0x", 8), 8, 0, kResultOk, 8},
                               });
    EXPECT_EQ(stream->getSize(), 8);
    // The length 8 is given on both sides, since a plain literal would end at the first zero of
    // the gap.
    EXPECT_EQ(std::string(stream->getData(), 8), std::string("help!\0\0x", 8));
    stream->release();
}

TEST(VST3Streams, MemoryStreamOverAGivenBuffer)
{
    char buffer[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    auto* stream = new MemoryStream(buffer, static_cast<int64>(sizeof(buffer)));
    // The size is fixed at 6. At position 4 the three bytes "123" do not fit in the two left, so
    // nothing is written. Unlike in the growing stream, a seek past the end is refused; the end
    // itself, 6, is a valid position.
    RunVST3StreamSteps(stream, {
                                   {EVST3Op::Read, "ab", 2, 0, kResultOk, 2},
                                   {EVST3Op::Write, "XY", 0, 0, kResultOk, 4},
                                   {EVST3Op::Write, "123", 0, 0, kResultFalse, 4},
                                   {EVST3Op::Seek, "", 0, kVST3End, kResultOk, 6},
                                   {EVST3Op::Seek, "", 1, kVST3End, kInvalidArgument, 6},
                                   {EVST3Op::Seek, "", -7, kVST3Cur, kInvalidArgument, 6},
                                   {EVST3Op::Read, "", 3, 0, kResultOk, 6},
                                   {EVST3Op::Seek, "", 3, kVST3Set, kResultOk, 3},
                                   {EVST3Op::Read, "Yef", 30, 0, kResultOk, 6},
                               });
    EXPECT_EQ(std::string(buffer, 6), "abXYef");
    stream->release();

    // Given as const: read only.
    const char fixed[] = "const";
    // The cast picks the constructor for const data; the size 5 leaves out the terminator.
    auto* readOnly = new MemoryStream(static_cast<const void*>(fixed), 5);
    RunVST3StreamSteps(readOnly, {
                                     {EVST3Op::Write, "no", 0, 0, kResultFalse, 0},
                                     {EVST3Op::Read, "const", 9, 0, kResultOk, 5},
                                 });
    readOnly->release();
}

TEST(VST3Streams, RefusedArgumentsCopyNothing)
{
    char buffer[4] = {'w', 'x', 'y', 'z'};
    auto* growing = new MemoryStream;
    auto* fixed = new MemoryStream(buffer, 4);
    // The casts give both pointers one type, which the braced list needs to be iterated.
    for (IBStream* stream : {static_cast<IBStream*>(growing), static_cast<IBStream*>(fixed)})
    {
        char data[4] = {'1', '2', '3', '4'};
        int32 count = -1;
        EXPECT_EQ(stream->write(nullptr, 4, &count), kInvalidArgument);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(stream->write(data, -1, &count), kInvalidArgument);
        EXPECT_EQ(stream->read(nullptr, 4, &count), kInvalidArgument);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(stream->read(data, -4, &count), kInvalidArgument);
        EXPECT_EQ(std::string(data, 4), "1234");
        EXPECT_EQ(stream->tell(nullptr), kInvalidArgument);
        int64 position = -1;
        EXPECT_EQ(stream->tell(&position), kResultOk);
        EXPECT_EQ(position, 0);
    }
    // Checked after the loop: the refused writes neither grew the one stream nor touched the
    // other's buffer.
    EXPECT_EQ(growing->getSize(), 0);
    EXPECT_EQ(std::string(buffer, 4), "wxyz");
    growing->release();
    fixed->release();
}

TEST(VST3Streams, FileStreamReadsWritesAndClosesOnTheLastRelease)
{
    FileSystemTest::CTempFolder folder;
    const std::string path = folder / "state.bin";
    Vst::FileStream* stream = Vst::FileStream::open(path.c_str(), "w+b");
    ASSERT_NE(stream, nullptr);
    // The seek between writing and reading is also what a C file opened for update needs when it
    // changes direction. The last row would land at -7 and is refused.
    RunVST3StreamSteps(stream, {
                                   {EVST3Op::Write, "preset", 0, 0, kResultOk, 6},
                                   {EVST3Op::Seek, "", 2, kVST3Set, kResultOk, 2},
                                   {EVST3Op::Read, "eset", 10, 0, kResultOk, 6},
                                   {EVST3Op::Seek, "", -3, kVST3End, kResultOk, 3},
                                   {EVST3Op::Seek, "", -10, kVST3Cur, kInvalidArgument, 3},
                               });
    EXPECT_EQ(Vst::FileStream::open((folder / "missing/file").c_str(), "rb"), nullptr);

    // The stream's file descriptor stays open while a reference is held.
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Taken now, because the FILE may not be asked for it once the stream has closed it.
    const int descriptor = fileno(file);
    auto* held = new Vst::FileStream(file);
    // The count goes from 1 to 2, and the two releases return 1 and 0; the file closes at 0, so
    // the test does not call fclose.
    held->addRef();
    EXPECT_EQ(held->release(), 1u);
    EXPECT_NE(fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(held->release(), 0u);
    // Asked right after the release, before anything else can open a file and be given the same
    // number.
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    stream->release();
}

} // namespace VST3StreamsTest
