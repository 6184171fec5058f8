#pragma once

// Streams over memory: a write stream that collects its bytes in a buffer of its own, and a
// read stream over bytes the caller keeps.

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFString.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFWriteStream* CFWriteStreamRef;
typedef struct __CFReadStream* CFReadStreamRef;

typedef CFIndex CFStreamStatus;
enum
{
    kCFStreamStatusNotOpen = 0,
    kCFStreamStatusOpening = 1,
    kCFStreamStatusOpen = 2,
    kCFStreamStatusReading = 3,
    kCFStreamStatusWriting = 4,
    kCFStreamStatusAtEnd = 5,
    kCFStreamStatusClosed = 6,
    kCFStreamStatusError = 7
};

// Property of a memory write stream: the bytes written so far (a CFDataRef).
extern const CFStringRef kCFStreamPropertyDataWritten;

CFTypeID CFWriteStreamGetTypeID(void);
CFTypeID CFReadStreamGetTypeID(void);

// A write stream into memory it allocates as it grows.
CFWriteStreamRef CFWriteStreamCreateWithAllocatedBuffers(CFAllocatorRef alloc, CFAllocatorRef bufferAllocator);
// A read stream over length bytes that stay the caller's (they must outlive the stream).
// NULL for a negative length or NULL bytes with a positive length.
CFReadStreamRef CFReadStreamCreateWithBytesNoCopy(CFAllocatorRef alloc, const UInt8* bytes, CFIndex length,
                                                  CFAllocatorRef bytesDeallocator);

// Open and close: a stream opens once; false when it was opened before.
Boolean CFWriteStreamOpen(CFWriteStreamRef stream);
void CFWriteStreamClose(CFWriteStreamRef stream);
CFStreamStatus CFWriteStreamGetStatus(CFWriteStreamRef stream);
// Appends the bytes; the count written, or -1 when the stream is not open.
CFIndex CFWriteStreamWrite(CFWriteStreamRef stream, const UInt8* buffer, CFIndex bufferLength);
// kCFStreamPropertyDataWritten: a new CFData of the bytes written (also after closing);
// NULL for any other property.
CFTypeRef CFWriteStreamCopyProperty(CFWriteStreamRef stream, CFStringRef propertyName);

Boolean CFReadStreamOpen(CFReadStreamRef stream);
void CFReadStreamClose(CFReadStreamRef stream);
CFStreamStatus CFReadStreamGetStatus(CFReadStreamRef stream);
// Copies up to bufferLength bytes; the count copied, 0 at the end, -1 when not open.
CFIndex CFReadStreamRead(CFReadStreamRef stream, UInt8* buffer, CFIndex bufferLength);

#ifdef __cplusplus
}
#endif
