/*
 * Implements two reference-counted streams behind one interface, one over memory and one over a C
 * file. Both answer interface queries through the same helper and check arguments before touching
 * data, with the byte count zeroed first so that a refused call reports none. The memory stream
 * keeps a size and a position: reads are cut to what is left, writes either happen whole or change
 * nothing, and seeks set where the next call starts. The file stream leaves position and buffering
 * to the C library.
 */
#include <VST3/VST3Streams.h>

#include <algorithm>
#include <new>

namespace Steinberg {

namespace {

// A successful query adds a reference that the caller must release. An unknown interface sets the
// result pointer to null.
tresult AnswerStream(IBStream* stream, const TUID interfaceId, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (iidEqual(interfaceId, IBStream::iid) || iidEqual(interfaceId, FUnknown::iid))
    {
        stream->addRef();
        *obj = stream;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// The position a seek asks for; false when the mode is unknown or the sum overflows.
bool SeekTarget(int64 pos, int32 mode, int64 current, int64 end, int64& target)
{
    int64 base = 0;
    switch (mode)
    {
    case IBStream::kIBSeekSet:
        base = 0;
        break;
    case IBStream::kIBSeekCur:
        base = current;
        break;
    case IBStream::kIBSeekEnd:
        base = end;
        break;
    default:
        return false;
    }
    return !__builtin_add_overflow(base, pos, &target);
}

} // namespace

MemoryStream::MemoryStream() = default;

// Null memory or a negative size gives an empty stream, so no later call reaches through a null
// pointer.
MemoryStream::MemoryStream(void* memory, int64 size)
    : m_fixed(static_cast<char8*>(memory)), m_growing(false), m_size(memory != nullptr ? std::max<int64>(size, 0) : 0)
{
}

// The const_cast is sound only because write returns on m_readOnly before it touches m_fixed.
MemoryStream::MemoryStream(const void* memory, int64 size) : MemoryStream(const_cast<void*>(memory), size)
{
    m_readOnly = true;
}

MemoryStream::~MemoryStream() = default;

tresult MemoryStream::queryInterface(const TUID interfaceId, void** obj)
{
    return AnswerStream(this, interfaceId, obj);
}

uint32 MemoryStream::addRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 MemoryStream::release()
{
    // fetch_sub gives the old value, hence the -1. The count is kept in a local because the object
    // may be gone by the return, so no member may be used after the delete.
    const uint32 count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

// For a growing stream the pointer holds only until a write enlarges the buffer, which may move
// it.
const char8* MemoryStream::getData() const
{
    return m_growing ? m_owned.data() : m_fixed;
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;
    // A growing stream's position may lie past its end, and the clamp turns that into zero bytes.
    // At position 6 of 10, a request for 8 gives 4. Reaching the end is still kResultOk, so
    // callers must look at the count.
    const int64 available = std::max<int64>(m_size - m_position, 0);
    const auto count = static_cast<int32>(std::min<int64>(numBytes, available));
    if (count > 0)
    {
        std::memcpy(buffer, getData() + m_position, static_cast<size_t>(count));
        m_position += count;
    }
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;
    if (m_readOnly)
        return kResultFalse;
    int64 end = 0;
    if (__builtin_add_overflow(m_position, static_cast<int64>(numBytes), &end))
        return m_growing ? kOutOfMemory : kResultFalse;
    if (m_growing)
    {
        if (end > kMaxSize)
            return kOutOfMemory;
        // Overwriting inside the buffer keeps the size. Past the end, resize zero-fills the gap:
        // with size 10 and position 15, writing 4 bytes gives size 19 with bytes 10 to 14 zero. A
        // write of no bytes there also grows the stream, to 15.
        if (end > m_size)
        {
            try
            {
                m_owned.resize(static_cast<size_t>(end));
            }
            catch (const std::bad_alloc&)
            {
                return kOutOfMemory;
            }
            // Set only after resize succeeded, so running out of memory leaves size and position
            // as they were.
            m_size = end;
        }
        if (numBytes > 0)
            std::memcpy(m_owned.data() + m_position, buffer, static_cast<size_t>(numBytes));
    }
    else
    {
        // A fixed buffer takes the whole write or none of it; no part is copied.
        if (end > m_size)
            return kResultFalse;
        if (numBytes > 0)
            std::memcpy(m_fixed + m_position, buffer, static_cast<size_t>(numBytes));
    }
    // The position moves last, so every refused write can be repeated from the same place.
    m_position = end;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 target = 0;
    // The end itself is a valid position for both kinds. A refused seek leaves the position and
    // the caller's result alone.
    if (!SeekTarget(pos, mode, m_position, m_size, target) || target < 0 || target > (m_growing ? kMaxSize : m_size))
        return kInvalidArgument;
    m_position = target;
    if (result != nullptr)
        *result = m_position;
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = m_position;
    return kResultOk;
}

} // namespace Steinberg

namespace Steinberg::Vst {

FileStream::FileStream(FILE* file) : m_file(file) {}

// The caller owns the one reference of the returned stream, and its last release closes the file.
FileStream* FileStream::open(const char8* path, const char8* mode)
{
    if (path == nullptr || mode == nullptr)
        return nullptr;
    FILE* file = std::fopen(path, mode);
    return file != nullptr ? new FileStream(file) : nullptr;
}

FileStream::~FileStream()
{
    // The null check is needed because fclose does not accept a null pointer.
    if (m_file != nullptr)
        std::fclose(m_file);
}

tresult FileStream::queryInterface(const TUID interfaceId, void** obj)
{
    return AnswerStream(this, interfaceId, obj);
}

uint32 FileStream::addRef()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 FileStream::release()
{
    const uint32 count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

tresult FileStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;
    if (m_file == nullptr)
        return kResultFalse;
    const size_t count = std::fread(buffer, 1, static_cast<size_t>(numBytes), m_file);
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32>(count);
    // The file's error flag decides, not the count, so a short read at the end of the file is
    // kResultOk with fewer bytes.
    return std::ferror(m_file) != 0 ? kResultFalse : kResultOk;
}

tresult FileStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (buffer == nullptr || numBytes < 0)
        return kInvalidArgument;
    if (m_file == nullptr)
        return kResultFalse;
    const size_t count = std::fwrite(buffer, 1, static_cast<size_t>(numBytes), m_file);
    if (numBytesWritten != nullptr)
        *numBytesWritten = static_cast<int32>(count);
    // Unlike a read, a short write is a failure, though the count still tells how much was taken.
    return count == static_cast<size_t>(numBytes) ? kResultOk : kResultFalse;
}

tresult FileStream::seek(int64 pos, int32 mode, int64* result)
{
    if (m_file == nullptr)
        return kResultFalse;
    int whence = SEEK_SET;
    switch (mode)
    {
    case kIBSeekSet:
        whence = SEEK_SET;
        break;
    case kIBSeekCur:
        whence = SEEK_CUR;
        break;
    case kIBSeekEnd:
        whence = SEEK_END;
        break;
    default:
        return kInvalidArgument;
    }
    // The C library refuses a position before the start and allows one past the end.
    if (fseeko(m_file, static_cast<off_t>(pos), whence) != 0)
        return kInvalidArgument;
    // ftello reports the distance from the start of the file, whichever mode was asked for.
    if (result != nullptr)
        *result = static_cast<int64>(ftello(m_file));
    return kResultOk;
}

tresult FileStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    if (m_file == nullptr)
        return kResultFalse;
    *pos = static_cast<int64>(ftello(m_file));
    return kResultOk;
}

} // namespace Steinberg::Vst
