// Property lists in the binary format ("bplist00"): a header, the objects, a table of
// their offsets and a 32-byte trailer. Each object starts with a marker byte whose high
// nibble is its kind and low nibble its size (15: the size follows as an integer object);
// containers refer to their members by index into the offset table. Every number is
// big-endian.

#include "CoreFoundation/CFInternal.h"
#include "CoreFoundation/CFPropertyListInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace PlatformImpl {

namespace {

// Turns a property list into bytes and back. Writing takes two passes: Flatten gives each object a
// number, then Write encodes them, because the width of a reference depends on the final object
// count. Reading checks the trailer first, since later bounds checks rest on its numbers, then
// builds objects recursively from the top one. Per-object state detects cycles, and a cache lets
// shared members be reused. Dictionary entries are sorted by key before writing, so their order
// does not depend on the dictionary's own.
constexpr char kHeader[] = "bplist00";
constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;
// Shared by writer and reader. The root has depth 0, so depths 0 to 100 pass and 101 fails, which
// bounds the recursion.
constexpr int kMaxDepth = 100;

// The kMarker values are whole marker bytes; the kKind values are only the high nibble and must be
// shifted left by 4 before a size is added.
enum : UInt8
{
    kMarkerFalse = 0x08,
    kMarkerTrue = 0x09,
    kKindInteger = 0x1,
    kKindReal = 0x2,
    kMarkerDate = 0x33,
    kKindData = 0x4,
    kKindASCII = 0x5,
    kKindUTF16 = 0x6,
    kKindArray = 0xA,
    kKindDictionary = 0xD,
};

// Emits the low bytes of value, highest first: 0x0102 in 2 bytes gives 01 02. Higher bits that do
// not fit are dropped silently, so the width must come from SizeFor or be known to suffice.
void AppendBigEndian(std::vector<UInt8>& out, uint64_t value, size_t bytes)
{
    for (size_t i = bytes; i-- > 0;)
        out.push_back(static_cast<UInt8>(value >> (8 * i)));
}

// Does no bounds checking: the caller must have shown that the bytes exist, and at most 8 of them
// fit the result.
uint64_t ReadBigEndian(const UInt8* at, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

// Bytes needed for an unsigned value: 1, 2, 4 or 8.
size_t SizeFor(uint64_t value)
{
    // The edges are inclusive: 255 takes 1 byte, 256 takes 2. Widths of 3, 5, 6 or 7 bytes are
    // never chosen, though the reader accepts them for offsets and references.
    return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFu ? 4 : 8;
}

// UTF-8 (already valid) to UTF-16 code units.
std::vector<uint16_t> ToUtf16(std::string_view text)
{
    std::vector<uint16_t> units;
    for (size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t point = c;
        size_t extra = 0;
        // The lead byte tells how many continuation bytes follow and which of its own bits belong
        // to the code point. The tests run from the highest range down because each is only a
        // lower bound.
        if (c >= 0xF0)
            point = c & 0x07, extra = 3;
        else if (c >= 0xE0)
            point = c & 0x0F, extra = 2;
        else if (c >= 0xC0)
            point = c & 0x1F, extra = 1;
        // The second condition keeps the loop inside the text if the last sequence is cut short.
        for (size_t k = 1; k <= extra && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += extra + 1;
        // Points above the 16-bit range need a surrogate pair. For U+1F600 the remainder is
        // 0xF600: its top ten bits, 0x3D, give D83D and its low ten, 0x200, give DE00.
        if (point >= 0x10000)
        {
            point -= 0x10000;
            units.push_back(static_cast<uint16_t>(0xD800 + (point >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (point & 0x3FF)));
        }
        else
            units.push_back(static_cast<uint16_t>(point));
    }
    return units;
}

// Writes 1 to 4 bytes by the size of the point; 0xE9 becomes C3 A9. Surrogates are not checked
// here, so the UTF-16 reader combines or rejects them before calling.
void AppendUtf8(std::string& out, uint32_t point)
{
    if (point < 0x80)
        out += static_cast<char>(point);
    else if (point < 0x800)
    {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    else if (point < 0x10000)
    {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// ---- Writing ----------------------------------------------------------------------------

class CBinaryWriter
{
public:
    // Flattens the value: objects in depth-first order, each container before its members.
    bool Flatten(CFTypeRef value, int depth)
    {
        // The depth limit also ends the walk for a container that holds itself, as no record of
        // visited objects is kept. An object used twice is therefore written twice.
        if (!value || depth > kMaxDepth)
            return false;
        // The position is kept instead of a reference to the entry, because the recursive calls
        // grow mObjects and may move its storage.
        const size_t index = mObjects.size();
        mObjects.push_back({value, {}});
        const CFTypeID type = CFGetTypeID(value);
        if (type == kArrayTypeID)
        {
            auto array = static_cast<CFArrayRef>(value);
            for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
            {
                // The member's number is recorded before the recursion, since Flatten will append
                // it at exactly the current end.
                mObjects[index].members.push_back(mObjects.size());
                if (!Flatten(CFArrayGetValueAtIndex(array, i), depth + 1))
                    return false;
            }
        }
        else if (type == kDictionaryTypeID)
        {
            auto dictionary = static_cast<CFDictionaryRef>(value);
            std::vector<const void*> keys, values;
            // Fails when a key is not a string, which is why the keys can be appended below
            // without going through Flatten. With two entries in a root dictionary, the keys
            // become objects 1 and 2, and the first value becomes 3.
            if (!GetSortedDictionaryEntries(dictionary, keys, values))
                return false;
            // Keys first, then the values in the same order.
            for (const void* key : keys)
            {
                mObjects[index].members.push_back(mObjects.size());
                mObjects.push_back({key, {}});
            }
            for (const void* member : values)
            {
                mObjects[index].members.push_back(mObjects.size());
                if (!Flatten(member, depth + 1))
                    return false;
            }
        }
        else if (type != kStringTypeID && type != kDataTypeID && type != kBooleanTypeID && type != kNumberTypeID &&
                 type != kDateTypeID)
            return false;
        return true;
    }

    // Call only after Flatten has succeeded. Earlier contents of out are replaced. For an array
    // holding just true, the objects take bytes 8 to 10, the table starts at 11 with offsets 8 and
    // 10, and the trailer brings the total to 45 bytes.
    void Write(std::vector<UInt8>& out)
    {
        // The reference width must be fixed before any container is written. It is sized from the
        // count, one more than the largest index, so 256 objects already take 2 bytes.
        const size_t refSize = SizeFor(mObjects.size());
        out.assign(kHeader, kHeader + kHeaderSize);
        std::vector<uint64_t> offsets;
        offsets.reserve(mObjects.size());
        for (const SObject& object : mObjects)
        {
            // Recorded before the object is written, so the table's entry i points to the marker
            // byte of object i.
            offsets.push_back(out.size());
            WriteObject(object, refSize, out);
        }
        const uint64_t tableOffset = out.size();
        // Every object starts before the table, so a width that holds the table's offset holds all
        // the others.
        const size_t offsetSize = SizeFor(tableOffset);
        for (uint64_t offset : offsets)
            AppendBigEndian(out, offset, offsetSize);
        // The trailer is 6 zero bytes, 2 size bytes and three 8-byte numbers, 32 in all. The
        // reader finds it by counting back from the end, so nothing may follow it.
        out.insert(out.end(), 6, 0);
        out.push_back(static_cast<UInt8>(offsetSize));
        out.push_back(static_cast<UInt8>(refSize));
        AppendBigEndian(out, mObjects.size(), 8);
        // The top object is number 0 because Flatten appends the root first.
        AppendBigEndian(out, 0, 8);
        AppendBigEndian(out, tableOffset, 8);
    }

private:
    // One object to write. The members are positions in mObjects, used by containers only; a
    // dictionary lists all its keys, then all its values.
    struct SObject
    {
        CFTypeRef value;
        std::vector<size_t> members;
    };

    static void WriteMarker(std::vector<UInt8>& out, UInt8 kind, uint64_t count)
    {
        // A low nibble of 15 is the sign that a count follows, so 15 itself already needs the long
        // form. An ASCII string of 3 bytes starts with 53, one of 20 with 5F 10 14.
        if (count < 15)
        {
            out.push_back(static_cast<UInt8>(kind << 4 | count));
            return;
        }
        out.push_back(static_cast<UInt8>(kind << 4 | 0xF));
        const size_t bytes = SizeFor(count);
        // The low nibble of an integer marker is a power of two: 0, 1, 2 and 3 stand for 1, 2, 4
        // and 8 bytes.
        out.push_back(static_cast<UInt8>(kKindInteger << 4 | (bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3)));
        AppendBigEndian(out, count, bytes);
    }

    static void WriteObject(const SObject& object, size_t refSize, std::vector<UInt8>& out)
    {
        const CFTypeRef value = object.value;
        switch (CFGetTypeID(value))
        {
        case kBooleanTypeID:
            out.push_back(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? kMarkerTrue : kMarkerFalse);
            break;
        case kNumberTypeID:
        {
            const auto* number = static_cast<const __CFNumber*>(value);
            if (CFNumberIsFloatType(static_cast<CFNumberRef>(value)))
            {
                // The value is held as a double whatever its type, so a Float32 is narrowed back
                // and takes 4 bytes; other float types take 8.
                if (number->type == kCFNumberFloat32Type)
                {
                    const auto single = static_cast<float>(number->value.d);
                    uint32_t bits = 0;
                    // Copies the bit pattern; a cast would convert the number instead.
                    std::memcpy(&bits, &single, sizeof(bits));
                    out.push_back(kKindReal << 4 | 2);
                    AppendBigEndian(out, bits, 4);
                }
                else
                {
                    uint64_t bits = 0;
                    std::memcpy(&bits, &number->value.d, sizeof(bits));
                    out.push_back(kKindReal << 4 | 3);
                    AppendBigEndian(out, bits, 8);
                }
                break;
            }
            const auto bits = static_cast<uint64_t>(number->value.i);
            // The stored field is signed, so an unsigned value from 2^63 up looks negative here.
            // In 8 bytes the reader would take it for a negative number; only the 16-byte form
            // makes it unsigned again.
            if (number->isUnsigned && number->value.i < 0)
            {
                // Above the signed range: 16 bytes, the high half zero.
                out.push_back(kKindInteger << 4 | 4);
                AppendBigEndian(out, 0, 8);
                AppendBigEndian(out, bits, 8);
            }
            else if (number->value.i < 0)
            {
                // Negative numbers take the full 8 bytes because shorter integers are read without
                // sign extension: -1 written as the single byte FF would come back as 255.
                out.push_back(kKindInteger << 4 | 3);
                AppendBigEndian(out, bits, 8);
            }
            else
            {
                // Non-negative values use the shortest width: 200 becomes 10 C8.
                const size_t bytes = SizeFor(bits);
                out.push_back(
                    static_cast<UInt8>(kKindInteger << 4 | (bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3)));
                AppendBigEndian(out, bits, bytes);
            }
            break;
        }
        case kDateTypeID:
        {
            const CFAbsoluteTime time = CFDateGetAbsoluteTime(static_cast<CFDateRef>(value));
            uint64_t bits = 0;
            // A date is stored as the bits of its double, always 8 bytes, so its marker needs no
            // computed size.
            std::memcpy(&bits, &time, sizeof(bits));
            out.push_back(kMarkerDate);
            AppendBigEndian(out, bits, 8);
            break;
        }
        case kDataTypeID:
        {
            auto data = static_cast<CFDataRef>(value);
            const auto length = static_cast<size_t>(CFDataGetLength(data));
            WriteMarker(out, kKindData, length);
            out.insert(out.end(), CFDataGetBytePtr(data), CFDataGetBytePtr(data) + length);
            break;
        }
        case kStringTypeID:
        {
            const std::string_view text = PropertyListText(static_cast<CFStringRef>(value));
            // One byte outside ASCII moves the whole string to UTF-16. An empty string passes the
            // test and becomes the single marker 50.
            if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            {
                WriteMarker(out, kKindASCII, text.size());
                out.insert(out.end(), text.begin(), text.end());
            }
            else
            {
                const std::vector<uint16_t> units = ToUtf16(text);
                // The count is in 16-bit units, not bytes or characters, so a surrogate pair
                // counts as 2.
                WriteMarker(out, kKindUTF16, units.size());
                for (uint16_t unit : units)
                    AppendBigEndian(out, unit, 2);
            }
            break;
        }
        case kArrayTypeID:
        case kDictionaryTypeID:
        {
            const bool isArray = CFGetTypeID(value) == kArrayTypeID;
            // A dictionary's count is its number of entries, half its references: two entries give
            // D2 followed by four references.
            WriteMarker(out, isArray ? kKindArray : kKindDictionary,
                        isArray ? object.members.size() : object.members.size() / 2);
            for (size_t member : object.members)
                AppendBigEndian(out, member, refSize);
            break;
        }
        // Flatten refuses every type not listed above, so no object gets here.
        default: break;
        }
    }

    // An object's position here is its reference number in the output. The pointers are not
    // retained, so the property list must stay alive and unchanged until Write returns.
    std::vector<SObject> mObjects;
};

// ---- Reading ----------------------------------------------------------------------------

class CBinaryReader
{
public:
    // The bytes are used in place, not copied, and must outlive the call to Read. The read counter
    // and the reason are never reset, so each reader serves one Read.
    CBinaryReader(const UInt8* bytes, size_t length, CFOptionFlags options)
        : mBytes(bytes), mLength(length), mOptions(options)
    {
    }

    // Returns a reference the caller must release, or null with reason filled in. On success
    // reason is left as it was.
    CFTypeRef Read(std::string& reason)
    {
        // The length test comes first so that the trailer can be located without reaching back
        // into the header; 40 bytes is the least accepted.
        if (mLength < kHeaderSize + kTrailerSize || !IsBinaryPropertyList(mBytes, mLength))
            return Fail(reason, "the data is too short or lacks the \"bplist00\" header");
        const UInt8* trailer = mBytes + mLength - kTrailerSize;
        mOffsetSize = trailer[6];
        mRefSize = trailer[7];
        const uint64_t count = ReadBigEndian(trailer + 8, 8);
        const uint64_t top = ReadBigEndian(trailer + 16, 8);
        const uint64_t tableOffset = ReadBigEndian(trailer + 24, 8);
        const size_t objectsEnd = mLength - kTrailerSize;
        // Zero would break the division below, and more than 8 bytes would not fit the 64-bit
        // result of ReadBigEndian.
        if (mOffsetSize < 1 || mOffsetSize > 8 || mRefSize < 1 || mRefSize > 8)
            return Fail(reason, "the trailer gives offset or reference sizes outside 1 to 8 bytes");
        if (count == 0 || top >= count)
            return Fail(reason, "the trailer's object count or top object is out of range");
        // The order matters: the subtraction cannot wrap once tableOffset is known to be at most
        // objectsEnd. Dividing, rather than multiplying count by the entry size, avoids overflow
        // for huge counts.
        if (tableOffset < kHeaderSize || tableOffset > objectsEnd ||
            count > (objectsEnd - tableOffset) / mOffsetSize)
            return Fail(reason, "the offset table lies outside the data");
        // One-byte references can name 256 objects, numbers 0 to 255. Size 8 is left out because
        // shifting a 64-bit value by 64 is undefined.
        if (mRefSize < 8 && count > (uint64_t(1) << (8 * mRefSize)))
            return Fail(reason, "more objects than the reference size can name");
        mTableOffset = static_cast<size_t>(tableOffset);
        mCount = static_cast<size_t>(count);
        // Sized only after the count was checked against the table, so these arrays cannot exceed
        // one entry per byte of data.
        mState.assign(mCount, kUnread);
        mCache.assign(mCount, nullptr);
        CFTypeRef value = ReadObject(static_cast<size_t>(top), 0);
        // Drops the cache's own references. The result holds a separate one from ReadObject, and
        // containers hold theirs, so the returned tree stays alive.
        for (CFTypeRef cached : mCache)
            if (cached)
                CFRelease(cached);
        // The general text serves failures that left no reason, such as a create call that
        // returned null.
        if (!value)
            return Fail(reason, mReason.empty() ? "a bad object" : mReason.c_str());
        return value;
    }

private:
    // kReading marks the objects on the current path from the root; meeting one again means a
    // cycle. Uncached objects go back to kUnread, so kDone implies a cached value.
    enum EState : UInt8
    {
        kUnread,
        kReading,
        kDone
    };

    static CFTypeRef Fail(std::string& reason, const char* what)
    {
        reason = what;
        return nullptr;
    }

    CFTypeRef Bad(const std::string& what)
    {
        // Only the first reason is kept, so a caller that adds its own while the failure travels
        // up does not hide the cause.
        if (mReason.empty())
            mReason = what;
        return nullptr;
    }

    // Offset of object i, inside the objects area.
    bool OffsetOf(size_t index, size_t& offset)
    {
        // The index must be below mCount; Read has shown that the table holds that many entries.
        const uint64_t value = ReadBigEndian(mBytes + mTableOffset + index * mOffsetSize, mOffsetSize);
        // Requiring the offset to lie before the table guarantees a readable marker byte and keeps
        // later subtractions from mTableOffset from wrapping.
        if (value < kHeaderSize || value >= mTableOffset)
            {
            Bad("an object offset outside the objects");
            return false;
        }
        offset = static_cast<size_t>(value);
        return true;
    }

    // The count of a container, string or data object: the low nibble, or the integer
    // object after the marker. at moves past it.
    bool ReadCount(UInt8 marker, size_t& at, uint64_t& count)
    {
        // For 5F 10 14 the nibble is 15, so the integer object is read: the count is 20 and at
        // ends 3 bytes further on. For 53 the count is 3 and at moves by 1.
        count = marker & 0x0F;
        ++at;
        if (count != 0x0F)
            return true;
        if (at >= mTableOffset)
            {
            Bad("a count beyond the objects");
            return false;
        }
        const UInt8 intMarker = mBytes[at];
        // The integer's own nibble is limited to 3, as a 16-byte count would not fit in 64 bits.
        if (intMarker >> 4 != kKindInteger || (intMarker & 0x0F) > 3)
            {
            Bad("a count that is not a 1-, 2-, 4- or 8-byte integer");
            return false;
        }
        const size_t bytes = size_t(1) << (intMarker & 0x0F);
        // at is below the table here, so the subtraction stays at zero or above.
        if (bytes > mTableOffset - at - 1)
            {
            Bad("a count beyond the objects");
            return false;
        }
        count = ReadBigEndian(mBytes + at + 1, bytes);
        at += 1 + bytes;
        return true;
    }

    // True when n items of itemSize bytes fit between at and the offset table.
    bool Fits(size_t at, uint64_t n, size_t itemSize) const
    {
        // Dividing the space avoids overflow: 2^63 items of 2 bytes would multiply to 0 and seem
        // to fit.
        return at <= mTableOffset && n <= (mTableOffset - at) / itemSize;
    }

    // Gives the caller its own reference to the object, whether cached or new, or null after a
    // failure. The index must be below mCount.
    CFTypeRef ReadObject(size_t index, int depth)
    {
        if (depth > kMaxDepth)
            return Bad("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        if (mState[index] == kReading)
            return Bad("an object that contains itself");
        // A cached object is handed out again without being read, so it does not use up the
        // budget.
        if (mState[index] == kDone && mCache[index])
            return CFRetain(mCache[index]);
        // Mutable containers are rebuilt for every use, so arrays that each name the next one
        // twice double the work per level: 20 levels would already mean about a million reads. The
        // count stops that growth.
        if (++mBudget > mCount + kExtraObjects)
            return Bad("more shared references than a property list of this size can hold");
        // Must be set before the members are read, or a container that refers back to itself would
        // not be noticed.
        mState[index] = kReading;
        CFTypeRef value = ReadUncached(index, depth);
        // kReading has to end here on every path; otherwise a second, harmless reference to the
        // same object would be taken for a cycle.
        mState[index] = kDone;
        // Shared members are made once; mutable containers are made anew for each use.
        if (value && (mOptions == kCFPropertyListImmutable || !IsContainer(value)))
            mCache[index] = CFRetain(value);
        else
            mState[index] = kUnread;
        return value;
    }

    static bool IsContainer(CFTypeRef value)
    {
        const CFTypeID type = CFGetTypeID(value);
        return type == kArrayTypeID || type == kDictionaryTypeID;
    }

    // Chooses by the high nibble and returns a reference the caller owns, or null. Containers come
    // back to ReadObject for their members, one level deeper.
    CFTypeRef ReadUncached(size_t index, int depth)
    {
        size_t at = 0;
        if (!OffsetOf(index, at))
            return nullptr;
        const UInt8 marker = mBytes[at];
        const UInt8 kind = marker >> 4;
        // Bytes between the marker and the table. It fits only the fixed-size kinds; those with a
        // count move at and use Fits instead.
        const size_t available = mTableOffset - at - 1;
        switch (kind)
        {
        case 0x0:
            // The shared boolean objects are retained so that callers can release every value in
            // the same way.
            if (marker == kMarkerTrue || marker == kMarkerFalse)
                return CFRetain(marker == kMarkerTrue ? kCFBooleanTrue : kCFBooleanFalse);
            return Bad("an object kind a property list cannot hold");
        case kKindInteger:
        {
            const unsigned power = marker & 0x0F;
            if (power > 4)
                return Bad("an integer of a size the format does not have");
            const size_t bytes = size_t(1) << power;
            if (bytes > available)
                return Bad("an integer beyond the objects");
            const UInt8* digits = mBytes + at + 1;
            bool isUnsigned = false;
            if (bytes == 16)
            {
                // Only 64 bits can be held, so the high half must be zero; the low half is then
                // read as unsigned.
                if (ReadBigEndian(digits, 8) != 0)
                    return Bad("a 128-bit integer beyond 64 bits");
                digits += 8;
                isUnsigned = true;
            }
            // Widths of 1, 2 and 4 bytes stay non-negative: 10 FF gives 255. Eight bytes use the
            // sign bit, so eight FF bytes give -1.
            const uint64_t bits = ReadBigEndian(digits, std::min<size_t>(bytes, 8));
            auto number = static_cast<int64_t>(bits);
            auto* object = const_cast<__CFNumber*>(
                static_cast<const __CFNumber*>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &number)));
            // The number is created as signed 64-bit, so values from 2^63 up need the flag set
            // afterwards. Smaller ones mean the same either way and stay unflagged.
            if (object && isUnsigned && number < 0)
                object->isUnsigned = true;
            return object;
        }
        case kKindReal:
        {
            const unsigned power = marker & 0x0F;
            if (power != 2 && power != 3)
                return Bad("a real of a size the format does not have");
            const size_t bytes = size_t(1) << power;
            if (bytes > available)
                return Bad("a real beyond the objects");
            const uint64_t bits = ReadBigEndian(mBytes + at + 1, bytes);
            if (power == 2)
            {
                float single = 0;
                // Narrowed before the copy: taking the first 4 bytes of the 64-bit value would
                // depend on the machine's byte order.
                const auto bits32 = static_cast<uint32_t>(bits);
                std::memcpy(&single, &bits32, sizeof(single));
                return CFNumberCreate(nullptr, kCFNumberFloat32Type, &single);
            }
            double value = 0;
            std::memcpy(&value, &bits, sizeof(value));
            return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
        }
        case 0x3:
        {
            if (marker != kMarkerDate)
                return Bad("a date of a size the format does not have");
            if (8 > available)
                return Bad("a date beyond the objects");
            const uint64_t bits = ReadBigEndian(mBytes + at + 1, 8);
            double time = 0;
            std::memcpy(&time, &bits, sizeof(time));
            // Any 8 bytes form a double, including NaN and the infinities, which name no moment in
            // time.
            if (!std::isfinite(time))
                return Bad("a date that is not a finite time");
            return CFDateCreate(nullptr, time);
        }
        case kKindData:
        {
            uint64_t count = 0;
            if (!ReadCount(marker, at, count))
                return nullptr;
            // Measured from the new at, after ReadCount has moved it past the marker and any
            // count.
            if (!Fits(at, count, 1))
                return Bad("data longer than the objects");
            return CFDataCreate(nullptr, mBytes + at, static_cast<CFIndex>(count));
        }
        case kKindASCII:
        {
            uint64_t count = 0;
            if (!ReadCount(marker, at, count))
                return nullptr;
            if (!Fits(at, count, 1))
                return Bad("a string longer than the objects");
            // High bytes are refused, not converted, since the kind promises ASCII and the bytes
            // are passed to NewString as they stand.
            for (size_t i = 0; i < count; ++i)
                if (mBytes[at + i] >= 0x80)
                    return Bad("an ASCII string with a byte above 127");
            __CFString* string = NewString(reinterpret_cast<const char*>(mBytes + at), static_cast<size_t>(count));
            return string ? string : Bad("a string that cannot be made");
        }
        case kKindUTF16:
        {
            uint64_t count = 0;
            if (!ReadCount(marker, at, count))
                return nullptr;
            if (!Fits(at, count, 2))
                return Bad("a string longer than the objects");
            std::string text;
            for (size_t i = 0; i < count; ++i)
            {
                uint32_t unit = static_cast<uint32_t>(ReadBigEndian(mBytes + at + 2 * i, 2));
                // A valid pair is consumed whole below, so a low surrogate met here has no partner
                // before it.
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    return Bad("a UTF-16 string with a lone low surrogate");
                if (unit >= 0xD800 && unit <= 0xDBFF)
                {
                    // At the end of the string the partner is taken as 0, which fails the range
                    // test below without reading past the last unit.
                    const uint32_t low =
                        i + 1 < count ? static_cast<uint32_t>(ReadBigEndian(mBytes + at + 2 * (i + 1), 2)) : 0;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Bad("a UTF-16 string with a lone high surrogate");
                    // Reverses ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
                AppendUtf8(text, unit);
            }
            __CFString* string = NewString(text.data(), text.size());
            return string ? string : Bad("a string that cannot be made");
        }
        case kKindArray:
        case kKindDictionary:
        {
            uint64_t count = 0;
            if (!ReadCount(marker, at, count))
                return nullptr;
            // Doubling may wrap for a huge count, but the comparison with mCount rejects such a
            // count before refs is used.
            const uint64_t refs = kind == kKindArray ? count : 2 * count;
            if (count > mCount || !Fits(at, refs, mRefSize))
                return Bad("a container with more members than the data holds");
            // Allocated only after Fits has shown that the references are present, so the size is
            // bounded by the data.
            std::vector<size_t> members(static_cast<size_t>(refs));
            for (size_t i = 0; i < members.size(); ++i)
            {
                const uint64_t ref = ReadBigEndian(mBytes + at + i * mRefSize, mRefSize);
                // mState and mCache are indexed with these numbers unchecked, so the range is
                // settled here.
                if (ref >= mCount)
                    return Bad("an object reference out of range");
                members[i] = static_cast<size_t>(ref);
            }
            return kind == kKindArray ? ReadArray(members, depth) : ReadDictionary(members, depth);
        }
        default: return Bad("an object kind a property list cannot hold");
        }
    }

    CFTypeRef ReadArray(const std::vector<size_t>& members, int depth)
    {
        std::vector<CFTypeRef> values;
        values.reserve(members.size());
        bool failed = false;
        // Stops at the first bad member; a partly filled array is never returned.
        for (size_t member : members)
        {
            CFTypeRef value = ReadObject(member, depth + 1);
            if (!value)
            {
                failed = true;
                break;
            }
            values.push_back(value);
        }
        CFTypeRef array = nullptr;
        if (!failed)
        {
            // An immutable array needs all its values at creation; a mutable one is filled by
            // appending.
            if (mOptions == kCFPropertyListImmutable)
                array = CFArrayCreate(nullptr, values.data(), static_cast<CFIndex>(values.size()),
                                      &kCFTypeArrayCallBacks);
            else
            {
                CFMutableArrayRef mutableArray = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
                for (CFTypeRef value : values)
                    CFArrayAppendValue(mutableArray, value);
                array = mutableArray;
            }
        }
        // Runs after success and failure alike. The array has retained its members through the
        // callbacks, so only the references from ReadObject are given up.
        for (CFTypeRef value : values)
            CFRelease(value);
        return array;
    }

    CFTypeRef ReadDictionary(const std::vector<size_t>& members, int depth)
    {
        // The first half names keys, the second half values: with members k0 k1 v0 v1, entry 1
        // pairs position 1 with position 3.
        const size_t count = members.size() / 2;
        CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                      &kCFTypeDictionaryValueCallBacks);
        bool failed = false;
        for (size_t i = 0; i < count && !failed; ++i)
        {
            CFTypeRef key = ReadObject(members[i], depth + 1);
            if (!key || CFGetTypeID(key) != kStringTypeID)
            {
                if (key)
                    CFRelease(key);
                // Has no effect if reading the key already left a reason.
                Bad("a dictionary key that is not a string");
                failed = true;
                break;
            }
            CFTypeRef value = ReadObject(members[count + i], depth + 1);
            if (value)
            {
                // A repeated key replaces the earlier value, so the last one wins. The dictionary
                // retains both key and value, and the local references are released.
                CFDictionarySetValue(dictionary, key, value);
                CFRelease(value);
            }
            else
                failed = true;
            CFRelease(key);
        }
        if (failed)
        {
            CFRelease(dictionary);
            return nullptr;
        }
        if (mOptions != kCFPropertyListImmutable)
            return dictionary;
        // Taken from the dictionary, not from the member list, because repeated keys leave fewer
        // entries.
        const auto n = static_cast<size_t>(CFDictionaryGetCount(dictionary));
        std::vector<const void*> keys(n), values(n);
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        // The key and value pointers are borrowed from the mutable dictionary, so it may be
        // released only after the copy has retained them.
        CFDictionaryRef copy = CFDictionaryCreate(nullptr, keys.data(), values.data(), static_cast<CFIndex>(n),
                                                  &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        CFRelease(dictionary);
        return copy;
    }

    // Objects read beyond one per entry of the offset table: mutable containers referred
    // to more than once are made again each time, up to this many extra objects.
    static constexpr size_t kExtraObjects = 1 << 16;

    const UInt8* mBytes;
    size_t mLength;
    CFOptionFlags mOptions;
    size_t mOffsetSize = 0;
    size_t mRefSize = 0;
    size_t mTableOffset = 0;
    size_t mCount = 0;
    // Counts upward: the objects actually read so far, compared in ReadObject with mCount plus
    // kExtraObjects.
    size_t mBudget = 0;
    std::vector<UInt8> mState;
    // Indexed by object number. Each non-null entry owns one reference, which Read releases at the
    // end.
    std::vector<CFTypeRef> mCache;
    std::string mReason;
};

} // namespace

// The view points into the string's own storage and is valid only while the string lives
// unchanged. A null buffer is replaced so that the view's pointer is never null.
std::string_view PropertyListText(CFStringRef string)
{
    const auto* text = static_cast<const __CFString*>(string);
    return {text->bytes ? text->bytes : "", static_cast<size_t>(text->length)};
}

bool GetSortedDictionaryEntries(CFDictionaryRef dictionary, std::vector<const void*>& keys,
                                std::vector<const void*>& values)
{
    const auto count = static_cast<size_t>(CFDictionaryGetCount(dictionary));
    std::vector<const void*> unsortedKeys(count), unsortedValues(count);
    CFDictionaryGetKeysAndValues(dictionary, unsortedKeys.data(), unsortedValues.data());
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Checked before the outputs are touched, so a failure leaves keys and values as they
        // were. The sort below relies on every key being a string.
        if (!unsortedKeys[i] || CFGetTypeID(unsortedKeys[i]) != kStringTypeID)
            return false;
        order[i] = i;
    }
    // Sorts positions, not the keys, so each value can follow its key. The comparison is by bytes:
    // "Z" comes before "a", and a prefix before the longer text.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return PropertyListText(static_cast<CFStringRef>(unsortedKeys[a])) <
               PropertyListText(static_cast<CFStringRef>(unsortedKeys[b]));
    });
    keys.clear();
    values.clear();
    for (size_t i : order)
    {
        keys.push_back(unsortedKeys[i]);
        values.push_back(unsortedValues[i]);
    }
    return true;
}

// Looks at the 8 header bytes only, so true does not mean that the rest can be read. Null or short
// input gives false.
bool IsBinaryPropertyList(const UInt8* bytes, size_t length)
{
    return bytes && length >= kHeaderSize && std::memcmp(bytes, kHeader, kHeaderSize) == 0;
}

// On failure out keeps its earlier contents, since nothing is written until the whole tree has
// been accepted.
bool WriteBinaryPropertyList(CFPropertyListRef plist, std::vector<UInt8>& out)
{
    CBinaryWriter writer;
    if (!writer.Flatten(plist, 0))
        return false;
    writer.Write(out);
    return true;
}

CFPropertyListRef ReadBinaryPropertyList(const UInt8* bytes, size_t length, CFOptionFlags options,
                                         std::string& reason)
{
    // Tested before anything is read, which also bounds the tables the reader allocates.
    if (length > kMaxPropertyListBytes)
    {
        reason = "the data is larger than 64 MB";
        return nullptr;
    }
    CBinaryReader reader(bytes, length, options);
    return reader.Read(reason);
}

} // namespace PlatformImpl
