/*
 * Ties an owned INI document to the base class's view of one section and moves the whole document
 * between memory and disk. Load parses into a separate document and copies that over key by key;
 * Save writes the held one, sections outside the view included.
 */
#include "Vantry/Serialization/CIniDataObject.h"

#include <cstdio>

namespace Vantry::Serialization {

// The holder is the first base, so the document exists before its address goes to the view.
CIniDataObject::CIniDataObject(const char* name) : CIniBaseDataObject(&GetHeld(), "", name)
{
}

bool CIniDataObject::Load(const char* path)
{
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    // Parsed aside, so that a file that fails to parse leaves the document as it was.
    CIniDocument parsed;
    const SI_Error error = parsed.LoadFile(file);
    std::fclose(file);
    if (error < 0)
        return false;

    // The file replaces everything, whatever names the old content used.
    CIniDocument& document = GetHeld();
    // Refilled in place, since the base class keeps a pointer to this very document.
    document.Reset();
    CIniDocument::TNamesDepend sections;
    parsed.GetAllSections(sections);
    for (const CIniDocument::Entry& section : sections)
    {
        CIniDocument::TNamesDepend keys;
        parsed.GetAllKeys(section.pItem, keys);
        if (keys.empty())
            document.SetValue(section.pItem, nullptr, nullptr);
        for (const CIniDocument::Entry& key : keys)
            document.SetValue(section.pItem, key.pItem, parsed.GetValue(section.pItem, key.pItem));
    }
    return true;
}

bool CIniDataObject::Save(const char* path) const
{
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    CIniDocument::FileWriter writer(file);
    const SI_Error error = GetHeld().Save(writer, false);
    const bool written = error >= 0 && std::ferror(file) == 0;
    // Closing flushes buffered bytes and can fail, so its result counts; it comes first so that a
    // failed write still closes the file.
    return std::fclose(file) == 0 && written;
}

} // namespace Vantry::Serialization
