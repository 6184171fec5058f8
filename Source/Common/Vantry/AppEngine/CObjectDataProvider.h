#pragma once

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/GUI/IClipboardDataProvider.h"

namespace Vantry::Runtime {
class IDynamicObject;
}

namespace Vantry::AppEngine {

// Writes the value of one model object (not owned) to a clipboard or a drag under one format
// name, chosen by the applicative type: plain text ("system::text", strings and params), a
// file URL ("system::filepath", strings) or an object-clipboard entry of the object's data type.
class CObjectDataProvider : public virtual GUI::IClipboardDataProvider, public virtual Core::IDisconnect
{
public:
    // Null texts count as empty.
    CObjectDataProvider(const char* pContext, const char* pApplicativeType);
    CObjectDataProvider(const CObjectDataProvider&) = delete;
    CObjectDataProvider& operator=(const CObjectDataProvider&) = delete;

    // A new iterator over the one format name (the caller deletes it).
    virtual Containers::IConstValueIterator<const char*>* CreateFormatsIterator() const;
    // Writes the source's value; a requested format (null: any) must be the format name.
    virtual bool ProvideData(System::IClipboard& clipboard, const char* pFormat) const;
    ~CObjectDataProvider() override = default;
    // Recomputes the format name.
    virtual void SetSource(Runtime::IDynamicObject* pSource);
    virtual void ClearSource();

    // A source is set and is of a kind the applicative type can write.
    bool CanProvide() const;
    const char* GetFormatName() const { return m_FormatName.GetString(); }
    const char* GetApplicativeType() const { return m_ApplicativeType.GetString(); }
    Runtime::IDynamicObject* GetSource() const { return m_pSource; }

    Containers::IConstValueIterator<const char*>* GetFormats() const override { return CreateFormatsIterator(); }
    bool SaveDataForType(System::IClipboard& clipboard, const char* format) const override
    {
        return ProvideData(clipboard, format);
    }
    void Disconnect() override { ClearSource(); }

private:
    Core::CCharString m_Context;
    Core::CCharString m_ApplicativeType;
    Runtime::IDynamicObject* m_pSource = nullptr;
    Core::CCharString m_FormatName;
};

// An iterator over one text, copied.
class CSingleFormatIterator : public virtual Containers::IConstValueIterator<const char*>
{
public:
    explicit CSingleFormatIterator(const char* pFormat) : m_Format(pFormat) {}
    bool IsEnd() const override { return m_bEnd; }
    void Close() override { m_bEnd = true; }
    void Begin() override { m_bEnd = false; }
    void Next() override { m_bEnd = true; }
    const char* GetValue() const override { return m_bEnd ? nullptr : m_Format.GetString(); }

private:
    Core::CCharString m_Format;
    bool m_bEnd = false;
};

} // namespace Vantry::AppEngine
