#pragma once

#include "Vantry/Core/CExpGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TMemoryCopier.h"

#include <cstdarg>

namespace Vantry::Core {

// The 8-bit text type. Lengths and indexes count bytes. An empty string reads as "" (a shared,
// never-freed text), never as null; only GetBuffer hands out the raw buffer, which may be null.
// Comparisons are byte-wise and case-sensitive. A null C string counts as the empty text.
class CCharString {
public:
    using Buffer = TDynamicVector<char, CExpGrowthStrategy, TMemoryCopier>;

    CCharString() = default;
    CCharString(const char* text); // NOLINT: implicit by design
    // adopt set: takes the array-new buffer itself; adopt clear: copies it.
    CCharString(char* text, bool adopt);
    // Exact copy: capacity = count.
    CCharString(const CCharString& other);
    CCharString(CCharString&& other) noexcept;
    ~CCharString() = default;

    // Assignments, with allowShrink set.
    CCharString& operator=(const char* text);
    CCharString& operator=(const CCharString& other);
    CCharString& operator=(CCharString&& other) noexcept;

    // Resizes (not keeping the old bytes) to strlen + 1 and copies the text; null empties the
    // string and releases its buffer.
    void AssignCString(const char* text, bool allowShrink = true);
    void Assign(const CCharString& other, bool allowShrink = true);
    // Frees the old buffer and takes the given array-new buffer; returns the new length.
    int Attach(char* buffer);
    // Hands the buffer (possibly null) to the caller, who frees it with array delete.
    char* Detach();
    // New array-new copy of the text (a lone NUL when empty); the caller frees it.
    char* Duplicate() const;
    // Count 0; the buffer is released only when allowShrink is set.
    void Clear(bool allowShrink = false);
    // Capacity at least length + 1; the text is unchanged.
    void Reserve(int length, bool allowShrink = false);
    // Cuts the text to length characters when it is longer; a negative length counts as 0.
    void Truncate(int length, bool allowShrink = false);

    const char* GetString() const { return m_Buffer.GetCount() >= 1 ? m_Buffer.GetData() : EmptyText(); }
    const char* AsCString() const { return GetString(); }
    char* GetBuffer() { return m_Buffer.GetData(); }
    const char* GetBuffer() const { return m_Buffer.GetData(); }
    int GetLength() const { return m_Buffer.GetCount() > 0 ? m_Buffer.GetCount() - 1 : 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    // Bytes in use (the NUL included) and bytes allocated.
    int GetCount() const { return m_Buffer.GetCount(); }
    int GetCapacity() const { return m_Buffer.GetCapacity(); }
    // Character at index for 0 <= index <= length (length gives the NUL); else the shared empty text.
    const char* GetCharPointer(int index) const;

    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator==(const CCharString& other) const;
    bool operator!=(const CCharString& other) const { return !(*this == other); }
    bool operator<(const CCharString& other) const;

    // A null or empty text leaves the string unchanged.
    void Append(const char* text, bool allowShrink = false);
    // Appends the other's text with its NUL.
    void AppendString(const CCharString& other, bool allowShrink = false);
    // Appends n bytes then a NUL; n < 0 or null bytes do nothing.
    void AppendChars(const char* bytes, int n, bool allowShrink = false);
    // Inserts before the character at position; null text or position outside 0..length do nothing.
    void Insert(const char* text, int position);
    // This = the first n characters of source; n < 1 empties the string and releases its buffer.
    void AssignLeft(const CCharString& source, int n, bool allowShrink = true);
    // This = source characters first..last (inclusive); last -1 or beyond the end means up to the end.
    void AssignSubString(const CCharString& source, int first, int last, bool allowShrink = true);
    void GetSubString(int first, int last, CCharString& out) const;
    // ASCII letters only, whatever the process locale.
    void ToLowerCase();
    // Replaces every non-overlapping occurrence, left to right; a null replacement counts as the
    // empty text. Returns the number replaced.
    int ReplaceAll(const char* pattern, const char* replacement);
    // The text becomes the printf-style formatting of the arguments.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

    // Searches answer -1 when nothing is found; a negative start counts as 0.
    int FindChar(char c, int start = 0) const;
    // Last c at or before start; start < 0 or start >= length - 1 searches from the final character.
    int ReverseFindChar(char c, int start = -1) const;
    int FindString(const char* pattern, int start = 0) const;
    int CountOccurrences(const char* pattern) const;

    // ParseInt / ParseDouble of the text; true when at least one character was consumed (value
    // is untouched otherwise).
    bool ToInt(int& value, int base = 10) const;
    bool ToDouble(double& value) const;

private:
    // The shared, never-freed empty text.
    static const char* EmptyText();
    void AssignChars(const char* bytes, int n, bool allowShrink);
    void ResizeDiscarding(int count, bool allowShrink);

    Buffer m_Buffer;
};

} // namespace Vantry::Core
