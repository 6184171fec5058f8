#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/System/IClipboard.h"

#include <CoreFoundation/CoreFoundation.h>
#include <objc/runtime.h>

namespace Vantry::System {

// The clipboard over one pasteboard. Format names that do not look like uniform type
// identifiers are stored under dynamic pasteboard types. An object that is not a
// pasteboard behaves as an empty, read-only clipboard.
class CClipboard : public virtual IClipboard
{
public:
    // nil: the general pasteboard. The pasteboard is retained.
    explicit CClipboard(id pasteboard = nullptr);
    ~CClipboard() override;
    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;

    bool Clear() override;
    bool SetData(const void* bytes, int size, const char* format) override;
    bool HasFormat(const char* format) override;
    int GetChangeCount() override;
    Core::IConstBuffer* GetData(const char* format) override;
    Containers::IConstValueIterator<const char*>* CreateFormatsIterator() override;

private:
    bool IsPasteboard() const;

    id m_Pasteboard;
};

// The one clipboard over the general pasteboard, made on first use.
IClipboard& GetGeneralClipboard();

// The bytes of one retained data object.
class CNSDataBuffer : public virtual Core::IConstBuffer
{
public:
    explicit CNSDataBuffer(id data);
    ~CNSDataBuffer() override;
    CNSDataBuffer(const CNSDataBuffer&) = delete;
    CNSDataBuffer& operator=(const CNSDataBuffer&) = delete;

    const void* GetBytes() const override;
    int GetSize() const override;

private:
    id m_Data;
};

// The type names of a pasteboard, as it lists them.
class COSXClipboardFormatsIter : public virtual Containers::IConstValueIterator<const char*>
{
public:
    // types: an array of strings, retained.
    explicit COSXClipboardFormatsIter(id types);
    ~COSXClipboardFormatsIter() override;
    COSXClipboardFormatsIter(const COSXClipboardFormatsIter&) = delete;
    COSXClipboardFormatsIter& operator=(const COSXClipboardFormatsIter&) = delete;

    bool IsEnd() const override;
    void Close() override;
    void Begin() override;
    void Next() override;
    const char* GetValue() const override;

private:
    void MoveTo(int index);

    id m_Types;
    Core::CCharString m_Current;
    int m_Index = -1;
};

// The pasteboard type of a format name: the name itself when it looks like a uniform type
// identifier, else a dynamic type encoding it. A new string (the caller releases it) or
// null for a null name.
CFStringRef ClipboardFormatToPasteboardType(const char* format);
// The format name a dynamic pasteboard type encodes (new text, delete[]); null otherwise.
char* PasteboardTypeToLegacyName(id type);
// Letters and digits, '-' and '.' from the second character on, at least one '.'.
bool IsUniformTypeIdentifierLike(const char* name);

} // namespace Vantry::System
