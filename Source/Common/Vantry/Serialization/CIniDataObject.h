#pragma once

#include "Vantry/Core/THolder.h"
#include "Vantry/Serialization/CIniBaseDataObject.h"

namespace Vantry::Serialization {

// The data object over an INI document that it owns; its view is the section named at
// construction.
class CIniDataObject : public Core::THolder<CIniDocument>, public CIniBaseDataObject
{
public:
    explicit CIniDataObject(const char* name);
    CIniDataObject(const CIniDataObject&) = delete;
    CIniDataObject& operator=(const CIniDataObject&) = delete;
    ~CIniDataObject() override = default;

    // Replaces the whole document by the parsed file; false, with the document unchanged,
    // when the file cannot be opened or parsed.
    bool Load(const char* path);
    // Writes the document to the file; true when written.
    bool Save(const char* path) const;
};

} // namespace Vantry::Serialization
