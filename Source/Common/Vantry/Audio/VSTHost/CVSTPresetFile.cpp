/*
 * Reads and writes VST 2 preset files for a running effect, as a single program or a whole bank,
 * each either as an opaque chunk or as parameter values. Loading takes the whole file into memory,
 * checks its header and the plug-in ID, and picks a reader by the form mark. Saving builds the
 * complete image first and then writes it out. Programs in value form use one record layout, which
 * serves both as a file of its own and as an element of a bank. Bank work in that form switches
 * the effect's current program and selects it again afterwards.
 */
#include "Vantry/Audio/VSTHost/CVSTPresetFile.h"

#include "Vantry/System/PathUtilities.h"
#include "Vantry/System/WriteFileReplacing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace Vantry::Audio::VSTHost {

namespace {

using Bytes = std::vector<unsigned char>;

// The layout of the files.
constexpr std::int64_t kHeaderSize = 28;
// The name follows the 28-byte header directly and fills bytes 28 to 55, so the program body
// begins at 56.
constexpr std::int64_t kNameOffset = 28;
constexpr std::int64_t kNameSize = 28;
// Header and name: where the values of "FxCk" and the chunk size of "FPCh" begin.
constexpr std::int64_t kProgramBodyOffset = 56;
// In a bank this area takes the place of the name: 28 + 128 gives the body offset 156.
constexpr std::int64_t kBankReservedSize = 128;
// Header and reserved area: where the records of "FxBk" and the chunk size of "FBCh" begin.
constexpr std::int64_t kBankBodyOffset = 156;
// These offsets are relative to the start of a header, which inside a bank is the start of a
// record. They have to agree with the order in which AppendHeader writes its fields.
constexpr std::int64_t kCountOffset = 24;
constexpr std::int64_t kVersionOffset = 12;
constexpr std::int64_t kFormOffset = 8;
constexpr std::int64_t kPluginIdOffset = 16;
// What effGetProgramName may write.
constexpr std::size_t kPresetProgramNameRoom = 96;

// Numbers are big-endian whatever the machine: the bytes 00 00 01 02 give 258. There is no range
// check, so the caller must know that four bytes exist at the offset.
std::uint32_t ReadUInt32(const Bytes& file, std::int64_t offset)
{
    const unsigned char* p = file.data() + offset;
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
        (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

std::int32_t ReadInt32(const Bytes& file, std::int64_t offset)
{
    return static_cast<std::int32_t>(ReadUInt32(file, offset));
}

float ReadFloat(const Bytes& file, std::int64_t offset)
{
    const std::uint32_t bits = ReadUInt32(file, offset);
    float value = 0.0f;
    // The bits are copied with memcpy because reading them through a float pointer would break the
    // aliasing rules.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The four characters at the offset, in either byte order.
bool HasMagic(const Bytes& file, std::int64_t offset, const char* pMagic)
{
    // The bounds are tested here, so callers may probe an offset they have not checked.
    if (offset < 0 || offset + 4 > static_cast<std::int64_t>(file.size()))
        return false;
    const unsigned char* p = file.data() + offset;
    bool forward = true;
    bool reversed = true;
    // Both orders are compared in one pass: "CcnK" matches as it stands or as "KncC".
    for (int k = 0; k < 4; ++k)
    {
        const auto c = static_cast<unsigned char>(pMagic[k]);
        forward = forward && p[k] == c;
        reversed = reversed && p[3 - k] == c;
    }
    return forward || reversed;
}

// A plug-in id as its four characters when they are printable, with the number.
std::string PluginIdText(std::int32_t id)
{
    const auto bits = static_cast<std::uint32_t>(id);
    std::string chars;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const auto c = static_cast<char>((bits >> shift) & 0xFF);
        // One unprintable byte makes the whole text fall back to the number. An ID of 0x41424344
        // becomes 'ABCD' (1094861636), while 5 becomes just 5.
        if (c < 0x20 || c > 0x7E)
            return std::to_string(id);
        chars += c;
    }
    return "'" + chars + "' (" + std::to_string(id) + ")";
}

// The name field up to its first NUL.
std::string ReadName(const Bytes& file, std::int64_t offset)
{
    const auto* p = reinterpret_cast<const char*>(file.data() + offset);
    std::size_t length = 0;
    // A name that fills the field has no NUL, so the field size ends the scan. The returned string
    // supplies the terminator that the plug-in call needs.
    while (length < static_cast<std::size_t>(kNameSize) && p[length] != '\0')
        ++length;
    return std::string(p, length);
}

void AppendUInt32(Bytes& out, std::uint32_t value)
{
    // The mirror of ReadUInt32, highest byte first: 258 is written as 00 00 01 02.
    out.push_back(static_cast<unsigned char>(value >> 24));
    out.push_back(static_cast<unsigned char>(value >> 16));
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void AppendInt32(Bytes& out, std::int32_t value)
{
    AppendUInt32(out, static_cast<std::uint32_t>(value));
}

void AppendFloat(Bytes& out, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    AppendUInt32(out, bits);
}

void AppendMagic(Bytes& out, const char* pMagic)
{
    // Four characters are copied, without the string's terminating NUL.
    out.insert(out.end(), pMagic, pMagic + 4);
}

// The whole file; false when it cannot be opened or read in one piece, is not a plain file,
// is shorter than a header or larger than the limit.
bool ReadWholeFile(const char* pPath, Bytes& file)
{
    if (pPath == nullptr || pPath[0] == '\0')
        return false;
    const int fd = open(pPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    // The checks use the open descriptor, so they describe the same file that is read below. The
    // minimum size lets Load read the header fields without further checks.
    bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= kHeaderSize &&
        info.st_size <= CVSTPresetFile::kMaxFileSize;
    if (read)
    {
        file.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (read && done < file.size())
        {
            const ssize_t n = ::read(fd, file.data() + done, file.size() - done);
            // A read interrupted by a signal is tried again and not counted as a failure.
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means that the file ended before the size reported by fstat, so a file that
            // shrank meanwhile is refused.
            if (n <= 0)
                read = false;
            else
                done += static_cast<std::size_t>(n);
        }
    }
    close(fd);
    return read;
}

} // namespace

// The effect is borrowed: it is not closed here and has to outlive this object. It may be null,
// which Load and Save test before they call anything else that uses it.
CVSTPresetFile::CVSTPresetFile(AEffect* pEffect)
    : CHostedPresetFile("*.fxp;*.fxb")
    , m_pEffect(pEffect)
{
}

CVSTPresetFile::~CVSTPresetFile() = default;

std::intptr_t CVSTPresetFile::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr) const
{
    return m_pEffect->dispatcher(m_pEffect, opcode, index, value, ptr, 0.0f);
}

bool CVSTPresetFile::Load(const char* pPath)
{
    // Clears the text of an earlier call, so a message seen afterwards belongs to this load.
    SetLastError(nullptr);
    Bytes file;
    if (m_pEffect == nullptr || !ReadWholeFile(pPath, file))
        return false;
    // Versions above 1 are refused, since the layout below is the one AppendHeader writes as
    // version 1.
    if (!HasMagic(file, 0, "CcnK") || ReadInt32(file, kVersionOffset) > 1)
        return false;
    // Another plug-in's preset never reaches this one (an id of 0 on either side is not told).
    const std::int32_t fileId = ReadInt32(file, kPluginIdOffset);
    if (fileId != 0 && m_pEffect->uniqueID != 0 && fileId != m_pEffect->uniqueID)
    {
        const std::string text = "The preset file is for the plug-in " + PluginIdText(fileId) +
                                 ", not for the loaded plug-in " + PluginIdText(m_pEffect->uniqueID);
        SetLastError(text.c_str());
        return false;
    }
    if (HasMagic(file, kFormOffset, "FPCh"))
        return LoadProgramChunk(file);
    if (HasMagic(file, kFormOffset, "FBCh"))
        return LoadBankChunk(file);
    if (HasMagic(file, kFormOffset, "FxCk"))
        return LoadProgramValues(file);
    if (HasMagic(file, kFormOffset, "FxBk"))
        return LoadBank(file);
    return false;
}

bool CVSTPresetFile::LoadProgramChunk(const Bytes& file) const
{
    const auto length = static_cast<std::int64_t>(file.size());
    // At least 60 bytes are needed: the header, the name and the chunk size.
    if (length < kProgramBodyOffset + 4)
        return false;
    const std::int32_t size = ReadInt32(file, kProgramBodyOffset);
    const std::int64_t start = kProgramBodyOffset + 4;
    // The sum is made in 64 bits, so a huge size cannot wrap around. In a file of 100 bytes the
    // chunk starts at 60 and may hold up to 40; extra bytes after it are tolerated.
    if (size < 0 || start + size > length)
        return false;
    // Index 1 addresses the current program alone; LoadBankChunk passes 0 for the whole bank.
    Dispatch(effSetChunk, 1, size, const_cast<unsigned char*>(file.data() + start));
    const std::string name = ReadName(file, kNameOffset);
    // Sent after the chunk, so the name from the file is the last one the plug-in receives.
    Dispatch(effSetProgramName, 0, 0, const_cast<char*>(name.c_str()));
    return true;
}

bool CVSTPresetFile::LoadBankChunk(const Bytes& file) const
{
    const auto length = static_cast<std::int64_t>(file.size());
    if (length < kBankBodyOffset + 4)
        return false;
    const std::int32_t size = ReadInt32(file, kBankBodyOffset);
    const std::int64_t start = kBankBodyOffset + 4;
    if (size < 0 || start + size > length)
        return false;
    Dispatch(effSetChunk, 0, size, const_cast<unsigned char*>(file.data() + start));
    return true;
}

bool CVSTPresetFile::LoadProgramValues(const Bytes& file) const
{
    // The whole record is validated first, so a damaged file leaves the current program untouched.
    if (!IsValidProgramRecord(file, 0))
        return false;
    ApplyProgramRecord(file, 0);
    return true;
}

bool CVSTPresetFile::LoadBank(const Bytes& file) const
{
    // The header, the reserved area and the first record's header up to its count.
    if (static_cast<std::int64_t>(file.size()) < kBankBodyOffset + kCountOffset + 4)
        return false;
    const std::int32_t count = ReadInt32(file, kCountOffset);
    // The bank may hold fewer programs than the effect, whose remaining programs are then not
    // written to.
    if (count < 0 || count > m_pEffect->numPrograms)
        return false;
    // Every record takes the room of the first.
    const std::int32_t firstCount = ReadInt32(file, kBankBodyOffset + kCountOffset);
    // Checked before it is used as a spacing, so the record size below is at least 56 bytes.
    if (firstCount < 0 || firstCount > m_pEffect->numParams)
        return false;
    // With 10 parameters a record takes 56 + 40 = 96 bytes, so program 2 begins at 156 + 192 =
    // 348. The 64-bit type keeps the products from overflowing.
    const std::int64_t recordSize = kProgramBodyOffset + 4 * static_cast<std::int64_t>(firstCount);
    const auto RecordOffset = [&](std::int64_t program) { return kBankBodyOffset + program * recordSize; };

    const std::intptr_t current = Dispatch(effGetProgram);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Left for the end, so that the program the user had selected is the last one to receive
        // its values.
        if (i == current)
            continue;
        const std::int64_t offset = RecordOffset(i);
        if (!IsValidProgramRecord(file, offset))
            return false;
        Dispatch(effSetProgram, 0, i);
        ApplyProgramRecord(file, offset);
    }
    // The program that was current is selected again and loaded last.
    if (count > 0)
        Dispatch(effSetProgram, 0, current);
    // The range test comes first, so an offset is computed only for a program that the bank
    // contains.
    if (current < 0 || current >= count || !IsValidProgramRecord(file, RecordOffset(current)))
        return false;
    ApplyProgramRecord(file, RecordOffset(current));
    return true;
}

bool CVSTPresetFile::IsValidProgramRecord(const Bytes& file, std::int64_t offset) const
{
    const auto length = static_cast<std::int64_t>(file.size());
    // Guarantees the 56 bytes that hold the name and the count, which is what makes the reads
    // after it valid.
    if (offset < 0 || offset + kProgramBodyOffset > length)
        return false;
    if (!HasMagic(file, offset, "CcnK") || !HasMagic(file, offset + kFormOffset, "FxCk"))
        return false;
    const std::int32_t count = ReadInt32(file, offset + kCountOffset);
    // A count below the effect's own is accepted. Two parameters at offset 0 need 56 + 8 = 64
    // bytes.
    return count >= 0 && count <= m_pEffect->numParams &&
        offset + kProgramBodyOffset + 4 * static_cast<std::int64_t>(count) <= length;
}

// Works on whichever program is selected, so callers switch first. The record must have passed
// IsValidProgramRecord or come from BuildProgramRecord, as nothing is checked here. Parameters
// beyond the record's count keep their values.
void CVSTPresetFile::ApplyProgramRecord(const Bytes& file, std::int64_t offset) const
{
    const std::string name = ReadName(file, offset + kNameOffset);
    Dispatch(effSetProgramName, 0, 0, const_cast<char*>(name.c_str()));
    const std::int32_t count = ReadInt32(file, offset + kCountOffset);
    for (std::int32_t j = 0; j < count; ++j)
        m_pEffect->setParameter(m_pEffect, j, ReadFloat(file, offset + kProgramBodyOffset + 4 * std::int64_t{j}));
}

bool CVSTPresetFile::Save(const char* pPath)
{
    SetLastError(nullptr);
    if (m_pEffect == nullptr || pPath == nullptr || pPath[0] == '\0')
        return false;
    char* pExtension = System::GetFileExtension(pPath);
    // The comparison is case-sensitive, and any other extension, or none, saves a single program.
    // The array is released once the answer is known.
    const bool bank = std::strcmp(pExtension, ".fxb") == 0;
    delete[] pExtension;
    Bytes image;
    // The image is complete before the target path is used, so a plug-in that refuses its chunk
    // leaves an existing file alone.
    if (!(bank ? BuildBank(image) : BuildProgram(image)))
        return false;
    // A short write makes the callback return false, which reports the failure to the writer.
    return System::WriteFileReplacing(pPath, [&image](std::FILE* pFile)
                                      { return std::fwrite(image.data(), 1, image.size(), pFile) == image.size(); });
}

bool CVSTPresetFile::BuildProgram(Bytes& out) const
{
    if ((m_pEffect->flags & effFlagsProgramChunks) == 0)
    {
        out = BuildProgramRecord();
        return true;
    }
    const void* pChunk = nullptr;
    std::int32_t size = 0;
    // Asked for before anything is appended, so a refusal leaves the output empty.
    if (!GetChunk(1, pChunk, size))
        return false;
    AppendHeader(out, "FPCh", m_pEffect->numParams);
    AppendProgramName(out);
    AppendInt32(out, size);
    const auto* pBytes = static_cast<const unsigned char*>(pChunk);
    // An empty chunk may come with a null pointer, which must not enter pointer arithmetic; the
    // file then ends with a size of 0.
    if (size > 0)
        out.insert(out.end(), pBytes, pBytes + size);
    return true;
}

bool CVSTPresetFile::BuildBank(Bytes& out) const
{
    const bool chunks = (m_pEffect->flags & effFlagsProgramChunks) != 0;
    const void* pChunk = nullptr;
    std::int32_t size = 0;
    // In value form no chunk is requested; size and pointer then stay unused.
    if (chunks && !GetChunk(0, pChunk, size))
        return false;
    AppendHeader(out, chunks ? "FBCh" : "FxBk", m_pEffect->numPrograms);
    out.insert(out.end(), static_cast<std::size_t>(kBankReservedSize), 0);
    if (chunks)
    {
        AppendInt32(out, size);
        const auto* pBytes = static_cast<const unsigned char*>(pChunk);
        if (size > 0)
            out.insert(out.end(), pBytes, pBytes + size);
        return true;
    }

    // The current program is taken before anything is switched, and put back afterwards with
    // its values as they were, saved or not.
    const Bytes currentRecord = BuildProgramRecord();
    const std::intptr_t current = Dispatch(effGetProgram);
    // Each record is built with the same parameter count, which gives the even spacing that
    // LoadBank computes from the first record.
    for (std::int32_t i = 0; i < m_pEffect->numPrograms; ++i)
    {
        if (i == current)
        {
            out.insert(out.end(), currentRecord.begin(), currentRecord.end());
            continue;
        }
        Dispatch(effSetProgram, 0, i);
        const Bytes record = BuildProgramRecord();
        out.insert(out.end(), record.begin(), record.end());
    }
    // A negative answer names no program to go back to, so neither the selection nor the values
    // are restored.
    if (current >= 0)
    {
        Dispatch(effSetProgram, 0, current);
        ApplyProgramRecord(currentRecord, 0);
    }
    return true;
}

Bytes CVSTPresetFile::BuildProgramRecord() const
{
    // A negative count is treated as none, which gives a record of 56 bytes and keeps the reserve
    // size positive.
    const std::int32_t count = std::max(m_pEffect->numParams, 0);
    Bytes record;
    record.reserve(static_cast<std::size_t>(kProgramBodyOffset + 4 * std::int64_t{count}));
    AppendHeader(record, "FxCk", count);
    AppendProgramName(record);
    for (std::int32_t i = 0; i < count; ++i)
        AppendFloat(record, m_pEffect->getParameter(m_pEffect, i));
    return record;
}

void CVSTPresetFile::AppendHeader(Bytes& out, const char* pForm, std::int32_t count) const
{
    // Writes seven fields of four bytes, 28 in all, and a field added or moved here would shift
    // what the readers find. The count means parameters in the program forms and programs in the
    // bank forms.
    AppendMagic(out, "CcnK");
    // The byte size: readers ignore it.
    AppendInt32(out, 0);
    AppendMagic(out, pForm);
    AppendInt32(out, 1);
    AppendInt32(out, m_pEffect->uniqueID);
    AppendInt32(out, m_pEffect->version);
    AppendInt32(out, count);
}

void CVSTPresetFile::AppendProgramName(Bytes& out) const
{
    char name[kPresetProgramNameRoom] = {};
    Dispatch(effGetProgramName, 0, 0, name);
    // Ends the buffer by force in case the plug-in filled it without a terminator, so strlen stays
    // inside it.
    name[kPresetProgramNameRoom - 1] = '\0';
    // At most 27 characters are kept, which leaves at least one NUL in the field: a name of 40
    // characters is cut to its first 27.
    const std::size_t length = std::min(std::strlen(name), static_cast<std::size_t>(kNameSize - 1));
    const std::size_t start = out.size();
    // The field is appended as zeros and then overwritten from its start, so a short name is
    // padded to the full 28 bytes.
    out.insert(out.end(), static_cast<std::size_t>(kNameSize), 0);
    std::memcpy(out.data() + start, name, length);
}

bool CVSTPresetFile::GetChunk(std::int32_t index, const void*& pData, std::int32_t& size) const
{
    void* pChunk = nullptr;
    const std::intptr_t answer = Dispatch(effGetChunk, index, 0, &pChunk);
    // The answer is the chunk's size and has to fit the file's 32-bit size field. A size of 0 is
    // valid even with a null pointer, but a positive size without data is refused.
    if (answer < 0 || answer > std::numeric_limits<std::int32_t>::max() || (answer > 0 && pChunk == nullptr))
        return false;
    // The outputs are set only on success. The memory stays with the plug-in and is not freed
    // here.
    pData = pChunk;
    size = static_cast<std::int32_t>(answer);
    return true;
}

} // namespace Vantry::Audio::VSTHost
