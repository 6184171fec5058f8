#pragma once

// Streams handed to VST3 plug-ins: bytes in memory and an open file. Each starts with one
// reference, counted atomically, and deletes itself on the last release.

#include <VST3/VST3Interfaces.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace Steinberg {

// An IBStream over bytes in memory: a growing buffer of its own, or a fixed buffer given by
// the caller (writable, or read-only when given as const), which is not copied and must
// outlive the stream.
//
// Reads past the end give the bytes available. A growing stream may be positioned past its
// end (up to kMaxSize); a write there fills the gap with zeros. A fixed stream can be
// positioned anywhere within its buffer and writes only what fits wholly. Null buffers and
// negative counts are refused with kInvalidArgument and copy nothing.
class MemoryStream : public IBStream
{
public:
    // The largest size a growing stream reaches.
    static constexpr int64 kMaxSize = 0x7FFFFFFF;

    MemoryStream();
    MemoryStream(void* memory, int64 size);
    MemoryStream(const void* memory, int64 size);
    virtual ~MemoryStream();

    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult seek(int64 pos, int32 mode, int64* result) override;
    tresult tell(int64* pos) override;

    // The bytes written or given, and their count.
    const char8* getData() const;
    int64 getSize() const { return m_size; }

private:
    std::atomic<uint32> m_refCount{1};
    std::vector<char8> m_owned;
    char8* m_fixed = nullptr;
    bool m_growing = true;
    bool m_readOnly = false;
    int64 m_size = 0;
    int64 m_position = 0;
};

} // namespace Steinberg

namespace Steinberg::Vst {

// An IBStream over an open file, which it closes when the last reference is released.
class FileStream : public IBStream
{
public:
    // Takes over the file (null gives a stream whose calls fail).
    explicit FileStream(FILE* file);
    // The file at path opened with the fopen mode; null when it cannot be opened.
    static FileStream* open(const char8* path, const char8* mode);

    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult seek(int64 pos, int32 mode, int64* result) override;
    tresult tell(int64* pos) override;

protected:
    virtual ~FileStream();

private:
    std::atomic<uint32> m_refCount{1};
    FILE* m_file;
};

} // namespace Steinberg::Vst
