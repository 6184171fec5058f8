#pragma once

namespace Vantry::Serialization {

class IDeSerialize;
class ISerialize;
class ITypeSerializable;

// Serialisable objects copied to and pasted from the system clipboard, each entry named
// by a context and a data type.
class IObjectClipboard
{
public:
    virtual void Clear() = 0;
    // Copies with the object's class id; the entry is named by the class id when dataType
    // is null.
    virtual bool CopyObject(const ITypeSerializable& object, const char* dataType, const char* context) = 0;
    virtual bool CopyData(const ISerialize& object, const char* dataType, const char* context) = 0;
    virtual bool CanPaste(const char* dataType, const char* context) = 0;
    virtual bool CanPasteObject(const char* interfaceId, const char* context) = 0;
    virtual bool Paste(IDeSerialize& object, const char* dataType, const char* context) = 0;
    // A new, empty object of the class of the first fitting entry (the caller owns it).
    virtual void* CreatePastedObject(const char* interfaceId, const char* context) = 0;
    virtual ~IObjectClipboard() = default;
};

} // namespace Vantry::Serialization
