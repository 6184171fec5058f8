/*
 * Moves plain text and file paths through an IClipboard as NUL-terminated UTF-8 blocks. Both
 * readers share one helper that copies the stored bytes into a new text, and the file reader then
 * parses that text as a URL and takes its path. Conversion out of CoreFoundation goes through
 * CFStringToCharString, which the normalizing function uses too. The out texts are set to null
 * first, so a failed call leaves nothing to free.
 */
#include "Vantry/System/ClipboardText.h"

#include "Vantry/System/CAutoreleasePool.h"

#include <cstring>
#include <memory>

namespace Vantry::System {

namespace {

// A new text of the bytes up to the first NUL or the end, NUL-terminated.
char* NewTextOf(const char* bytes, int size)
{
    // The search is bounded by size because stored bytes may lack a terminator. "ab", NUL, "cd"
    // with size 5 gives length 2 and a block of 3; "abc" with size 3 gives length 3 and a block of
    // 4.
    const void* nul = memchr(bytes, '\0', static_cast<std::size_t>(size));
    const auto length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes)
                            : static_cast<std::size_t>(size);
    char* text = new char[length + 1];
    memcpy(text, bytes, length);
    text[length] = '\0';
    return text;
}

// The stored bytes of a type as a new text; false without such data.
bool ReadText(IClipboard& clipboard, const char* type, char*& text)
{
    text = nullptr;
    // GetData hands over a new buffer, so it is deleted here on each return path; the text is a
    // copy and outlives it.
    const std::unique_ptr<Core::IConstBuffer> buffer(clipboard.GetData(type));
    if (!buffer)
        return false;
    const int size = buffer->GetSize();
    text = size > 0 && buffer->GetBytes() ? NewTextOf(static_cast<const char*>(buffer->GetBytes()), size)
                                          : NewTextOf("", 0);
    return true;
}

} // namespace

const char* GetTextClipboardType()
{
    return "public.utf8-plain-text";
}

bool ClipboardHasText(IClipboard& clipboard)
{
    return clipboard.HasFormat(GetTextClipboardType());
}

bool WriteTextToClipboard(IClipboard& clipboard, const char* text)
{
    if (!text)
        return false;
    // The terminator is stored too: "abc" is written as 4 bytes, and an empty text as 1.
    return clipboard.SetData(text, static_cast<int>(strlen(text)) + 1, GetTextClipboardType());
}

bool ReadTextFromClipboard(IClipboard& clipboard, char*& text)
{
    // An empty block reads as the empty text, so true always comes with a text.
    return ReadText(clipboard, GetTextClipboardType(), text);
}

const char* GetFileURLClipboardType()
{
    return "public.file-url";
}

bool ClipboardHasFileURL(IClipboard& clipboard)
{
    return clipboard.HasFormat(GetFileURLClipboardType());
}

bool WriteFileURLToClipboard(IClipboard& clipboard, const char* path)
{
    if (!path)
        return false;
    CAutoreleasePool pool;
    CFStringRef pathString = CFStringCreateWithCString(nullptr, path, kCFStringEncodingUTF8);
    if (!pathString)
        return false;
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, pathString, kCFURLPOSIXPathStyle, false);
    CFRelease(pathString);
    if (!url)
        return false;
    Core::CCharString text;
    // The URL owns the string that CFURLGetString returns, so it must be converted before the URL
    // is released.
    const bool converted = CFStringToCharString(CFURLGetString(url), text);
    CFRelease(url);
    return converted && clipboard.SetData(text.GetString(), text.GetLength() + 1, GetFileURLClipboardType());
}

bool ReadFileURLFromClipboard(IClipboard& clipboard, char*& path)
{
    path = nullptr;
    char* stored = nullptr;
    if (!ReadText(clipboard, GetFileURLClipboardType(), stored))
        return false;
    // Takes over the new text so that the early returns below free it.
    const std::unique_ptr<char[]> storedText(stored);
    CAutoreleasePool pool;
    CFStringRef urlString = CFStringCreateWithCString(nullptr, stored, kCFStringEncodingUTF8);
    if (!urlString)
        return false;
    CFURLRef url = CFURLCreateWithString(nullptr, urlString, nullptr);
    CFRelease(urlString);
    if (!url)
        return false;
    CFStringRef pathString = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFRelease(url);
    if (!pathString)
        return false;
    Core::CCharString text;
    const bool converted = CFStringToCharString(pathString, text);
    CFRelease(pathString);
    if (!converted)
        return false;
    path = text.Duplicate();
    return true;
}

bool CFStringToCharString(CFStringRef string, Core::CCharString& out)
{
    if (!string)
        return false;
    // The length counts UTF-16 units, not bytes, so the buffer is sized for the worst case in
    // UTF-8; the added byte holds the NUL, which that size leaves out.
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    const std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]);
    if (!CFStringGetCString(string, buffer.get(), size, kCFStringEncodingUTF8))
    {
        out.Clear();
        return false;
    }
    out = buffer.get();
    return true;
}

bool ToPrecomposedUTF8(const char* text, char*& out)
{
    out = nullptr;
    if (!text)
        return true;
    CFStringRef source = CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
    if (!source)
        return false;
    // Normalizing works in place and needs a mutable string; capacity 0 sets no length limit. An
    // "e" followed by U+0301, 3 bytes in UTF-8, becomes U+00E9, 2 bytes.
    CFMutableStringRef composed = CFStringCreateMutableCopy(nullptr, 0, source);
    CFRelease(source);
    if (!composed)
        return false;
    CFStringNormalize(composed, kCFStringNormalizationFormC);
    Core::CCharString result;
    const bool converted = CFStringToCharString(composed, result);
    CFRelease(composed);
    if (converted)
        out = result.Duplicate();
    return converted;
}

} // namespace Vantry::System
