#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/IReadWriteDataStream.h"

#include <SimpleIni.h>

namespace Vantry::Serialization {

// The INI document: 8-bit text, names compared without regard to ASCII case.
using CIniDocument = CSimpleIniA;

// A data object over one section of an INI document (not owned): values are keys of the
// section, child objects the sections named after the section, "/" and the child's name.
// Numbers are stored as C-locale text, texts XML-escaped, byte blocks in Base64. Names the
// file syntax cannot carry are refused on write: key names that are empty, hold "=" or a
// line break, start with "[", ";" or "#" or have a blank at either end, and object names
// that are empty, hold "]" or a line break or have a blank at either end. Never
// incremental, no context.
class CIniBaseDataObject : public virtual IReadWriteDataStream
{
public:
    // The view of the section parentSection + "/" + name (just name under an empty parent).
    CIniBaseDataObject(CIniDocument* pDocument, const char* parentSection, const char* name);

    bool IsIncremental() const override;
    bool ReadBool(const char* name, bool& value) override;
    bool ReadInt32(const char* name, int32_t& value) override;
    bool ReadInt64(const char* name, int64_t& value) override;
    bool ReadFloat32(const char* name, float& value) override;
    bool ReadFloat64(const char* name, double& value) override;
    // The unescaped text; the output is set to null first.
    bool ReadString(const char* name, char*& text) override;
    bool ReadData(const char* name, unsigned char*& data, int32_t& size) override;
    bool ReadData(const char* name, unsigned char*& data, size_t& size) override;
    // Reading never changes the document; false when the child section does not exist.
    bool ReadObject(const char* name, IDeSerialize& object) override;
    bool ReadDataInto(const char* name, void* buffer, size_t& size) override;
    const Containers::IConstNamedAttributes* GetContext() const override;
    ~CIniBaseDataObject() override = default;

    // The child section exists or the section has the key.
    virtual bool Exists(const char* name) const;

    bool WriteBool(const char* name, const bool& value) override;
    bool WriteInt32(const char* name, const int32_t& value) override;
    bool WriteInt64(const char* name, const int64_t& value) override;
    bool WriteFloat32(const char* name, const float& value) override;
    bool WriteFloat64(const char* name, const double& value) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteData(const char* name, const void* data, size_t size) override;
    // The child section comes into being with the first key written into it.
    bool WriteObject(const char* name, const ISerialize& object) override;

    // Deletes the key, or else the child section (that section only). Always true.
    virtual bool Remove(const char* name);
    // Deletes the section and every section below it (or, when the parent section holds a
    // key of this object's name, that key only).
    virtual bool Clear();

    const char* GetSection() const { return m_section.GetString(); }

protected:
    CIniBaseDataObject(const CIniBaseDataObject&) = default;
    CIniBaseDataObject& operator=(const CIniBaseDataObject&) = default;

    Core::CCharString m_name;
    Core::CCharString m_parentSection;
    Core::CCharString m_section;
    CIniDocument* m_pDocument;

private:
    Core::CCharString MakeChildSection(const char* name) const;
    const char* GetKeyText(const char* name) const;
    template <class T>
    bool ReadNumber(const char* name, T& value);
    template <class T>
    bool WriteNumber(const char* name, const T& value);
    bool StoreText(const char* name, const char* text);
};

} // namespace Vantry::Serialization
