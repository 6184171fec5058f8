// Dynamic uniform type identifiers: "dyn." + base32 (RFC 4648 alphabet, lower case, no
// padding) of "class NUL tag NUL conforming".

#include <CoreServices/UTType.h>

#include "CoreFoundation/CFInternal.h"

#include <string>

namespace {



// The lengths, 23 and 11, are written by hand and must match the literals, because Utf8 copies by
// length.
constinit objc_static_object<__CFString> s_tagClassNSPboardType{
    {kObjcImmortal, 0}, {&PlatformImpl::NSString_class, "com.apple.nspboard-type", 23, 23, false}};
constinit objc_static_object<__CFString> s_typeData{
    {kObjcImmortal, 0}, {&PlatformImpl::NSString_class, "public.data", 11, 11, false}};

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
constexpr char kPrefix[] = "dyn.";

// Copies by length and not up to a terminator, so NUL bytes inside a string survive. On false, out
// is left as it was.
bool Utf8(CFStringRef string, std::string& out)
{
    if (!string || CFGetTypeID(string) != CFStringGetTypeID())
        return false;
    const auto* s = reinterpret_cast<const __CFString*>(string);
    out.assign(s->bytes, static_cast<size_t>(s->length));
    return true;
}

// Emits five bits at a time, highest first, and fills the last character with zero bits. "a" is
// 01100001: 01100 gives 'm', and the remaining 001 becomes 00100, giving 'e'.
std::string Encode(const std::string& bytes)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes)
    {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 5)
        {
            bits -= 5;
            out += kAlphabet[(buffer >> bits) & 31];
        }
    }
    if (bits > 0)
        out += kAlphabet[(buffer << (5 - bits)) & 31];
    return out;
}

// Reverses Encode: "me" gives the ten bits 01100 00100, of which eight make "a" and two zero bits
// are left over. Upper case and other characters fail, and out may then hold a partial result.
bool Decode(const std::string& text, std::string& out)
{
    out.clear();
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text)
    {
        unsigned value;
        if (c >= 'a' && c <= 'z')
            value = static_cast<unsigned>(c - 'a');
        else if (c >= '2' && c <= '7')
            value = static_cast<unsigned>(c - '2' + 26);
        else
            return false;
        buffer = (buffer << 5) | value;
        bits += 5;
        if (bits >= 8)
        {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    // Only zero padding bits, fewer than a byte, may remain.
    return bits < 5 && (buffer & ((1u << bits) - 1)) == 0;
}

CFStringRef NewString(const std::string& text)
{
    return reinterpret_cast<CFStringRef>(PlatformImpl::NewString(text.data(), text.size()));
}

} // namespace

const CFStringRef kUTTagClassNSPboardType = reinterpret_cast<CFStringRef>(&s_tagClassNSPboardType.object);
const CFStringRef kUTTypeData = reinterpret_cast<CFStringRef>(&s_typeData.object);

extern "C" CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef inTagClass, CFStringRef inTag,
                                                             CFStringRef inConformingToUTI)
{
    std::string tagClass, tag, conforming;
    if (!Utf8(inTagClass, tagClass) || !Utf8(inTag, tag) || tag.empty())
        return nullptr;
    // The result is ignored on purpose: without a conforming type the last field is simply empty.
    Utf8(inConformingToUTI, conforming);
    std::string plain = tagClass;
    // The NULs mark where the fields end, so UTTypeCopyPreferredTagWithClass can split them again.
    plain += '\0';
    plain += tag;
    plain += '\0';
    plain += conforming;
    return NewString(kPrefix + Encode(plain));
}

extern "C" CFStringRef UTTypeCopyPreferredTagWithClass(CFStringRef inUTI, CFStringRef inTagClass)
{
    std::string type, tagClass, plain;
    // The prefix test comes before substr(4), which needs at least four characters.
    if (!Utf8(inUTI, type) || !Utf8(inTagClass, tagClass) || type.compare(0, 4, kPrefix) != 0 ||
        !Decode(type.substr(4), plain))
        return nullptr;
    // The tag lies between the first and the last NUL, so it may contain NULs itself.
    size_t first = plain.find('\0');
    size_t second = first == std::string::npos ? first : plain.rfind('\0');
    // Refuses text with fewer than two separators, or whose class is not exactly inTagClass.
    if (second == std::string::npos || second == first || plain.compare(0, first, tagClass) != 0 || first != tagClass.size())
        return nullptr;
    std::string tag = plain.substr(first + 1, second - first - 1);
    if (tag.empty())
        return nullptr;
    return NewString(tag);
}
