#pragma once

// The base of the VST3 binary interface as modules on Linux and macOS see it: fixed-width
// types, result codes, 16-byte interface ids, the reference-counted root interface, streams,
// the plug-in factory with its records and the editor view with its frame.
//
// Every declaration here is part of a binary contract with modules built elsewhere: the
// method order of each interface is its vtable slot order, base interfaces first; the calling
// convention is the platform's ordinary one; records have natural alignment. No interface
// has a virtual destructor (it would add slots): each has a protected non-virtual one, so an
// object is never deleted through an interface, and implementing classes declare their own.
// Sizes, offsets and ids are pinned by static assertions below and by tests.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Steinberg {

using int8 = char;
using uint8 = unsigned char;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using TBool = uint8;
using tresult = int32;
using TUID = int8[16];
// Also used to pass a 16-byte id.
using FIDString = const char8*;

// Result codes of the non-COM platforms.
enum
{
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6
};

// An interface id as a constant: the published four 32-bit numbers, each stored most
// significant byte first (the non-COM byte order). Converts to the 16 bytes it holds.
struct InterfaceId
{
    int8 bytes[16];

    constexpr InterfaceId(uint32 l1, uint32 l2, uint32 l3, uint32 l4)
        : bytes{Byte(l1, 24), Byte(l1, 16), Byte(l1, 8), Byte(l1, 0), Byte(l2, 24), Byte(l2, 16),
                Byte(l2, 8),  Byte(l2, 0),  Byte(l3, 24), Byte(l3, 16), Byte(l3, 8), Byte(l3, 0),
                Byte(l4, 24), Byte(l4, 16), Byte(l4, 8),  Byte(l4, 0)}
    {
    }

    constexpr operator const int8*() const { return bytes; }

private:
    static constexpr int8 Byte(uint32 value, int shift) { return static_cast<int8>((value >> shift) & 0xFF); }
};

// Ids are compared as all 16 bytes.
inline bool iidEqual(const void* a, const void* b)
{
    return a != nullptr && b != nullptr && std::memcmp(a, b, 16) == 0;
}

class FUnknown
{
public:
    virtual tresult queryInterface(const TUID interfaceId, void** obj) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;

    static constexpr InterfaceId iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};

protected:
    ~FUnknown() = default;
};

// A 16-byte class or interface id with its 32-digit text form: two upper-case hexadecimal
// digits per byte, the bytes in memory order.
class FUID
{
public:
    constexpr FUID() : m_data{} {}
    FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4);
    FUID(const InterfaceId& id);
    // The 16 bytes at tuid; all zero for null.
    static FUID fromTUID(const TUID tuid);

    void toTUID(TUID tuid) const;
    const int8* data() const { return m_data; }
    // Not all zero.
    bool isValid() const;

    // Writes the 32 digits and a terminator (33 bytes).
    void toString(char8* string) const;
    // Reads exactly 32 hexadecimal digits (either case); anything else, null included,
    // returns false and leaves the id unchanged.
    bool fromString(const char8* string);

    bool operator==(const FUID& other) const { return std::memcmp(m_data, other.m_data, 16) == 0; }
    bool operator!=(const FUID& other) const { return !(*this == other); }

private:
    int8 m_data[16];
};

class IBStream : public FUnknown
{
public:
    enum IStreamSeekMode
    {
        kIBSeekSet = 0,
        kIBSeekCur = 1,
        kIBSeekEnd = 2
    };

    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;

    static constexpr InterfaceId iid{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};

protected:
    ~IBStream() = default;
};

class IPluginBase : public FUnknown
{
public:
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

    static constexpr InterfaceId iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};

protected:
    ~IPluginBase() = default;
};

struct PFactoryInfo
{
    enum FactoryFlags
    {
        kNoFlags = 0,
        kClassesDiscardable = 1 << 0,
        kLicenseCheck = 1 << 1,
        kComponentNonDiscardable = 1 << 3,
        kUnicode = 1 << 4
    };
    enum
    {
        kURLSize = 256,
        kEmailSize = 128,
        kNameSize = 64
    };

    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};

struct PClassInfo
{
    enum ClassCardinality
    {
        kManyInstances = 0x7FFFFFFF
    };
    enum
    {
        kCategorySize = 32,
        kNameSize = 64
    };

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};

struct PClassInfo2
{
    enum
    {
        kVendorSize = 64,
        kVersionSize = 64,
        kSubCategoriesSize = 128
    };

    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char8 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};

class IPluginFactory : public FUnknown
{
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // The new object carries one reference for the caller.
    virtual tresult createInstance(FIDString cid, FIDString interfaceId, void** obj) = 0;

    static constexpr InterfaceId iid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};

protected:
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory
{
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;

    static constexpr InterfaceId iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};

protected:
    ~IPluginFactory2() = default;
};

// The exported entry of every module: the factory, one reference for the caller.
using GetFactoryProc = IPluginFactory* (*)();
// Module entries: Linux (the dlopen handle), macOS (the bundle), and their exits.
using ModuleEntryFunc = bool (*)(void* sharedLibraryHandle);
using ModuleExitFunc = bool (*)();
using BundleEntryFunc = bool (*)(void* bundleRef);
using BundleExitFunc = bool (*)();

struct ViewRect
{
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;

    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
};

// Platform types a view is attached to.
inline constexpr FIDString kPlatformTypeNSView = "NSView";
inline constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

class IPlugFrame;

class IPlugView : public FUnknown
{
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;

    static constexpr InterfaceId iid{0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29};

protected:
    ~IPlugView() = default;
};

class IPlugFrame : public FUnknown
{
public:
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

    static constexpr InterfaceId iid{0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3};

protected:
    ~IPlugFrame() = default;
};

// The host's event loop as a Linux plug-in view asks its frame for it: handlers of file
// descriptors and timers, called on the host's main thread.
namespace Linux {

using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown
{
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;

    static constexpr InterfaceId iid{0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983};

protected:
    ~IEventHandler() = default;
};

class ITimerHandler : public FUnknown
{
public:
    virtual void onTimer() = 0;

    static constexpr InterfaceId iid{0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9};

protected:
    ~ITimerHandler() = default;
};

class IRunLoop : public FUnknown
{
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;

    static constexpr InterfaceId iid{0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389};

protected:
    ~IRunLoop() = default;
};

} // namespace Linux

static_assert(sizeof(TUID) == 16 && sizeof(TBool) == 1 && sizeof(tresult) == 4 && sizeof(TChar) == 2);
static_assert(sizeof(PFactoryInfo) == 452 && alignof(PFactoryInfo) == 4);
static_assert(offsetof(PFactoryInfo, url) == 64 && offsetof(PFactoryInfo, email) == 320 &&
              offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && alignof(PClassInfo) == 4);
static_assert(offsetof(PClassInfo, cardinality) == 16 && offsetof(PClassInfo, category) == 20 &&
              offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440 && alignof(PClassInfo2) == 4);
static_assert(offsetof(PClassInfo2, classFlags) == 116 && offsetof(PClassInfo2, subCategories) == 120 &&
              offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
              offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(ViewRect) == 16 && alignof(ViewRect) == 4);

} // namespace Steinberg

