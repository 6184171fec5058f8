/*
 * Implements the clipboard on an AppKit pasteboard, sending its messages through the Objective-C
 * runtime from plain C++. The operations that take a format name first turn it into a pasteboard
 * type, then query or change the pasteboard inside a local autorelease pool. Data and type lists
 * are handed out in wrapper objects that retain them, so they outlive that pool.
 */
#include "Vantry/System/CClipboard.h"

#include "Vantry/System/CAutoreleasePool.h"
#include "Vantry/System/ClipboardText.h"

#include <AppKit/AppKit.h>
#include <CoreServices/CoreServices.h>

#include <cstring>

namespace Vantry::System {

namespace {

// The call signature is built from R and the argument types as deduced, so arguments must already
// have the exact type the method expects. That is why callers cast nil to id and sizes to
// NSUInteger.
template <typename R = id, typename... A>
R Send(const void* receiver, const char* selector, A... args)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(static_cast<id>(const_cast<void*>(receiver)),
        sel_registerName(selector), args...);
}

// Works on NSString objects too, as they are toll-free bridged to CFString. Null is tested first
// because CFGetTypeID does not accept it.
bool IsString(const void* object)
{
    return object && CFGetTypeID(object) == CFStringGetTypeID();
}

// A one-element array holding the type (autoreleased).
id ArrayWith(CFStringRef type)
{
    return Send(reinterpret_cast<id>(objc_getClass("NSArray")), "arrayWithObject:", reinterpret_cast<id>(
        const_cast<__CFString*>(type)));
}

} // namespace

// For example, public.text passes, while text has no dot, .text starts with one, and a name with a
// space holds a character outside the set.
bool IsUniformTypeIdentifierLike(const char* name)
{
    if (!name || !*name)
        return false;
    bool hasDot = false;
    for (const char* p = name; *p; ++p)
    {
        const char c = *p;
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum)
            continue;
        if (p == name || (c != '-' && c != '.'))
            return false;
        hasDot = hasDot || c == '.';
    }
    return hasDot;
}

CFStringRef ClipboardFormatToPasteboardType(const char* format)
{
    if (!format)
        return nullptr;
    CFStringRef name = CFStringCreateWithCString(nullptr, format, kCFStringEncodingUTF8);
    // The name is null when the bytes are not valid UTF-8, and that null goes to the caller.
    if (!name || IsUniformTypeIdentifierLike(format))
        return name;
    CFStringRef type = UTTypeCreatePreferredIdentifierForTag(kUTTagClassNSPboardType, name, kUTTypeData);
    if (!type)
        return name;
    // Both strings are owned here and only one is returned, so the other must be released.
    CFRelease(name);
    return type;
}

char* PasteboardTypeToLegacyName(id type)
{
    if (!IsString(type))
        return nullptr;
    const auto typeString = reinterpret_cast<CFStringRef>(type);
    Core::CCharString text;
    // The conversion has to come first, as the later tests read its result. Only types with the
    // dyn. prefix go on to the tag lookup.
    if (!CFStringToCharString(typeString, text) || !IsUniformTypeIdentifierLike(text.GetString()) ||
        strncmp(text.GetString(), "dyn.", 4) != 0)
        return nullptr;
    CFStringRef tag = UTTypeCopyPreferredTagWithClass(typeString, kUTTagClassNSPboardType);
    if (!tag)
        return nullptr;
    Core::CCharString name;
    const bool converted = CFStringToCharString(tag, name);
    CFRelease(tag);
    return converted ? name.Duplicate() : nullptr;
}

// ---- CClipboard -----------------------------------------------------------------------

CClipboard::CClipboard(id pasteboard)
    : m_Pasteboard(pasteboard ? pasteboard : Send(reinterpret_cast<id>(objc_getClass("NSPasteboard")),
                                                 "generalPasteboard"))
{
    // Balanced by the release in the destructor; copying is deleted, so the pair stays matched.
    if (m_Pasteboard)
        CFRetain(m_Pasteboard);
}

CClipboard::~CClipboard()
{
    if (m_Pasteboard)
        CFRelease(m_Pasteboard);
}

bool CClipboard::IsPasteboard() const
{
    return m_Pasteboard &&
           Send<BOOL>(m_Pasteboard, "isKindOfClass:", reinterpret_cast<id>(objc_getClass("NSPasteboard")));
}

bool CClipboard::Clear()
{
    if (!IsPasteboard())
        return false;
    CAutoreleasePool pool;
    // Declaring an empty list of types drops the former contents. The owner is nil because no data
    // is promised for later delivery.
    Send<NSInteger>(m_Pasteboard, "declareTypes:owner:", Send(reinterpret_cast<id>(objc_getClass("NSArray")), "array"),
        static_cast<id>(nullptr));
    return true;
}

bool CClipboard::SetData(const void* bytes, int size, const char* format)
{
    // Unchecked sizes would make a block of a huge length from the caller's pointer.
    if (!IsPasteboard() || !format || !*format || size < 0 || (!bytes && size > 0))
        return false;
    CAutoreleasePool pool;
    CFStringRef type = ClipboardFormatToPasteboardType(format);
    if (!type)
        return false;
    const id typeObject = reinterpret_cast<id>(const_cast<__CFString*>(type));
    const id types = Send(m_Pasteboard, "types");
    // A type must be declared before data can be set for it. Adding it, rather than declaring a
    // new list, keeps the formats already there.
    if (!Send<BOOL>(types, "containsObject:", typeObject))
        Send<NSInteger>(m_Pasteboard, "addTypes:owner:", ArrayWith(type), static_cast<id>(nullptr));
    // With size 0 the caller's pointer may be null, so a valid address is passed in its place; no
    // byte of it is read.
    const id data = Send(reinterpret_cast<id>(objc_getClass("NSData")), "dataWithBytes:length:",
        size > 0 ? bytes : static_cast<const void*>(""), static_cast<NSUInteger>(size));
    const bool stored = data && Send<BOOL>(m_Pasteboard, "setData:forType:", data, typeObject);
    // typeObject is the same object as type, so the release has to wait until setData is done.
    CFRelease(type);
    return stored;
}

bool CClipboard::HasFormat(const char* format)
{
    if (!IsPasteboard() || !format)
        return false;
    CAutoreleasePool pool;
    CFStringRef type = ClipboardFormatToPasteboardType(format);
    if (!type)
        return false;
    const bool found = Send<BOOL>(Send(m_Pasteboard, "types"), "containsObject:",
        reinterpret_cast<id>(const_cast<__CFString*>(type)));
    CFRelease(type);
    return found;
}

int CClipboard::GetChangeCount()
{
    // -1 stands for an object that is not a pasteboard.
    if (!IsPasteboard())
        return -1;
    return static_cast<int>(Send<NSInteger>(m_Pasteboard, "changeCount"));
}

Core::IConstBuffer* CClipboard::GetData(const char* format)
{
    if (!IsPasteboard() || !format)
        return nullptr;
    CAutoreleasePool pool;
    CFStringRef type = ClipboardFormatToPasteboardType(format);
    if (!type)
        return nullptr;
    const id data = Send(m_Pasteboard, "dataForType:", reinterpret_cast<id>(const_cast<__CFString*>(type)));
    CFRelease(type);
    // The buffer retains the data in its constructor, before the pool is drained on return. The
    // caller owns the new buffer.
    return data ? new CNSDataBuffer(data) : nullptr;
}

Containers::IConstValueIterator<const char*>* CClipboard::CreateFormatsIterator()
{
    if (!IsPasteboard())
        return nullptr;
    CAutoreleasePool pool;
    // As in GetData, the iterator retains the list before the pool goes away.
    return new COSXClipboardFormatsIter(Send(m_Pasteboard, "types"));
}

IClipboard& GetGeneralClipboard()
{
    static CClipboard clipboard;
    return clipboard;
}

// ---- CNSDataBuffer --------------------------------------------------------------------

CNSDataBuffer::CNSDataBuffer(id data)
    : m_Data(data)
{
    if (m_Data)
        CFRetain(m_Data);
}

CNSDataBuffer::~CNSDataBuffer()
{
    if (m_Data)
        CFRelease(m_Data);
}

const void* CNSDataBuffer::GetBytes() const
{
    // The pointer leads into the data object, so it should not be used after this buffer, which
    // keeps that object retained, is gone.
    return m_Data ? Send<const void*>(m_Data, "bytes") : nullptr;
}

int CNSDataBuffer::GetSize() const
{
    return m_Data ? static_cast<int>(Send<NSUInteger>(m_Data, "length")) : 0;
}

// ---- COSXClipboardFormatsIter ---------------------------------------------------------

COSXClipboardFormatsIter::COSXClipboardFormatsIter(id types)
    : m_Types(types)
{
    if (m_Types)
        CFRetain(m_Types);
}

COSXClipboardFormatsIter::~COSXClipboardFormatsIter()
{
    if (m_Types)
        CFRelease(m_Types);
}

// Shared by Begin and Next: loads the entry at index, or goes to the end state, index -1 with an
// empty value, when index is out of range. An empty list is therefore at its end right after
// Begin.
void COSXClipboardFormatsIter::MoveTo(int index)
{
    const CFIndex count = m_Types ? CFArrayGetCount(reinterpret_cast<CFArrayRef>(m_Types)) : 0;
    if (index < 0 || index >= count)
    {
        m_Index = -1;
        m_Current.Clear();
        return;
    }
    m_Index = index;
    const void* type = CFArrayGetValueAtIndex(reinterpret_cast<CFArrayRef>(m_Types), index);
    // An entry that cannot be converted yields an empty value but does not end the iteration, as
    // the index is already set.
    if (!IsString(type) || !CFStringToCharString(static_cast<CFStringRef>(type), m_Current))
        m_Current.Clear();
}

bool COSXClipboardFormatsIter::IsEnd() const
{
    return m_Index == -1;
}

void COSXClipboardFormatsIter::Close()
{
    m_Index = -1;
}

// A new iterator is in the end state, so Begin must be called before the first value is read.
void COSXClipboardFormatsIter::Begin()
{
    MoveTo(0);
}

void COSXClipboardFormatsIter::Next()
{
    // Without this test, Next at the end would compute -1 + 1 = 0 and start over.
    if (m_Index != -1)
        MoveTo(m_Index + 1);
}

const char* COSXClipboardFormatsIter::GetValue() const
{
    // The text belongs to m_Current, which the next Begin or Next rewrites, so callers that need
    // it longer must copy it.
    return m_Current.GetString();
}

} // namespace Vantry::System
