#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/IObjectClipboard.h"

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::System {
class IClipboard;
}

namespace Vantry::Serialization {

class CXmlDataObject;

// Entries are XML texts (root "ClipboardData": "DataType" and "Data") stored under the
// format name "_QuillonAudio_-[" + context + "]-" + data type.
class CObjectClipboard : public virtual IObjectClipboard
{
public:
    // The clipboard is not owned.
    explicit CObjectClipboard(System::IClipboard& clipboard);
    CObjectClipboard(const CObjectClipboard&) = delete;
    CObjectClipboard& operator=(const CObjectClipboard&) = delete;

    // Attributes handed to every data object made here (not owned; null: none).
    void SetContext(const Containers::IConstNamedAttributes* pContext);

    void Clear() override;
    bool CopyObject(const ITypeSerializable& object, const char* dataType, const char* context) override;
    bool CopyData(const ISerialize& object, const char* dataType, const char* context) override;
    bool CanPaste(const char* dataType, const char* context) override;
    bool CanPasteObject(const char* interfaceId, const char* context) override;
    bool Paste(IDeSerialize& object, const char* dataType, const char* context) override;
    void* CreatePastedObject(const char* interfaceId, const char* context) override;

private:
    bool Copy(const ISerialize& object, const char* classId, const char* dataType, const char* context);
    bool ReadEntry(const char* format, CXmlDataObject& data);
    // The format name of each type on the clipboard, in order, until visit answers true.
    template <typename F>
    bool VisitFormats(F visit);

    System::IClipboard& m_Clipboard;
    const Containers::IConstNamedAttributes* m_pContext = nullptr;
};

void MakeObjectClipboardFormat(const char* dataType, const char* context, Core::CCharString& format);
// The data-type part of the name (a pointer into it), or null when the name has not the
// form, or a context is given and the name's context differs.
const char* GetObjectClipboardFormatType(const char* format, const char* context);
bool MatchObjectClipboardFormat(const char* format, const char* dataType, const char* context);

} // namespace Vantry::Serialization
