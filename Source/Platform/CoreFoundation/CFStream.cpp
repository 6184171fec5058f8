// Memory streams (NSOutputStream, NSInputStream) and property lists read from and written
// to them.

#include "CoreFoundation/CFInternal.h"
#include "CoreFoundation/CFPropertyListInternal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Keeps byte streams in memory and moves property lists through them. A writer appends to a vector
// it owns, and a reader walks a cursor over bytes borrowed from its creator. Both kinds start not
// open, must be opened once before data can move, and cannot be reopened after closing. The
// property-list functions sit on top: one serialises a value and passes it to the writer in a
// single call, the other gathers chunks from the reader and parses them together. Each stream is
// also an Objective-C object, so its struct doubles as the instance layout.
struct __CFWriteStream
{
    // Must stay the first member, because the struct is cast to and from an Objective-C object.
    Class isa;
    // Owned by the stream: allocated at creation and deleted in DeallocWriteStream.
    std::vector<UInt8>* bytes;
    CFStreamStatus status;
};

struct __CFReadStream
{
    Class isa;
    // Borrowed, so no dealloc frees it; may be NULL when length is 0.
    const UInt8* bytes;
    CFIndex length;
    // Offset of the next byte to read, kept within 0 and length.
    CFIndex position;
    CFStreamStatus status;
};

namespace PlatformImpl {

OBJC_BUILTIN_CLASS(NSOutputStream, "NSOutputStream", NSObject, NSObject, sizeof(__CFWriteStream),
                   kWriteStreamTypeID);
OBJC_BUILTIN_CLASS(NSInputStream, "NSInputStream", NSObject, NSObject, sizeof(__CFReadStream), kReadStreamTypeID);

namespace {

// Built at compile time as an immortal string. Both 28s are the text's length, in bytes and in
// UTF-16 units, which agree because it is ASCII. The final false marks the literal as not owned,
// so it is never passed to free.
constinit objc_static_object<__CFString> s_dataWrittenKey{
    {kObjcImmortal, 0}, {&NSString_class, "kCFStreamPropertyDataWritten", 28, 28, false}};

void DeallocWriteStream(id self, SEL sel)
{
    auto* stream = reinterpret_cast<__CFWriteStream*>(self);
    // The vector has to go before the superclass dealloc, which frees the memory holding this
    // pointer.
    delete stream->bytes;
    stream->bytes = nullptr;
    SendSuper(self, &NSOutputStream_class, sel);
}

__CFWriteStream* CheckedWrite(CFWriteStreamRef stream, const char* function)
{
    return Checked<__CFWriteStream>(stream, kWriteStreamTypeID, function);
}

__CFReadStream* CheckedRead(CFReadStreamRef stream, const char* function)
{
    return Checked<__CFReadStream>(stream, kReadStreamTypeID, function);
}

// Returns a new string that the caller owns. Error texts handed out through errorString therefore
// have to be released by whoever receives them.
CFStringRef NewDescription(const std::string& text)
{
    return CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8);
}

} // namespace

void RegisterStreamClasses()
{
    _objc_registerBuiltinClass(&NSOutputStream_class);
    // The input stream gets no dealloc of its own because it owns nothing beyond the object
    // itself.
    AddMethod(&NSOutputStream_class, "dealloc", DeallocWriteStream, "v@:");
    _objc_registerBuiltinClass(&NSInputStream_class);
}

} // namespace PlatformImpl

using namespace PlatformImpl;

const CFStringRef kCFStreamPropertyDataWritten = &s_dataWrittenKey.object;

extern "C" CFTypeID CFWriteStreamGetTypeID(void)
{
    return kWriteStreamTypeID;
}

extern "C" CFTypeID CFReadStreamGetTypeID(void)
{
    return kReadStreamTypeID;
}

extern "C" CFWriteStreamRef CFWriteStreamCreateWithAllocatedBuffers(CFAllocatorRef, CFAllocatorRef)
{
    auto* stream = reinterpret_cast<__CFWriteStream*>(class_createInstance(&NSOutputStream_class, 0));
    if (!stream)
        return nullptr;
    stream->bytes = new std::vector<UInt8>;
    stream->status = kCFStreamStatusNotOpen;
    return stream;
}

// Both allocator arguments are ignored, including the one for the bytes, so the stream never frees
// the buffer.
extern "C" CFReadStreamRef CFReadStreamCreateWithBytesNoCopy(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                                             CFAllocatorRef)
{
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    auto* stream = reinterpret_cast<__CFReadStream*>(class_createInstance(&NSInputStream_class, 0));
    if (!stream)
        return nullptr;
    stream->bytes = bytes;
    stream->length = length;
    stream->position = 0;
    stream->status = kCFStreamStatusNotOpen;
    return stream;
}

extern "C" Boolean CFWriteStreamOpen(CFWriteStreamRef s)
{
    __CFWriteStream* stream = CheckedWrite(s, "CFWriteStreamOpen");
    // A closed stream also fails this test, so closing a stream that was never opened prevents
    // opening it later.
    if (stream->status != kCFStreamStatusNotOpen)
        return false;
    stream->status = kCFStreamStatusOpen;
    return true;
}

extern "C" void CFWriteStreamClose(CFWriteStreamRef s)
{
    // Changes the status alone; the collected bytes stay until the stream is deallocated.
    CheckedWrite(s, "CFWriteStreamClose")->status = kCFStreamStatusClosed;
}

extern "C" CFStreamStatus CFWriteStreamGetStatus(CFWriteStreamRef s)
{
    return CheckedWrite(s, "CFWriteStreamGetStatus")->status;
}

extern "C" CFIndex CFWriteStreamWrite(CFWriteStreamRef s, const UInt8* buffer, CFIndex bufferLength)
{
    __CFWriteStream* stream = CheckedWrite(s, "CFWriteStreamWrite");
    // A NULL buffer is accepted with a length of 0, which appends nothing and returns 0.
    if (stream->status != kCFStreamStatusOpen || bufferLength < 0 || (!buffer && bufferLength > 0))
        return -1;
    stream->bytes->insert(stream->bytes->end(), buffer, buffer + bufferLength);
    return bufferLength;
}

extern "C" CFTypeRef CFWriteStreamCopyProperty(CFWriteStreamRef s, CFStringRef propertyName)
{
    __CFWriteStream* stream = CheckedWrite(s, "CFWriteStreamCopyProperty");
    // Compared by text, so an equal string other than the constant works too. The status is not
    // consulted, and an unopened stream yields empty data.
    if (!propertyName || !CFEqual(propertyName, kCFStreamPropertyDataWritten))
        return nullptr;
    return CFDataCreate(nullptr, stream->bytes->data(), static_cast<CFIndex>(stream->bytes->size()));
}

extern "C" Boolean CFReadStreamOpen(CFReadStreamRef s)
{
    __CFReadStream* stream = CheckedRead(s, "CFReadStreamOpen");
    if (stream->status != kCFStreamStatusNotOpen)
        return false;
    stream->status = kCFStreamStatusOpen;
    return true;
}

extern "C" void CFReadStreamClose(CFReadStreamRef s)
{
    CheckedRead(s, "CFReadStreamClose")->status = kCFStreamStatusClosed;
}

extern "C" CFStreamStatus CFReadStreamGetStatus(CFReadStreamRef s)
{
    return CheckedRead(s, "CFReadStreamGetStatus")->status;
}

extern "C" CFIndex CFReadStreamRead(CFReadStreamRef s, UInt8* buffer, CFIndex bufferLength)
{
    __CFReadStream* stream = CheckedRead(s, "CFReadStreamRead");
    // The at-end status still counts as readable, so a further read returns 0 rather than -1.
    if ((stream->status != kCFStreamStatusOpen && stream->status != kCFStreamStatusAtEnd) || bufferLength < 0 ||
        (!buffer && bufferLength > 0))
        return -1;
    // With 10 bytes and a 4-byte buffer, successive reads return 4, 4, 2 and then 0.
    const CFIndex count = std::min(bufferLength, stream->length - stream->position);
    if (count > 0)
        std::memcpy(buffer, stream->bytes + stream->position, static_cast<size_t>(count));
    stream->position += count;
    // Set by the read that takes the last byte, not by the one after it. An empty stream gets here
    // on its first read.
    if (stream->position == stream->length)
        stream->status = kCFStreamStatusAtEnd;
    return count;
}

extern "C" CFIndex CFPropertyListWriteToStream(CFPropertyListRef propertyList, CFWriteStreamRef stream,
                                               CFPropertyListFormat format, CFStringRef* errorString)
{
    if (errorString)
        *errorString = nullptr;
    CFErrorRef error = nullptr;
    CFDataRef data = CFPropertyListCreateData(nullptr, propertyList, format, 0, &error);
    if (!data)
    {
        if (errorString)
            *errorString = error ? CFErrorCopyDescription(error) : NewDescription("The value is not a property list.");
        if (error)
            CFRelease(error);
        return 0;
    }
    const CFIndex length = CFDataGetLength(data);
    // A NULL stream is given the same -1 as a failed write, so both share the error path below.
    const CFIndex written = stream ? CFWriteStreamWrite(stream, CFDataGetBytePtr(data), length) : -1;
    CFRelease(data);
    if (written != length)
    {
        if (errorString)
            *errorString = NewDescription("The stream is not open for writing.");
        return 0;
    }
    return written;
}

extern "C" CFPropertyListRef CFPropertyListCreateFromStream(CFAllocatorRef, CFReadStreamRef stream,
                                                            CFIndex streamLength, CFOptionFlags mutabilityOption,
                                                            CFPropertyListFormat* format, CFStringRef* errorString)
{
    if (errorString)
        *errorString = nullptr;
    auto fail = [&](const std::string& text) -> CFPropertyListRef {
        if (errorString)
            *errorString = NewDescription(text);
        return nullptr;
    };
    if (!stream || streamLength < 0)
        return fail("No stream to read a property list from.");
    // Reads up to the wanted length (or the end), refusing more than the limit.
    const size_t wanted = streamLength > 0 ? static_cast<size_t>(streamLength) : kMaxPropertyListBytes + 1;
    std::vector<UInt8> bytes;
    UInt8 chunk[16384];
    while (bytes.size() < wanted)
    {
        // Never asks for more than is still wanted, leaving later bytes for the next reader. A
        // length of 20000 is read as 16384 and then 3616.
        const CFIndex count = CFReadStreamRead(stream, chunk, static_cast<CFIndex>(std::min(sizeof(chunk), wanted - bytes.size())));
        if (count < 0)
            return fail("The stream is not open for reading.");
        if (count == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + count);
        // Also applies to an explicit length above the limit, which fails once that many bytes
        // have arrived.
        if (bytes.size() > kMaxPropertyListBytes)
            return fail("The property list is larger than 64 MB.");
    }
    // Needed because the loop also ends quietly at the end of the stream. Bytes already consumed
    // are not put back.
    if (streamLength > 0 && bytes.size() < wanted)
        return fail("The stream ended before the property list's length.");
    CFDataRef data = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
    CFErrorRef error = nullptr;
    CFPropertyListRef value = CFPropertyListCreateWithData(nullptr, data, mutabilityOption, format, &error);
    CFRelease(data);
    if (!value && errorString)
        *errorString = error ? CFErrorCopyDescription(error) : NewDescription("The bytes are not a property list.");
    // Released on every path, since the description copied above is a separate object.
    if (error)
        CFRelease(error);
    return value;
}
