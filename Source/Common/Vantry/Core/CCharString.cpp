/*
 * Implements an owned, growable byte text whose buffer count includes the closing NUL, so the
 * length is the count minus one. Copying assignments meet in AssignChars and appends in
 * AppendChars; both ask PointsInto whether the source lies in the string's own buffer, because a
 * resize could otherwise lose it. There are two empty states, count 0 and a lone NUL, and
 * GetString reads both as "". A method that changes the size of a non-empty text must put the NUL
 * back at the new end.
 */
#include "Vantry/Core/CCharString.h"

#include "Vantry/Core/StringUtilities.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace Vantry::Core {

namespace {

const char kEmptyText[] = "";

int TextLength(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

// True when pointer lies within the first count bytes of data.
bool PointsInto(const char* pointer, const char* data, int count)
{
    if (!pointer || !data || count <= 0)
        return false;
    // The built-in < gives no dependable order for pointers into different arrays, while std::less
    // does. The range is half open: with count 4, data + 3 is inside and data + 4 is not.
    const std::less_equal<const char*> lessEqual;
    const std::less<const char*> less;
    return lessEqual(data, pointer) && less(pointer, data + count);
}

} // namespace

CCharString::CCharString(const char* text)
{
    if (text)
        AssignChars(text, TextLength(text), true);
}

CCharString::CCharString(char* text, bool adopt)
{
    if (adopt)
        Attach(text);
    else if (text)
        AssignChars(text, TextLength(text), true);
}

CCharString::CCharString(const CCharString& other)
    : m_Buffer(other.m_Buffer)
{
}

CCharString::CCharString(CCharString&& other) noexcept
    : m_Buffer(std::move(other.m_Buffer))
{
}

CCharString& CCharString::operator=(const char* text)
{
    AssignCString(text, true);
    return *this;
}

CCharString& CCharString::operator=(const CCharString& other)
{
    // Assigning a string to itself keeps its text, because AssignChars then finds the source in
    // its own buffer.
    AssignCString(other.GetString(), true);
    return *this;
}

CCharString& CCharString::operator=(CCharString&& other) noexcept
{
    m_Buffer = std::move(other.m_Buffer);
    return *this;
}

void CCharString::ResizeDiscarding(int count, bool allowShrink)
{
    // The qualified name picks the base class SetSize, which need not keep the old bytes, so the
    // caller must write the whole range afterwards, NUL included.
    m_Buffer.Buffer::TNCDynamicVector::SetSize(count, allowShrink);
}

// A source in our own text must not take the discarding branch. Taking 3 bytes from index 1 of
// "hello" moves "ell" to the front, sets the count to 4 and puts the NUL at index 3. With n = 0
// the result is a lone NUL, not a missing buffer.
void CCharString::AssignChars(const char* bytes, int n, bool allowShrink)
{
    if (PointsInto(bytes, m_Buffer.GetData(), m_Buffer.GetCount())) {
        // Source inside our own text: move it to the front, then resize keeping it.
        std::memmove(m_Buffer.GetData(), bytes, static_cast<std::size_t>(n));
        m_Buffer.SetSize(n + 1, allowShrink);
    } else {
        ResizeDiscarding(n + 1, allowShrink);
        if (n > 0)
            std::memcpy(m_Buffer.GetData(), bytes, static_cast<std::size_t>(n));
    }
    m_Buffer[n] = '\0';
}

void CCharString::AssignCString(const char* text, bool allowShrink)
{
    // Null leaves count 0, whereas "" goes on to AssignChars and leaves count 1.
    if (!text) {
        m_Buffer.AttachData(nullptr, 0, 0);
        return;
    }
    AssignChars(text, TextLength(text), allowShrink);
}

void CCharString::Assign(const CCharString& other, bool allowShrink)
{
    AssignCString(other.GetString(), allowShrink);
}

int CCharString::Attach(char* buffer)
{
    // Only the text can be measured, not the allocation, so count and capacity get the same value:
    // "abc" gives 4 for both and returns 3.
    const int count = buffer ? TextLength(buffer) + 1 : 0;
    m_Buffer.AttachData(buffer, count, count);
    return GetLength();
}

char* CCharString::Detach()
{
    return m_Buffer.DetachData();
}

char* CCharString::Duplicate() const
{
    const int length = GetLength();
    char* copy = new char[static_cast<std::size_t>(length) + 1];
    std::memcpy(copy, GetString(), static_cast<std::size_t>(length) + 1);
    return copy;
}

void CCharString::Clear(bool allowShrink)
{
    if (allowShrink)
        m_Buffer.AttachData(nullptr, 0, 0);
    else
        m_Buffer.SetSize(0, false);
}

// The capacity never drops below the bytes in use, with at least one for the NUL. For "abc" (count
// 4), Reserve(10) asks for 11 bytes; Reserve(1, true) then asks for 2, is raised to 4 and
// reallocates to 4. An empty string without a buffer ends up with one holding a NUL.
void CCharString::Reserve(int length, bool allowShrink)
{
    const int count = m_Buffer.GetCount() > 0 ? m_Buffer.GetCount() : 1;
    int capacity = length + 1;
    if (capacity < count)
        capacity = count;
    const int current = m_Buffer.GetCapacity();
    if (capacity > current || (capacity < current && allowShrink)) {
        char* data = new char[static_cast<std::size_t>(capacity)];
        if (m_Buffer.GetCount() > 0)
            std::memcpy(data, m_Buffer.GetData(), static_cast<std::size_t>(m_Buffer.GetCount()));
        data[count - 1] = '\0';
        m_Buffer.AttachData(data, count, capacity);
    } else if (m_Buffer.GetCount() <= 0) {
        m_Buffer.SetSize(1, false);
        m_Buffer[0] = '\0';
    }
}

void CCharString::Truncate(int length, bool allowShrink)
{
    if (length < 0)
        length = 0;
    // This also returns for every empty string, so the code below always has a buffer to write to.
    if (length >= GetLength())
        return;
    m_Buffer.SetSize(length + 1, allowShrink);
    m_Buffer[length] = '\0';
}

const char* CCharString::EmptyText()
{
    return kEmptyText;
}

const char* CCharString::GetCharPointer(int index) const
{
    // The count test matters for index 0 of a string with count 0: the index is in range, but
    // there may be no buffer to point into.
    if (index < 0 || index > GetLength() || m_Buffer.GetCount() <= 0)
        return kEmptyText;
    return m_Buffer.GetData() + index;
}

bool CCharString::operator==(const char* text) const
{
    return std::strcmp(GetString(), text ? text : kEmptyText) == 0;
}

bool CCharString::operator==(const CCharString& other) const
{
    return std::strcmp(GetString(), other.GetString()) == 0;
}

bool CCharString::operator<(const CCharString& other) const
{
    return std::strcmp(GetString(), other.GetString()) < 0;
}

void CCharString::Append(const char* text, bool allowShrink)
{
    if (text && *text)
        AppendChars(text, TextLength(text), allowShrink);
}

void CCharString::AppendString(const CCharString& other, bool allowShrink)
{
    AppendChars(other.GetString(), other.GetLength(), allowShrink);
}

void CCharString::AppendChars(const char* bytes, int n, bool allowShrink)
{
    if (n < 0 || !bytes)
        return;
    const int length = GetLength();
    // Bytes inside our own text survive the keeping resize at the same offset.
    const bool inside = PointsInto(bytes, m_Buffer.GetData(), m_Buffer.GetCount());
    const std::ptrdiff_t offset = inside ? bytes - m_Buffer.GetData() : 0;
    // The first appended byte overwrites the old NUL: "abc" plus "de" resizes to 6, writes indexes
    // 3 and 4, and ends with a NUL at 5.
    m_Buffer.SetSize(length + n + 1, allowShrink);
    char* data = m_Buffer.GetData();
    if (inside)
        bytes = data + offset;
    if (n == 1)
        data[length] = *bytes;
    else if (n > 1)
        std::memmove(data + length, bytes, static_cast<std::size_t>(n));
    data[length + n] = '\0';
}

void CCharString::Insert(const char* text, int position)
{
    const int length = GetLength();
    if (!text || position < 0 || position > length)
        return;
    const int n = TextLength(text);
    if (n == 0)
        return;
    // For "cd" inserted into "abef" at 2, the tail "ef" is set aside, the size becomes 7, "cd"
    // goes to index 2, "ef" to index 4 and the NUL to 6. A position equal to the length has an
    // empty tail and appends.
    const int tailLength = length - position;
    // Copy aside the tail and, when it lies in our own text, the inserted text as well.
    std::unique_ptr<char[]> aside(new char[static_cast<std::size_t>(tailLength + n)]);
    std::memcpy(aside.get(), GetString() + position, static_cast<std::size_t>(tailLength));
    if (PointsInto(text, m_Buffer.GetData(), m_Buffer.GetCount())) {
        std::memcpy(aside.get() + tailLength, text, static_cast<std::size_t>(n));
        text = aside.get() + tailLength;
    }
    m_Buffer.SetSize(length + n + 1, false);
    char* data = m_Buffer.GetData();
    std::memcpy(data + position, text, static_cast<std::size_t>(n));
    std::memcpy(data + position + n, aside.get(), static_cast<std::size_t>(tailLength));
    data[length + n] = '\0';
}

void CCharString::AssignLeft(const CCharString& source, int n, bool allowShrink)
{
    // An empty source brings n down to 0 and so also releases the buffer, whatever allowShrink
    // says.
    if (n > source.GetLength())
        n = source.GetLength();
    if (n < 1) {
        m_Buffer.AttachData(nullptr, 0, 0);
        return;
    }
    AssignChars(source.GetString(), n, allowShrink);
}

void CCharString::AssignSubString(const CCharString& source, int first, int last, bool allowShrink)
{
    const int length = source.GetLength();
    if (first < 0)
        first = 0;
    // For "hello", 1 to 3 copies 3 bytes, "ell", and last = -1 becomes 4, giving "ello". An empty
    // source makes last -1 and is caught by the next test.
    if (last < 0 || last >= length)
        last = length - 1;
    if (first >= length || last < first) {
        Clear(allowShrink);
        return;
    }
    AssignChars(source.GetString() + first, last - first + 1, allowShrink);
}

void CCharString::GetSubString(int first, int last, CCharString& out) const
{
    out.AssignSubString(*this, first, last, false);
}

void CCharString::ToLowerCase()
{
    char* data = m_Buffer.GetData();
    for (int i = 0; i < GetLength(); ++i)
        data[i] = ToLowerAscii(data[i]);
}

int CCharString::ReplaceAll(const char* pattern, const char* replacement)
{
    if (!pattern || !*pattern)
        return 0;
    if (!replacement)
        replacement = kEmptyText;
    // Counting first lets the result be sized once: replacing "-" by "--" in "a-b-c" gives 5 + 2 *
    // (2 - 1) = 7 characters and a size of 8. The string's own buffer stays untouched until the
    // final move, so both arguments may point into it.
    const int occurrences = CountOccurrences(pattern);
    if (occurrences == 0)
        return 0;
    const int patternLength = TextLength(pattern);
    const int replacementLength = TextLength(replacement);
    const int length = GetLength();
    const int newLength = length + occurrences * (replacementLength - patternLength);

    Buffer result;
    result.SetSize(newLength + 1, false);
    const char* source = GetString();
    char* out = result.GetData();
    for (const char* hit = std::strstr(source, pattern); hit; hit = std::strstr(source, pattern)) {
        const std::size_t before = static_cast<std::size_t>(hit - source);
        std::memcpy(out, source, before);
        out += before;
        std::memcpy(out, replacement, static_cast<std::size_t>(replacementLength));
        out += replacementLength;
        // Resuming behind the pattern keeps inserted text from being searched and steps exactly as
        // CountOccurrences does, on which the computed size depends.
        source = hit + patternLength;
    }
    std::memcpy(out, source, std::strlen(source) + 1);
    m_Buffer = std::move(result);
    return occurrences;
}

void CCharString::Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatV(format, arguments);
    va_end(arguments);
}

void CCharString::FormatV(const char* format, va_list arguments)
{
    if (!format) {
        Clear(false);
        return;
    }
    // The measuring call uses up its argument list, so it works on a copy and leaves the original
    // for the real formatting.
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        Clear(false);
        return;
    }
    // Format into a fresh buffer: an argument may point into our own text.
    const int count = length + 1;
    // The new buffer is never smaller than the old one, so room reserved earlier survives
    // formatting a shorter text.
    const int capacity = count > m_Buffer.GetCapacity()
        ? CExpGrowthStrategy::GetCapacity(count, m_Buffer.GetCapacity())
        : m_Buffer.GetCapacity();
    char* data = new char[static_cast<std::size_t>(capacity)];
    std::vsnprintf(data, static_cast<std::size_t>(count), format, arguments);
    m_Buffer.AttachData(data, count, capacity);
}

int CCharString::FindChar(char c, int start) const
{
    if (start < 0)
        start = 0;
    const int length = GetLength();
    if (start >= length)
        return -1;
    // The searched range leaves out the closing NUL, so looking for '\0' does not find the
    // terminator.
    const void* hit = std::memchr(GetString() + start, c, static_cast<std::size_t>(length - start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - GetString()) : -1;
}

int CCharString::ReverseFindChar(char c, int start) const
{
    const int length = GetLength();
    // On an empty string start becomes -1 and the loop never runs. In "a/b/c", a search for '/'
    // from 2 answers 1, and from -1 answers 3.
    if (start < 0 || start >= length - 1)
        start = length - 1;
    const char* text = GetString();
    for (int i = start; i >= 0; --i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

int CCharString::FindString(const char* pattern, int start) const
{
    if (start < 0)
        start = 0;
    if (start >= GetLength())
        return -1;
    // An empty or null pattern matches at once, so the answer is start itself. Hits are counted
    // from the beginning of the text, not from start.
    const char* hit = std::strstr(GetString() + start, pattern ? pattern : kEmptyText);
    return hit ? static_cast<int>(hit - GetString()) : -1;
}

int CCharString::CountOccurrences(const char* pattern) const
{
    if (!pattern || !*pattern)
        return 0;
    const int patternLength = TextLength(pattern);
    int count = 0;
    // Skipping the whole pattern keeps hits from overlapping: "aa" occurs twice in "aaaa". An
    // empty pattern would never advance, hence the early return.
    for (const char* hit = std::strstr(GetString(), pattern); hit; hit = std::strstr(hit + patternLength, pattern))
        ++count;
    return count;
}

bool CCharString::ToInt(int& value, int base) const
{
    // The result is not compared with GetLength, so true does not prove that the whole text was a
    // number.
    return ParseInt(GetString(), value, base) > 0;
}

bool CCharString::ToDouble(double& value) const
{
    return ParseDouble(GetString(), value) > 0;
}

} // namespace Vantry::Core
