/*
 * Reads and writes preset files as one in-memory image. Loading pulls the whole stream into a byte
 * vector, turns its chunk list into bounds-checked entries, matches the class id, and only then
 * hands chunks to the plug-in, each through a short-lived MemoryStream. Saving runs the other way:
 * a header with a blank list offset, the chunks, the patched offset, the list, and last the copy
 * to the stream. The entries hold offsets into the image, so both directions rely on chunk bytes
 * lying between the header and the list.
 */
#include <VST3/VST3PresetFile.h>

#include <VST3/VST3Streams.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Steinberg::Vst {

namespace {

using Bytes = std::vector<unsigned char>;

// The layout adds up: 4 bytes of id and 4 of version put the class id at 8, its 32 digits end at
// 40, and the 8-byte list offset ends at 48. A list entry is 4 + 8 + 8 = 20 bytes.
constexpr int64 kHeaderSize = 48;
constexpr int64 kClassIdOffset = 8;
constexpr int64 kListOffsetOffset = 40;
constexpr int64 kEntrySize = 20;
constexpr int32 kFormatVersion = 1;

// One row of the chunk list. The id has no terminator, so it is compared and copied as exactly
// four bytes; the offset counts from the start of the file.
struct PresetEntry
{
    char id[4];
    int64 offset;
    int64 size;
};

bool IdEquals(const unsigned char* pBytes, const char* pId)
{
    return std::memcmp(pBytes, pId, 4) == 0;
}

// Builds the value from its highest byte down, so the result does not depend on the machine's byte
// order. Four-byte values are sign-extended: FF FF FF FF reads as -1, which lets the caller refuse
// such a count with a plain "<= 0". The caller must have checked that offset + count lies inside
// the file.
int64 ReadLittleEndian(const Bytes& file, int64 offset, int count)
{
    uint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | file[static_cast<std::size_t>(offset + i)];
    if (count == 4)
        return static_cast<int32>(static_cast<uint32>(value));
    return static_cast<int64>(value);
}

void AppendLittleEndian(Bytes& out, int64 value, int count)
{
    const auto bits = static_cast<uint64>(value);
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// Overwrites bytes that are already there and never grows the vector, so the place must have been
// appended before.
void PatchLittleEndian(Bytes& out, std::size_t offset, int64 value, int count)
{
    const auto bits = static_cast<uint64>(value);
    for (int i = 0; i < count; ++i)
        out[offset + static_cast<std::size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i));
}

// The whole stream from its start; false when it is larger than the limit or cannot be read.
bool ReadWholeStream(IBStream* stream, Bytes& out)
{
    int64 size = 0;
    // The size is checked before the buffer is allocated, so a huge reported size costs no memory.
    if (stream->seek(0, IBStream::kIBSeekEnd, &size) != kResultOk || size < 0 || size > PresetFile::kMaxFileSize)
        return false;
    if (stream->seek(0, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return false;
    out.resize(static_cast<std::size_t>(size));
    int64 done = 0;
    while (done < size)
    {
        // A read may deliver less than was asked, so the loop goes on from what arrived, asking
        // for at most 1 MiB a call. A read that succeeds with no bytes counts as failure;
        // otherwise the loop would never end.
        int32 read = 0;
        const auto wanted = static_cast<int32>(std::min<int64>(size - done, 1 << 20));
        if (stream->read(out.data() + done, wanted, &read) != kResultOk || read <= 0)
            return false;
        done += read;
    }
    return true;
}

// The entries of a file checked whole: header, list, and chunks inside the data area that do
// not overlap. False for anything else.
bool ReadChunkList(const Bytes& file, std::vector<PresetEntry>& entries)
{
    const auto fileSize = static_cast<int64>(file.size());
    if (fileSize < kHeaderSize || !IdEquals(file.data(), "VST3"))
        return false;
    const int64 listOffset = ReadLittleEndian(file, kListOffsetOffset, 8);
    // Eight bytes must remain for "List" and the count. Since fileSize is at least 48 here, the
    // subtraction cannot go negative.
    if (listOffset < kHeaderSize || listOffset > fileSize - 8 || !IdEquals(file.data() + listOffset, "List"))
        return false;
    const int64 count = ReadLittleEndian(file, listOffset + 4, 4);
    if (count <= 0)
        return false;
    // Only the entries that will be read have to fit in the file. The cap also keeps the product
    // below small: at most 128 * 20 = 2560.
    const int64 read = std::min<int64>(count, PresetFile::kMaxEntries);
    if (read * kEntrySize > fileSize - listOffset - 8)
        return false;
    for (int64 i = 0; i < read; ++i)
    {
        const int64 at = listOffset + 8 + i * kEntrySize;
        PresetEntry entry{};
        std::memcpy(entry.id, file.data() + at, 4);
        entry.offset = ReadLittleEndian(file, at + 4, 8);
        entry.size = ReadLittleEndian(file, at + 12, 8);
        // The size is compared with the room left rather than added to the offset, so a huge size
        // cannot overflow. With the list at 148, a chunk at 48 may have up to 100 bytes.
        if (entry.offset < kHeaderSize || entry.size < 0 || entry.offset > listOffset
            || entry.size > listOffset - entry.offset)
            return false;
        entries.push_back(entry);
    }
    // Chunks must not overlap; an empty one overlaps nothing, wherever it starts.
    std::vector<PresetEntry> sorted;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(sorted),
        [](const PresetEntry& entry) { return entry.size > 0; });
    std::sort(sorted.begin(), sorted.end(),
        [](const PresetEntry& a, const PresetEntry& b) { return a.offset < b.offset; });
    // Once sorted by offset, comparing neighbours is enough. After a chunk at 48 with 100 bytes,
    // the next may start at 148 but not at 140. The sum cannot overflow, as each chunk was shown
    // to end by the list.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].offset < sorted[i - 1].offset + sorted[i - 1].size)
            return false;
    return true;
}

// The first match wins when an id occurs twice. The pointer goes into the vector, so it holds only
// while the entries stay unchanged.
const PresetEntry* FindEntry(const std::vector<PresetEntry>& entries, const char* pId)
{
    for (const PresetEntry& entry : entries)
        if (std::memcmp(entry.id, pId, 4) == 0)
            return &entry;
    return nullptr;
}

bool IsAccepted(tresult result)
{
    return result == kResultOk || result == kNotImplemented;
}

// Hands the chunk's bytes to the call as a read-only stream of their own.
template <typename Call>
tresult WithChunkStream(const Bytes& file, const PresetEntry& entry, Call call)
{
    // The const pointer selects the read-only stream, so a plug-in's write is refused and the next
    // call sees the same bytes. The stream borrows the file's memory instead of copying it.
    auto* pStream = new MemoryStream(static_cast<const void*>(file.data() + entry.offset), entry.size);
    const tresult result = call(pStream);
    pStream->release();
    return result;
}

// The state the call writes into a stream, appended as one chunk.
template <typename Call>
bool AppendChunk(Bytes& out, std::vector<PresetEntry>& entries, const char* pId, bool acceptNotImplemented,
    Call call)
{
    auto* pStream = new MemoryStream();
    const tresult result = call(pStream);
    const bool taken = result == kResultOk || (acceptNotImplemented && result == kNotImplemented);
    if (taken)
    {
        PresetEntry entry{};
        std::memcpy(entry.id, pId, 4);
        entry.offset = static_cast<int64>(out.size());
        // The chunk is the stream's full size, not its position, so it is complete even if the
        // plug-in seeked back after writing.
        entry.size = pStream->getSize();
        const auto* pData = reinterpret_cast<const unsigned char*>(pStream->getData());
        if (entry.size > 0)
            out.insert(out.end(), pData, pData + entry.size);
        entries.push_back(entry);
    }
    pStream->release();
    return taken;
}

} // namespace

bool PresetFile::loadPreset(IBStream* stream, const FUID& classID, IComponent* component,
    IEditController* editController, std::vector<FUID>* otherClassIDArray)
{
    if (stream == nullptr || component == nullptr)
        return false;
    Bytes file;
    std::vector<PresetEntry> entries;
    if (!ReadWholeStream(stream, file) || !ReadChunkList(file, entries))
        return false;
    // The id in the file has no terminator; the zeroed 33rd byte supplies it. ReadChunkList has
    // already proved that the header is there.
    char text[33] = {};
    std::memcpy(text, file.data() + kClassIdOffset, 32);
    FUID fileClass;
    if (!fileClass.fromString(text))
        return false;
    bool known = fileClass == classID;
    if (!known && otherClassIDArray != nullptr)
        known = std::find(otherClassIDArray->begin(), otherClassIDArray->end(), fileClass) != otherClassIDArray->end();
    const PresetEntry* pComponentState = FindEntry(entries, "Comp");
    if (!known || pComponentState == nullptr)
        return false;

    // From here on the plug-in changes: when a later call fails, the result is false but the
    // component keeps its new state.
    if (!IsAccepted(WithChunkStream(file, *pComponentState, [&](IBStream* s) { return component->setState(s); })))
        return false;
    if (editController == nullptr)
        return true;
    // The same chunk goes out again in a fresh stream, which starts at position 0 however far the
    // component read.
    if (!IsAccepted(WithChunkStream(file, *pComponentState,
            [&](IBStream* s) { return editController->setComponentState(s); })))
        return false;
    const PresetEntry* pControllerState = FindEntry(entries, "Cont");
    // savePreset records an empty "Cont" when a controller answers kNotImplemented without
    // writing, so an empty chunk is taken as no state.
    if (pControllerState == nullptr || pControllerState->size == 0)
        return true;
    return IsAccepted(WithChunkStream(file, *pControllerState,
        [&](IBStream* s) { return editController->setState(s); }));
}

bool PresetFile::savePreset(IBStream* stream, const FUID& classID, IComponent* component,
    IEditController* editController, const char* xmlBuffer, int32 xmlSize)
{
    if (stream == nullptr || component == nullptr)
        return false;
    // Everything is gathered here first, so a state that cannot be taken leaves the target stream
    // untouched.
    Bytes image;
    image.insert(image.end(), {'V', 'S', 'T', '3'});
    AppendLittleEndian(image, kFormatVersion, 4);
    char text[33] = {};
    classID.toString(text);
    image.insert(image.end(), text, text + 32);
    // Holds the place of the list offset, which is known only after the chunks are in.
    AppendLittleEndian(image, 0, 8);

    std::vector<PresetEntry> entries;
    if (!AppendChunk(image, entries, "Comp", false, [&](IBStream* s) { return component->getState(s); }))
        return false;
    if (editController != nullptr
        && !AppendChunk(image, entries, "Cont", true, [&](IBStream* s) { return editController->getState(s); }))
        return false;
    if (xmlBuffer != nullptr)
    {
        const int64 size = xmlSize < 0 ? static_cast<int64>(std::strlen(xmlBuffer)) : xmlSize;
        PresetEntry entry{{'I', 'n', 'f', 'o'}, static_cast<int64>(image.size()), size};
        image.insert(image.end(), xmlBuffer, xmlBuffer + size);
        entries.push_back(entry);
    }

    // Must come before "List" is appended, while the image's size is still the list's position.
    // With a 100-byte "Comp" and a 20-byte "Cont", the chunks start at 48 and 148 and the list at
    // 168.
    PatchLittleEndian(image, kListOffsetOffset, static_cast<int64>(image.size()), 8);
    image.insert(image.end(), {'L', 'i', 's', 't'});
    AppendLittleEndian(image, static_cast<int64>(entries.size()), 4);
    for (const PresetEntry& entry : entries)
    {
        image.insert(image.end(), entry.id, entry.id + 4);
        AppendLittleEndian(image, entry.offset, 8);
        AppendLittleEndian(image, entry.size, 8);
    }

    int64 done = 0;
    const auto size = static_cast<int64>(image.size());
    while (done < size)
    {
        int32 written = 0;
        const auto wanted = static_cast<int32>(std::min<int64>(size - done, 1 << 20));
        if (stream->write(image.data() + done, wanted, &written) != kResultOk || written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace Steinberg::Vst
