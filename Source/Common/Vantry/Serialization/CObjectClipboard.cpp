/*
 * Carries serialised objects over the system clipboard as XML text and finds them again by the
 * name they are stored under. Copying builds a format name from context and data type, writes the
 * object into an XML data object and stores its text under that name. The reading calls walk the
 * clipboard's format names in order, and the first one that fits settles the answer, even when its
 * entry then fails to load. CreatePastedObject makes an object from the stored class id alone,
 * while Paste fills an existing object from the stored data.
 */
#include "Vantry/Serialization/CObjectClipboard.h"

#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/ITypeSerializable.h"
#include "Vantry/System/CClipboard.h"

#include <cstring>
#include <memory>

namespace Vantry::Serialization {

namespace {

constexpr char kPrefix[] = "_QuillonAudio_-[";
constexpr std::size_t kPrefixLength = sizeof(kPrefix) - 1;
constexpr char kSeparator[] = "]-";
constexpr char kRoot[] = "ClipboardData";
constexpr char kDataType[] = "DataType";
constexpr char kData[] = "Data";

// The separator after the prefix, or null when the name has not the form.
const char* FindSeparator(const char* format)
{
    if (!format || strncmp(format, kPrefix, kPrefixLength) != 0)
        return nullptr;
    // The first "]-" behind the prefix ends the context; the data type after it may contain "]-"
    // again.
    return strstr(format + kPrefixLength, kSeparator);
}

bool IsTypeFor(const char* type, const char* interfaceId)
{
    return Runtime::IsClassRegisteredForInterface(type, interfaceId);
}

} // namespace

// A null context gives the same name as an empty one: data type "Preset" becomes
// "_QuillonAudio_-[]-Preset", and with context "Mix" it becomes "_QuillonAudio_-[Mix]-Preset".
void MakeObjectClipboardFormat(const char* dataType, const char* context, Core::CCharString& format)
{
    format = kPrefix;
    if (context)
        format.Append(context);
    format.Append(kSeparator);
    if (dataType)
        format.Append(dataType);
}

const char* GetObjectClipboardFormatType(const char* format, const char* context)
{
    const char* separator = FindSeparator(format);
    if (!separator)
        return nullptr;
    // A null context accepts an entry of whatever context, while an empty string accepts just
    // names with empty brackets. The lengths must agree as well, so "Mix" does not match "Mixer"
    // by its beginning.
    if (context)
    {
        const char* own = format + kPrefixLength;
        const auto length = static_cast<std::size_t>(separator - own);
        if (strlen(context) != length || strncmp(own, context, length) != 0)
            return nullptr;
    }
    // The 2 is the length of kSeparator and has to change with it.
    return separator + 2;
}

bool MatchObjectClipboardFormat(const char* format, const char* dataType, const char* context)
{
    const char* type = GetObjectClipboardFormatType(format, context);
    if (!type)
        return false;
    // A null dataType takes every name that passed the form and context test. Otherwise an entry
    // stored under a class id is also found through an interface that the class is registered for.
    return !dataType || strcmp(type, dataType) == 0 || IsTypeFor(type, dataType);
}

CObjectClipboard::CObjectClipboard(System::IClipboard& clipboard)
    : m_Clipboard(clipboard)
{
}

void CObjectClipboard::SetContext(const Containers::IConstNamedAttributes* pContext)
{
    m_pContext = pContext;
}

void CObjectClipboard::Clear()
{
    m_Clipboard.Clear();
}

bool CObjectClipboard::CopyObject(const ITypeSerializable& object, const char* dataType, const char* context)
{
    // The class id is stored inside the entry even when dataType names the format otherwise, since
    // CreatePastedObject needs it to know which class to make.
    const char* classId = object.GetTypeId();
    return Copy(object, classId, dataType ? dataType : classId, context);
}

bool CObjectClipboard::CopyData(const ISerialize& object, const char* dataType, const char* context)
{
    // No class id goes into the entry, so Paste can read it but CreatePastedObject has nothing to
    // create from.
    return Copy(object, nullptr, dataType, context);
}

bool CObjectClipboard::Copy(const ISerialize& object, const char* classId, const char* dataType, const char* context)
{
    Core::CCharString format;
    MakeObjectClipboardFormat(dataType, context, format);
    CXmlDataObject data(kRoot, eXmlLayoutAttributes);
    data.SetContext(m_pContext);
    if (classId && !data.WriteString(kDataType, classId))
        return false;
    if (!data.WriteObject(kData, object))
        return false;
    char* text = nullptr;
    if (!data.SaveToString(text))
        return false;
    const std::unique_ptr<char[]> owned(text);
    // The size includes the closing null character, which ReadEntry later takes as the end of the
    // text.
    return m_Clipboard.SetData(text, static_cast<int>(strlen(text)) + 1, format.GetString());
}

template <typename F>
bool CObjectClipboard::VisitFormats(F visit)
{
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> it(m_Clipboard.CreateFormatsIterator());
    if (!it)
        return false;
    for (it->Begin(); !it->IsEnd(); it->Next())
    {
        // Format names of our own are listed as dynamic types: turn them back.
        const char* type = it->GetValue();
        // The Create call makes this string ours to release once converted. It is null when type
        // is not valid UTF-8, and CFRelease must not be given null.
        CFStringRef typeString = CFStringCreateWithCString(nullptr, type, kCFStringEncodingUTF8);
        const std::unique_ptr<char[]> legacy(
            typeString ? System::PasteboardTypeToLegacyName(reinterpret_cast<id>(const_cast<__CFString*>(typeString)))
                       : nullptr);
        if (typeString)
            CFRelease(typeString);
        // The name may lie in legacy, which is freed at the end of this round, so a visitor must
        // not keep the pointer.
        if (visit(legacy ? legacy.get() : type))
            return true;
    }
    return false;
}

bool CObjectClipboard::ReadEntry(const char* format, CXmlDataObject& data)
{
    const std::unique_ptr<Core::IConstBuffer> buffer(m_Clipboard.GetData(format));
    if (!buffer || buffer->GetSize() <= 0 || !buffer->GetBytes())
        return false;
    const auto* bytes = static_cast<const char*>(buffer->GetBytes());
    // The text ends at the first null character or, without one, at the end of the buffer: "abc"
    // stored as 4 bytes gives length 3.
    const void* nul = memchr(bytes, '\0', static_cast<std::size_t>(buffer->GetSize()));
    const int64_t length = nul ? static_cast<const char*>(nul) - bytes : buffer->GetSize();
    data.SetContext(m_pContext);
    return data.LoadFromString(bytes, length);
}

bool CObjectClipboard::CanPaste(const char* dataType, const char* context)
{
    return VisitFormats([&](const char* format) { return MatchObjectClipboardFormat(format, dataType, context); });
}

bool CObjectClipboard::Paste(IDeSerialize& object, const char* dataType, const char* context)
{
    bool pasted = false;
    VisitFormats([&](const char* format) {
        if (!MatchObjectClipboardFormat(format, dataType, context))
            return false;
        CXmlDataObject data(kRoot, eXmlLayoutAttributes);
        pasted = ReadEntry(format, data) && data.ReadObject(kData, object);
        // Ends the walk whether or not the entry could be read, so the result is kept in pasted
        // and not taken from VisitFormats.
        return true;
    });
    return pasted;
}

bool CObjectClipboard::CanPasteObject(const char* interfaceId, const char* context)
{
    if (!interfaceId)
        return false;
    bool answer = false;
    VisitFormats([&](const char* format) {
        const char* type = GetObjectClipboardFormatType(format, context);
        if (!type)
            return false;
        // A type that is itself a suitable class answers without loading the entry. A type equal
        // to the interface id does not tell the class, so the entry's DataType is read below.
        if (IsTypeFor(type, interfaceId))
        {
            answer = true;
            return true;
        }
        if (strcmp(type, interfaceId) != 0)
            return false;
        CXmlDataObject data(kRoot, eXmlLayoutAttributes);
        char* classId = nullptr;
        if (ReadEntry(format, data) && data.ReadString(kDataType, classId) && classId)
            answer = IsTypeFor(classId, interfaceId);
        delete[] classId;
        return true;
    });
    return answer;
}

void* CObjectClipboard::CreatePastedObject(const char* interfaceId, const char* context)
{
    if (!interfaceId)
        return nullptr;
    void* object = nullptr;
    VisitFormats([&](const char* format) {
        const char* type = GetObjectClipboardFormatType(format, context);
        if (!type || (strcmp(type, interfaceId) != 0 && !IsTypeFor(type, interfaceId)))
            return false;
        CXmlDataObject data(kRoot, eXmlLayoutAttributes);
        char* classId = nullptr;
        if (ReadEntry(format, data) && data.ReadString(kDataType, classId) && classId)
            object = Runtime::CreateObjectByClassId(classId, interfaceId);
        // Also reached after a failed read, when classId may still be null, which delete[]
        // accepts.
        delete[] classId;
        return true;
    });
    return object;
}

} // namespace Vantry::Serialization
